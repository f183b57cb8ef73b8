/*
 * Shows the tanks of one trailer in a list, lets the user add, edit and delete them, and writes
 * them back on Save. Load copies the trailer's values into members and list rows; from then on the
 * list itself holds the tanks, and capacities are parsed back from the text of its first column.
 * m_total is kept beside the list, so code that adds, changes or removes a row has to adjust it as
 * well. OnInitDialog sets up the columns and belongs before Load. The trailer stays unchanged
 * until Save has read the controls and rebuilt its tanks from the rows.
 */
#include "dialogs/TrucksTabTanks.h"

#include "KLV/NumberFormat.h"
#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "dialogs/DlgEditTank.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/Tanks.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Row texts, their parsing and the tank editor share this one format, so a capacity written to a
// row can be read back from it. A different format on one side would upset both the total and what
// Save stores.
const TNumberFormat& TankNumberFormat()
{
    return TrevantorVariables().m_numberFormat1;
}

std::string TankCapacityText(double capacity)
{
    return TankNumberFormat().FormatWithLeadingZero(capacity);
}

} // namespace

CTrucksTabTanks::CTrucksTabTanks() : CTrucksTab(kTemplateId) {}

// The list is looked up at each use rather than kept. The result is null when the form has no tree
// widget under this id, and the callers test for that.
QTreeWidget* CTrucksTabTanks::List() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItem(kListId));
}

// OnInitDialog sets the column count by this answer, and later calls decide by it whether column 1
// is written or read. It therefore has to stay the same while the page is open.
bool CTrucksTabTanks::GroupsShown() const
{
    return ModelContext().tripsIncompatibilities.IsLoaded();
}

bool CTrucksTabTanks::OnInitDialog()
{
    CTrucksTab::OnInitDialog();
    if (QTreeWidget* list = List()) {
        QStringList headers{QString::fromStdString(Translate("TankCapacity"))};
        if (GroupsShown())
            headers.append(QString::fromStdString(Translate("LastTransportedIncompatibility")));
        list->setColumnCount(static_cast<int>(headers.size()));
        list->setHeaderLabels(headers);
        list->setRootIsDecorated(false);
        // Several rows can be selected at once: OnDeleteTanks takes them all, while OnEditTank
        // refuses more than one.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] {
            SetModified(true);
            OnEditTank();
        });
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    }
    ApplyNumberFormat(qobject_cast<CFormatEdit*>(GetDlgItem(kUnloadSpeedId)), TankNumberFormat());
    const std::pair<int, void (CTrucksTabTanks::*)()> commands[] = {
        {kAddId, &CTrucksTabTanks::OnAddTank},
        {kEditId, &CTrucksTabTanks::OnEditTank},
        {kDeleteId, &CTrucksTabTanks::OnDeleteTanks}};
    for (const auto& [id, handler] : commands)
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
            connect(button, &QPushButton::clicked, this, handler);
    // The clicked signal comes from the user's clicks and not from setChecked, so filling the
    // boxes from code does not mark the page as modified through this handler.
    for (int id : {kInBulkId, kMixBulkId})
        if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id)))
            connect(box, &QCheckBox::clicked, this, [this] {
                SetModified(true);
                UpdateControls();
            });
    return true;
}

bool CTrucksTabTanks::IsInBulk() const
{
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kInBulkId));
    return box != nullptr && box->isChecked();
}

void CTrucksTabTanks::UpdateControls()
{
    // The list and the Add button follow the bulk box as it stands on screen, not m_inBulk, which
    // is refreshed only by a data exchange. Edit and Delete follow the selection.
    const bool inBulk = IsInBulk();
    const QTreeWidget* list = List();
    const bool selected = list != nullptr && !list->selectedItems().isEmpty();
    const std::pair<int, bool> states[] = {
        {kListId, inBulk}, {kAddId, inBulk}, {kEditId, selected}, {kDeleteId, selected}};
    for (const auto& [id, enabled] : states)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
}

// ---- Rows ----------------------------------------------------------------------------------

double CTrucksTabTanks::RowCapacity(int row) const
{
    const QTreeWidgetItem* item = List() != nullptr ? List()->topLevelItem(row) : nullptr;
    if (item == nullptr)
        return 0;
    // The text is the only place a row keeps its capacity, so the result has the precision the
    // number format shows, not that of the value once loaded.
    std::string text = item->text(0).toStdString();
    return TankNumberFormat().ParseValue(text);
}

std::vector<TTankRow> CTrucksTabTanks::Rows() const
{
    // Rows come in list order. Without the groups column each row gets an empty group text, and
    // with no list the result is empty.
    std::vector<TTankRow> rows;
    const QTreeWidget* list = List();
    for (int row = 0; list != nullptr && row < list->topLevelItemCount(); ++row)
        rows.push_back({static_cast<float>(RowCapacity(row)),
                        GroupsShown() ? list->topLevelItem(row)->text(1).toStdString() : ""});
    return rows;
}

