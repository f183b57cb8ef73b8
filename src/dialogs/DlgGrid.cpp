/*
 * Provides the base of the list dialogs: a grid of items with view modes, column filters, search,
 * activation, deletion and editing. Derived dialogs supply the items through calls such as
 * GetItem, GetItemCount and FillItemRows, and FillGrid rebuilds columns, rows, sort and widths
 * from them. Each cell stores its item index and line, so commands find the item behind a row
 * after sorting or filtering. Changes to the data run under a step lock and are followed by a
 * refill and by refreshes of the document. The same class works as a free dialog and as a wizard
 * page, which alters the button places, the closing and the refreshes.
 */
#include "dialogs/DlgGrid.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/DropDownBtn.h"
#include "controls/FormPlacement.h"
#include "dialogs/DlgFilterColumn.h"
#include "document/DocumentLocks.h"
#include "document/TrevantorDoc.h"
#include "optimiser/DataIntegrity.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <variant>

namespace {

constexpr int kGridFormLeft = 4;

// Catalogue kinds whose caption is the planner's own text, shown as it is.
bool IsOwnCaptionKind(int kind)
{
    return kind == 10 || kind == 11 || kind == 20 || kind == 25;
}

// Turns a catalogue value into the variant the grid sorts by: no value becomes an empty variant,
// float is widened to double, a 32-bit integer becomes int and the other types pass through as
// they are.
trv::Variant SortValueOf(const TVariableValue& value)
{
    return std::visit(
        [](const auto& held) -> trv::Variant {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<Held, float>)
                return trv::Variant(static_cast<double>(held));
            else if constexpr (std::is_same_v<Held, int32_t>)
                return trv::Variant(static_cast<int>(held));
            else
                return trv::Variant(held);
        },
        value);
}

QPushButton* GridButton(QDialog& dialog, int id, int x, int y, int width, const char* key)
{
    return Placed(dialog, id, QRect(x, y, width, 26), new QPushButton(key));
}

// Template 541: the grid over two rows of controls, the view modes and the find box above the
// command buttons.
void BuildGridForm(QDialog& dialog)
{
    dialog.resize(780, 450);
    Placed(dialog, CGridCtrl::kControlId, QRect(kGridFormLeft, 4, 772, 376), new QWidget);
    Placed(dialog, CDlgGrid::kViewAllId, QRect(4, 386, 110, 24), new QRadioButton("ViewAll"));
    Placed(dialog, CDlgGrid::kViewActiveId, QRect(118, 386, 110, 24),
           new QRadioButton("ViewActive"));
    Placed(dialog, CDlgGrid::kViewDeactivatedId, QRect(232, 386, 120, 24),
           new QRadioButton("ViewDeactive"));
    Placed(dialog, CDlgGrid::kFilteredId, QRect(356, 386, 90, 24), new QCheckBox("Filtered"));
    Placed(dialog, CDlgGrid::kFindTextId, QRect(560, 386, 80, 24), new QLineEdit);
    GridButton(dialog, CDlgGrid::kFindPreviousId, 644, 385, 64, "Ant");
    GridButton(dialog, CDlgGrid::kFindNextId, 712, 385, 64, "Sig");
    // Shares its place with the add button, so it has to stay hidden; LayoutButtons hides it again
    // after each layout.
    GridButton(dialog, CDlgGrid::kEditId, 4, 418, 80, "ButtonEdit")->hide();
    GridButton(dialog, CDlgGrid::kAddId, 4, 418, 80, "ButtonAdd");
    GridButton(dialog, CDlgGrid::kDeleteId, 88, 418, 80, "ButtonDelete");
    GridButton(dialog, CDlgGrid::kPrefixId, 172, 418, 100, "ButtonPrefixOrders");
    GridButton(dialog, CDlgGrid::kDeactivateOthersId, 276, 418, 120, "ButtonDeactivateOthers");
    GridButton(dialog, CDlgGrid::kDeactivateId, 400, 418, 90, "ButtonDeactivate");
    GridButton(dialog, CDlgGrid::kActivateId, 494, 418, 90, "ButtonActivate");
    Placed(dialog, CDlgGrid::kLoadId, QRect(588, 418, 90, 26), new CDropDownBtn("ButtonLoad..."));
    // Its text ends with the dots already.
    GridButton(dialog, CDlgGrid::kSaveAsId, 450, 385, 106, "MenuSaveAs");
    GridButton(dialog, CDlgGrid::kCloseId, 682, 418, 94, "ButtonClose");
}

// The button row in its order; on a wizard page each takes the place of the next one.
constexpr int kButtonRow[] = {CDlgGrid::kEditId,
                              CDlgGrid::kAddId,
                              CDlgGrid::kDeleteId,
                              CDlgGrid::kPrefixId,
                              CDlgGrid::kDeactivateOthersId,
                              CDlgGrid::kDeactivateId,
                              CDlgGrid::kActivateId,
                              CDlgGrid::kCloseId};
// The controls that stay at the left of the template; the others keep their distance to the
// right edge.
constexpr int kLeftControls[] = {CDlgGrid::kViewAllId, CDlgGrid::kViewActiveId,
                                 CDlgGrid::kViewDeactivatedId, CDlgGrid::kFilteredId};
