/*
 * Shows requirement definitions or their values in a list whose cells are edited through popups.
 * Filling turns definitions and values into rows; a double click picks an edit field or a list of
 * choices for the cell and opens it over the cell. When an editor ends, its signal is passed on as
 * Notify, and EndInPlaceEdit takes the result from whichever editor the open flags name, writes
 * the cell and, in definition mode, stores the row into its definition. The row and column
 * remembered at the double click tie these steps together.
 */
#include "controls/CondicionantesListCtrl.h"

#include "KLV/Translate.h"
#include "controls/Popup.h"
#include "model/ModelContext.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kEditHeight = 16;
constexpr int kListHeight = 90;
constexpr int kWizardTypeListWidth = 200;
constexpr int kScrollBarAllowance = 16;
constexpr int kMaxVisibleEntries = 10;
// Relative widths become pixels before fitting, so no section falls under the header's minimum.
constexpr int kRelativeWidthUnit = 100;
// QLineEdit's own limit: no limit asked.
constexpr int kNoTextLimit = 32767;

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

void FillYesNo(CPopUpListBox& list)
{
    list.clear();
    list.addItem(ToQt(Translate("Yes")));
    list.addItem(ToQt(Translate("No")));
}

// The selected entry of a list, or -1.
int SelectedEntry(const CPopUpListBox& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

} // namespace

CCondicionantesListCtrl::CCondicionantesListCtrl(QWidget* parent)
    : CGeneralListCtrl(parent), m_caption(Translate("Requirement"))
{
}

CCondicionantesListCtrl::~CCondicionantesListCtrl()
{
    DestroyEditors();
}

// ---- Settings and helpers ------------------------------------------------------------------

int CCondicionantesListCtrl::TakeAddedDefinition()
{
    // The index can be taken once: the flag is cleared here, so further calls return -1 until
    // another definition is added.
    const int added = m_definitionAdded ? m_addedIndex : -1;
    m_definitionAdded = false;
    return added;
}

CListaCondicionantes& CCondicionantesListCtrl::Definitions() const
{
    // Without a list of its own, the control works on the definitions of the model.
    return m_definitions != nullptr ? *m_definitions : ModelContext().requirementDefinitions;
}

int CCondicionantesListCtrl::DefinitionCount() const
{
    return Definitions().GetSize();
}

const CCondicionante* CCondicionantesListCtrl::DefinitionOfRow(int row) const
{
    // The all-variables rows follow the key set, not the list: each row keeps its definition.
    const int stored = GetRowData(row);
    const int index = stored >= 0 ? stored : row;
    if (index < 0 || index >= DefinitionCount())
        return nullptr;
    return Definitions()[index];
}

std::string CCondicionantesListCtrl::GetCellText(int row, int column) const
{
    return column > 0 ? GetItemText(row, column) : std::string();
}

// ---- Columns and editors -------------------------------------------------------------------

void CCondicionantesListCtrl::CreateEditors(int editAlignment)
{
    // Removing the old editors first allows the columns to be set up repeatedly without leaving
    // earlier editors behind.
    DestroyEditors();
    // The signal names the list the editor was opened for; only an edit over this one is passed
    // on.
    const auto forward = [this](QWidget* owner, int item, const QString& text) {
        if (owner == this)
            Q_EMIT Notify(kEndEditCode, item, 0, text);
    };
    m_edit = new CPopUpEdit(this);
    m_edit->setObjectName(QString::number(kPopupEditId));
    m_edit->setAlignment(editAlignment == 1 ? Qt::AlignRight : Qt::AlignLeft);
    m_edit->hide();
    connect(m_edit, &CPopUpEdit::EndOfEdit, this, forward);
    m_valueList = new CPopUpListBox(this);
    m_valueList->setObjectName(QString::number(kPopupListBoxId));
    m_valueList->hide();
    connect(m_valueList, &CPopUpListBox::EndOfEdit, this, forward);
    m_strictList = new CPopUpListBox(this);
    m_strictList->setObjectName(QString::number(kStrictListId));
    m_strictList->hide();
    connect(m_strictList, &CPopUpListBox::EndOfEdit, this, forward);
}

