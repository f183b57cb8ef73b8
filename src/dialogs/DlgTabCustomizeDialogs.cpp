/*
 * Lets the user edit column layouts in place. The row picked in the dialog list becomes
 * m_dialogRow, CurrentOptions turns that into the catalogue's live options, and FillColumnList
 * shows their columns in position order. Ticks and moves change those options at once, so undo,
 * defaults and cancelling work through a snapshot taken on opening. m_columnRows links list rows
 * to column indexes and has to match the list before ticks are read back. Saving checks the
 * layouts first, then stores them, then has the document show them.
 */
#include "dialogs/DlgTabCustomizeDialogs.h"

#include "KLV/Translate.h"
#include "controls/CheckListCtrl.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralPageContainerDlg.h"
#include "document/TrevantorDoc.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <iterator>

namespace {

using CustomizeColumnsPage = CDlgTabCustomizeDialogs;

// Cell 0 of a column row holds the check and cell 1 the caption, which is also the cell the search
// looks in.
constexpr int kColumnCaptionCell = 1;
// The LoadingProblem value with which the dialog list gets its factories row.
constexpr int kLoadingProblemWithFactories = 3;

// The texts are translation keys, looked up when the list is filled, so the tables can stay
// constant.
struct TDialogRowText
{
    const char* caption;
    // Null when the caption stands alone; otherwise its translation follows the caption's after a
    // space, which tells the two "Services" rows apart.
    const char* suffix;
    int dialog;
    const char* explanation;
    // When set, its translation is put into the explanation, so a dialog and its wizard page can
    // share one text; null means the explanation is translated without an argument.
    const char* explanationWord;
};

// The dialog list's rows after the optional factories row.
constexpr TDialogRowText kDialogRowTexts[] = {
    {"Services", nullptr, DIALOG_ORDERS, "OrdersExpla", "ThisDialog"},
    {"Services", "InWizard", DIALOG_ORDERS_WIZARD, "OrdersExpla", "ThisWizardPage"},
    {"OrderLines", nullptr, DIALOG_ORDER_LINES, "OrderLinesExpla", nullptr},
    {"Resources", nullptr, DIALOG_RESOURCES, "ResourcesExpla", "ThisDialog"},
    {"Resources", "InWizard", DIALOG_RESOURCES_WIZARD, "ResourcesExpla", "ThisWizardPage"},
    {"ScheduledResources", nullptr, DIALOG_SCHEDULED_RESOURCES, "SchDetailsResExpla", nullptr},
    {"ScheduledTrips", nullptr, DIALOG_SCHEDULED_TRIPS, "SchDetailsTripsExpla", nullptr},
};
constexpr TDialogRowText kFactoriesRowText = {"Factories", nullptr, DIALOG_WAREHOUSES,
                                              "WarehousesExpla", nullptr};

// Controls are found again by the ids given here, so an id and its control type must agree with
// what the page's methods ask for. Labels placed with id 0 are ones no method looks up.
void BuildCustomizeDialogsForm(QDialog& dialog)
{
    dialog.setWindowTitle("ShowingColumns");
    Placed(dialog, 2180, QRect(10, 8, 200, 18), new QLabel("CustomizableDialogs:"));
    Placed(dialog, CustomizeColumnsPage::kDialogListId, QRect(10, 28, 200, 200), new QListWidget);
    Placed(dialog, 1605, QRect(220, 8, 200, 18), new QLabel("Columns:"));
    Placed(dialog, CustomizeColumnsPage::kColumnListId, QRect(220, 28, 260, 200),
           new CChkGeneralListCtrl);
    const QStyle* style = dialog.style();
    const std::pair<int, QStyle::StandardPixmap> moveButtons[] = {
        {CustomizeColumnsPage::kTopId, QStyle::SP_ArrowUp},
        {CustomizeColumnsPage::kUpId, QStyle::SP_ArrowUp},
        {CustomizeColumnsPage::kDownId, QStyle::SP_ArrowDown},
        {CustomizeColumnsPage::kBottomId, QStyle::SP_ArrowDown},
    };
    // The four move buttons stand in one column at 28, 60, 92 and 124: each is 26 high with a gap
    // of 6.
    int top = 28;
    for (const auto& button : moveButtons) {
        Placed(dialog, button.first, QRect(486, top, 28, 26),
               new QPushButton(style->standardIcon(button.second), QString()));
        top += 32;
    }
    Placed(dialog, CustomizeColumnsPage::kSearchId, QRect(220, 234, 200, 22), new QLineEdit);
    Placed(dialog, CustomizeColumnsPage::kFindFirstId, QRect(424, 232, 28, 26),
           new QPushButton(style->standardIcon(QStyle::SP_MediaSkipBackward), QString()));
    Placed(dialog, CustomizeColumnsPage::kFindNextId, QRect(456, 232, 28, 26),
           new QPushButton(style->standardIcon(QStyle::SP_MediaSeekForward), QString()));
    Placed(dialog, 0, QRect(10, 264, 200, 18), new QLabel("Description:"));
    auto* description = Placed(dialog, CustomizeColumnsPage::kDescriptionId,
                               QRect(10, 284, 504, 60), new QTextEdit);
    description->setReadOnly(true);
    Placed(dialog, 0, QRect(10, 352, 120, 22), new QLabel("ButtonUndo"));
    Placed(dialog, CustomizeColumnsPage::kUndoAllId, QRect(140, 350, 120, 26),
           new QPushButton("AllDialogs"));
    Placed(dialog, CustomizeColumnsPage::kUndoId, QRect(270, 350, 120, 26),
           new QPushButton("ThisList"));
    Placed(dialog, 0, QRect(10, 384, 120, 22), new QLabel("DefaultValues"));
    Placed(dialog, CustomizeColumnsPage::kDefaultsAllId, QRect(140, 382, 120, 26),
           new QPushButton("AllDialogs"));
    Placed(dialog, CustomizeColumnsPage::kDefaultsId, QRect(270, 382, 120, 26),
           new QPushButton("ThisList"));
    // Both group-by controls start without text because ShowGroupBy writes it once the key is
    // known. The label stays hidden but still receives the grouped column's caption.
    Placed(dialog, CustomizeColumnsPage::kGroupById, QRect(10, 416, 400, 20),
           new QCheckBox(QStringLiteral("")));
    Placed(dialog, CustomizeColumnsPage::kGroupByCaptionId, QRect(10, 440, 200, 18),
           new QLabel(QStringLiteral("")))
        ->hide();
    dialog.resize(524, 466);
}

// Gives null when the id is missing or belongs to another control type. Callers use the result
// directly, so the form builder must have placed the id with exactly the type asked for.
template <typename Control> Control* ColumnsPageItem(const CTab& page, int id)
{
    return qobject_cast<Control*>(page.GetDlgItem(id));
}

} // namespace

