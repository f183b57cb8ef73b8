// The order's lines list through the order editor's pages: the totals row, add, edit, delete,
// the quantity and slice splits and the move of lines to a new partition.

#include "dialogs/DlgManagerOL.h"

#include "OrderLinesFixture.h"
#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/WareHouses.h"
#include "params/TrevantorVariables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using trv::test::Type;
using PlainLine = CDlgOrderLine;
using LineAnswer = trv::PromptAnswer;

// Code and quantity of each line, as "CODE:quantity/partition".
std::vector<std::string> LineSummary(const COrderLines& lines)
{
    // The %g format drops trailing zeros, so a quantity of 12.0f on partition 0 gives "MILK:12/0"
    // and the expected strings can stay short.
    std::vector<std::string> summary;
    for (const COrderLine* line : lines)
        summary.push_back(trv::FormatC("%s:%g/%d", line->productCode.c_str(),
                                       static_cast<double>(line->quantity), line->partition));
    return summary;
}

// The list column of an order-lines variable; -1 when not shown.
int ListColumnOf(const std::string& keyName)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(DIALOG_ORDER_LINES);
    // Counts only columns that resolve to a variable, because a column without one is skipped
    // before the increment. If column 0 had no variable, a key found at column 1 would return 0. A
    // null set skips the loop and gives -1.
    int shown = 0;
    for (int column = 0; set != nullptr && column < set->GetColumnCount(); ++column) {
        const TVarKeyStruct* variable =
            catalogue.GetShownColumnVariable(DIALOG_ORDER_LINES, column);
        if (variable == nullptr)
            continue;
        if (variable->GetKeyName() == keyName)
            return shown;
        ++shown;
    }
    return -1;
}

// The tests share this fixture and drive the page through its own commands. Prompt answers are
// queued in advance, and the recorded prompts are compared afterwards as "kind key" strings.
class DlgManagerOLTest : public trv::test::OrderLinesTest
{
  protected:
    void SetUp() override
    {
        // The base set-up runs first, so the parameter below has the last word whatever the base
        // does.
        OrderLinesTest::SetUp();
        // The products page lists the lines when lines carry no customer.
        UserParameters().NotSalesman = 0;
    }
    // One order "A" partition 1 with lines MILK 12, EGGS 8 and SALT 4.
    COrder& ThreeLines()
    {
        COrder& order = AddOrder("A", 1);
        AddLine(order, "MILK", 12);
        AddLine(order, "EGGS", 8);
        AddLine(order, "SALT", 4);
        return order;
    }
    // Lines MILK 12, EGGS 8 and a second partition of MILK, 4.
    COrder& LinesForEditing()
    {
        // MILK appears twice and only the partition tells the two lines apart. Changing the third
        // line's partition from 1 to 0 therefore collides with the first line.
        COrder& order = AddOrder("A", 1);
        AddLine(order, "MILK", 12);
        AddLine(order, "EGGS", 8);
        AddLine(order, "MILK", 4, 1);
        return order;
    }
    // Runs the command and, if it opens the plain line editor, fills it through typed and presses
    // OK. The result tells whether an editor opened, so a command that finds no line to work on
    // gives false.
    bool Plain(const std::function<void(PlainLine&)>& typed, const std::function<void()>& command)
    {
        return AnswerEditor<PlainLine>(
            [&typed](PlainLine& dialog) {
                typed(dialog);
                dialog.OnOK();
            },
            command);
    }
    std::vector<std::string> Asked() const
    {
        // The prompts stay in the order they were raised, so comparing the whole vector checks the
        // sequence as well as the set of questions.
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            keys.push_back(call.kind + " " + call.key);
        return keys;
    }
};