constexpr int kAnchoredControls[] = {CDlgGrid::kFindTextId,   CDlgGrid::kFindPreviousId,
                                     CDlgGrid::kFindNextId,   CDlgGrid::kEditId,
                                     CDlgGrid::kAddId,        CDlgGrid::kDeleteId,
                                     CDlgGrid::kPrefixId,     CDlgGrid::kDeactivateOthersId,
                                     CDlgGrid::kDeactivateId, CDlgGrid::kActivateId,
                                     CDlgGrid::kLoadId,       CDlgGrid::kSaveAsId,
                                     CDlgGrid::kCloseId};
// Shown from 700 pixels wide, hidden below.
constexpr int kWideOnlyControls[] = {
    CDlgGrid::kCloseId,  CDlgGrid::kAddId,      CDlgGrid::kDeleteId,   CDlgGrid::kPrefixId,
    CDlgGrid::kSaveAsId, CDlgGrid::kFindTextId, CDlgGrid::kFindNextId, CDlgGrid::kFindPreviousId};

} // namespace

void RegisterGridForm()
{
    RegisterDialogForm(CDlgGrid::kTemplateId, BuildGridForm);
}

// ---- The grid ---------------------------------------------------------------------------------

bool CGridInDlg::OnCellDoubleClick(int row, int col)
{
    // Header rows open no editor. For a data row the signal carries the column alone, because
    // EditFocusedItem finds the row from the selection.
    if (row < GetFixedRowCount())
        return false;
    Q_EMIT editRequested(col);
    return true;
}

// ---- Construction -----------------------------------------------------------------------------

CDlgGrid::CDlgGrid(CTrevantorDoc* document, int dialogIndex, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_document(document), m_dialogIndex(dialogIndex)
{
    // The base has received the template id; the builder for it is registered here, ahead of the
    // initialisation that needs the form.
    RegisterGridForm();
}

CDlgGrid::~CDlgGrid() = default;

void CDlgGrid::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    ExchangeGridControl(exchange, *this, m_grid);
}

bool CDlgGrid::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    setSizeGripEnabled(true);
    SetMinTrackSize(QSize(550, 175));
    SetSizeLimitsOn(true);
    m_grid.SetEditable(false);
    m_grid.SetListMode(true);
    m_grid.SetSortByValues(true);
    m_grid.SetDoubleClickHook(true);
    // One filter dialog serves all columns of this grid, as its Run takes the values and the
    // filter set of the column in question.
    m_grid.SetColumnFilterDialog(std::make_shared<CDlgFilterColumn>());
    connect(&m_grid, &CGridInDlg::editRequested, this,
            [this](int column) { EditFocusedItem(column); });
    // Commands raised by the grid, such as a confirmed filter, take the same route as the buttons.
    connect(&m_grid, &CGridCtrl::command, this, [this](int id) { OnCommand(id); });
    if (auto* find = GetDlgItem(kFindTextId))
        find->installEventFilter(this);
    // Lets eventFilter see the grid's resizes; the find box is watched for its focus changes.
    m_grid.installEventFilter(this);
    FillGrid(m_viewMode);
    OnFirstInit();
    SetTitleText(GetTitle());
    if (auto* all = qobject_cast<QRadioButton*>(GetDlgItem(kViewAllId)))
        all->setChecked(true);
    m_lastFound = CCellID();
    return true;
}

// ---- Columns ----------------------------------------------------------------------------------

void CDlgGrid::InitGridColumns(bool wizardPage)
{
    m_grid.SetSystemColours();
    m_grid.UseSystemMessageFont();
    CTrevantorVariables& catalogue = TrevantorVariables();
    int count = 0;
    catalogue.LoadDialogColumns(m_dialogIndex, count, false);
    m_showsLines = catalogue.DialogShowsLineVariables(m_dialogIndex);
    // Maps each grid column to its column in the stored set and leaves out those without a
    // variable. If set columns 0, 1 and 2 exist and 1 has no variable, the map is {0, 2} and grid
    // column 1 shows set column 2.
    m_setColumns.clear();
    if (const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(m_dialogIndex))
        for (int column = 0; column < set->GetColumnCount(); ++column)
            if (catalogue.GetShownColumnVariable(m_dialogIndex, column) != nullptr)
                m_setColumns.push_back(column);
    const int columns = static_cast<int>(m_setColumns.size());
    // The grid is cut down to its header row; FillGrid adds the data rows again.
    m_grid.SetRowCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetColumnCount(columns);
    // Without columns there can be no fixed one either.
    m_grid.SetFixedColumnCount(columns > 0 ? 1 : 0);
    m_grid.SetRowMinHeight(0, 20);
    m_grid.SetRowMaxHeight(0, 100);
    BuildHeader();
    // The secondary width is the one FillGrid starts from, and ApplyColumnWidths treats a stored
    // width equal to it as not set by the user.
    for (int column = 0; column < columns; ++column)
        m_grid.SetSecondaryColumnWidth(column, wizardPage ? 30 : m_grid.GetColumnWidth(column));
}