// Ties the builder to the same template id that the constructor hands to CTab.
void RegisterCustomizeDialogsForm()
{
    RegisterDialogForm(CDlgTabCustomizeDialogs::kTemplateId, BuildCustomizeDialogsForm);
}

CDlgTabCustomizeDialogs::CDlgTabCustomizeDialogs(CTrevantorDoc* document)
    : CTab(kTemplateId), m_document(document)
{
}

CChkGeneralListCtrl* CDlgTabCustomizeDialogs::ColumnList() const
{
    return ColumnsPageItem<CChkGeneralListCtrl>(*this, kColumnListId);
}

// Null while no dialog row is selected, which is the state FillDialogList leaves behind. The
// editing methods take null as nothing to do.
TVarsShowed* CDlgTabCustomizeDialogs::CurrentOptions() const
{
    if (m_dialogRow < 0 || m_dialogRow >= static_cast<int>(m_dialogRows.size()))
        return nullptr;
    return TrevantorVariables().GetDialogOptions(m_dialogRows[m_dialogRow]);
}

// The order matters: the lists are set up and the snapshot taken before any signal is connected,
// so filling the page cannot count as a user's edit. No dialog is selected yet; showEvent does
// that.
bool CDlgTabCustomizeDialogs::OnInitDialog()
{
    CTab::OnInitDialog();
    if (m_document != nullptr)
        m_document->StoreColumnLayouts();
    CChkGeneralListCtrl* columns = ColumnList();
    columns->AddColumn(false, 24, kColumnFormatAndText, kColumnAlignLeft, "");
    columns->AddColumn(true, 220, kColumnFormatAndText, kColumnAlignLeft, "Columns");
    FillDialogList();
    // Taken after StoreColumnLayouts, so anything that call changes in the catalogue belongs to
    // the state Cancel gives back, and before the user can edit.
    m_snapshot.Take(TrevantorVariables());
    ShowGroupBy();

    auto* list = ColumnsPageItem<QListWidget>(*this, kDialogListId);
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) { SelectDialogRow(row); });
    connect(columns->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { OnColumnSelected(); });
    connect(columns, &CChkGeneralListCtrl::CheckChanged, this,
            [this](int row, int checked) { OnCheckChanged(row, checked); });
    const struct
    {
        int id;
        TColumnMove move;
    } moves[] = {{kTopId, TColumnMove::top},
                 {kUpId, TColumnMove::up},
                 {kDownId, TColumnMove::down},
                 {kBottomId, TColumnMove::bottom}};
    for (const auto& entry : moves) {
        // Copied out of the entry because the table is local: the lambda runs long after this
        // method has returned, when a reference into the table would dangle.
        const TColumnMove move = entry.move;
        connect(ColumnsPageItem<QPushButton>(*this, entry.id), &QPushButton::clicked, this,
                [this, move] { Move(move); });
    }
    // The four reload buttons differ only in the two arguments of Reload: kUndoAllId calls
    // Reload(true, false), kDefaultsId calls Reload(false, true).
    const struct
    {
        int id;
        bool everyDialog;
        bool builtIn;
    } reloads[] = {{kUndoAllId, true, false},
                   {kUndoId, false, false},
                   {kDefaultsAllId, true, true},
                   {kDefaultsId, false, true}};
    for (const auto& entry : reloads) {
        const bool everyDialog = entry.everyDialog;
        const bool builtIn = entry.builtIn;
        connect(ColumnsPageItem<QPushButton>(*this, entry.id), &QPushButton::clicked, this,
                [this, everyDialog, builtIn] { Reload(everyDialog, builtIn); });
    }
    connect(ColumnsPageItem<QPushButton>(*this, kFindFirstId), &QPushButton::clicked, this,
            [this] { OnFindFirst(); });
    connect(ColumnsPageItem<QPushButton>(*this, kFindNextId), &QPushButton::clicked, this,
            [this] { OnFindNext(); });
    // Connected to clicked, not toggled: setChecked in ShowGroupBy and OnGroupByClicked does not
    // emit clicked, so the handler is not entered again by its own update.
    connect(ColumnsPageItem<QCheckBox>(*this, kGroupById), &QCheckBox::clicked, this,
            [this] { OnGroupByClicked(); });
    auto* search = ColumnsPageItem<QLineEdit>(*this, kSearchId);
    search->clear();
    search->installEventFilter(this);
    // Enter in the search box follows whichever search button is the default, so the first Enter
    // finds the first match and the next ones go on from it.
    connect(search, &QLineEdit::returnPressed, this, [this] {
        if (ColumnsPageItem<QPushButton>(*this, kFindNextId)->isDefault())
            OnFindNext();
        else
            OnFindFirst();
    });
    SetLastFoundRow(-1);
    return true;
}

