/*
 * Lets the user tick which values of a grid column are shown. Run borrows the value list and the
 * filter set for the length of one modal session, Fill turns them into ticked rows, and OnOK
 * writes the ticks back. A running count of ticked rows keeps the "CheckAll" box in step without
 * reading the rows again, so each change of a tick has to pass through OnCheckChanged exactly
 * once.
 */
#include "dialogs/DlgFilterColumn.h"

#include "controls/CheckListCtrl.h"
#include "controls/FormPlacement.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

void BuildFilterColumnForm(QDialog& dialog)
{
    dialog.resize(260, 330);
    Placed(dialog, CDlgFilterColumn::kCheckAllId, QRect(8, 6, 240, 22), new QCheckBox("CheckAll"))
        ->setTristate(true);
    Placed(dialog, CDlgFilterColumn::kListId, QRect(8, 32, 244, 256), new CChkGeneralListCtrl);
    Placed(dialog, IDOK, QRect(8, 296, 116, 26), new QPushButton("Aceptar"));
    Placed(dialog, IDCANCEL, QRect(136, 296, 116, 26), new QPushButton("Cancelar"));
}

} // namespace

void RegisterFilterColumnForm()
{
    RegisterDialogForm(CDlgFilterColumn::kTemplateId, BuildFilterColumnForm);
}

CDlgFilterColumn::CDlgFilterColumn(QWidget* parent) : CGeneralDlg(kTemplateId, parent)
{
    RegisterFilterColumnForm();
}

CChkGeneralListCtrl* CDlgFilterColumn::List() const
{
    return qobject_cast<CChkGeneralListCtrl*>(GetDlgItem(kListId));
}

QCheckBox* CDlgFilterColumn::CheckAll() const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(kCheckAllId));
}

bool CDlgFilterColumn::Run(QWidget* parent, const CSmartSortNoRepeatStringArray& values,
                           std::map<std::string, int>& filterSet)
{
    Q_UNUSED(parent);
    m_values = &values;
    m_filter = &filterSet;
    // The dialog object can be run again with other values. The first run is filled by
    // OnInitDialog, so a later one has to be refilled here.
    if (IsInitialised())
        Fill();
    const bool confirmed = DoModal() == IDOK;
    // Both objects belong to the caller and may be gone after this call, so the pointers are
    // dropped.
    m_values = nullptr;
    m_filter = nullptr;
    return confirmed;
}

bool CDlgFilterColumn::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CChkGeneralListCtrl* list = List();
    list->SetColumns({{22, 0, 0, ""}, {200, 0, 0, "Columns"}});
    list->SetCheckColumn(0);
    connect(list, &CChkGeneralListCtrl::CheckChanged, this,
            [this](int row, int checked) { OnCheckChanged(row, checked); });
    connect(CheckAll(), &QCheckBox::clicked, this, [this] { OnCheckAllClicked(); });
    Fill();
    return true;
}

void CDlgFilterColumn::Fill()
{
    CChkGeneralListCtrl* list = List();
    list->DeleteAllRows();
    m_shownCount = 0;
    for (int index = 0; m_values != nullptr && index < m_values->GetSize(); ++index) {
        const std::string& value = (*m_values)[index];
        const auto found = m_filter->find(value);
        // A value missing from the set counts as shown and a stored 0 hides it. With values A and
        // B and the set holding A as 0, A is unticked, B is ticked and the count is 1.
        const bool shown = found == m_filter->end() || found->second != 0;
        // Rows follow the order of the values; OnOK relies on row n standing for value n.
        const int row = list->AddCheckRow(index, 0, std::string(), true, shown, false, index);
        list->AddCheckRow(row, 1, value, true, shown, false, index);
        m_shownCount += shown ? 1 : 0;
    }
    SetCheckAllState();
}

void CDlgFilterColumn::SetCheckAllState()
{
    const int rows = List()->GetItemCount();
    // Of three rows, 3 ticked gives checked, 2 gives indeterminate and 0 unchecked. An empty list
    // counts as unchecked thanks to the test on rows.
    const Qt::CheckState state = m_shownCount == rows && rows > 0 ? Qt::Checked
                                 : m_shownCount == 0              ? Qt::Unchecked
                                                                  : Qt::PartiallyChecked;
    CheckAll()->setCheckState(state);
    m_checkAllState = state;
}

void CDlgFilterColumn::OnCheckChanged(int row, int checked)
{
    Q_UNUSED(row);
    // Correct as long as each report is a real change of state; a repeated report would push the
    // count off.
    m_shownCount += checked != 0 ? 1 : -1;
    SetCheckAllState();
}

void CDlgFilterColumn::OnCheckAllClicked()
{
    // Unticked goes to ticked; ticked and indeterminate go to unticked.
    const bool tick = m_checkAllState == Qt::Unchecked;
    // The box has already moved to its next state when the click arrives, so the choice rests on
    // the state remembered by SetCheckAllState and the box is set again here.
    CheckAll()->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    m_checkAllState = CheckAll()->checkState();
    CChkGeneralListCtrl* list = List();
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->IsChecked(row) != tick)
            list->ToggleCheck(row);
}

void CDlgFilterColumn::OnOK()
{
    CChkGeneralListCtrl* list = List();
    if (m_filter != nullptr && m_values != nullptr) {
        // Stays true when there are no rows, so an empty list empties the filter too.
        bool all = true;
        for (int row = 0; row < list->GetItemCount() && row < m_values->GetSize(); ++row) {
            const bool shown = list->IsChecked(row);
            (*m_filter)[(*m_values)[row]] = shown ? 1 : 0;
            all = all && shown;
        }
        // Every value ticked: the column is no longer filtered.
        if (all)
            m_filter->clear();
    }
    CGeneralDlg::OnOK();
}
