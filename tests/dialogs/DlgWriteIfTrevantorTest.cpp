// The output condition window through its widgets, and through the engine for a definition that
// asks for it.

#include "dialogs/DlgWriteIfTrevantor.h"

#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "TempFolder.h"
#include "controls/ControlsForms.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using WI = CDlgWriteIfTrevantor;

// Tests the output condition window two ways: directly, by clicking its widgets and reading
// GetCondition, and through CFetch, whose Init opens it modally when the definition has a
// BUILD_WRITE_IF line and a builder is passed. The fixture resets the shared dictionary,
// parameters, model and variables, then adds four orders whose codes and priorities are the values
// the window lists. Helpers reach lists and buttons by control id, and WriteThroughTheEngine
// writes a small file, so a choice can be judged by the lines it lets through.
class DlgWriteIfTrevantorTest : public ::testing::Test
{
  protected:
    DlgWriteIfTrevantorTest() { trv::test::EnsureApplication(); }
    void SetUp() override
    {
        trv::ResetDictionary();
        ResetUserParameters();
        ResetModelContext();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        RegisterControlsForms();
        // Neither codes nor priorities are in order, and the priorities 7 and 3 each occur twice,
        // so a list reading 3, 7 proves that the window sorts and drops duplicates.
        for (const auto& [code, priority] :
             std::vector<std::pair<const char*, int>>{{"B1", 7}, {"A7", 7}, {"N 2", 3}, {"C", 3}}) {
            COrders& orders = ModelContext().orders;
            COrder* order = orders.AddOrder();
            // The order is already in the list here, so its position is the size less one: 0 for
            // B1, 3 for C.
            order->plan.index = orders.GetSize() - 1;
            order->EditText(ORDER_CODE) = code;
            order->plan.priority = priority;
        }
    }
    void TearDown() override
    {
        // These objects outlive the test, so orders or a translation left in them would reach
        // whichever test runs next.
        ResetModelContext();
        ResetTrevantorVariables();
        trv::ResetDictionary();
    }
};

QTreeView* ValuesView(WI& window, int id)
{
    return qobject_cast<QTreeView*>(window.GetDlgItem(id));
}

std::vector<std::string> Rows(WI& window, int id)
{
    // Rows come back in the model's own order, so comparing the result checks the sorting too; an
    // empty list gives an empty vector.
    std::vector<std::string> rows;
    QAbstractItemModel* model = ValuesView(window, id)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.push_back(model->index(row, 0).data().toString().toStdString());
    return rows;
}

