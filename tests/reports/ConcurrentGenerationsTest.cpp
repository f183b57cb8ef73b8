// A generation of the web export thread and one of the GUI started together run one after the
// other: each holds the generations' own lock from its start to its end.

#include "GenePlan.h"
#include "KLV/CriticalSection.h"
#include "PlanReportsFixture.h"
#include "platform/Progress.h"
#include "reports/ReportOutputs.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Notes which thread advanced the installed progress, in order.
class ThreadStepsProgress : public trv::Progress
{
  public:
    ThreadStepsProgress() : m_previous(trv::InstallProgress(this)) {}
    ~ThreadStepsProgress() override { trv::InstallProgress(m_previous); }

    void SetPosition(long long, long long) override
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        threads.push_back(std::this_thread::get_id());
        stepLockHeld = stepLockHeld || trv::GetStepCriticalSection().GetSections() != 0;
    }
    // The number of times the advancing thread changed.
    int Switches()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        int switches = 0;
        for (std::size_t k = 1; k < threads.size(); ++k)
            switches += threads[k] != threads[k - 1] ? 1 : 0;
        return switches;
    }

    std::vector<std::thread::id> threads;
    // Whether the search was held at some position of the pass.
    bool stepLockHeld = false;

  private:
    std::mutex m_lock;
    trv::Progress* m_previous;
};

TEST_F(PlanReportsTest, TheWebExportAndAGuiGenerationNeverInterleave)
{
    WriteDataIni(ColumnsDefinition("SCHEDULING_RESULT", {"ORDER_CODE"}) +
                 ColumnsDefinition("SCHEDULING_RESULT_WEB", {"ORDER_CODE"}));
    auto document = OpenPlan(24, true);
    const std::unique_ptr<TGen> webGene = IncumbentCopy(*document);
    const std::unique_ptr<TGen> guiGene = IncumbentCopy(*document);
    const TPlanSnapshotPtr webCopy = PlanOfGene(*webGene);
    const TPlanSnapshotPtr guiCopy = PlanOfGene(*guiGene);
    CReportOutputs outputs(*document);
    const trv::OleDate date(2025, 3, 12);
    ThreadStepsProgress progress;
    for (int round = 0; round < 3; ++round) {
        progress.threads.clear();
        std::thread web(
            [&] { EXPECT_TRUE(outputs.Generate(ReportOutputs::kWebOutput, date, "", *webCopy)); });
        EXPECT_TRUE(outputs.Generate(0x08, date, "", *guiCopy));
        web.join();
        EXPECT_EQ(progress.Switches(), 1) << "round " << round;
    }
    EXPECT_EQ(OutputLines("SCHEDULING_RESULT").size(), OutputLines("SCHEDULING_RESULT_WEB").size());
    EXPECT_GT(OutputLines("SCHEDULING_RESULT").size(), 1u);
}

// Only the preparation of the orders' values holds the search; the writing does not.
TEST_F(PlanReportsTest, TheWritingPassHoldsNoStepLock)
{
    WriteDataIni(ColumnsDefinition("SCHEDULING_RESULT", {"ORDER_CODE"}));
    auto document = OpenPlan(24, true);
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    const TPlanSnapshotPtr plan = PlanOfGene(*gene);
    ThreadStepsProgress progress;
    EXPECT_TRUE(CReportOutputs(*document).Generate(0x08, trv::OleDate(2025, 3, 12), "", *plan));
    EXPECT_FALSE(progress.threads.empty()) << "the pass advanced";
    EXPECT_FALSE(progress.stepLockHeld);
}

} // namespace
