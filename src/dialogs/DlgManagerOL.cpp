/*
 * Shows an order's lines in a list with a totals row, and lets the planner add, edit, delete and
 * split them. InitColumns must run first, because it supplies the list and the column map that
 * RowTexts reads; SetOrder then hands over the lines and fills the rows. Row k shows line k, so an
 * operation that changes the lines refills the list before a selection is read again. Splitting
 * either divides one line inside the order or moves whole lines to another partition under the
 * same order code, and the second path saves through the page container and restores the order
 * when that fails.
 */
#include "dialogs/DlgManagerOL.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/GeneralListCtrl.h"
#include "controls/GeneralPageContainerDlg.h"
#include "dialogs/DlgEditOrderLineTab.h"
#include "dialogs/DlgOrderLine.h"
#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/OrderLinesEditing.h"
#include "model/Orders.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QDialog>

#include <cstdlib>
#include <memory>

namespace {

constexpr ColorRef kTotalsColour = MakeRgb(0, 0, 255);
constexpr ColorRef kListDefaultColour = 0xFF000000;
// Compared with a variable's key name in InitColumns to find the column whose caption switches
// between delivery and collection times.
constexpr const char* kTimeColumnName = "CUSTOMER_START_TIME,CUSTOMER_END_TIME";

// Catalogue kinds whose caption is the planner's own text, shown as it is.
bool LineColumnOwnCaption(int kind)
{
    return kind == 10 || kind == 11 || kind == 20 || kind == 25;
}

// Groups 3 and 5 give "3-5"; no groups give an empty text.
std::string JoinLineGroups(const CSmartIntArray& groups)
{
    std::string text;
    for (int group : groups)
        text += (text.empty() ? "" : "-") + std::to_string(group);
    return text;
}

// One flag is enough for EditLineDialog to open the tabbed editor instead of the plain dialog.
bool AnyLineEditorFlag()
{
    const CUserParameters& parameters = UserParameters();
    return parameters.TimesInOrderLines != 0 || parameters.CustomerInOrderLines != 0 ||
           parameters.UsingMultiplicativeFactors != 0;
}

// Looks at the first interval alone. Two lines without opening hours both give kUnsetTime and so
// compare as equal, which AddLine takes as not moved.
int FirstOpeningStart(const COrderLine& line)
{
    const CTimeTable& hours = line.customer.location.openingHours;
    return hours.GetSize() > 0 ? hours[0].start : kUnsetTime;
}

trv::PromptAnswer LinesAsk(const char* key, const std::string& text, bool withCancel)
{
    return trv::GetUserPrompt().AskQuestion(key, text, withCancel, trv::PromptAnswer::Yes);
}

void LinesTell(const char* key, const std::string& text)
{
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Plain);
}

// The fields of the order record a new partition takes over from the order it came from.
void CopyPartitionFields(const COrder& from, COrder& to)
{
    // The partition number and the index are left out of the copied fields, since they are what
    // tells the two orders apart.
    for (int text : {PREFIXED_RESOURCE, SPECIAL_CODE, RELATION_CODE})
        to.SetText(text, from.Text(text));
    to.plan.maximumSpecialCodes = from.plan.maximumSpecialCodes;
    to.plan.minimumDaysBetweenRelated = from.plan.minimumDaysBetweenRelated;
    to.plan.maximumDaysBetweenRelated = from.plan.maximumDaysBetweenRelated;
    to.plan.predeterminedSequence = from.plan.predeterminedSequence;
    to.plan.predeterminedSequenceGroup = from.plan.predeterminedSequenceGroup;
    to.plan.applyOrderPerDay = from.plan.applyOrderPerDay;
    to.plan.penaltyEarlyService = from.plan.penaltyEarlyService;
    to.plan.penaltyLateService = from.plan.penaltyLateService;
}

// Takes the lines by value because the order's own lines are removed first; pointers into the
// order would not outlive that step. The copies carry the given order index, and the order's
// fields are recalculated at the end to match the new lines.
void SetOrderLines(COrder& order, const std::vector<COrderLine>& lines, int orderIndex)
{
    order.lines.RemoveAllLines();
    for (const COrderLine& line : lines) {
        auto* copy = new COrderLine(line);
        copy->orderIndex = orderIndex;
        order.lines.Add(copy);
    }
    order.CalculateFields(ModelContext().planningDate, false, false, true, nullptr);
}