// Covers an order without lines, an order with one line and the same order with two. It then runs
// the commands with only the totals row selected, where they must neither ask nor change anything.
TEST_F(DlgManagerOLTest, TheListEndsInABlueTotalsRowThatCommandsPass)
{
    // Records are counted from 1 while the orders array starts at 0. This first order has no lines
    // and is record 1, so Open(1) must show no rows at all, not even a totals row.
    COrder& empty = AddOrder("E", 0);
    Q_UNUSED(empty);
    COrder& order = AddOrder("A", 1);
    CSmartIntArray& groups = AddLine(order, "MILK", 12).additiveConditions;
    for (int group : {3, 5, 7})
        groups.Add(group);
    // An 8 by 8 table has room for indexes 0 to 7, so the largest group used here, 7, still fits.
    ModelContext().tripsIncompatibilities.table.Create(8, 8);
    Open(1);
    EXPECT_EQ(List().GetItemCount(), 0);

    Open(2);
    // One line plus the totals row makes two rows, which puts the totals at index 1.
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetRowColor(1), MakeRgb(0, 0, 255));
    EXPECT_EQ(List().GetItemText(1, 0), "Total");
    // The group column is found from the right-hand end, so the test does not depend on how many
    // variable columns come before it.
    const int groupColumn = List().GetColumnCount() - 2;
    EXPECT_EQ(List().GetItemText(0, groupColumn), "3-5-7");
    EXPECT_EQ(List().GetItemText(0, groupColumn + 1), "");

    // The line goes straight into the model, so the record has to be opened again before the list
    // shows it.
    AddLine(*ModelContext().orders[1], "EGGS", 8);
    Open(2);
    const int quantity = ListColumnOf("PRODUCT_QUANTITY");
    ASSERT_GE(quantity, 0);
    // With two lines the totals row moves to index 2 and shows 12 + 8 = 20. Parsing the text as a
    // number keeps the check independent of how many decimals are displayed.
    EXPECT_EQ(std::atof(List().GetItemText(2, quantity).c_str()), 20.0);

    // On the totals row edit, delete and split find no line.
    Select({2});
    // The editor callback does nothing, because no editor should open. If one did, OK would be
    // pressed and opened would become true.
    bool opened = Plain([](PlainLine&) {}, [this] { page->OnEditLine(); });
    page->OnDeleteLines();
    page->OnSplitOrder();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(page->GetLines().GetSize(), 2);
    EXPECT_FALSE(page->IsModified());
}

