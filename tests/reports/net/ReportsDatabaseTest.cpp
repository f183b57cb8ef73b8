// The main outputs written into database tables: the earlier rows of the same date, creation
// and company are deleted, keyed on the common columns, then the definition's own sentence.

#include "DatabaseTableTest.h"
#include "ReportsFixture.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks which rows a generation removes when its outputs go to a database. SetUp() makes one
// table and writes a Data.ini that sends three outputs into it, told apart by the OUTPUT column.
// The test seeds each output with rows that differ from the generation in a single respect, runs
// CReports::Generate() and reads back the notes that survive. Definition files and profile text
// are cached across the program, so both caches are dropped after writing the ini and again at the
// end.
const auto* const reportsPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

// Each name serves as the ini section, as the stem of its _FORMAT section and as the value in the
// OUTPUT column.
constexpr const char* kMainOutputs[] = {"DRIVER_SUMMARY", "DRIVER_TRIP_SUMMARY",
                                        "SCHEDULING_RESULT"};

class ReportsDatabaseTest : public DatabaseTableTest
{
  protected:
    ReportsDatabaseTest() { trv::test::EnsureCoreApplication(); }
    void SetUp() override
    {
        ResetProgramState();
        CreateTable("rep_", "\"DATE\" VARCHAR(10), \"CREATION_ID\" INTEGER, \"EMPRESA\" "
                            "VARCHAR(20), \"NOTE\" VARCHAR(20), \"OUTPUT\" VARCHAR(30)");
        // DELETE names the common columns that pick the earlier rows, WHERE confines an output to
        // its own rows in the shared table, and DELETE_SENTENCE adds a deletion that does not
        // depend on the date, creation or company.
        std::string text = kReportFormats;
        for (const char* name : kMainOutputs)
            text += std::string("[") + name + "_FORMAT]\nTYPE=DATABASE\nFILENAME=" + m_connection +
                    "\nTABLENAME=" + m_table +
                    "\nKEY=DATE,CREATION_ID,EMPRESA,OUTPUT\nDELETE=DATE,CREATION_ID,EMPRESA\n" +
                    "WHERE=OUTPUT=\"" + name + "\"\nDELETE_SENTENCE=NOTE=\"stale\"\n[" + name +
                    "]\nDATE=DATE\nCREATION_ID=CREATION_ID\nEMPRESA=EMPRESA\nNOTE=NOTE\nOUTPUT="
                    "OUTPUT\n";
        program.Write("Data.ini", text);
        // Must follow the write, or the definitions could still come from text read before it.
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }
    void TearDown() override
    {
        ResetProgramState();
        trv::ResetAppGlobals();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        DatabaseTableTest::TearDown();
    }

    // `output` is the first argument but the last column. The texts are pasted between quotes, so
    // they must not contain one.
    void Insert(const char* output, const char* date, int creation, const char* company,
                const char* note)
    {
        Run("INSERT INTO " + m_table + " VALUES ('" + date + "', " + std::to_string(creation) +
            ", '" + company + "', '" + note + "', '" + output + "')");
    }

    trv::test::ProgramFolder program{"trv_reports_db"};
};

TEST_P(ReportsDatabaseTest, TheEarlierRowsOfTheSameGenerationAreDeleted)
{
    trv::SetCompanyName("North");
    for (const char* output : kMainOutputs) {
        // Of these rows only "same" matches date, creation and company. The next three each miss
        // one of them and must stay; "stale" misses all three and goes only through
        // DELETE_SENTENCE.
        Insert(output, "09/03/2026", 7, "North", "same");
        Insert(output, "09/03/2026", 8, "North", "other creation");
        Insert(output, "09/03/2026", 7, "South", "other company");
        Insert(output, "10/03/2026", 7, "North", "other date");
        Insert(output, "10/03/2026", 8, "South", "stale");
    }
    CTrevantorDoc document;
    TReportRequest request;
    // 9 March, which the table holds day first as "09/03/2026".
    request.date = trv::OleDate(2026, 3, 9);
    request.creationId = 7;
    // The document has no plan put into it, and the expected lists hold only seeded notes.
    EXPECT_TRUE(CReports(document).Generate(0x08, request));
    for (const char* output : kMainOutputs)
        EXPECT_EQ(QueryRows("SELECT \"NOTE\" FROM " + m_table + " WHERE \"OUTPUT\" = '" + output +
                            "' ORDER BY \"NOTE\""),
                  (std::vector<std::string>{"other company", "other creation", "other date"}))
            << output;
}

INSTANTIATE_TEST_SUITE_P(Databases, ReportsDatabaseTest, ::testing::Values(Backend::SQLite),
                         BackendName);

} // namespace