std::string LinesSummary(const COrder& order)
{
    std::string text;
    for (const COrderLine* line : order.lines)
        text += (text.empty() ? "" : ", ") + line->productCode;
    return text;
}

} // namespace

CEditorStepLock::CEditorStepLock(CRecordEditorPlan& plan, const char* name)
    : m_plan(plan), m_name(name), m_taken(plan.HasEngine())
{
    // The answer of HasEngine is kept from construction, so the destructor leaves the lock exactly
    // when it was entered, even if the engine comes or goes in between.
    if (m_taken)
        m_plan.EnterStepLock(m_name);
}

CEditorStepLock::~CEditorStepLock()
{
    if (m_taken)
        m_plan.LeaveStepLock(m_name);
}

// ---- The list ------------------------------------------------------------------------------

void CDlgManagerOL::InitColumns(CGeneralListCtrl* list, QWidget* parent)
{
    m_list = list;
    m_parent = parent;
    if (m_list == nullptr)
        return;
    CTrevantorVariables& catalogue = TrevantorVariables();
    int count = 0;
    catalogue.LoadDialogColumns(DIALOG_ORDER_LINES, count, false);
    m_list->DeleteAllColumns();
    m_columns.clear();
    // Reset on every call, since the new column set may have no time column; ResetTimeCaption does
    // nothing while this is -1.
    m_timeColumn = -1;
    // Stays true while the columns read so far have width -1; one fixed width is enough to turn
    // off the final fitting.
    bool allAutomatic = true;
    const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(DIALOG_ORDER_LINES);
    for (int column = 0; set != nullptr && column < set->GetColumnCount(); ++column) {
        const TVarKeyStruct* variable =
            catalogue.GetShownColumnVariable(DIALOG_ORDER_LINES, column);
        // A skipped variable makes list positions and catalogue positions differ. With catalogue
        // column 1 missing, list column 1 shows catalogue column 2, and m_columns holds 0, 2.
        if (variable == nullptr)
            continue;
        int width = std::atoi(set->GetColumnWidth(column).c_str());
        allAutomatic = allAutomatic && width == -1;
        // A placeholder until FitColumnsToWidth shares out the space.
        if (width == -1)
            width = 1;
        const std::string caption = LineColumnOwnCaption(variable->kind)
                                        ? variable->captionKey
                                        : Translate(variable->captionKey);
        // Holds the position in the list, not in the catalogue, so it is taken before the column
        // is pushed to m_columns.
        if (variable->GetKeyName() == kTimeColumnName)
            m_timeColumn = static_cast<int>(m_columns.size());
        m_list->AddColumn(false, width, kColumnFormatAndText, kColumnAlignLeft, caption);
        m_columns.push_back(column);
    }
    // Remembered for RowTexts, which must append the two extra texts exactly when these two
    // columns exist.
    m_incompatibilityColumns = TripsIncompatibilitiesLoaded();
    if (m_incompatibilityColumns)
        for (const char* caption : {"IncompatibleIF", "IncompatibleTHEN"})
            m_list->AddColumn(true, 60, kColumnFormatAndText, kColumnAlignLeft, caption);
    if (allAutomatic)
        m_list->FitColumnsToWidth();
    m_initialised = 1;
}

void CDlgManagerOL::SetOrder(COrderLines* lines, int collection, COrder* order)
{
    // The pointers are kept, not copied: the lines and the order must outlive their use here, or
    // be replaced by another SetOrder.
    m_lines = lines;
    m_order = order;
    m_orderCode = order != nullptr ? order->Text(ORDER_CODE) : std::string();
    const CUserParameters& parameters = UserParameters();
    // Collection counts only when both the loading and the delivery problem are switched on;
    // otherwise the lines are treated as deliveries.
    if (parameters.LoadingProblem == 0 || parameters.DeliveryProblem == 0)
        collection = 0;
    // Reduced to 0 or 1 so that a change from one nonzero value to another does not pass for a
    // change of kind.
    collection = collection != 0 ? 1 : 0;
    if (collection != m_collection) {
        m_collection = collection;
        ResetTimeCaption();
    }
    FillList();
}

void CDlgManagerOL::ResetTimeCaption()
{
    if (m_list == nullptr || m_timeColumn < 0 || UserParameters().CustomerInOrderLines == 0)
        return;
    TListColumn column;
    column.mask = kColumnFormatAndText;
    // Format and width are read back from the list, so that changing the caption keeps the
    // alignment and the width the column has now.
    column.format = m_list->GetColumnFormat(m_timeColumn);
    column.caption = Translate(m_collection ? "CollectionTimes" : "DeliveryTimes");
    column.width = m_list->columnWidth(m_timeColumn);
    m_list->SetColumn(m_timeColumn, column);
}

