// A report that writes the result tables while the search runs asks once whether to pause it:
// Yes leaves the search paused after the report, No writes while it goes on.

#include "KLV/Poblacion.h"
#include "PlanReportsFixture.h"
#include "document/DlgSetDate.h"
#include "platform/UserPrompt.h"
#include "reports/CustomReport.h"
#include "reports/ReportMenuCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Notes whether the running generation was told to end when the question came.
class PauseAnswers : public trv::RecordingUserPrompt
{
  public:
    trv::PromptAnswer AskQuestion(std::string_view key, std::string_view text, bool withCancel,
                                  trv::PromptAnswer defaultAnswer) override
    {
        TPoblacion* population = engine ? engine->GetCurrentPopulation() : nullptr;
        stopRaised.push_back(population != nullptr && population->GetStopFlag() != 0);
        return RecordingUserPrompt::AskQuestion(key, text, withCancel, defaultAnswer);
    }

    CTrevantorEngine* engine = nullptr;
    std::vector<bool> stopRaised;
};

using ReportMenuPauseTest = PlanReportsTest;

TEST_F(ReportMenuPauseTest, ARunningSearchIsAskedOnceAndStaysAsAnswered)
{
    WriteDataIni(ColumnsDefinition("SCHEDULING_RESULT_TMP", {"ORDER_CODE"}));
    folder.Write("Reports/Crystal/Actual/loads.ini", "[STRINGS]\nREPORT_MENU_NAME=Loads\n");
    const struct
    {
        const char* name;
        bool pausedBefore;
        std::vector<trv::PromptAnswer> answers;
        int questions;
        bool pausedAfter;
    } cases[] = {
        {"yes pauses", false, {trv::PromptAnswer::Yes}, 1, true},
        {"no writes while it runs", false, {trv::PromptAnswer::No}, 1, false},
        {"a paused search is not asked", true, {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = OpenPlan(12, true);
        if (c.pausedBefore)
            document->OnPause();
        ASSERT_EQ(document->IsPaused(), c.pausedBefore);
        CReportMenuCommands commands(*document);
        CHeadlessDlgSetDate dates;
        commands.SetDateDialog(&dates);
        int shown = 0;
        commands.SetViewerRunner([&shown](CCustomReport&) { ++shown; });
        std::filesystem::remove(folder.File("out/SCHEDULING_RESULT_TMP.txt"));
        PauseAnswers prompt;
        prompt.engine = document->Engine();
        prompt.questionAnswers = c.answers;

        commands.OnReportCommand(62400);

        EXPECT_EQ(shown, 1);
        EXPECT_EQ(static_cast<int>(prompt.calls.size()), c.questions);
        for (const auto& call : prompt.calls)
            EXPECT_EQ(call.key, "PauseGenetic");
        EXPECT_EQ(prompt.stopRaised, std::vector<bool>(c.questions, true));
        EXPECT_EQ(document->IsPaused(), c.pausedAfter);
        EXPECT_GT(OutputLines("SCHEDULING_RESULT_TMP").size(), 1u) << "the plan's rows";
        if (!c.pausedAfter) {
            // The search goes on: nothing keeps telling its generations to end.
            EXPECT_EQ(document->Engine()->GetCurrentPopulation()->GetStopFlag(), 0);
        }
    }
}

} // namespace