void CCondicionantesListCtrl::DestroyEditors()
{
    // An editor still in a popup goes back first, so the popup never holds a deleted one.
    for (CPopup* popup : {m_popup.data(), m_strictPopup.data()})
        if (popup != nullptr)
            popup->CancelMode();
    delete m_edit;
    delete m_valueList;
    delete m_strictList;
    // Null pointers mark that there are no editors: OnDblClick then creates them, and
    // EndInPlaceEdit returns at once.
    m_edit = nullptr;
    m_valueList = nullptr;
    m_strictList = nullptr;
}

void CCondicionantesListCtrl::InitColumns(CListaCondicionantes* definitions,
                                          const std::string& caption)
{
    m_definitions = definitions;
    m_caption = caption;
    SetColumns({{1, 0, 0, caption}, {1, 0, 1, "Value"}});
    for (int column = 0; column < 2; ++column)
        header()->resizeSection(column, kRelativeWidthUnit);
    FitColumnsToWidth();
    // Recorded after the fit, because AdjustWidths later compares the column with this width to
    // see whether it is still unchanged. The editors created next take their size from it too.
    m_valueColumnWidth = header()->sectionSize(1);
    CreateEditors(1);
    m_edit->resize(m_valueColumnWidth, kEditHeight);
    m_valueList->resize(m_valueColumnWidth, kListHeight);
}

void CCondicionantesListCtrl::InitWizardColumns()
{
    SetColumns({{2, 0, 0, m_caption}, {2, 0, 1, "Type"}, {1, 0, 1, "Strict"}});
    const int relative[] = {2, 2, 1};
    // The ratio 2 : 2 : 1 is set as 200, 200 and 100 pixels, which FitColumnsToWidth then adapts
    // to the list.
    for (int column = 0; column < 3; ++column)
        header()->resizeSection(column, relative[column] * kRelativeWidthUnit);
    FitColumnsToWidth();
    CreateEditors(0);
    m_edit->resize(header()->sectionSize(0), kEditHeight);
    m_valueList->resize(kWizardTypeListWidth, kListHeight);
    // Kept at 1 pixel or more, should the column be narrower than the 8 pixels taken off.
    m_strictList->resize(std::max(header()->sectionSize(2) - 8, 1), kListHeight);
}

// ---- Filling -------------------------------------------------------------------------------

void CCondicionantesListCtrl::FillDefinitions(CListaCondicionantes& definitions, bool setUpColumns)
{
    // The wizard edits its own copy: the rows and what is appended are the copy's.
    m_definitions = &definitions;
    if (setUpColumns)
        InitWizardColumns();
    DeleteAllRows();
    GetPool().FreeAll();
    m_catalogueRows = false;
    for (const CCondicionante* definition : *m_definitions) {
        const std::array<std::string, 3> texts = DefinitionRowTexts(*definition);
        AddRow({texts.begin(), texts.end()});
    }
    // The extra row always sits right behind the last definition, so its index equals the
    // definition count. AddDefinitionFromNewRow recognises it by that.
    if (m_mode == kDefinitionMode)
        AddRow({Translate("AddNew"), "", ""});
}

void CCondicionantesListCtrl::ShowRows(const std::vector<TRequirementListRow>& rows)
{
    // Pending layout work is finished before measuring; otherwise the size could belong to an
    // earlier state, and AdjustWidths would misjudge whether a scroll bar appeared.
    executeDelayedItemsLayout();
    updateGeometries();
    const QSize clientBefore = viewport()->size();
    DeleteAllRows();
    GetPool().FreeAll();
    // The definition's index is kept as row data, from which DefinitionOfRow finds the definition
    // even when the row order differs.
    for (const TRequirementListRow& row : rows)
        SetRowData(AddRow({row.caption, row.value}), row.definition);
    AdjustWidths(clientBefore);
}