// Rebuilds three parallel vectors and the visible list together; one row number must index them
// all. With the factories row in front the other rows move down by one, so "OrderLines" is row 2
// without it and row 3 with it.
void CDlgTabCustomizeDialogs::FillDialogList()
{
    m_dialogRows.clear();
    m_dialogCaptions.clear();
    m_explanations.clear();
    std::vector<TDialogRowText> rows;
    if (UserParameters().LoadingProblem == kLoadingProblemWithFactories)
        rows.push_back(kFactoriesRowText);
    rows.insert(rows.end(), std::begin(kDialogRowTexts), std::end(kDialogRowTexts));
    auto* list = ColumnsPageItem<QListWidget>(*this, kDialogListId);
    // Clearing and adding rows can change the current row; unblocked, that would reach
    // SelectDialogRow while the vectors are only partly filled.
    const QSignalBlocker blocker(list);
    list->clear();
    for (const TDialogRowText& row : rows) {
        std::string caption = Translate(row.caption);
        if (row.suffix != nullptr)
            caption += " " + Translate(row.suffix);
        m_dialogRows.push_back(row.dialog);
        m_dialogCaptions.push_back(caption);
        m_explanations.push_back(
            row.explanationWord != nullptr
                ? TranslateFormat(row.explanation, Translate(row.explanationWord))
                : Translate(row.explanation));
        list->addItem(QString::fromStdString(caption));
    }
    // No dialog is selected after a refill, so ApplyChecks does nothing until SelectDialogRow sets
    // a row again.
    m_dialogRow = -1;
}