void CDlgGrid::BuildHeader()
{
    const CTrevantorVariables& catalogue = TrevantorVariables();
    m_columnNames.clear();
    // -1 means that the key column isn't among those shown.
    std::fill(std::begin(m_keyColumns), std::end(m_keyColumns), -1);
    for (int column = 0; column < static_cast<int>(m_setColumns.size()); ++column) {
        // Safe to dereference, because InitGridColumns kept just the columns that have a variable.
        const TVarKeyStruct& variable =
            *catalogue.GetShownColumnVariable(m_dialogIndex, m_setColumns[column]);
        m_grid.SetColumnMinWidth(column, -1);
        m_grid.SetColumnMaxWidth(column, -1);
        m_grid.SetItemText(0, column,
                           IsOwnCaptionKind(variable.kind) ? variable.captionKey
                                                           : Translate(variable.captionKey));
        const std::string key = variable.GetKeyName();
        m_columnNames.push_back(key);
        // A column counts for the first key kind it matches, and a kind keeps the first column
        // that matches it. The code column is also held between 50 and 200 wide.
        for (int which = 0; which < kKeyColumnCount; ++which)
            if (IsKeyColumn(static_cast<KeyColumn>(which), key)) {
                if (which == kCodeColumn) {
                    m_grid.SetColumnMinWidth(column, 50);
                    m_grid.SetColumnMaxWidth(column, 200);
                }
                if (m_keyColumns[which] < 0)
                    m_keyColumns[which] = column;
                break;
            }
    }
    // Called last, when the column names and key columns are complete for a derived dialog to use.
    OnColumnsReady();
}

// ---- Filling ----------------------------------------------------------------------------------

void CDlgGrid::FillGrid(int viewMode)
{
    // The box mirrors the grid's filters, so each refill brings it back in line with them.
    if (auto* filtered = qobject_cast<QCheckBox*>(GetDlgItem(kFilteredId)))
        filtered->setChecked(m_grid.HasActiveFilter());
    // Painting stays off until the rows, sort and widths are in place.
    m_grid.SetRedraw(false);
    InitGridColumns(IsWizardPage());
    m_grid.BuildColumnValueLists();
    // Must follow BuildColumnValueLists and come before the rows are filled, since FillRow records
    // new values in these sets.
    EnsureDistinctSets();
    const CCellRange selected = m_grid.GetSelectedCellRange();
    const int items = GetItemCount();
    // Counts the most rows the items should need, so the grid is sized once. Items with 0, 2 and 3
    // lines reserve 1 + 2 + 3 = 6 rows when lines are shown, plus the header.
    int expected = 0;
    for (int index = 0; index < items; ++index)
        expected += m_showsLines ? std::max(1, GetLineCount(index)) : 1;
    m_grid.SetRowCount(1 + expected);
    int rowCounter = 0;
    for (int index = 0; index < items; ++index)
        FillItemRows(index, rowCounter, viewMode);
    // Trims the rows that the view mode or a filter left unused: if 4 of 6 were written, 5 remain
    // with the header.
    m_grid.SetRowCount(1 + rowCounter);
    // The placeholder stands for a list without items. A list whose items are all filtered out
    // shows just the header.
    if (items == 0)
        WriteEmptyRow();
    MergeDistinctValues();
    RestoreSort();
    // The selection is restored by position, not by item, and just when its last row still exists.
    if (selected.IsValid() && selected.maxRow < m_grid.GetRowCount())
        m_grid.SetSelectedRange(selected);
    // Lifts the row height limits, which the grid may have kept from earlier contents.
    for (int row = 1; row < m_grid.GetRowCount(); ++row) {
        m_grid.SetRowMinHeight(row, -1);
        m_grid.SetRowMaxHeight(row, -1);
    }
    for (int column = 0; column < m_grid.GetColumnCount(); ++column)
        m_grid.SetColumnWidth(column, m_grid.GetSecondaryColumnWidth(column));
    // The cells have new contents and colours, so the last hit and its saved colour no longer
    // apply.
    m_lastFound = CCellID();
    m_grid.SetRedraw(true);
    ApplyColumnWidths();
}