void CCondicionantesListCtrl::AdjustWidths(const QSize& clientBefore)
{
    executeDelayedItemsLayout();
    updateGeometries();
    const QSize clientAfter = viewport()->size();
    // A scroll bar takes its room from the viewport, so a smaller viewport after the filling shows
    // that one has appeared.
    const bool scrollBarAppeared =
        clientAfter.width() < clientBefore.width() || clientAfter.height() < clientBefore.height();
    // Only a value column still at its recorded width gives up 16 pixels, say 120 to 104; one that
    // has changed since is not narrowed again. The list box and the edit are resized afterwards
    // because both read the new section width.
    if (scrollBarAppeared && GetColumnCount() > 1 && m_edit != nullptr &&
        header()->sectionSize(1) == m_valueColumnWidth) {
        header()->resizeSection(1, m_valueColumnWidth - kScrollBarAllowance);
        SizeListBox(*m_valueList, false);
        m_edit->resize(header()->sectionSize(1), kEditHeight);
    }
    FitColumnsToWidth();
}

void CCondicionantesListCtrl::ShowRequirementValues(const TRequirementValues& values)
{
    ShowInformativeValues(ModelContext().requirementDefinitions, CSmartStringArray(), values);
}

void CCondicionantesListCtrl::ShowInformativeValues(const CListaCondicionantes& definitions,
                                                    const CSmartStringArray& texts,
                                                    const TRequirementValues& values)
{
    m_catalogueRows = false;
    ShowRows(::ShowInformativeValues(definitions, texts, values));
}

std::vector<std::string> CCondicionantesListCtrl::ValueCells(int count) const
{
    std::vector<std::string> cells;
    // A negative count is raised to 0 first, as the cast to an unsigned size would turn it into a
    // huge reservation.
    cells.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row)
        cells.push_back(GetItemText(row, 1));
    return cells;
}

void CCondicionantesListCtrl::SaveRequirementValues(TRequirementValues& values) const
{
    // Only the values go back to the caller; the texts filled in alongside are dropped.
    CSmartStringArray texts;
    SaveInformativeValues(ModelContext().requirementDefinitions, texts, values);
}

// Cells are read from row 0 up to the number of definitions, so the list must still show the rows
// filled from the same definitions, in their order.
void CCondicionantesListCtrl::SaveInformativeValues(const CListaCondicionantes& definitions,
                                                    CSmartStringArray& texts,
                                                    TRequirementValues& values) const
{
    ::SaveInformativeValues(definitions, ValueCells(definitions.GetSize()), texts, values);
}

void CCondicionantesListCtrl::ShowAllVariables(const CVariablesKeys& keys, const TEntityRef& entity,
                                               int entityKind)
{
    std::vector<TRequirementListRow> rows =
        ::ShowAllVariables(keys, entity, entityKind, Definitions());
    // Remembered for OnDblClick, where it takes part in choosing the length limit of the edit.
    m_catalogueRows = true;
    ShowRows(rows);
}

void CCondicionantesListCtrl::SaveAllVariables(const CVariablesKeys& keys, const TEntityRef& entity,
                                               int entityKind,
                                               const std::vector<uint32_t>* editedRows) const
{
    std::vector<TRequirementListRow> rows(static_cast<std::size_t>(GetItemCount()));
    for (int row = 0; row < GetItemCount(); ++row) {
        rows[static_cast<std::size_t>(row)].caption = GetItemText(row, 0);
        rows[static_cast<std::size_t>(row)].value = GetItemText(row, 1);
    }
    ::SaveAllVariables(keys, entity, entityKind, rows, DefinitionCount(), editedRows);
}

// ---- Lists of choices ----------------------------------------------------------------------

void CCondicionantesListCtrl::SizeListBox(CPopUpListBox& list, bool narrower) const
{
    // Room for up to ten entries plus one spare: three entries of 18 pixels give a height of 72.
    const int entries = std::min(list.count(), kMaxVisibleEntries);
    // An empty list has no first row and reports -1, so the font height serves as the lower bound.
    const int entryHeight = std::max(list.sizeHintForRow(0), fontMetrics().height());
    const int width = header()->sectionSize(1) - (narrower ? kScrollBarAllowance : 0);
    list.resize(std::max(width, 1), (entries + 1) * entryHeight);
}

void CCondicionantesListCtrl::FillListValues(const CCondicionante& definition)
{
    m_valueList->clear();
    // "Undefined" comes first, which shifts the definition's own values by one: listValues[0] is
    // entry 1.
    m_valueList->addItem(ToQt(Translate("Undefined")));
    for (const std::string& value : definition.listValues)
        m_valueList->addItem(ToQt(m_translateListValues ? Translate(value) : value));
    SizeListBox(*m_valueList, false);
}