std::vector<std::string> CDlgManagerOL::RowTexts(const COrderLine& line,
                                                 std::vector<bool>& numeric) const
{
    // Texts come in the order InitColumns added the columns: the catalogue's first, then the two
    // incompatibility ones. The numeric flags cover the catalogue columns alone, so that vector is
    // two shorter when the extra columns are shown.
    const CTrevantorVariables& catalogue = TrevantorVariables();
    std::vector<std::string> texts;
    numeric.clear();
    for (int column : m_columns) {
        int isNumber = 0;
        texts.push_back(catalogue.GetColumnText(DIALOG_ORDER_LINES, column, line, isNumber, -1));
        numeric.push_back(isNumber != 0);
    }
    if (m_incompatibilityColumns) {
        texts.push_back(JoinLineGroups(line.additiveConditions));
        texts.push_back(JoinLineGroups(line.additiveResults));
    }
    return texts;
}

void CDlgManagerOL::FillList()
{
    if (m_list == nullptr || m_lines == nullptr)
        return;
    m_list->DeleteAllRows();
    m_list->GetPool().FreeAll();
    std::vector<bool> numeric;
    for (int k = 0; k < m_lines->GetSize(); ++k) {
        m_list->AddRowFromArray(RowTexts(*(*m_lines)[k], numeric), kListDefaultColour,
                                kNoRowBackground);
        // The first line decides the alignment: its numeric columns are set to the right, and
        // later rows do not touch the descriptors.
        if (k != 0)
            continue;
        // Bounded by the flags and not by the texts, which can have two more entries.
        for (size_t column = 0; column < numeric.size(); ++column) {
            if (!numeric[column])
                continue;
            TListColumn descriptor;
            descriptor.mask = kColumnFormatAndText;
            descriptor.format = kColumnAlignRight;
            descriptor.caption = m_list->GetColumnCaption(static_cast<int>(column));
            descriptor.width = m_list->columnWidth(static_cast<int>(column));
            m_list->SetColumn(static_cast<int>(column), descriptor);
        }
    }
    // Without lines there is no totals row either.
    if (m_list->GetItemCount() == 0)
        return;
    // The sum is itself an order line, so it passes through the same column texts. It is added
    // after the lines and lands on row GetSize(), which IsLineRow rejects.
    std::vector<std::string> totals = RowTexts(SumOrderLines(*m_lines), numeric);
    // The label goes in only where the first column has nothing of its own to show for the sum.
    if (!totals.empty() && totals[0].empty())
        totals[0] = Translate("Total");
    const int row = m_list->AddRowFromArray(totals, kListDefaultColour, kNoRowBackground);
    m_list->SetRowColor(row, kTotalsColour);
}

bool CDlgManagerOL::IsLineRow(int row) const
{
    // With three lines, rows 0 to 2 are lines and row 3 is the totals row, which must not be used
    // as an index into m_lines.
    return m_lines != nullptr && row >= 0 && row < m_lines->GetSize();
}

std::vector<int> CDlgManagerOL::SelectedLines() const
{
    // Rows come out in ascending order, which DeleteLines relies on when it walks them backwards.
    // A selected totals row is dropped, and without a list the result is empty.
    std::vector<int> selected;
    for (int row = 0; m_list != nullptr && row < m_list->GetItemCount(); ++row)
        if (IsLineRow(row) && m_list->IsRowSelected(row))
            selected.push_back(row);
    return selected;
}

// ---- Add, edit, delete ---------------------------------------------------------------------

bool CDlgManagerOL::ByCustomer() const
{
    return UserParameters().CustomerInOrderLines != 0;
}

int CDlgManagerOL::FindIdentity(const COrderLine& line, int except) const
{
    // `except` is the index of a line to leave out of the comparison, -1 for none. The caller must
    // have checked m_lines.
    return FindLineIdentity(*m_lines, line, ByCustomer(), except);
}