// Replaces the current selection. Row numbers count from 0 in the order shown, so {1} on a list of
// 3 and 7 picks 7.
void SelectRows(WI& window, int id, std::initializer_list<int> rows)
{
    QTreeView* view = ValuesView(window, id);
    view->selectionModel()->clearSelection();
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void Click(WI& window, int id)
{
    qobject_cast<QAbstractButton*>(window.GetDlgItem(id))->click();
}

// Runs `act` on the window once it shows modally; Cancel when `act` left it open.
void WhenWriteIfShows(std::function<void(WI&)> act)
{
    // The zero timer fires once an event loop runs, here the modal window's own, so this must be
    // called before the code that opens the window and blocks. The lambda holds its own copy of
    // act, since this function has returned by then.
    QTimer::singleShot(0, [act] {
        auto* window = qobject_cast<WI*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        act(*window);
        // An act that pressed OK has hidden the window already. One left open must be closed here,
        // or the modal call would never return and the test would hang.
        if (window->isVisible())
            static_cast<QDialog*>(window)->reject();
    });
}

TEST_F(DlgWriteIfTrevantorTest, ChosenValuesMakeTheCondition)
{
    SetTranslation("PossibleValues", "Possible");
    WI window;
    window.SetEntityKind("ORDER");
    window.SetVariable("ORDER_PRIORITY");
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(Rows(window, WI::kPossibleId), (std::vector<std::string>{"3", "7"}));
    EXPECT_EQ(ValuesView(window, WI::kPossibleId)->model()->headerData(0, Qt::Horizontal),
              "Possible");
    EXPECT_TRUE(Rows(window, WI::kSelectedId).empty());
    // isVisibleTo tells whether the label itself is hidden even while its window is not on screen,
    // where isVisible would be false for every control.
    EXPECT_FALSE(window.GetDlgItem(WI::kLabelId)->isVisibleTo(&window));

    // Added twice, listed once.
    SelectRows(window, WI::kPossibleId, {1});
    Click(window, WI::kAddId);
    Click(window, WI::kAddId);
    EXPECT_EQ(Rows(window, WI::kSelectedId), std::vector<std::string>{"7"});

    // Everything, then one removed.
    Click(window, WI::kSelectAllId);
    EXPECT_EQ(Rows(window, WI::kSelectedId), (std::vector<std::string>{"3", "7"}));
    // Row 0 of the chosen list is 3, so removing it leaves 7.
    SelectRows(window, WI::kSelectedId, {0});
    Click(window, WI::kRemoveId);
    EXPECT_EQ(Rows(window, WI::kSelectedId), std::vector<std::string>{"7"});

    Click(window, IDOK);
    // One value gives a plain comparison without brackets, and a number gets no quotes; the engine
    // test shows the form for two texts.
    EXPECT_EQ(window.GetCondition(), "ORDER_PRIORITY=7");

    // None chosen: no restriction.
    WI none;
    none.SetEntityKind("ORDER");
    none.SetVariable("ORDER_CODE");
    // Starting from a non-empty text means the empty result below can only come from OK replacing
    // it.
    none.SetCondition("kept until OK");
    ASSERT_TRUE(none.Create());
    Click(none, WI::kSelectAllId);
    Click(none, WI::kRemoveAllId);
    Click(none, IDOK);
    EXPECT_EQ(none.GetCondition(), "");
}

// Writes orders A7, B1, "N 2" and C through a definition that asks which codes to keep, choosing
// with `choose`; the file's lines and the definition's write condition come back.
struct TWritten
{
    std::string lines;
    std::string writeIf;
};

TWritten WriteThroughTheEngine(trv::test::TempFolder& folder, std::function<void(WI&)> choose)
{
    const std::string definitions = folder.Write(
        "Out.ini", "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=hh:mm\n[DATE]\nDEFAULT=DD/MM/YYYY\n"
                   "[DECIMALS]\nDEFAULT=2\n[DEFAULT]\nDECIMAL_SEP=.\n"
                   "[ZONES_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=zones.txt\n"
                   "BUILD_WRITE_IF=ORDER,ORDER_CODE\nSTRINGSEPARATOR='\nWRITE_IF=QTY>0\n"
                   "[ZONES]\nORDER_CODE=1\nQTY=2\n");
    CWriteIfConditionBuilder builder;
    // Has to be armed before Init, which does not return until the window is closed.
    WhenWriteIfShows(std::move(choose));
    CFetch output;
    EXPECT_TRUE(output.Init("ZONES", "", "", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "",
                            definitions, &builder));
    // The second A7 has quantity 0 and fails QTY>0 whatever was chosen; B1 and C pass it and drop
    // out only when they are not among the chosen codes.
    for (const auto& [code, quantity] : std::vector<std::pair<const char*, int>>{
             {"A7", 1}, {"B1", 1}, {"N 2", 1}, {"A7", 0}, {"C", 1}}) {
        output.SetFieldString("ORDER_CODE", code);
        output.SetFieldInt("QTY", quantity);
        output.WriteRecord();
        output.ClearRecord();
    }
    TWritten written{{}, output.m_strWriteIf};
    // Closed before the file is read back, so that no line still held by the writer is missed.
    output.Close();
    std::ifstream in(folder.File("zones.txt"));
    std::stringstream text;
    text << in.rdbuf();
    written.lines = text.str();
    return written;
}

TEST_F(DlgWriteIfTrevantorTest, TheEngineWritesExactlyTheChosenValues)
{
    trv::test::TempFolder folder;
    const TWritten chosen = WriteThroughTheEngine(folder, [](WI& window) {
        EXPECT_EQ(Rows(window, WI::kPossibleId),
                  (std::vector<std::string>{"A7", "B1", "C", "N 2"}));
        // Rows 0 and 3 of the sorted list are A7 and N 2.
        SelectRows(window, WI::kPossibleId, {0, 3});
        Click(window, WI::kAddId);
        Click(window, IDOK);
    });
    // The chosen values sit in brackets of their own, so that QTY>0 applies to both of them and
    // not just to the one next to AND.
    EXPECT_EQ(chosen.writeIf, R"(( ORDER_CODE="A7" OR ORDER_CODE="N 2" ) AND ( QTY>0 ))");
    // The definition's qualifier quotes its texts in the file, not in the condition.
    EXPECT_EQ(chosen.lines, "'A7';1\n'N 2';1\n");

    // OK with none, or Cancel: the definition's own condition alone.
    for (bool cancel : {false, true}) {
        // For Cancel the lambda does nothing, and WhenWriteIfShows rejects the window it finds
        // still open. Each run writes to the same folder, so the expected lines also show that
        // nothing from the run before remains.
        const TWritten all = WriteThroughTheEngine(folder, [cancel](WI& window) {
            if (!cancel)
                Click(window, IDOK);
        });
        EXPECT_EQ(all.writeIf, "QTY>0");
        EXPECT_EQ(all.lines, "'A7';1\n'B1';1\n'N 2';1\n'C';1\n");
    }
}

} // namespace
