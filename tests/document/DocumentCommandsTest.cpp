#include "document/DocumentCommands.h"

#include "DocumentFixture.h"
#include "NetPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

TEST(DocumentCommands, EveryIdOfTheDocumentResolvesAndNoOther)
{
    std::set<unsigned> ids;
    for (const TDocumentCommand& command : DocumentCommands())
        for (unsigned id = command.id; id <= command.lastId; ++id) {
            ASSERT_TRUE(ids.insert(id).second) << id;
            const int entry = FindDocumentCommand(id);
            ASSERT_GE(entry, 0) << id;
            EXPECT_EQ(DocumentCommands()[static_cast<std::size_t>(entry)].id, command.id);
        }
    // 124 single commands (16 of the map view), the ranges of the columns dialog and printing.
    EXPECT_EQ(ids.size(), 124u + 3u + 3u);
    for (unsigned id : {33338u, 33339u, 33340u})
        EXPECT_EQ(DocumentCommands()[static_cast<std::size_t>(FindDocumentCommand(id))].handlerName,
                  "OnEnviromentOptionsColumnsDialog");
    for (unsigned id : {0u, 100u, 32775u, 32997u, 33341u, 57602u, 70000u})
        EXPECT_EQ(FindDocumentCommand(id), -1) << id;
    EXPECT_EQ(DocumentCommands()[static_cast<std::size_t>(FindDocumentCommand(32781))].ribbonName,
              "ID_PLAY");
}

TEST(DocumentCommands, TheUpdateRulesFollowTheEngineAndTheWindows)
{
    struct Case
    {
        unsigned id;
        bool shown;
        TCommandUi withoutEngine;
        TCommandUi withEngine;
    };
    const Case cases[] = {
        {57601, false, {true, false}, {true, false}},  // open a plan: it stops the run first
        {33150, false, {true, false}, {false, false}}, // open the plan's database
        {32836, false, {true, false}, {false, false}}, // the wizard
        {32785, true, {false, true}, {true, true}},    // statistics
        {32785, false, {false, false}, {true, false}},
        {32835, true, {false, true}, {true, true}}, // search
        {32795, false, {false, false}, {true, false}},
        {33090, false, {false, false}, {true, false}},
        {32985, true, {true, true}, {true, true}}, // legend
        {32985, false, {true, false}, {true, false}},
        {32781, true, {true, false}, {true, false}}, // play: rules of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TDocumentCommand& command =
            DocumentCommands()[static_cast<std::size_t>(FindDocumentCommand(c.id))];
        EXPECT_EQ(ApplyCommandRules(command, false, c.shown), c.withoutEngine);
        EXPECT_EQ(ApplyCommandRules(command, true, c.shown), c.withEngine);
    }
}

// A command is only as able as its handler: without one it is disabled and its invocation is
// traced and changes nothing.
TEST_F(DocumentTest, ACommandWithoutHandlerIsDisabledAndOnlyTraced)
{
    TraceCapture trace;
    RecordingDocumentViews views;
    views.shown.insert(TDocumentWindow::legend);
    auto document = NewDocument(&views);
    auto states = [&] {
        std::vector<TCommandUi> ui;
        for (const TDocumentCommand& command : DocumentCommands())
            ui.push_back(document->UpdateCommandUi(command.id));
        return ui;
    };
    const std::vector<TCommandUi> before = states();
    // Only the run control's, the plan files', the imports' and exports', finishing's and the
    // view commands have handlers of the document's own (the backup copies' entries stay offered
    // without copies: choosing one says when copies are made).
    const std::set<unsigned> runCommands{
        101, 32781, 32815, 33074, 33090, 57601, 57604, 32981, 33150, 32851, 33039, 33042, 33040,
        33043, 33028, 33041, 33330, 33035, 32776, 33130, 33131, 32774, 32777, 32800, 33325, 33332,
        // The planning rules' commands that need no selection: options, free times, respect
        // rules, the second optimisation.
        32876, 32934, 32962, 33134, 33136, 33142, 33099, 33100,
        // The view, route and grid commands.
        33123, 33348, 33154, 33121, 33093, 32824, 33217, 33071, 32797, 32796, 33031, 33052, 33027,
        // The tool commands.
        117, 32785, 32795, 32801, 32809, 32811, 32817, 32818, 32820, 32835, 32836, 32935, 32985,
        33338,
        // The plan's mail.
        33212,
        // The backup copies' five entries.
        33113, 33114, 33115, 33116, 33117};
    // Preassigning and releasing a pair's orders and freezing the schedule need nothing; the
    // reports' and the user's menus are always there.
    const std::set<unsigned> alwaysEnabled{33092, 33104, 33105, 33106, 33306, 33324, 33333};
    for (std::size_t entry = 0; entry < before.size(); ++entry) {
        if (runCommands.count(DocumentCommands()[entry].id) == 0 &&
            alwaysEnabled.count(DocumentCommands()[entry].id) == 0) {
            EXPECT_EQ(before[entry], TCommandUi{}) << DocumentCommands()[entry].id;
        }
    }
    const std::size_t callsBefore = views.calls.size();
    EXPECT_FALSE(document->OnCmdMsg(33122));
    EXPECT_EQ(states(), before);
    EXPECT_EQ(views.calls.size(), callsBefore);
    EXPECT_EQ(trace.LinesWith("La orden 33122 no tiene manejador").size(), 1u);

    std::vector<unsigned> ran;
    auto record = [&](unsigned id) { ran.push_back(id); };
    for (unsigned id : {32985u, 32836u, 32785u, 33339u})
        document->SetCommandHandler(id, {record, nullptr});
    document->SetCommandHandler(32781, {record, [](TCommandUi& ui) { ui.enabled = false; }});
    EXPECT_EQ(document->UpdateCommandUi(32985), (TCommandUi{true, true}));
    EXPECT_EQ(document->UpdateCommandUi(32836), (TCommandUi{true, false}));
    EXPECT_EQ(document->UpdateCommandUi(32785), (TCommandUi{false, false}));
    EXPECT_EQ(document->UpdateCommandUi(32781), (TCommandUi{false, false}));
    EXPECT_EQ(document->UpdateCommandUi(33340), (TCommandUi{true, false}));
    EXPECT_TRUE(document->OnCmdMsg(33340));
    EXPECT_TRUE(document->OnCmdMsg(32985));
    EXPECT_EQ(ran, (std::vector<unsigned>{33340, 32985}));
}

// A command posted from any thread runs once, on the GUI thread, when the posted calls run.
TEST_F(DocumentTest, CommandsPostedFromOtherThreadsRunOnceOnTheGuiThread)
{
    auto document = NewDocument();
    std::vector<unsigned> ran;
    std::vector<std::thread::id> ranOn;
    document->SetCommandHandler(33338, {[&](unsigned id) {
                                            ran.push_back(id);
                                            ranOn.push_back(std::this_thread::get_id());
                                        },
                                        {}});
    std::vector<std::thread> posters;
    for (unsigned thread = 0; thread < 4; ++thread)
        posters.emplace_back([thread] { PostCommand(33338 + thread % 3); });
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(PumpUntil([&] { return ran.size() >= 4; }));
    trv::GetDispatcher().Pump();
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<unsigned>{33338, 33338, 33339, 33340}));
    for (std::thread::id thread : ranOn)
        EXPECT_EQ(thread, std::this_thread::get_id());
}