void CTrucksTabTanks::ShowTotal()
{
    if (auto* total = qobject_cast<CFormatEdit*>(GetDlgItem(kTotalId)))
        total->SetValueAndRemember(m_total);
}

void CTrucksTabTanks::AppendRow(double capacity, const std::string& groups)
{
    QTreeWidget* list = List();
    if (list == nullptr)
        return;
    // The row starts blank and is filled through SetTankRow, which keeps the adding to m_total in
    // one place.
    list->addTopLevelItem(new QTreeWidgetItem(list, QStringList(GroupsShown() ? 2 : 1, "")));
    SetTankRow(list->topLevelItemCount() - 1, groups, capacity);
}

void CTrucksTabTanks::SetTankRow(int row, const std::string& groups, double capacity)
{
    QTreeWidgetItem* item = List() != nullptr ? List()->topLevelItem(row) : nullptr;
    if (item == nullptr)
        return;
    // The old capacity has to be taken off before the text is overwritten, as it can't be read
    // afterwards. With a total of 30, changing a row from 10 to 12 gives 30 - 10 + 12 = 32.
    m_total -= RowCapacity(row);
    item->setText(0, QString::fromStdString(TankCapacityText(capacity)));
    if (GroupsShown())
        item->setText(1, QString::fromStdString(groups));
    m_total += capacity;
    ShowTotal();
}

void CTrucksTabTanks::OnAddTank()
{
    const QTreeWidget* list = List();
    if (list == nullptr)
        return;
    // The trailer's combination tables stop at this many tanks.
    if (list->topLevelItemCount() >= kMaxTanks) {
        trv::GetUserPrompt().ShowMessage("TooManyTanks",
                                         TranslateFormat("TooManyTanks", m_trailerPlate.c_str(),
                                                         list->topLevelItemCount() + 1, kMaxTanks),
                                         trv::MessageKind::Warning);
        return;
    }
    CDlgEditTank editor(TankNumberFormat(), this);
    if (editor.DoModal() != IDOK)
        return;
    // Reached only after the editor is accepted; cancelling adds no row and leaves the page's
    // modified state alone.
    SetModified(true);
    AppendRow(editor.GetCapacity(), editor.GetGroups());
}

void CTrucksTabTanks::OnEditTank()
{
    QTreeWidget* list = List();
    if (list == nullptr)
        return;
    // Exactly one selected row can be edited. Several bring up a message, and none ends the call
    // silently, which also covers a double click that leaves nothing selected.
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.size() > 1) {
        trv::GetUserPrompt().ShowMessage(
            "ErrorOnlyOne",
            TranslateFormat("ErrorOnlyOne", Translate("OneMascLow").c_str(),
                            Translate("TankLow").c_str(), Translate("EditIt").c_str()),
            trv::MessageKind::Plain);
        return;
    }
    if (selected.isEmpty())
        return;
    const int row = list->indexOfTopLevelItem(selected.front());
    CDlgEditTank editor(TankNumberFormat(), this);
    editor.SetTank(RowCapacity(row),
                   GroupsShown() ? selected.front()->text(1).toStdString() : std::string());
    if (editor.DoModal() == IDOK)
        SetTankRow(row, editor.GetGroups(), editor.GetCapacity());
}

void CTrucksTabTanks::OnDeleteTanks()
{
    QTreeWidget* list = List();
    if (list == nullptr)
        return;
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list->selectedItems())
        rows.push_back(list->indexOfTopLevelItem(item));
    if (rows.empty())
        return;
    // selectedItems promises no row order. Sorting makes the question name the capacities from top
    // to bottom and gives the removal below an order it can rely on.
    std::sort(rows.begin(), rows.end());
    std::string capacities;
    for (int row : rows)
        capacities +=
            (capacities.empty() ? "" : ", ") + list->topLevelItem(row)->text(0).toStdString();
    const char* key = rows.size() == 1 ? "QuestionDeleteTank" : "QuestionDeleteTanks";
    if (trv::GetUserPrompt().AskQuestion(key, TranslateFormat(key, capacities.c_str()), false,
                                         trv::PromptAnswer::Yes) != trv::PromptAnswer::Yes)
        return;
    SetModified(true);
    // Rows go from the bottom up so that the remaining indexes stay valid. For rows 1 and 3,
    // taking 3 first leaves 1 in place; taking 1 first would move the other to index 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        m_total -= RowCapacity(*row);
        // takeTopLevelItem hands the item over to the caller, so it must be deleted here. Its
        // capacity is subtracted first, while the row can still be read.
        delete list->takeTopLevelItem(*row);
    }
    ShowTotal();
    UpdateControls();
}

// ---- Loading, checking, saving -------------------------------------------------------------