// Writes one line of an item into the next free row and moves the counter on. A row hidden by a
// filter returns early with the counter unchanged, so the following row takes its place.
void CDlgGrid::FillRow(int index, int line, int& rowCounter, ColorRef colour)
{
    const int row = 1 + rowCounter;
    // Covers an item that writes more rows than FillGrid reserved.
    if (row >= m_grid.GetRowCount())
        m_grid.SetRowCount(row + 1);
    const CTrevantorVariables& catalogue = TrevantorVariables();
    const TEntityRef item = GetItem(index);
    const int columns = static_cast<int>(m_setColumns.size());
    // These buffers are members so that their storage is reused from row to row.
    m_rowTexts.resize(static_cast<std::size_t>(columns));
    m_numericColumns.resize(static_cast<std::size_t>(columns));
    // Every text first: a row a filter hides costs no cell.
    for (int column = 0; column < columns; ++column) {
        int numeric = 0;
        std::string& text = m_rowTexts[static_cast<std::size_t>(column)];
        text = catalogue.GetColumnText(m_dialogIndex, m_setColumns[column], item, numeric, line);
        if (m_grid.HasActiveFilter(column) && !m_grid.IsValueShown(column, text))
            return;
        m_numericColumns[static_cast<std::size_t>(column)] = numeric != 0;
    }
    for (int column = 0; column < columns; ++column) {
        std::string& text = m_rowTexts[static_cast<std::size_t>(column)];
        CGridCell& cell = *m_grid.GetCell(row, column);
        cell.format = kGridFormatVerticalCentre | kGridFormatSingleLine |
                      (m_numericColumns[static_cast<std::size_t>(column)] ? kGridFormatRight : 0);
        // RowItem reads this index back, which is how a row finds its item after a sort.
        cell.data = index;
        // The row knows its line wherever a sort moves it, whatever the columns show.
        cell.rowTag = line;
        // Sorting uses this typed value and not the text, so 9 comes before 10. An empty text gets
        // an empty value.
        cell.value = text.empty() ? trv::Variant()
                                  : SortValueOf(catalogue.GetColumnValue(
                                        m_dialogIndex, m_setColumns[column], item, line));
        // The first column is the fixed one and keeps the default colour.
        cell.bkColour = column > 0 ? colour : kGridDefaultColour;
        // The insert succeeds the first time a text is seen in the column, so each new text is
        // queued once. It must happen before the text is moved into the cell below.
        if (m_distinctSeen[static_cast<std::size_t>(column)].insert(text).second)
            m_distinctNew[static_cast<std::size_t>(column)].push_back(text);
        cell.text = std::move(text);
    }
    ++rowCounter;
}

void CDlgGrid::WriteEmptyRow()
{
    const int row = m_grid.AppendRow(GetSingularName());
    for (int column = 0; column < m_grid.GetColumnCount(); ++column) {
        if (column > 0)
            m_grid.SetItemText(row, column, std::string());
        // With -1 as its item, the placeholder is passed over by deletion, activation and
        // AnySelectedItem.
        m_grid.SetItemData(row, column, -1);
    }
    m_grid.SetRowMinHeight(row, -1);
    m_grid.SetRowMaxHeight(row, -1);
}

void CDlgGrid::EnsureDistinctSets()
{
    const auto columns = static_cast<std::size_t>(m_grid.GetColumnCount());
    // Existing sets are kept between fills, while the queues of new texts start empty.
    m_distinctSeen.resize(columns);
    m_distinctNew.assign(columns, {});
    for (std::size_t column = 0; column < columns; ++column) {
        const CSmartSortNoRepeatStringArray& list =
            m_grid.ColumnValueList(static_cast<int>(column));
        std::unordered_set<std::string>& seen = m_distinctSeen[column];
        // A confirmed filter empties the other columns' lists: start them again.
        if (seen.size() != static_cast<std::size_t>(list.GetSize()))
            seen = std::unordered_set<std::string>(list.begin(), list.end());
    }
}

// Brings the texts FillRow queued into the columns' value lists, which the filter dialog offers.
void CDlgGrid::MergeDistinctValues()
{
    for (std::size_t column = 0; column < m_distinctNew.size(); ++column) {
        std::vector<std::string>& added = m_distinctNew[column];
        if (added.empty())
            continue;
        // std::merge needs both ranges in ascending order. The queue holds no text already in the
        // list, so A, C merged with B gives A, B, C without duplicates.
        std::sort(added.begin(), added.end());
        CSmartSortNoRepeatStringArray& list = m_grid.ColumnValueList(static_cast<int>(column));
        std::vector<std::string> merged;
        merged.reserve(static_cast<std::size_t>(list.GetSize()) + added.size());
        std::merge(list.begin(), list.end(), added.begin(), added.end(),
                   std::back_inserter(merged));
        // The list is emptied and given the merged texts in order, which avoids inserting each new
        // one in the middle.
        list.SetSize(0);
        for (const std::string& text : merged)
            list.Add(text);
        added.clear();
    }
}

void CDlgGrid::RestoreSort()
{
    // The sort column may lie outside the grid after the column set has changed; the rows then
    // keep the order in which they were filled.
    if (m_grid.GetSortColumn() >= 0 && m_grid.GetSortColumn() < m_grid.GetColumnCount())
        m_grid.SortColumn(m_grid.GetSortColumn(), m_grid.GetSortAscending());
}

// ---- Widths -----------------------------------------------------------------------------------

void CDlgGrid::ApplyColumnWidths()
{
    // Stored widths count only when there is one for each column. A negative width, or one equal
    // to the secondary width, means fit to the contents. With stored widths -1, 120 and 80 and a
    // secondary width of 80 for the third, the first and third are fitted and the second is set to
    // 120.
    const int columns = m_grid.GetColumnCount();
    CSmartStringArray widths;
    TrevantorVariables().GetShownColumnWidths(m_dialogIndex, widths);
    bool allFitted = true;
    if (widths.GetSize() == columns)
        for (int column = 0; column < columns; ++column) {
            const int width = std::atoi(widths[column].c_str());
            if (width < 0 || width == m_grid.GetSecondaryColumnWidth(column)) {
                m_grid.AutoSizeColumn(column);
                continue;
            }
            m_grid.SetColumnWidth(column, width);
            allFitted = false;
        }
    // One width chosen by the user is enough to stop the stretching, which would change it.
    if (allFitted || widths.GetSize() != columns)
        m_grid.StretchColumnsToClient();
    m_grid.ResetScrollBars();
}

