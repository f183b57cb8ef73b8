/*
 * Lets the user settle the nodes that are still unresolved by picking from the candidates offered
 * for each. ChoosePossibleNodes is the entry: it opens the dialog only when there are error
 * messages, and hands back the outcome. ChooseOne, for the single-choice mode, just records a
 * postcode and city, while ChangeAll writes the pick into the plan's locations at once and marks
 * the row OK. Outside single choice, Close then checks that no row lacks that mark.
 */
#include "dialogs/DlgNodeErr.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "routing/LocatorReview.h"
#include "routing/SchNodesList.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

void BuildNodeErrForm(QDialog& dialog)
{
    dialog.setWindowTitle("NodeErrorDialog");
    dialog.resize(520, 330);
    Placed(dialog, CDlgNodeErr::kInstructionId, QRect(10, 8, 500, 18), new QLabel("Select"));
    Placed(dialog, CDlgNodeErr::kNodesId, QRect(10, 30, 250, 250), new CGeneralListCtrl);
    Placed(dialog, CDlgNodeErr::kCandidatesId, QRect(270, 30, 240, 250), new QListWidget);
    Placed(dialog, CDlgNodeErr::kChangeAllId, QRect(10, 292, 100, 25),
           new QPushButton("ChangeAll"));
    Placed(dialog, CDlgNodeErr::kChangeId, QRect(120, 292, 100, 25),
           new QPushButton("ButtonChange"));
    Placed(dialog, IDOK, QRect(350, 292, 75, 25), new QPushButton("ButtonOK"))->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(435, 292, 75, 25), new QPushButton("ButtonCancel"));
}

} // namespace

void RegisterNodeErrForm()
{
    RegisterDialogForm(CDlgNodeErr::kTemplateId, BuildNodeErrForm);
}

CDlgNodeErr::CDlgNodeErr(CCheckedNodesList& checked, const CSchNodesList& nodes,
                         CPlanLocations* plan, bool singleChoice, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_checked(checked), m_nodes(nodes), m_plan(plan),
      m_singleChoice(singleChoice)
{
}

// True means there was nothing to ask: no dialog is shown and the outputs are left alone. False
// means the dialog ran, whatever the user did. Outside single choice `chosen` is only ever set to
// true, so the caller must initialise it.
bool CDlgNodeErr::ChoosePossibleNodes(CCheckedNodesList& checked, const CSchNodesList& nodes,
                                      CPlanLocations* plan, bool singleChoice, bool& chosen,
                                      std::string& postcode, std::string& city)
{
    CDlgNodeErr dialog(checked, nodes, plan, singleChoice);
    dialog.Messages() = NodeErrorMessages(checked, nodes);
    if (dialog.Messages().empty())
        return true;
    dialog.DoModal();
    if (singleChoice) {
        postcode = dialog.ChosenPostcode();
        city = dialog.ChosenCity();
        chosen = dialog.IsChosen();
    }
    if (dialog.AllResolved())
        chosen = true;
    return false;
}

bool CDlgNodeErr::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kNodesId));
    auto* candidates = qobject_cast<QListWidget*>(GetDlgItem(kCandidatesId));
    if (auto* instruction = qobject_cast<QLabel*>(GetDlgItem(kInstructionId)))
        instruction->setText(QString::fromStdString(
            Translate(m_singleChoice ? "SelectOptionForThisNode" : "SelectOptionForAllNodes")));
    if (QWidget* change = GetDlgItem(kChangeId))
        change->setVisible(m_singleChoice);
    if (list == nullptr || candidates == nullptr)
        return true;
    list->SetColumns({{1, 5, 1, "State"}, {3, 5, 0, "Err"}, {3, 5, 1, "Node"}});
    // One row per unresolved node, in the order NodeOfRow walks again to turn a row back into a
    // node.
    for (int index = m_checked.FirstUnresolved(m_nodes); index >= 0;
         index = m_checked.NextUnresolved(m_nodes, index)) {
        const CNode* node = m_nodes.GetNode(index);
        list->AddRow({"", NodeErrorText(m_checked, index),
                      node ? node->postcode + " " + node->city : std::string()});
    }
    connect(list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { ShowCandidates(index.row()); });
    connect(candidates, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (m_singleChoice)
            ChooseOne();
        else
            ChangeAll();
    });
    // Selecting a row from code does not emit clicked, so its candidates have to be shown
    // explicitly.
    if (m_singleChoice && list->GetItemCount() > 0) {
        list->SelectOnlyRow(0);
        ShowCandidates(0);
    }
    list->FitColumnsToWidth();
    return true;
}