void CTrucksTabTanks::Load(void* record)
{
    const auto* pair = static_cast<const CLorryDriver*>(record);
    if (pair == nullptr)
        return;
    const CTrailer* trailer = pair->GetTrailer();
    m_inBulk = trailer != nullptr ? trailer->inBulk : 0;
    m_mixBulk = trailer != nullptr ? trailer->mixBulk : 0;
    m_unloadSpeed = trailer != nullptr ? trailer->unloadSpeed : 0.0;
    m_trailerPlate = pair->GetTrailerPlate();
    // The total starts from zero here because each AppendRow below adds its own capacity. Left
    // alone, it would still include the tanks of the record shown before.
    m_total = 0;
    if (QTreeWidget* list = List())
        list->clear();
    if (trailer != nullptr) {
        const CTanks& tanks = trailer->tanks;
        const auto& groups = tanks.GetInitialGroupsPerTank();
        // The group list may be shorter than the tank list. With three tanks and two group
        // entries, the third row gets an empty group text.
        for (int k = 0; k < tanks.GetSize(); ++k)
            AppendRow(tanks[k]->capacity, k < static_cast<int>(groups.size())
                                              ? FormatTankGroups(groups[static_cast<size_t>(k)])
                                              : std::string());
    }
    ShowTotal();
    if (auto* speed = qobject_cast<CFormatEdit*>(GetDlgItem(kUnloadSpeedId)))
        speed->SetValueAndRemember(m_unloadSpeed);
    UpdateData(false);
    ClearFlags();
    // This has to follow UpdateData(false), since it reads the bulk box on screen, which shows the
    // new record only after that exchange.
    UpdateControls();
}

void CTrucksTabTanks::DoDataExchange(CDataExchange& exchange)
{
    CTrucksTab::DoDataExchange(exchange);
    DDX_Check(exchange, kInBulkId, m_inBulk);
    DDX_Check(exchange, kMixBulkId, m_mixBulk);
    // The speed is exchanged here only when reading. Load shows it through SetValueAndRemember
    // instead.
    if (exchange.saveAndValidate)
        if (auto* speed = qobject_cast<CFormatEdit*>(GetDlgItem(kUnloadSpeedId)))
            m_unloadSpeed = speed->GetValue();
}

bool CTrucksTabTanks::Check()
{
    return UpdateData(true);
}

bool CTrucksTabTanks::Save(void* record)
{
    auto* pair = static_cast<CLorryDriver*>(record);
    // Save reads the controls itself, so it does not depend on an earlier Check. If the read is
    // refused, it returns false before anything is written.
    if (pair == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    CTrailer* trailer = pair->GetTrailer();
    // A pair without a trailer has nowhere to store these values, and that counts as success.
    if (trailer == nullptr)
        return true;
    trailer->inBulk = m_inBulk;
    trailer->mixBulk = m_mixBulk;
    trailer->unloadSpeed = static_cast<float>(m_unloadSpeed);
    // The rows replace the tanks whether or not the bulk box is ticked. GroupsShown goes along
    // because an empty group text may only mean that the column was not there.
    RebuildTanks(trailer->tanks, Rows(), GroupsShown());
    // capacity[1] is replaced by the sum of the tanks only with bulk ticked and at least one tank;
    // otherwise it keeps its value. The sum is taken after the rebuild, so it covers the new
    // tanks.
    if (trailer->tanks.GetSize() > 0 && m_inBulk)
        trailer->capacity[1] = trailer->tanks.GetCapacitySum();
    return true;
}

// ---- The form ------------------------------------------------------------------------------

void BuildTrucksTabTanksForm(QDialog& dialog)
{
    using Page = CTrucksTabTanks;
    dialog.resize(576, 400);
    Placed(dialog, Page::kHeadingId, QRect(4, 2, 568, 340), new QGroupBox("Tanks"));
    Placed(dialog, Page::kInBulkId, QRect(12, 22, 160, 22), new QCheckBox("InBulk"));
    Placed(dialog, Page::kMixBulkId, QRect(180, 22, 160, 22), new QCheckBox("MixBulk"));
    Placed(dialog, Page::kListId, QRect(12, 50, 360, 220), new QTreeWidget);
    Placed(dialog, Page::kAddId, QRect(380, 50, 90, 25), new QPushButton("ButtonAdd"));
    Placed(dialog, Page::kEditId, QRect(380, 80, 90, 25), new QPushButton("ButtonEdit"));
    Placed(dialog, Page::kDeleteId, QRect(380, 110, 90, 25), new QPushButton("ButtonDelete"));
    Placed(dialog, 9290, QRect(12, 278, 150, 20), new QLabel("TotalCapacity:"));
    // The total is disabled because it is worked out from the rows. UpdateControls leaves it out,
    // so it stays that way.
    Placed(dialog, Page::kTotalId, QRect(166, 278, 100, 22), new CFormatEdit)->setEnabled(false);
    Placed(dialog, 9291, QRect(12, 306, 150, 20), new QLabel("UnloadSpeed:"));
    Placed(dialog, Page::kUnloadSpeedId, QRect(166, 306, 100, 22), new CFormatEdit);
}