void CDlgTabCustomizeDialogs::showEvent(QShowEvent* event)
{
    CTab::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; they must not reselect the row or use up the preset.
    if (event->spontaneous() || m_dialogRows.empty())
        return;
    const int rows = static_cast<int>(m_dialogRows.size());
    // A valid preset wins, then the row selected before, then row 0. With seven rows, a preset of
    // 7 is out of range, and if m_dialogRow is still -1 the page opens on row 0.
    int row = m_dialogRow;
    if (m_presetRow >= 0 && m_presetRow < rows)
        row = m_presetRow;
    else if (row < 0 || row >= rows)
        row = 0;
    // Used up even when it was out of range, so a later showing keeps the user's own row.
    m_presetRow = -1;
    SelectDialogRow(row);
}

void CDlgTabCustomizeDialogs::SelectDialogRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_dialogRows.size()))
        return;
    if (row != m_dialogRow) {
        // Must run before m_dialogRow changes: ApplyChecks writes to the options of the current
        // row, and afterwards the ticks of the old dialog would land in the new one.
        ApplyChecks();
        m_dialogRow = row;
    }
    auto* list = ColumnsPageItem<QListWidget>(*this, kDialogListId);
    if (list->currentRow() != row) {
        // The row may come from code instead of a click; blocking the signal keeps setCurrentRow
        // from calling this method a second time.
        const QSignalBlocker blocker(list);
        list->setCurrentRow(row);
    }
    // The group-by key belongs to the scheduled resources alone, so the box is shown only for that
    // dialog.
    ColumnsPageItem<QCheckBox>(*this, kGroupById)
        ->setVisible(m_dialogRows[row] == DIALOG_SCHEDULED_RESOURCES);
    SetDescription(m_explanations[row]);
    FillColumnList();
}

// Rebuilds the list from the live options. Ticks not yet written to them are lost here, which is
// why Move calls ApplyChecks first.
void CDlgTabCustomizeDialogs::FillColumnList()
{
    CChkGeneralListCtrl* list = ColumnList();
    // The selection is kept by row number, not by column. After a reorder the same row can hold
    // another column, so Move selects its own row afterwards.
    const int selected = list->GetFirstSelectedRow();
    list->DeleteAllRows();
    const TVarsShowed* options = CurrentOptions();
    // Maps list rows to column indexes. With {4, 0, 2}, ticking row 0 changes column 4. Null
    // options give an empty map, so the loop below never touches them.
    m_columnRows = options != nullptr ? ColumnRowsByPosition(*options) : std::vector<int>{};
    for (int row = 0; row < static_cast<int>(m_columnRows.size()); ++row) {
        const int column = m_columnRows[row];
        const uint16_t state = options->states[column];
        // A locked column counts as shown, so its check is set as well as its locked flag.
        list->AddCheckRow(row, 0, "", true, state == kColumnLocked || state == kColumnShown,
                          state == kColumnLocked, column);
        list->AddCheckRow(row, kColumnCaptionCell, options->GetCaption(column), false, false, false,
                          column);
    }
    if (selected >= 0 && selected < list->GetItemCount())
        list->SelectOnlyRow(selected);
}