void CDlgGrid::StoreColumnWidths(bool reset)
{
    CSmartIntArray widths;
    // A reset stores -1 for each column, which ApplyColumnWidths reads as fit to the contents.
    for (int column = 0; column < m_grid.GetColumnCount(); ++column)
        widths.Add(reset ? -1 : m_grid.GetColumnWidth(column));
    TrevantorVariables().WriteDialogLayout(m_dialogIndex, &widths, widths.GetSize());
    ApplyColumnWidths();
}

void CDlgGrid::ResetColumns()
{
    m_grid.ResetSelectedRange();
    StoreColumnWidths(true);
}

// ---- Rows and selection -----------------------------------------------------------------------

int CDlgGrid::RowItem(int row) const
{
    // Returns the item index stored in the first cell, or -1 for header rows, missing cells and
    // the placeholder. Grid rows and item indexes differ once the grid is sorted, filtered or
    // showing lines.
    const CGridCell* cell = m_grid.GetCell(row, 0);
    return row >= m_grid.GetFixedRowCount() && cell != nullptr ? cell->data : -1;
}

int CDlgGrid::RowLine(int row) const
{
    const CGridCell* cell = m_grid.GetCell(row, 0);
    return row >= m_grid.GetFixedRowCount() && cell != nullptr ? cell->rowTag : -1;
}

bool CDlgGrid::IsRowSelected(int row) const
{
    // The second cell: the first sits in the fixed column.
    const int column = m_grid.GetColumnCount() > 1 ? 1 : 0;
    return m_grid.IsCellSelected(row, column);
}

// Succeeds for exactly one selected row. With none it returns -1 and leaves row at -1; with two or
// more it returns -1 and row holds the first of them. A selected placeholder row gives item 0,
// since its -1 is raised to 0.
int CDlgGrid::GetFocusedItem(int& row) const
{
    row = -1;
    for (int candidate = 1; candidate < m_grid.GetRowCount(); ++candidate) {
        if (!IsRowSelected(candidate))
            continue;
        if (row >= 0)
            return -1;
        row = candidate;
    }
    if (row < 0)
        return -1;
    return std::max(RowItem(row), 0);
}

std::vector<int> CDlgGrid::ActivationRows(bool others) const
{
    std::vector<int> rows;
    // Runs from the bottom up. With rows 1 to 4 and row 2 selected, others = false gives {2} and
    // others = true gives {4, 3, 1}.
    for (int row = m_grid.GetRowCount() - 1; row >= 1; --row)
        if (IsRowSelected(row) != others && RowItem(row) >= 0)
            rows.push_back(row);
    return rows;
}

bool CDlgGrid::AnySelectedItem(const std::function<bool(int index)>& test) const
{
    for (int row = 1; row < m_grid.GetRowCount(); ++row)
        if (IsRowSelected(row) && RowItem(row) >= 0 && test(RowItem(row)))
            return true;
    return false;
}

// The argument is an item index, checked against the item count, and not a row of the grid;
// GetRowBackColor takes the same.
TEntityRef CDlgGrid::GetRowEntity(int row) const
{
    return row >= 0 && row < GetItemCount() ? GetItem(row) : TEntityRef();
}

ColorRef CDlgGrid::GetRowBackColor(int row) const
{
    return row >= 0 && row < GetItemCount() ? GetItemColour(row) : kWindowColour;
}

// ---- Commands ---------------------------------------------------------------------------------