bool CDlgManagerOL::EditLineDialog(const char* titleKey, COrderLine& line, bool* relevantChange,
                                   int& slices, bool splitMode)
{
    // The two editors differ in what counts as success: OK is enough in the plain dialog, while
    // the tabbed one must also report a change. The plain dialog leaves `relevantChange` as it was
    // and is not told of the split mode.
    if (!AnyLineEditorFlag()) {
        CDlgOrderLine dialog(titleKey, &line, m_parent);
        const bool ok = dialog.DoModal() == IDOK;
        slices = dialog.GetSliceCount();
        return ok;
    }
    CDlgEditOrderLineTab editor(titleKey, &line, m_collection, m_parent);
    editor.SetSplitMode(splitMode);
    const bool ok = editor.DoModal() == IDOK;
    slices = editor.GetSliceCount();
    if (!ok)
        return false;
    if (relevantChange != nullptr)
        *relevantChange = editor.AnyRelevantChangeOnOK();
    // OK without a change is reported like Cancel, so the callers leave the lines alone and do not
    // refill the list.
    return editor.AnyPageModifiedOnOK() || editor.AnyRelevantChangeOnOK();
}

int CDlgManagerOL::AddLine(bool& relevantChange)
{
    if (m_lines == nullptr)
        return 0;
    COrderLine scratch;
    scratch.SizeInformativeValues();
    int slices = 0;
    if (!EditLineDialog("AddOrderLine", scratch, &relevantChange, slices, false))
        return 0;
    // Done before the search for a duplicate, so that the comparison sees the line as it would be
    // stored.
    if (scratch.productCode.empty())
        scratch.productCode = scratch.productName;
    const int found = FindIdentity(scratch, -1);
    if (found < 0) {
        m_lines->Add(new COrderLine(scratch));
    } else {
        // Yes replaces the line already held with the new one; any other answer drops the new one.
        if (LinesAsk("ErrorAddDuplicateOrderLine",
                     TranslateFormat("ErrorAddDuplicateOrderLine", scratch.productName),
                     false) != trv::PromptAnswer::Yes)
            return 0;
        COrderLine& held = *(*m_lines)[found];
        // Must be worked out before the assignment below, which overwrites the old opening time.
        const bool moved = ByCustomer() && FirstOpeningStart(held) != FirstOpeningStart(scratch);
        held = scratch;
        if (moved) {
            // Copied before the removal, after which `held` no longer refers to a line that can be
            // used. Reinserting puts the line where its new start time belongs.
            auto line = std::make_unique<COrderLine>(held);
            m_lines->RemoveLine(found);
            m_lines->InsertSortedByTime(std::move(line));
        }
    }
    FillList();
    return 1;
}

int CDlgManagerOL::EditLine(bool& relevantChange)
{
    if (m_lines == nullptr)
        return 0;
    const std::vector<int> selected = SelectedLines();
    if (selected.size() > 1) {
        LinesTell("ErrorOnlyOneOrderLine",
                  TranslateFormat("ErrorOnlyOneOrderLine", Translate("EditIt")));
        return 0;
    }
    if (selected.empty())
        return 0;
    const int index = selected.front();
    // The dialog works on a copy, so a cancelled or refused edit leaves the order's line
    // untouched.
    COrderLine scratch = *(*m_lines)[index];
    int slices = 0;
    if (!EditLineDialog("EditOrdertLine", scratch, &relevantChange, slices, false))
        return 0;
    if (scratch.productCode.empty())
        scratch.productCode = scratch.productName;
    ModelContext().products.FindOrAddProduct(scratch.productCode, scratch.productName, "");
    // The line's own index is excluded, otherwise an edit that keeps its identity would clash with
    // itself. Unlike AddLine, a duplicate is refused with no offer to replace it.
    if (FindIdentity(scratch, index) >= 0) {
        LinesTell("ErrorEditDuplicateOrderLine",
                  TranslateFormat("ErrorEditDuplicateOrderLine", scratch.productName));
        return 0;
    }
    *(*m_lines)[index] = scratch;
    FillList();
    return 1;
}

int CDlgManagerOL::DeleteLines()
{
    const std::vector<int> marked = SelectedLines();
    if (marked.empty())
        return 0;
    std::string joined;
    // The question names the lines by the text of their first column, for instance "A, B".
    for (int row : marked)
        joined += (joined.empty() ? "" : ", ") + m_list->GetItemText(row, 0);
    const char* key = marked.size() == 1 ? "QuestionDeleteLine" : "QuestionDeleteLines";
    if (LinesAsk(key, TranslateFormat(key, joined), false) != trv::PromptAnswer::Yes)
        return 0;
    // From the last row to the first, so that the remaining indices stay valid: removing row 1
    // before row 3 would shift the latter to 2.
    for (auto row = marked.rbegin(); row != marked.rend(); ++row)
        m_lines->RemoveLine(*row);
    FillList();
    return 1;
}