bool CDlgNodeErr::OnCommand(int id)
{
    switch (id) {
    case kChangeAllId:
        ChangeAll();
        return true;
    case kChangeId:
        ChooseOne();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

// Repeats the walk that filled the list: with unresolved nodes 2, 5 and 9, row 1 gives 5 and row 3
// runs off the end to a negative index. This holds only while the set of unresolved nodes stays
// unchanged.
int CDlgNodeErr::NodeOfRow(int row) const
{
    int index = m_checked.FirstUnresolved(m_nodes);
    for (int position = 0; position < row && index >= 0; ++position)
        index = m_checked.NextUnresolved(m_nodes, index);
    return row < 0 ? -1 : index;
}

void CDlgNodeErr::ShowCandidates(int row)
{
    auto* candidates = qobject_cast<QListWidget*>(GetDlgItem(kCandidatesId));
    if (candidates == nullptr)
        return;
    candidates->clear();
    const int index = NodeOfRow(row);
    const CSchNodesList* offered = m_checked.GetCandidates(index);
    const CNode* node = m_nodes.GetNode(index);
    if (offered == nullptr || node == nullptr)
        return;
    for (int position = 0; position < offered->GetSize(); ++position) {
        const CNode* candidate = offered->GetNode(position);
        if (candidate == nullptr)
            continue;
        auto* item = new QListWidgetItem(
            QString::fromStdString(NodeCandidateLine(node->postcode, *candidate)));
        // Null candidates are skipped, so the list row can differ from the position: with a null
        // at 1, list row 1 holds position 2.
        item->setData(Qt::UserRole, position);
        candidates->addItem(item);
    }
}

// Despite its name it handles only the node of the first selected row; ApplyCandidate gets the
// whole plan for that one node.
void CDlgNodeErr::ChangeAll()
{
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kNodesId));
    auto* candidates = qobject_cast<QListWidget*>(GetDlgItem(kCandidatesId));
    if (list == nullptr || candidates == nullptr || candidates->currentItem() == nullptr)
        return;
    const int row = list->GetFirstSelectedRow();
    const int index = NodeOfRow(row);
    const CNode* node = m_nodes.GetNode(index);
    const CSchNodesList* offered = m_checked.GetCandidates(index);
    if (node == nullptr || offered == nullptr)
        return;
    const CNode* candidate =
        offered->GetNode(candidates->currentItem()->data(Qt::UserRole).toInt());
    if (candidate == nullptr)
        return;
    if (m_plan != nullptr)
        CCheckedNodesList::ApplyCandidate(*m_plan, *node, *candidate);
    // Close compares with this same translated text, so both places must use the same key.
    list->SetItemText(row, 0, Translate("OK"));
}

void CDlgNodeErr::ChooseOne()
{
    auto* candidates = qobject_cast<QListWidget*>(GetDlgItem(kCandidatesId));
    if (!m_singleChoice || candidates == nullptr || candidates->currentItem() == nullptr)
        return;
    // The pick is read back from its displayed text, so what NodeCandidateLine writes has to stay
    // readable for SplitCandidateLine. The dialog stays open, and a later pick replaces the
    // earlier one.
    if (SplitCandidateLine(candidates->currentItem()->text().toStdString(), m_chosenPostcode,
                           m_chosenCity))
        m_chosen = true;
}

void CDlgNodeErr::Close()
{
    if (m_singleChoice)
        return;
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kNodesId));
    if (list == nullptr)
        return;
    const std::string ok = Translate("OK");
    // Starts true, and one unmarked row turns it false: OK, blank, OK gives false.
    m_allResolved = true;
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 0) != ok)
            m_allResolved = false;
}

void CDlgNodeErr::OnOK()
{
    Close();
    CGeneralDlg::OnOK();
}

// Cancel undoes nothing that ChangeAll has already written to the plan, so the rows are checked
// here just as on OK.
void CDlgNodeErr::OnCancel()
{
    Close();
    CGeneralDlg::OnCancel();
}