bool CDlgGrid::OnCommand(int id)
{
    switch (id) {
    case kActivateId:
        OnActivate();
        return true;
    case kDeactivateId:
        OnDeactivate();
        return true;
    case kDeactivateOthersId:
        OnDeactivateOthers();
        return true;
    case kDeleteId:
        OnDelete();
        return true;
    case kEditId:
        EditFocusedItem(-1);
        return true;
    case kAddId:
        FinishEdit(EditItem(-1));
        return true;
    case kFindNextId:
        FindNext();
        return true;
    case kFindPreviousId:
        FindPrevious();
        return true;
    case kViewAllId:
    case kViewActiveId:
    case kViewDeactivatedId:
        // Relies on the three view ids being consecutive: the difference is 0 for all, 1 for
        // active and 2 for deactivated. SetViewMode adds it back to find the radio button.
        SetViewMode(id - kViewAllId);
        return true;
    case kFilteredId:
        OnFilteredClicked();
        return true;
    case kPrefixId:
        OnPrefix();
        return true;
    case CGridCtrl::kFilterConfirmedCommand:
        // Fills with mode 0 and leaves m_viewMode as it was, so a later FillGrid(m_viewMode)
        // returns to the chosen view.
        FillGrid(0);
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgGrid::SetViewMode(int viewMode)
{
    m_viewMode = viewMode;
    if (auto* button = qobject_cast<QRadioButton*>(GetDlgItem(kViewAllId + viewMode)))
        button->setChecked(true);
    FillGrid(m_viewMode);
}

void CDlgGrid::OnFilteredClicked()
{
    // A click clears the filters whichever way the box went; the refill then sets the box from the
    // grid's state.
    m_grid.ClearColumnFilters();
    FillGrid(0);
}

void CDlgGrid::UpdateControls()
{
    CGeneralDlg::UpdateControls();
    const auto enable = [this](int id, bool on) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
    };
    enable(kActivateId, CanActivate());
    enable(kDeactivateId, CanDeactivate());
    enable(kDeactivateOthersId, CanDeactivateOthers());
    enable(kPrefixId, CanPrefix());
    enable(kDeleteId, CanDelete());
    // A free dialog can be closed at any time, while on a wizard page the button waits for
    // CanProceed.
    enable(kCloseId, !IsWizardPage() || CanProceed());
    enable(kFindNextId, m_findNextEnabled);
    enable(kFindPreviousId, m_findPreviousEnabled);
}

// ---- Activation -------------------------------------------------------------------------------

void CDlgGrid::OnActivate()
{
    RunActivation("CDlgGrid::OnActivate", false, false);
}

void CDlgGrid::OnDeactivate()
{
    RunActivation("CDlgGrid::OnDeactivate", true, false);
}

void CDlgGrid::OnDeactivateOthers()
{
    RunActivation("CDlgGrid::OnDeactivateOthers", true, true);
}

// Shared by the three activation commands: value true deactivates and false activates, and others
// picks the unselected rows in place of the selected ones.
void CDlgGrid::RunActivation(const char* name, bool value, bool others)
{
    {
        // The inner block ends the step before the refreshes below start.
        const CStepLock step(name);
        SetItemsDeactivated(value, others);
    }
    // The refill is queued, so it runs from the event loop after this command has finished.
    if (others)
        QMetaObject::invokeMethod(
            this, [this] { OnCommand(CGridCtrl::kFilterConfirmedCommand); }, Qt::QueuedConnection);
    RefreshOwnKind();
    if (m_document != nullptr) {
        m_document->ForceRefresh();
        m_document->OnRefreshCustomize();
    }
}

void CDlgGrid::UpdateHost()
{
    // On a wizard page the top window is the dialog around it, whose buttons may depend on this
    // page. For a free dialog it's this object itself and there is nothing to do.
    if (auto* host = dynamic_cast<CGeneralDlg*>(window()); host != nullptr && host != this)
        host->UpdateControls();
}

void CDlgGrid::RefreshOwnKind()
{
    if (IsWizardPage() && m_document != nullptr)
        m_document->RefreshGrids(GetRefreshMask(), false);
}

// ---- Delete -----------------------------------------------------------------------------------

void CDlgGrid::ShowMessage(const std::string& key, const std::string& text)
{
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Warning);
}

void CDlgGrid::OnDelete()
{
    if (GetItemCount() == 0 || !CanDelete())
        return;
    std::vector<int> rows;
    for (int row = 1; row < m_grid.GetRowCount(); ++row)
        if (IsRowSelected(row) && RowItem(row) >= 0)
            rows.push_back(row);
    // A sole item that takes one row can be deleted without selecting it. The test on row 1 makes
    // sure the item is really on show and not filtered out.
    const bool singleItem =
        GetItemCount() == 1 && (!m_showsLines || GetLineCount(0) <= 1) && RowItem(1) >= 0;
    if (rows.empty() && singleItem)
        rows.push_back(1);
    if (rows.empty()) {
        const std::string key = GetSelectOneMessage();
        ShowMessage(key, TranslateFormat(key, Translate("DeleteIt")));
        return;
    }
    const std::string question = GetDeleteQuestion();
    // Any answer other than yes leaves everything untouched.
    if (trv::GetUserPrompt().AskQuestion(question, Translate(question), false,
                                         trv::PromptAnswer::Yes) != trv::PromptAnswer::Yes)
        return;
    // The rows of each item: an order whose lines are all selected goes once.
    std::map<int, std::vector<int>> rowsOfItem;
    // If rows 2 and 3 belong to item 4 and row 5 to item 7, the map is 4 with {2, 3} and 7 with
    // {5}.
    for (int row : rows)
        rowsOfItem[RowItem(row)].push_back(row);
    DeleteCollected(rowsOfItem);
}

void CDlgGrid::DeleteCollected(const std::map<int, std::vector<int>>& rowsOfItem)
{
    const bool engine = m_document != nullptr && m_document->Engine() != nullptr;
    bool changed = false;
    {
        const CStepLock step("CDlgGrid::OnDelete");
        if (engine)
            m_document->PauseAllTimers(true);
        // Resumes the timers however the block is left. It's declared after the step lock, so it
        // runs before that lock is released.
        const CScopeExit resume([this, engine] {
            if (engine)
                m_document->PauseAllTimers(false);
        });
        std::vector<int> removedItems;
        // Goes from the highest item index to the lowest, because removing an item shifts those
        // behind it: with items 4 and 7, 7 goes first and 4 still means the same item.
        for (auto entry = rowsOfItem.rbegin(); entry != rowsOfItem.rend(); ++entry) {
            bool itemRemoved = false;
            // Asked before the deletion, since the item can't be looked up once it's gone.
            const int engineItem = GetEngineItem(entry->first);
            DeleteSelectedLines(entry->first, entry->second, changed, itemRemoved);
            if (itemRemoved && engineItem >= 0)
                removedItems.push_back(engineItem);
        }
        OnAfterDelete();
        if (engine)
            for (int item : removedItems)
                m_document->RemoveSearchItem(static_cast<unsigned short>(item));
        // The rows still carry the old item indexes, so the grid is filled again before anything
        // else reads them.
        FillGrid(m_viewMode);
        CheckAssignmentsAfterDelete();
        if (m_document != nullptr) {
            m_document->UpdateEngineData(true, 0, 1);
            if (changed)
                m_document->SetModifiedFlag(true);
            if (engine && changed)
                m_document->RePlay(false, false);
        }
    }
    // With an engine, RePlay has already followed the change inside the step; without one the
    // grids are refreshed here, after the lock is released.
    if (m_document != nullptr && !engine && changed)
        m_document->RefreshGrids(8, false);
    RefreshOwnKind();
    RestoreSort();
    m_grid.viewport()->update();
}