// ---- Split ---------------------------------------------------------------------------------

int CDlgManagerOL::HighestPartition(const std::string& productName) const
{
    // Looks at the page's lines as well as the model's orders, because the page works on a copy
    // that may not be saved yet.
    return HighestProductPartition(ModelContext().orders, m_orderCode, *m_lines, productName);
}

void CDlgManagerOL::LinesChanged(CGeneralPageContainerDlg& container)
{
    // The list is refilled and the listener told before the container saves.
    FillList();
    if (m_onLinesChanged)
        m_onLinesChanged();
    container.Save(false);
}

int CDlgManagerOL::SplitOrder(CGeneralPageContainerDlg* container)
{
    // The result is 0 only when the single selected line has quantities per day; a cancelled or
    // impossible split still returns 1.
    if (container == nullptr || m_lines == nullptr)
        return 1;
    TRV_TRACE(1, "CDlgManagerOL::SplitOrder", "Entro en la función SplitOrder con el pedido %d %s",
              container->GetCurrentRecord() - 1, m_orderCode.c_str());
    const std::vector<int> selected = SelectedLines();
    const int lineCount = m_lines->GetSize();
    // At least one line has to stay behind, or moving the selection would leave one of the two
    // orders empty.
    const bool someLeft = static_cast<int>(selected.size()) < lineCount;
    if (selected.size() == 1) {
        const int index = selected.front();
        if ((*m_lines)[index]->quantitiesPerDay.GetSize() > 0) {
            LinesTell("ErrorPartirCantidadesPorDia", Translate("ErrorPartirCantidadesPorDia"));
            return 0;
        }
        // Yes divides the line's quantity within this order, No goes on to move the whole line to
        // a new partition, and Cancel ends the split.
        switch (LinesAsk("WantToSplitQuantity", Translate("WantToSplitQuantity"), true)) {
        case trv::PromptAnswer::Yes:
            return SplitQuantity(*container, index);
        case trv::PromptAnswer::No:
            break;
        default:
            return 1;
        }
    }
    // Also reached after No on an order's single line: one selected out of one leaves nothing
    // behind, so nothing moves.
    if (selected.empty() || !someLeft)
        return 1;
    if (LinesAsk("AreYouSureSplit", Translate("AreYouSureSplit"), false) != trv::PromptAnswer::Yes)
        return 1;
    MoveToNewPartition(*container, selected);
    return 1;
}

int CDlgManagerOL::SplitQuantity(CGeneralPageContainerDlg& container, int index)
{
    const COrderLine& original = *(*m_lines)[index];
    COrderLine part = original;
    int slices = 0;
    if (!EditLineDialog("SplitOrderLine", part, nullptr, slices, true))
        return 1;
    const CUserParameters& parameters = UserParameters();
    TLineSplit split;
    split.usingFactors = parameters.UsingMultiplicativeFactors != 0;
    split.byTime = parameters.CustomerInOrderLines != 0;
    // Read before the split adds its lines, so the new partitions are numbered from the highest
    // one that existed until now.
    split.highestPartition = HighestPartition(original.productName);
    // With one slice or none, the quantities entered in `part` are taken off the line. From two
    // slices on, `part` is ignored and the line is divided by the number of slices.
    if (slices <= 1) {
        if (!SplitLineQuantity(*m_lines, index, part, split))
            return 1;
        const COrderLine& rest = *(*m_lines)[index];
        TRV_TRACE(1, "CDlgManagerOL::SplitOrder",
                  "SplitOrder: He añadido una linea/producto %s %.2f %.2f %.2f",
                  part.productCode.c_str(), part.quantity, part.volume, part.surface);
        TRV_TRACE(1, "CDlgManagerOL::SplitOrder",
                  "SplitOrder: La linea original me ha quedado %s %.2f %.2f %.2f",
                  rest.productCode.c_str(), rest.quantity, rest.volume, rest.surface);
    } else {
        if (!SplitLineIntoSlices(*m_lines, index, slices, split))
            return 1;
        const COrderLine& rest = *(*m_lines)[index];
        TRV_TRACE(1, "CDlgManagerOL::SplitOrder",
                  "SplitOrder: La linea original me ha quedado %s %.2f %.2f",
                  rest.productCode.c_str(), rest.quantity, rest.volume);
    }
    LinesChanged(container);
    return 1;
}