void CCondicionantesListCtrl::FillTypeList()
{
    m_valueList->clear();
    // The order matters: StoreDefinitionRow passes on the number of the selected entry as the
    // type, not its text.
    for (const char* word : kWizardTypeWords)
        m_valueList->addItem(QString::fromUtf8(word));
}

void CCondicionantesListCtrl::FillStrictList()
{
    FillYesNo(*m_strictList);
}

// ---- Editing -------------------------------------------------------------------------------

CPopup* CCondicionantesListCtrl::OpenPopup(QWidget* editor, int row, int column,
                                           const std::string& text)
{
    QRect cell = GetCellRect(row, column);
    // The popup is placed on the screen, so the cell is moved from viewport to global coordinates.
    cell.moveTopLeft(viewport()->mapToGlobal(cell.topLeft()));
    cell.setHeight(cell.height() + 2);
    // An editor other than m_edit is cast without a check, so it has to be one of the two list
    // boxes.
    IPopupCtrlEvent* sink = editor == m_edit
                                ? m_edit->GetPopupEvents()
                                : static_cast<CPopUpListBox*>(editor)->GetPopupEvents();
    auto* popup = new CPopup;
    popup->ShowAt(editor, this, cell, sink, text, 0, true);
    return popup;
}

void CCondicionantesListCtrl::mousePressEvent(QMouseEvent* event)
{
    CGeneralListCtrl::mousePressEvent(event);
    viewport()->update();
}

void CCondicionantesListCtrl::OnDblClick(int row, int column)
{
    if (row < 0 || column < 0 || m_mode == kReadOnlyMode)
        return;
    // EndInPlaceEdit has no cell argument and writes to the one remembered here.
    m_editedRow = row;
    m_editedColumn = column;
    if (m_edit == nullptr)
        CreateEditors(m_mode == kDefinitionMode ? 0 : 1);
    if (m_mode == kDefinitionMode) {
        m_definitionRow = BeginDefinitionEdit(row, column);
        return;
    }
    const CCondicionante* definition = DefinitionOfRow(row);
    // Outside definition mode only the value column can be edited, and only in a row that has a
    // definition.
    if (column != 1 || definition == nullptr)
        return;
    const std::string text = GetItemText(row, column);
    m_edit->resize(header()->sectionSize(column), kEditHeight);
    // The list of choices needs a cell that already holds text. An empty one goes on to the Yes/No
    // list for a boolean requirement, or else to the edit field.
    if (definition->listValues.GetSize() > 0 && !text.empty()) {
        FillListValues(*definition);
        m_valueListOpen = true;
        m_popup = OpenPopup(m_valueList, row, column, text);
    } else if (definition->type == REQ_TYPE_BOOL) {
        FillYesNo(*m_valueList);
        SizeListBox(*m_valueList, false);
        m_valueListOpen = true;
        m_popup = OpenPopup(m_valueList, row, column, text);
    } else {
        const int limit =
            RequirementValueTextLimit(Definitions(), definition->type, m_catalogueRows);
        // A limit of 0 or less means none, and the field's own maximum is set again, since the
        // same edit may still carry the limit of the previous cell.
        m_edit->setMaxLength(limit > 0 ? limit : kNoTextLimit);
        m_valueListOpen = false;
        m_popup = OpenPopup(m_edit, row, column, text);
    }
}

int CCondicionantesListCtrl::BeginDefinitionEdit(int row, int column)
{
    const std::string text = GetItemText(row, column);
    switch (column) {
    case 0:
        // The edit is the only editor now: a list opened before does not count as open.
        m_valueListOpen = false;
        m_strictListOpen = false;
        m_edit->setMaxLength(kNoTextLimit);
        m_popup = OpenPopup(m_edit, row, column, text);
        break;
    case 1:
        FillTypeList();
        m_valueListOpen = true;
        m_strictListOpen = false;
        // Notes which row the selection belongs to, so that StoreDefinitionRow can ignore it for
        // other rows.
        m_typeListRow = row;
        m_popup = OpenPopup(m_valueList, row, column, text);
        break;
    case 2:
        FillStrictList();
        m_strictListOpen = true;
        m_valueListOpen = false;
        m_strictListRow = row;
        // The strict list has its own popup pointer because a new definition opens the type and
        // strict lists together.
        m_strictPopup = OpenPopup(m_strictList, row, column, text);
        break;
    default:
        break;
    }
    return row;
}