void CDlgGrid::CheckAssignmentsAfterDelete()
{
    if (m_document == nullptr)
        return;
    std::vector<std::string> warnings;
    CheckDataIntegrity(*m_document, warnings);
}

// ---- Editing ----------------------------------------------------------------------------------

void CDlgGrid::EditFocusedItem(int column)
{
    int row = -1;
    const int item = GetFocusedItem(row);
    // With several items the user has to select exactly one. With one item or none there is no
    // doubt, so the first row is selected and editing goes ahead.
    if (item < 0 && GetItemCount() > 1) {
        const std::string key = GetOnlyOneMessage();
        ShowMessage(key, TranslateFormat(key, Translate("EditIt")));
        return;
    }
    if (item < 0)
        m_grid.SetSelectedRange(1, 0, 1, m_grid.GetColumnCount() - 1);
    // Keeps the widths the user dragged, because the refill in FinishEdit sets the columns again
    // from the stored ones.
    StoreColumnWidths(false);
    FinishEdit(EditItem(column));
}

void CDlgGrid::FinishEdit(int shownRow)
{
    // The refill rebuilds the rows, so the scroll position is saved before it and put back after
    // it.
    const int scroll = m_grid.verticalScrollBar()->value();
    FillGrid(m_viewMode);
    m_grid.verticalScrollBar()->setValue(scroll);
    RefreshOwnKind();
    if (m_document != nullptr) {
        m_document->ForceRefresh();
        m_document->OnRefreshCustomize();
    }
    // Row 0 is the header, so a result below 1 or past the end selects nothing.
    if (shownRow >= 1 && shownRow < m_grid.GetRowCount()) {
        m_grid.SetSelectedRange(shownRow, 0, shownRow, m_grid.GetColumnCount() - 1);
        m_grid.EnsureVisible(shownRow, 0);
    }
}

// ---- Find -------------------------------------------------------------------------------------

void CDlgGrid::FindNext()
{
    if (!m_findNextEnabled)
        return;
    m_findPreviousEnabled = true;
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kFindTextId));
    // Both sides are put in upper case, so the search ignores case.
    const std::string text = trv::ToUpper(edit != nullptr ? edit->text().toStdString() : "");
    const int columns = m_grid.GetColumnCount();
    int row = 1;
    int col = 0;
    // Starts with the cell after the last hit. With 5 columns, a hit at row 3, column 1 continues
    // at column 2, and one at row 3, column 4 continues at row 4, column 0.
    if (m_lastFound.IsValid()) {
        row = m_lastFound.col < columns - 1 ? m_lastFound.row : m_lastFound.row + 1;
        col = m_lastFound.col < columns - 1 ? m_lastFound.col + 1 : 0;
    }
    for (; row < m_grid.GetRowCount(); ++row, col = 0)
        for (; col < columns; ++col)
            if (trv::ToUpper(m_grid.GetItemText(row, col)).find(text) != std::string::npos) {
                SetFindHit(row, col);
                UpdateControls();
                return;
            }
    // Stays off until FindPrevious turns it on again. The buttons are updated first, so the
    // message appears with the button already disabled.
    m_findNextEnabled = false;
    UpdateControls();
    ShowMessage("NoMoreResults", Translate("NoMoreResults"));
}

void CDlgGrid::FindPrevious()
{
    if (!m_findPreviousEnabled)
        return;
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kFindTextId));
    const std::string text = trv::ToUpper(edit != nullptr ? edit->text().toStdString() : "");
    const int columns = m_grid.GetColumnCount();
    int row = m_grid.GetRowCount() - 1;
    int col = columns - 1;
    // The mirror of FindNext: with 5 columns, a hit at row 3, column 0 continues at row 2, column
    // 4.
    if (m_lastFound.IsValid()) {
        row = m_lastFound.col > 0 ? m_lastFound.row : m_lastFound.row - 1;
        col = m_lastFound.col > 0 ? m_lastFound.col - 1 : columns - 1;
    }
    bool found = false;
    // The row moves once more after a hit, which does no harm because SetFindHit has already
    // stored the cell.
    for (; row >= 0 && !found; --row, col = columns - 1)
        for (; col >= 0; --col)
            if (trv::ToUpper(m_grid.GetItemText(row, col)).find(text) != std::string::npos) {
                SetFindHit(row, col);
                found = true;
                break;
            }
    if (!found) {
        m_findPreviousEnabled = false;
        ShowMessage("NoMoreResults", Translate("NoMoreResults"));
    }
    m_findNextEnabled = true;
    UpdateControls();
}

