// The tank rows written into a database table: a generation deletes the rows of its own day
// only.

#include "../GenePlan.h"
#include "DatabaseTableTest.h"
#include "ReportPlan.h"
#include "ReportsFixture.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the tanks output into a SQLite table for several days and checks that a new generation
// replaces only its own day. SetUp() points TANKS_SUMMARY at the table through Data.ini;
// Generate() then opens that output, writes the tank rows of the plan and closes it. The number
// written to LAST_IF marks which generation a row came from, so reading that column back shows
// what was deleted. The user parameters and the definition caches are program-wide and are set or
// cleared for each test.
const auto* const tankRowsPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

class TankRowsDatabaseTest : public DatabaseTableTest
{
  protected:
    TankRowsDatabaseTest() { trv::test::EnsureCoreApplication(); }
    void SetUp() override
    {
        ResetProgramState();
        // Set after the reset, so that both switches hold while the tank rows are written.
        UserParameters().QuantitiesControl = 1;
        UserParameters().Tanks = 1;
        CreateTable("tank_", "\"DATE\" DATE, \"TRAILER_PLATE\" VARCHAR(20), \"TANK_ID\" INTEGER, "
                             "\"LAST_IF\" INTEGER");
        // The format section names the table and its key columns; the second section maps each
        // column to the output's field of the same name.
        program.Write("Data.ini", std::string(kReportFormats) +
                                      "[TANKS_SUMMARY_FORMAT]\nTYPE=DATABASE\nFILENAME=" +
                                      m_connection + "\nTABLENAME=" + m_table +
                                      "\nKEY=DATE,TRAILER_PLATE,TANK_ID,LAST_IF\n[TANKS_SUMMARY]"
                                      "\nDATE=DATE\nTRAILER_PLATE=TRAILER_PLATE\n"
                                      "TANK_ID=TANK_ID\nLAST_IF=LAST_IF\n");
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }
    void TearDown() override
    {
        ResetProgramState();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        DatabaseTableTest::TearDown();
    }

    // One generation of the tanks output for the day, its trailer's tank last carrying `value`.
    void Generate(const trv::OleDate& day, int value)
    {
        // Puts the marker on the first pair's trailer, so the test must have added a pair before
        // calling this.
        plan.SetLastLoads(*Resources().pairs[0]->GetTrailer(), {{value}});
        CReports reports(document);
        TReportRequest request;
        request.date = day;
        // Hands the day to `reports`; WriteTanksSummary() below takes no date of its own.
        reports.Generate(0, request);
        TReportOutput tanks, products;
        tanks.name = "TANKS_SUMMARY";
        // Opens the output for writing by its definition name. `products` stays unopened, as only
        // the tank rows are under test.
        tanks.opened = tanks.fetch.Init(tanks.name, "", "", FETCH_MODE_WRITE, "", "", "", 1,
                                        nullptr, "", "", nullptr) != 0;
        // A fatal assertion leaves only this helper; the test goes on and its final query then
        // fails too.
        ASSERT_TRUE(tanks.opened) << tanks.fetch.m_strLastError;
        tanks.fetch.ClearRecord();
        reports.WriteTanksSummary(tanks, products, *PlanOfGene(plan.gene));
        // Close() can fail as well, so its result is checked and the fetch's last error printed.
        EXPECT_TRUE(tanks.fetch.Close()) << tanks.fetch.m_strLastError;
    }

    trv::test::ProgramFolder program{"trv_tank_rows_db"};
    CTrevantorDoc document;
    ReportPlan plan;
};

// A day-first month order would name 3 May for 5 March and delete that day's rows instead.
TEST_P(TankRowsDatabaseTest, AGenerationDeletesTheRowsOfItsOwnDayOnly)
{
    // The pair comes first because AddTrip() refers to it by index 0.
    plan.AddPair("BULK", {5000}, {1});
    plan.AddTrip(0, {plan.AddOrder("A", 100)});
    // 3 May and 5 March 2024 swap into each other when day and month are exchanged. The second
    // call writes 1, the third replaces it with 2, and the 3 of May must remain, which leaves 2
    // and 3.
    Generate(trv::OleDate(2024, 5, 3), 3);
    Generate(trv::OleDate(2024, 3, 5), 1);
    Generate(trv::OleDate(2024, 3, 5), 2);
    EXPECT_EQ(QueryRows("SELECT \"LAST_IF\" FROM " + m_table + " ORDER BY \"LAST_IF\""),
              (std::vector<std::string>{"2", "3"}));
}

INSTANTIATE_TEST_SUITE_P(Databases, TankRowsDatabaseTest, ::testing::Values(Backend::SQLite),
                         BackendName);

} // namespace