// Each case runs one command, checks that only the page's copy of the lines has changed, then
// saves and checks that the order has caught up.
TEST_F(DlgManagerOLTest, AddEditAndDeleteWorkOnThePagesCopy)
{
    struct Case
    {
        const char* name;
        // Row indexes in the list, which match the line indexes because the totals row comes last.
        std::vector<int> selected;
        std::function<void()> command;
        std::vector<LineAnswer> answers;
        std::vector<std::string> asked;
        // Expected on the page right after the command and in the order after saving. For a
        // refused command this equals the starting lines.
        std::vector<std::string> lines;
        bool modified;
        std::vector<std::string> products; // the product list afterwards
    };
    auto add = [this](const std::string& name, const std::string& quantity) {
        // The name and quantity are captured by value because the returned command runs long after
        // add has returned. The inner lambdas may capture by reference, since Plain finishes
        // before this call ends.
        return [this, name, quantity] {
            Plain(
                [&](PlainLine& d) {
                    Type(d, PlainLine::kNameId, name);
                    Type(d, PlainLine::kQuantityId, quantity);
                },
                [this] { page->OnAddLine(); });
        };
    };
    auto edit = [this](int id, const std::string& text) {
        return [this, id, text] {
            Plain([&](PlainLine& d) { Type(d, id, text); }, [this] { page->OnEditLine(); });
        };
    };
    auto remove = [this] { page->OnDeleteLines(); };
    const std::vector<std::string> before = {"MILK:12/0", "EGGS:8/0", "MILK:4/1"};
    // Typing "milk" finds the MILK line, so the duplicate check ignores case, and Yes puts
    // "milk:3/0" in that line's place instead of at the end. Renaming EGGS to "Rice" leaves the
    // summary as it was, since the summary shows the code and not the name; only the modified flag
    // and the product list reveal that edit.
    const Case cases[] = {
        {"a new product: its code is its name",
         {},
         add("Flour", "3"),
         {},
         {},
         {"MILK:12/0", "EGGS:8/0", "MILK:4/1", "Flour:3/0"},
         true,
         {}},
        {"a product already there, kept",
         {},
         add("milk", "3"),
         {LineAnswer::No},
         {"question ErrorAddDuplicateOrderLine"},
         before,
         false,
         {}},
        {"a product already there, replaced",
         {},
         add("milk", "3"),
         {LineAnswer::Yes},
         {"question ErrorAddDuplicateOrderLine"},
         {"milk:3/0", "EGGS:8/0", "MILK:4/1"},
         true,
         {}},
        {"edit with two rows",
         {0, 1},
         edit(PlainLine::kNameId, "Rice"),
         {},
         {"message ErrorOnlyOneOrderLine"},
         before,
         false,
         {}},
        {"edit into another line",
         {2},
         edit(PlainLine::kPartitionId, "0"),
         {},
         {"message ErrorEditDuplicateOrderLine"},
         before,
         false,
         {"MILK NAME"}},
        {"edit to a new product",
         {1},
         edit(PlainLine::kNameId, "Rice"),
         {},
         {},
         before,
         true,
         {"Rice"}},
        {"delete two",
         {0, 2},
         remove,
         {LineAnswer::Yes},
         {"question QuestionDeleteLines"},
         {"EGGS:8/0"},
         true,
         {}},
        {"delete refused",
         {0},
         remove,
         {LineAnswer::No},
         {"question QuestionDeleteLine"},
         before,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor from the previous case goes before the model is reset, so it never outlives
        // the orders it was showing.
        editor.reset();
        ResetModelContext();
        LinesForEditing();
        Open(1);
        Select(c.selected);
        // Read before the command runs, because the deletion removes these rows. Rows 0 and 2 are
        // the ones chosen in the two-line delete case, and the question is expected to list them
        // joined by a comma.
        const std::string firstColumns = List().GetItemText(0, 0) + ", " + List().GetItemText(2, 0);
        // Clearing after Open and Select leaves only the prompts raised by the command itself.
        prompt.calls.clear();
        prompt.questionAnswers = c.answers;
        c.command();
        EXPECT_EQ(Asked(), c.asked);
        EXPECT_EQ(LineSummary(page->GetLines()), c.lines);
        EXPECT_EQ(page->IsModified(), c.modified);
        // The extra row is the totals row. Deleting two of the three lines leaves one line and so
        // two rows.
        EXPECT_EQ(List().GetItemCount(), static_cast<int>(c.lines.size()) + 1);
        if (c.asked == std::vector<std::string>{"question QuestionDeleteLines"}) {
            EXPECT_EQ(prompt.calls[0].text, TranslateFormat("QuestionDeleteLines", firstColumns));
        }
        // The order itself changes only when the editor saves.
        EXPECT_EQ(LineSummary(ModelContext().orders[0]->lines), before);
        // Saving copies the page's lines into the order. In the refused cases c.lines equals
        // before, so the same check shows that saving adds nothing.
        editor->OnCommand(CGeneralPageContainerDlg::kSaveId);
        EXPECT_EQ(LineSummary(ModelContext().orders[0]->lines), c.lines);
        // An edited line's product joins the product list.
        std::vector<std::string> products;
        for (const CProduct* product : ModelContext().products)
            products.push_back(product->name);
        EXPECT_EQ(products, c.products);
    }
}

// Answering Yes to the first question selects the split of a single line, which either carves off
// a part or cuts the line into equal slices. Whatever the split, the MILK lines together must keep
// the original quantity, volume and surface.
TEST_F(DlgManagerOLTest, SplitsByQuantityOrIntoSlices)
{
    struct Case
    {
        const char* name;
        bool perDay;
        float items;
        std::function<void(PlainLine&)> typed; // null: no editor expected
        std::vector<std::string> asked;
        // Counts all lines of the order, EGGS and SALT included, whereas distinctPartitions looks
        // at the MILK lines alone.
        int lineCount;
        int distinctPartitions;
    };
    // Carving 5 out of 12 leaves 7 and adds one line, so 3 lines become 4. Four slices replace one
    // line with four, so 3 - 1 + 4 = 6. Asking for the full 12 leaves nothing behind, and the
    // order keeps its 3 lines.
    const Case cases[] = {
        {"per-day quantities are refused first",
         true,
         12,
         nullptr,
         {"message ErrorPartirCantidadesPorDia"},
         3,
         1},
        {"a part as large as the line",
         false,
         12,
         [](PlainLine& d) {
             Type(d, PlainLine::kQuantityId, "12");
             Type(d, PlainLine::kVolumeId, "2");
         },
         {"question WantToSplitQuantity"},
         3,
         1},
        {"a smaller part",
         false,
         12,
         [](PlainLine& d) {
             Type(d, PlainLine::kQuantityId, "5");
             Type(d, PlainLine::kVolumeId, "2");
         },
         {"question WantToSplitQuantity"},
         4,
         2},
        {"four slices",
         false,
         12,
         [](PlainLine& d) { Type(d, PlainLine::kSlicesId, "4"); },
         {"question WantToSplitQuantity"},
         6,
         4},
        {"two slices of no items",
         false,
         0,
         [](PlainLine& d) { Type(d, PlainLine::kSlicesId, "2"); },
         {"question WantToSplitQuantity"},
         4,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.reset();
        ResetModelContext();
        COrder& order = ThreeLines();
        COrderLine& milk = *order.lines[0];
        // The last case sets this to zero, where a share worked out as a ratio of items would be 0
        // / 0. The isfinite check below catches a NaN or infinity that reaches the lines.
        milk.items = c.items;
        milk.minutesAtCustomer = 10;
        // With quantities per day present the command stops at its message, before the split
        // question and before any editor.
        if (c.perDay)
            for (float quantity : {12.0f, 6.0f})
                milk.quantitiesPerDay.Add(quantity);
        Open(1);
        Select({0});
        prompt.calls.clear();
        prompt.questionAnswers = {LineAnswer::Yes};
        // An empty std::function cannot be called, so that case runs the command directly. The
        // comma expression discards its result and yields false, meaning no editor opened.
        const bool opened = c.typed ? Plain(c.typed, [this] { page->OnSplitOrder(); })
                                    : (page->OnSplitOrder(), false);
        EXPECT_EQ(opened, c.typed != nullptr);
        EXPECT_EQ(Asked(), c.asked);
        // The split is saved into the order at once.
        const COrderLines& lines = ModelContext().orders[0]->lines;
        ASSERT_EQ(lines.GetSize(), c.lineCount);
        double quantity = 0;
        double volume = 0;
        double surface = 0;
        std::set<int> partitions;
        for (const COrderLine* line : lines) {
            // EGGS and SALT take no part in the split and would distort the sums.
            if (line->productCode != "MILK")
                continue;
            quantity += line->quantity;
            volume += line->volume;
            surface += line->surface;
            partitions.insert(line->partition);
            EXPECT_TRUE(std::isfinite(line->items) && std::isfinite(line->firstItemCount));
            EXPECT_GE(line->minutesAtCustomer, 0);
        }
        // A tolerance is used because the parts are floats, and their sum may miss the whole by a
        // rounding error.
        EXPECT_NEAR(quantity, 12, 1e-4);
        EXPECT_NEAR(volume, 6, 1e-4);
        EXPECT_NEAR(surface, 3, 1e-4);
        EXPECT_EQ(static_cast<int>(partitions.size()), c.distinctPartitions);
        // The page must show the split lines too; a stale copy would overwrite them at the next
        // save.
        EXPECT_EQ(LineSummary(page->GetLines()), LineSummary(lines));
    }
}

// Answering No to the quantity split and Yes to the confirmation moves every unselected line to a
// new order with the same code, while the selected lines stay.
TEST_F(DlgManagerOLTest, UnselectedLinesMoveToANewPartitionUnderTheStepLock)
{
    COrder& order = ThreeLines();
    // These header values are set to recognisable values so the test can tell that the new
    // partition takes them over from the original order.
    order.EditText(SPECIAL_CODE) = "SP";
    order.EditText(RELATION_CODE) = "REL";
    order.plan.predeterminedSequence = 7;
    order.plan.penaltyLateService = 5;
    order.plan.maximumDaysBetweenRelated = 3;
    // Partition 3 of the same code already exists, so the new one must be 4, one above the highest
    // in use, and not 2, the first free number.
    AddOrder("A", 3);
    Open(1, true);
    // A line added but not yet saved moves with the others.
    Plain(
        [](PlainLine& d) {
            Type(d, PlainLine::kNameId, "Rice");
            Type(d, PlainLine::kQuantityId, "2");
        },
        [this] { page->OnAddLine(); });
    ASSERT_TRUE(page->IsModified());
    // Row 1 is EGGS, the only line that stays. MILK, SALT and the unsaved Rice line move, in that
    // order.
    Select({1});
    prompt.questionAnswers = {LineAnswer::No, LineAnswer::Yes};
    page->OnSplitOrder();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"question WantToSplitQuantity",
                                                 "question AreYouSureSplit"}));
    COrders& orders = ModelContext().orders;
    // The two existing orders plus the new partition, which is appended at index 2.
    ASSERT_EQ(orders.GetSize(), 3);
    const COrder& moved = *orders[2];
    EXPECT_EQ(moved.Text(ORDER_CODE), "A");
    EXPECT_EQ(moved.plan.partitionNumber, 4);
    EXPECT_EQ(LineSummary(moved.lines),
              (std::vector<std::string>{"MILK:12/0", "SALT:4/0", "Rice:2/0"}));
    EXPECT_EQ(moved.Text(SPECIAL_CODE), "SP");
    EXPECT_EQ(moved.Text(RELATION_CODE), "REL");
    EXPECT_EQ(moved.plan.predeterminedSequence, 7);
    EXPECT_EQ(moved.plan.penaltyLateService, 5);
    EXPECT_EQ(moved.plan.maximumDaysBetweenRelated, 3);
    const COrder& kept = *orders[0];
    EXPECT_EQ(kept.plan.partitionNumber, 1);
    EXPECT_EQ(LineSummary(kept.lines), std::vector<std::string>{"EGGS:8/0"});
    ASSERT_EQ(calls.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(calls[0].rfind("insert ", 0), 0u);
    // Skips the seven characters of "insert " and reads the number recorded with the call. It must
    // be positive, while the section count checked next must be back at zero once the split has
    // ended.
    EXPECT_GT(std::stoi(calls[0].substr(7)), 0);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
}