void CDlgGrid::SetFindHit(int row, int col)
{
    // The old hit gets its colour back before the new one's is saved. In the other order, hitting
    // the same cell again would save the highlight as its normal colour.
    if (m_grid.IsValidCell(m_lastFound)) {
        m_grid.SetItemBkColour(m_lastFound.row, m_lastFound.col, m_savedFoundColour);
        m_grid.RedrawCell(m_lastFound.row, m_lastFound.col);
    }
    m_lastFound = CCellID(row, col);
    m_grid.EnsureVisible(row, col);
    m_savedFoundColour = m_grid.GetCell(row, col)->bkColour;
    m_grid.SetItemBkColour(row, col, kFoundColour);
    m_grid.RedrawCell(row, col);
}

// Watches events without taking them: whatever the branches do, the base class receives the event.
bool CDlgGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The free width is known once the grid's viewport has followed the new size.
    if (watched == &m_grid && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(
            this, [this] { ApplyColumnWidths(); }, Qt::QueuedConnection);
    // Enter in the find box searches.
    if (watched == GetDlgItem(kFindTextId) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        if (auto* next = qobject_cast<QPushButton*>(GetDlgItem(kFindNextId)))
            next->setDefault(in);
        if (auto* close = qobject_cast<QPushButton*>(GetDlgItem(kCloseId)))
            close->setDefault(!in);
    }
    return CGeneralDlg::eventFilter(watched, event);
}

// ---- Layout, showing and closing --------------------------------------------------------------

void CDlgGrid::OnSize(int width, int height)
{
    // A size change can arrive before the grid is attached to the form, when there is nothing to
    // lay out.
    if (m_grid.parentWidget() == nullptr)
        return;
    // Comes before the widths, which are stretched to the grid's new size.
    LayoutButtons(width, height);
    ApplyColumnWidths();
    m_findPreviousEnabled = false;
    OnButtonsLaidOut();
    UpdateControls();
}

void CDlgGrid::LayoutButtons(int width, int height)
{
    const CGeneralDlg& reference = Reference();
    StretchToRight(&m_grid, width, reference);
    StretchToBottom(&m_grid, height, reference);
    for (int id : kLeftControls)
        if (QWidget* control = GetDlgItem(id))
            AnchorBottom(control, height, reference);
    for (int id : kAnchoredControls) {
        QWidget* control = GetDlgItem(id);
        if (control == nullptr)
            continue;
        // On a wizard page a button takes the place of its right neighbour in kButtonRow: edit
        // moves to add's place and activate to close's. Close is last and keeps its own, as do
        // controls outside the row, such as the find box.
        int place = id;
        if (IsWizardPage()) {
            const auto* at = std::find(std::begin(kButtonRow), std::end(kButtonRow), id);
            if (at != std::end(kButtonRow) && at + 1 != std::end(kButtonRow))
                place = *(at + 1);
        }
        AnchorRight(control, width, reference, place);
        AnchorBottom(control, height, reference);
    }
    const bool wide = width >= kNarrowWidth;
    for (int id : kWideOnlyControls)
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(wide);
    for (int id : {kActivateId, kDeactivateId})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(true);
    // Must follow the loop over the wide controls, which would otherwise show the button again.
    if (QWidget* saveAs = GetDlgItem(kSaveAsId); saveAs != nullptr && m_noCompanyFile)
        saveAs->hide();
    // Editing is by double click.
    if (QWidget* edit = GetDlgItem(kEditId))
        edit->hide();
}

void CDlgGrid::showEvent(QShowEvent* event)
{
    CGeneralDlg::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and need no new fill.
    if (event->spontaneous())
        return;
    m_done = false;
    if (!IsWizardPage())
        return;
    SetTitleText(GetTitle());
    // A wizard page is filled each time it's shown, so it picks up changes made while it was
    // hidden.
    FillGrid(m_viewMode);
    auto* close = qobject_cast<QPushButton*>(GetDlgItem(kCloseId));
    auto* load = qobject_cast<QPushButton*>(GetDlgItem(kLoadId));
    // Enter moves on when there are items; with an empty list it goes to the load button, which
    // also gets the focus.
    if (GetItemCount() > 0 && close != nullptr)
        close->setDefault(true);
    else if (load != nullptr) {
        load->setDefault(true);
        load->setFocus();
    }
    OnShowPage();
}

void CDlgGrid::OnOK()
{
    // Widths are stored before the dialog closes, while the grid still has them.
    StoreColumnWidths(false);
    if (IsWizardPage())
        CGeneralDlg::OnOK();
    else
        OnClose();
}

void CDlgGrid::OnCancel()
{
    // Cancelling keeps the column widths too. Outside a wizard, OK and Cancel both end in OnClose.
    StoreColumnWidths(false);
    if (IsWizardPage())
        CGeneralDlg::OnCancel();
    else
        OnClose();
}