int CCondicionantesListCtrl::EndInPlaceEdit()
{
    if (m_edit == nullptr)
        return 0;
    // The strict column writes no cell text here; its choice reaches the definition through
    // StoreDefinitionRow.
    if (m_editedColumn != 2) {
        std::string text;
        if (m_valueListOpen) {
            const int entry = SelectedEntry(*m_valueList);
            if (entry >= 0)
                text = m_valueList->item(entry)->text().toStdString();
        } else {
            text = m_edit->text().toStdString();
        }
        if (text.empty() && !m_keepEmpty)
            text = Translate("Undefined");
        SetItemText(m_editedRow, m_editedColumn, text);
        // The column is passed by reference and becomes 1 when a definition is added, so the next
        // edit to end writes into the type cell, not over the name.
        if (m_mode == kDefinitionMode)
            AddDefinitionFromNewRow(m_editedRow, m_editedColumn, text);
    }
    // Must follow the adding step. With three definitions the new row is row 3, which
    // StoreDefinitionRow would reject as out of range until the list has grown to four.
    if (m_mode == kDefinitionMode)
        StoreDefinitionRow();
    viewport()->update();
    // Sent last, so a receiver finds the definition already updated.
    if (m_mode == kDefinitionMode)
        Q_EMIT Command(kDefinitionEditedCommand);
    return 0;
}

void CCondicionantesListCtrl::AddDefinitionFromNewRow(int row, int& column, const std::string& text)
{
    // Only a name entered in the extra row behind the last definition creates a new one.
    if (row != DefinitionCount() || column != 0)
        return;
    // If a list was open or the prompt was left unchanged, no name was entered: the prompt is put
    // back and nothing is added.
    if (m_valueListOpen || m_strictListOpen || text == Translate("AddNew")) {
        SetItemText(row, 0, Translate("AddNew"));
        return;
    }
    column = 1;
    // The new definition's type and strictness are asked at once, over its own cells.
    FillTypeList();
    m_valueListOpen = true;
    m_typeListRow = row;
    m_popup = OpenPopup(m_valueList, row, 1, GetItemText(row, 1));
    FillStrictList();
    m_strictListOpen = true;
    m_strictListRow = row;
    m_strictPopup = OpenPopup(m_strictList, row, 2, GetItemText(row, 2));
    // The row just named now belongs to the new definition, so a fresh prompt row goes behind it.
    // Together with NewElement this keeps one row more than there are definitions.
    AddRow({Translate("AddNew"), "", ""});
    Definitions().NewElement();
    m_definitionAdded = true;
    // The new element is the last one: growing from three definitions to four gives index 3, which
    // TakeAddedDefinition hands out.
    m_addedIndex = DefinitionCount() - 1;
}

void CCondicionantesListCtrl::StoreDefinitionRow()
{
    // Covers the state before an edit has begun as well as a prompt row that did not become a
    // definition.
    if (m_definitionRow < 0 || m_definitionRow >= DefinitionCount())
        return;
    // A list's selection belongs to the row it was opened over: storing it into the row being
    // renamed would give that definition another one's type or strictness.
    int strict = -1;
    // The value stays -1, meaning no choice, when the list was opened over another row or has
    // nothing selected.
    if (m_strictListRow == m_definitionRow) {
        strict = SelectedEntry(*m_strictList);
        if (strict < 0)
            FillStrictList();
    }
    int type = -1;
    // The same rule for the type: a list opened over row 2 adds nothing when row 4 is stored.
    if (m_typeListRow == m_definitionRow) {
        type = SelectedEntry(*m_valueList);
        if (type < 0)
            FillTypeList();
    }
    ::StoreDefinitionRow(*Definitions()[m_definitionRow], GetItemText(m_definitionRow, 0), strict,
                         type);
}