// Reads the whole list back into the live options. If the list and m_columnRows differ in length,
// the rows no longer say which column they stand for, and nothing is written.
void CDlgTabCustomizeDialogs::ApplyChecks()
{
    TVarsShowed* options = CurrentOptions();
    CChkGeneralListCtrl* list = ColumnList();
    if (options == nullptr || list->GetItemCount() != static_cast<int>(m_columnRows.size()))
        return;
    std::vector<bool> checked;
    for (int row = 0; row < list->GetItemCount(); ++row)
        checked.push_back(list->IsChecked(row));
    // Other dialogs get an empty key, so the grouping of the scheduled resources has no say in
    // their columns.
    const std::string groupByKey = m_dialogRows[m_dialogRow] == DIALOG_SCHEDULED_RESOURCES
                                       ? TrevantorVariables().m_strGroupByKey
                                       : std::string();
    ApplyColumnChecks(*options, m_columnRows, checked, groupByKey);
}

// Keeps the live options in step with a single tick; the row is translated to its column first, as
// the two numbers differ once columns are reordered.
void CDlgTabCustomizeDialogs::OnCheckChanged(int row, int checked)
{
    TVarsShowed* options = CurrentOptions();
    if (options != nullptr && row >= 0 && row < static_cast<int>(m_columnRows.size()))
        ToggleColumnCheck(*options, m_columnRows[row], checked != 0);
}

void CDlgTabCustomizeDialogs::OnColumnSelected()
{
    const TVarsShowed* options = CurrentOptions();
    const int row = ColumnList()->currentIndex().row();
    // The current row is -1 when the list has none, for example while it is being emptied; the
    // description then stays as it is.
    if (options == nullptr || row < 0 || row >= static_cast<int>(m_columnRows.size()))
        return;
    const int column = m_columnRows[row];
    const std::string& explanation = options->explanations[column];
    // Shows the caption, a blank line and the explanation. The explanation is translated only
    // where the column's flag says it is a key; otherwise it is shown as written.
    SetDescription(options->GetCaption(column) + "\n\n" +
                   (options->translateFlags[column] ? Translate(explanation) : explanation));
}

void CDlgTabCustomizeDialogs::SetDescription(const std::string& text)
{
    ColumnsPageItem<QTextEdit>(*this, kDescriptionId)->setPlainText(QString::fromStdString(text));
}

// Works on the position in the list, not on the column index. A negative result from MoveColumn
// means there is nothing to redraw.
void CDlgTabCustomizeDialogs::Move(TColumnMove move)
{
    TVarsShowed* options = CurrentOptions();
    const int row = ColumnList()->GetFirstSelectedRow();
    if (options == nullptr || row < 0)
        return;
    ApplyChecks();
    const int moved = MoveColumn(*options, row, move);
    if (moved < 0)
        return;
    FillColumnList();
    // The selection follows the moved column, so pressing the same button again moves it further.
    ColumnList()->SelectOnlyRow(moved);
}

// Forgets the last match before searching, then makes find-next the default so that another Enter
// continues instead of starting over.
void CDlgTabCustomizeDialogs::OnFindFirst()
{
    SetLastFoundRow(-1);
    OnFindNext();
    SetDefaultButton(kFindNextId);
}

void CDlgTabCustomizeDialogs::OnFindNext()
{
    FindNextInList(*ColumnList(),
                   ColumnsPageItem<QLineEdit>(*this, kSearchId)->text().toStdString(),
                   kColumnCaptionCell);
}

bool CDlgTabCustomizeDialogs::eventFilter(QObject* watched, QEvent* event)
{
    // While the search box has the focus Enter searches; after it OK is the default again.
    if (watched == GetDlgItem(kSearchId) && event->type() == QEvent::FocusIn)
        SetDefaultButton(kFindFirstId);
    else if (watched == GetDlgItem(kSearchId) && event->type() == QEvent::FocusOut)
        SetDefaultButton(IDOK);
    // Only the default button changes here; the event itself is still passed on to the base.
    return CTab::eventFilter(watched, event);
}

// One button is the default at a time, although OK belongs to the container and the search buttons
// to the page. Without a container only the page's own buttons are set.
void CDlgTabCustomizeDialogs::SetDefaultButton(int id)
{
    for (int buttonId : {kFindFirstId, kFindNextId})
        ColumnsPageItem<QPushButton>(*this, buttonId)->setDefault(buttonId == id);
    CGeneralPageContainerDlg* container = GetContainer();
    if (auto* ok = container ? qobject_cast<QPushButton*>(container->GetDlgItem(IDOK)) : nullptr)
        ok->setDefault(id == IDOK);
}