void CDlgManagerOL::MoveToNewPartition(CGeneralPageContainerDlg& container,
                                       const std::vector<int>& selected)
{
    TRV_TRACE(1, "CDlgManagerOL::SplitOrder",
              "SplitOrder: Voy a mover una linea entera de un pedido a una nueva particion");
    // Only an order of the list has a partition to move lines out of.
    COrders& orders = ModelContext().orders;
    // Records count from 1 and orders from 0: record 5 is orders[4].
    const int editedIndex = container.GetCurrentRecord() - 1;
    if (container.IsNewRecord() || editedIndex < 0 || editedIndex >= orders.GetSize())
        return;
    // Both halves are copied by value now, because the save and the new-record command below can
    // change what the page holds.
    const std::vector<COrderLine> picked = PickLines(*m_lines, selected, true);
    const std::vector<COrderLine> left = PickLines(*m_lines, selected, false);
    // Held until the function returns, early exits included.
    const CEditorStepLock lock(container.Plan(), "CDlgManagerOL::SplitOrder");
    // The lines were picked from the page's copy: it is saved first, and a planner who keeps
    // it unsaved keeps the order as it is.
    if (container.AnyPageModified()) {
        // Checked again after saving: pages still modified mean the save did not go through.
        container.Save(false);
        if (container.AnyPageModified())
            return;
    }
    container.OnCommand(CGeneralPageContainerDlg::kNewId);
    if (!container.IsNewRecord())
        return; // the edited order's own changes were refused
    COrder& edited = *orders[editedIndex];
    const std::string code = edited.Text(ORDER_CODE);
    const int formerPartition = edited.plan.partitionNumber;
    COrderLines formerLines;
    // Kept for the way back if the new order cannot be saved.
    formerLines.CopyFrom(edited.lines);

    // The position the new order takes when it is appended; the check after saving relies on it.
    const int newIndex = orders.GetSize();
    const int newPartition = orders.GetMaxPartitionNumber(code) + 1;
    TRV_TRACE(1, "CDlgManagerOL::SplitOrder",
              "SplitOrder: El nuevo pedido sera el %d con particion %d", newIndex, newPartition);
    // The pages show the edited order as the new partition with the lines left behind.
    edited.plan.partitionNumber = newPartition;
    // The edited order stands in for the new one just while the pages load it; its own index,
    // partition and lines are put back below.
    edited.plan.index = newIndex;
    SetOrderLines(edited, left, newIndex);
    for (int k = 0; k < container.GetPageCount(); ++k)
        container.GetPage(k)->Load(&edited);
    TRV_TRACE(1, "CDlgManagerOL::SplitOrder", "SplitOrder: El nuevo pedido %s %d con %s",
              code.c_str(), newPartition, LinesSummary(edited).c_str());
    // The edited order keeps the picked lines under its own partition.
    edited.plan.index = editedIndex;
    // A former partition is kept. An order that had 0 gets a number here, asked for while it still
    // carries newPartition: if that is 1 and the highest, the edited order becomes 2.
    edited.plan.partitionNumber =
        formerPartition != 0 ? formerPartition : orders.GetMaxPartitionNumber(code) + 1;
    SetOrderLines(edited, picked, editedIndex);
    if (m_onLinesChanged)
        m_onLinesChanged();
    // A save counts only if the list grew by exactly one order; otherwise orders[newIndex] would
    // not be the new partition.
    const bool saved = container.Save(false) && orders.GetSize() == newIndex + 1;
    if (!saved) {
        // Lines and partition go back to their former values and the derived fields are
        // recalculated; the index was already restored above. The container then returns to the
        // edited order's record.
        edited.lines.CopyFrom(formerLines);
        edited.plan.partitionNumber = formerPartition;
        edited.CalculateFields(ModelContext().planningDate, false, false, true, nullptr);
        container.SetCurrentRecord(editedIndex + 1);
        container.ShowRecord(1);
        return;
    }
    TRV_TRACE(1, "CDlgManagerOL::SplitOrder", "SplitOrder: El otro pedido %s %d con %s",
              code.c_str(), edited.plan.partitionNumber, LinesSummary(edited).c_str());
    COrder& added = *orders[newIndex];
    // The container now shows the new partition, so the manager follows it.
    m_order = &added;
    // Copied before the recalculation, so that the derived fields are worked out with the values
    // taken over.
    CopyPartitionFields(edited, added);
    added.CalculateFields(ModelContext().planningDate, false, false, true, nullptr);
    container.ShowRecord(1);
}