TEST_F(DlgManagerOLTest, AMoveOfAllNoneOrARefusedPartitionChangesNothing)
{
    struct Case
    {
        const char* name;
        std::string code;
        std::vector<int> selected;
        std::vector<std::string> asked;
    };
    // With none or all of the lines selected, one of the two orders would end up empty, so the
    // command stops before its first question. "LONGCODE9" has nine characters, one over the
    // limit, so its case passes both questions and fails only when the new partition is saved.
    const Case cases[] = {
        {"none selected", "A", {}, {}},
        {"all selected", "A", {0, 1, 2}, {}},
        // The fixture's codes have at most 8 characters: the new partition's save refuses.
        {"the new partition refused",
         "LONGCODE9",
         {0},
         {"question WantToSplitQuantity", "question AreYouSureSplit",
          "message InvalidCharsNumber"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.reset();
        ResetModelContext();
        COrder& order = ThreeLines();
        // Written straight into the model, the long code avoids the length check until the split
        // tries to save.
        order.EditText(ORDER_CODE) = c.code;
        Open(1);
        Select(c.selected);
        prompt.calls.clear();
        prompt.questionAnswers = {LineAnswer::No, LineAnswer::Yes};
        page->OnSplitOrder();
        EXPECT_EQ(Asked(), c.asked);
        ASSERT_EQ(ModelContext().orders.GetSize(), 1);
        const COrder& same = *ModelContext().orders[0];
        EXPECT_EQ(same.plan.partitionNumber, 1);
        EXPECT_EQ(LineSummary(same.lines),
                  (std::vector<std::string>{"MILK:12/0", "EGGS:8/0", "SALT:4/0"}));
        // After the refusal the editor must be back on the original record and no longer in
        // new-record mode, or a later save would act on the abandoned partition.
        EXPECT_EQ(editor->GetCurrentRecord(), 1);
        EXPECT_FALSE(editor->IsNewRecord());
    }
}

} // namespace