void CDlgTabCustomizeDialogs::Reload(bool everyDialog, bool builtIn)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    if (everyDialog) {
        const int row = m_dialogRow;
        // Refilling sets m_dialogRow to -1, so the SelectDialogRow below finds no current options
        // and cannot write the old ticks over the layouts just reloaded. The row is remembered
        // beforehand for that reason.
        FillDialogList();
        for (int dialog = 0; dialog < m_snapshot.GetCount(); ++dialog)
            m_snapshot.Reload(catalogue, dialog, builtIn);
        SelectDialogRow(row < 0 ? 0 : row);
    } else if (m_dialogRow >= 0) {
        m_snapshot.Reload(catalogue, m_dialogRows[m_dialogRow], builtIn);
    }
    // Redraws without ApplyChecks, so the reloaded layout replaces the ticks on screen.
    FillColumnList();
}

// Shows the key as the caption of its column. An empty key leaves the box unticked with an
// invitation to select a field; otherwise the box is ticked and names the field.
void CDlgTabCustomizeDialogs::ShowGroupBy()
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    const std::string& key = catalogue.m_strGroupByKey;
    const TVarsShowed* options = catalogue.GetDialogOptions(DIALOG_SCHEDULED_RESOURCES);
    std::string caption;
    for (int column = 0; options != nullptr && column < options->GetCount(); ++column)
        if (!key.empty() && options->keyNames[column] == key)
            caption = options->GetCaption(column);
    ColumnsPageItem<QLabel>(*this, kGroupByCaptionId)->setText(QString::fromStdString(caption));
    auto* box = ColumnsPageItem<QCheckBox>(*this, kGroupById);
    box->setChecked(!key.empty());
    const std::string text = key.empty() ? Translate("Select to group by field")
                                         : Translate("Group by field") + ": " + caption;
    box->setText(QString::fromStdString(text));
}

void CDlgTabCustomizeDialogs::OnGroupByClicked()
{
    auto* box = ColumnsPageItem<QCheckBox>(*this, kGroupById);
    const int row = ColumnList()->GetFirstSelectedRow();
    const TVarsShowed* options = CurrentOptions();
    if (row < 0 || options == nullptr || row >= static_cast<int>(m_columnRows.size())) {
        // Without a column there is nothing to group by.
        box->setChecked(false);
        return;
    }
    // The key name is stored, not the row or column number, so moving columns does not change the
    // grouping. Unticking stores an empty key.
    TrevantorVariables().m_strGroupByKey =
        box->isChecked() ? options->keyNames[m_columnRows[row]] : std::string();
    ShowGroupBy();
}

// The open dialog's ticks are applied first, so the count covers what is on screen. The dialog
// found is then turned back into its row to name it in the warning.
bool CDlgTabCustomizeDialogs::Check()
{
    ApplyChecks();
    const int dialog = FirstDialogWithTooFewColumns(TrevantorVariables(), m_dialogRows);
    if (dialog < 0)
        return true;
    const auto row =
        std::find(m_dialogRows.begin(), m_dialogRows.end(), dialog) - m_dialogRows.begin();
    trv::GetUserPrompt().ShowMessage(
        "MoreThanOneColumnNeeded",
        TranslateFormat("MoreThanOneColumnNeeded", m_dialogCaptions[static_cast<std::size_t>(row)]),
        trv::MessageKind::Warning);
    return false;
}

bool CDlgTabCustomizeDialogs::SaveOptions()
{
    if (!Check())
        return false;
    m_snapshot.Store(TrevantorVariables());
    // From here on OnCancel no longer restores the snapshot, so stored layouts survive a later
    // cancel.
    m_stored = true;
    if (m_document != nullptr)
        m_document->ShowColumnLayouts(m_snapshot.RefreshMask());
    return true;
}

void CDlgTabCustomizeDialogs::OnCancel()
{
    // Nothing cancelled reaches the views or, through a later store, the columns file.
    if (!m_stored)
        m_snapshot.Restore(TrevantorVariables());
    CTab::OnCancel();
}
