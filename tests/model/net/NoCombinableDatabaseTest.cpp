// Non-combinable rules in the company's database, on SQLite and PostgreSQL alike, and the
// demo company's database made from its script with the bundled definitions.

#include "DatabaseTableTest.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "SampleDatabase.h"
#include "TempFolder.h"
#include "model/ModelContext.h"
#include "model/NoCombinable.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// GoogleTest takes ownership of the environment and deletes it, so nothing here may. The pointer
// exists only so that the registration runs during static initialisation, before the tests start.
const auto* const noCombinablePeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

// Longitude comes first, then latitude. The SQL text of the first test repeats these figures by
// hand, so the two must change together.
const TMapPoint kMadrid{-3.7, 40.4};
const TMapPoint kBarcelona{2.17, 41.38};

// Each test gets a new table and a definitions file pointing at it. The reading and writing
// sections name the same table, so whatever one rule object exports, another can load.
class NoCombinableDatabaseTest : public DatabaseTableTest
{
  protected:
    void SetUp() override
    {
        // Both forms let the database number the rows from 1, which the tests rely on when they
        // compare identifiers.
        const bool sqlite = GetParam() == Backend::SQLite;
        // Quoted names keep their case on PostgreSQL, as the engine quotes them.
        std::string columns =
            sqlite ? "\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT" : "\"ID\" SERIAL PRIMARY KEY";
        for (const char* column :
             {"COORD1LON", "COORD1LAT", "RADIX1", "COORD2LON", "COORD2LAT", "RADIX2"})
            columns += std::string(", \"") + column + "\" DOUBLE PRECISION";
        columns += ", \"TIPO_RECHAZO\" INTEGER, \"CLIENTE\" VARCHAR(100)";
        CreateTable("nc_", columns);
        std::string definitions = "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/"
                                  "MM/YYYY\n[DECIMALS]\nDEFAULT=6\n[DEFAULT]\n"
                                  "DECIMAL_SEP=.\n";
        // The field names on the left and the column names on the right are the same here, and the
        // columns must match those created above.
        for (const char* name : {"NOCOMBINABLESCOORDS_READ", "NOCOMBINABLESCOORDS_WRITE"})
            definitions += std::string("[") + name +
                           "_FORMAT]\nTYPE=DATABASE\nFILENAME=" + m_connection +
                           "\nTABLENAME=" + m_table + "\nKEY=ID\n[" + name +
                           "]\nID=ID\nCOORD1LON=COORD1LON\nCOORD1LAT=COORD1LAT\nRADIX1=RADIX1\n"
                           "COORD2LON=COORD2LON\nCOORD2LAT=COORD2LAT\nRADIX2=RADIX2\n"
                           "TIPO_RECHAZO=TIPO_RECHAZO\nCLIENTE=CLIENTE\n";
        // The path is handed over before the file exists. The file is written by the next
        // statement, before a test body uses the rules.
        rules.SetDefinitionFile(m_folder.File("Data.ini"));
        trv::test::WriteFileBytes(m_folder.File("Data.ini"), definitions);
        // The apostrophe would end an SQL text literal early, so each statement built with this
        // company name also checks the quoting.
        trv::SetCompanyName("O'Brien");
    }
    // The company name, the definition files and the profile cache outlive the fixture and would
    // reach the next test. The base class goes last.
    void TearDown() override
    {
        trv::ResetAppGlobals();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        DatabaseTableTest::TearDown();
    }

    // Gives one entry per row in the order of insertion, so a comparison shows both how many rows
    // are left and whose they are.
    std::vector<std::string> Companies()
    {
        return QueryRows("SELECT \"CLIENTE\" FROM " + m_table + " ORDER BY \"ID\"");
    }

    CNoCombinable rules;
};

// Follows two rules of one company through export, loading and deletion while a row of another
// company lies at the same places. That row takes identifier 1 and has to survive every step.
TEST_P(NoCombinableDatabaseTest, RulesAreExportedReadBackAndDeletedForTheCompanyOnly)
{
    // Another company's rule at the same places.
    Run("INSERT INTO " + m_table +
        " (\"COORD1LON\", \"COORD1LAT\", \"RADIX1\", \"COORD2LON\", \"COORD2LAT\", "
        "\"RADIX2\", \"TIPO_RECHAZO\", \"CLIENTE\") "
        "VALUES (-3.7, 40.4, 0.5, 2.17, 41.38, 0.7, 0, 'SUR')");
    rules.InitMatrices(1, 1);
    rules.AddRule(kMadrid, kBarcelona, 0.5, 0.7, 0);
    ASSERT_EQ(rules.ExportarBDD(), 1);
    // A copy, because the next AddRule makes another rule the last one and this one is still
    // needed for the deletion.
    const TNoCombinableRule first = *rules.GetLastRule();
    // The export writes the identifier given by the database back into the rule. The row inserted
    // by hand already holds 1, so this one must be higher.
    EXPECT_GT(first.id, 1);
    EXPECT_EQ(first.saved, 1);
    // 1e-5 degrees away: a rule of its own.
    rules.AddRule({kMadrid.longitude + 1e-5, kMadrid.latitude}, kBarcelona, 0.5, 0.7, 1);
    // The first rule is still in the list but marked as saved. The load below finds two rules,
    // which shows it was not written a second time.
    ASSERT_EQ(rules.ExportarBDD(), 1);
    const TNoCombinableRule second = *rules.GetLastRule();
    EXPECT_GT(second.id, first.id);

    // A separate object, so that what is compared comes from the table and not from the memory of
    // the exporting one.
    CNoCombinable loaded;
    loaded.SetDefinitionFile(m_folder.File("Data.ini"));
    loaded.LoadRules();
    ASSERT_EQ(loaded.GetRules().size(), 2u);
    // Refers into the list of loaded, so it must not be used after the LoadRules further down.
    const TNoCombinableRule& read = loaded.GetRules().front();
    EXPECT_EQ(read.id, first.id);
    EXPECT_EQ(read.active, 1);
    EXPECT_EQ(read.saved, 1);
    EXPECT_DOUBLE_EQ(read.longitude1, kMadrid.longitude);
    EXPECT_DOUBLE_EQ(read.radius2Km, 0.7);
    EXPECT_EQ(loaded.GetRules().back().rejectionType, 1);

    // By identifier: exactly that row.
    ASSERT_EQ(rules.BorrarBDD(first), 1);
    EXPECT_EQ(Companies(), (std::vector<std::string>{"SUR", "O'Brien"}));

    // Without identifier, by the coordinates: a rule 1e-5 degrees off deletes nothing.
    TNoCombinableRule near = second;
    // An identifier of 0 makes the deletion look for the row by its coordinates instead.
    near.id = 0;
    near.longitude1 += 1e-5;
    // The result is 1 although no row goes, so it tells that the deletion ran and not how many
    // rows it removed.
    ASSERT_EQ(rules.BorrarBDD(near), 1);
    EXPECT_EQ(Companies().size(), 2u);
    // Back at -3.69999, the place of the second rule. The row of SUR lies 1e-5 away at -3.7 and
    // belongs to another company, so it stays.
    near.longitude1 = second.longitude1;
    ASSERT_EQ(rules.BorrarBDD(near), 1);
    EXPECT_EQ(Companies(), (std::vector<std::string>{"SUR"}));

    // The other company's rules are its own.
    trv::SetCompanyName("SUR");
    // Loading replaces the earlier list: one rule is left, not the two from before plus one.
    loaded.LoadRules();
    ASSERT_EQ(loaded.GetRules().size(), 1u);
    EXPECT_EQ(loaded.GetRules().front().id, 1);
}

TEST_P(NoCombinableDatabaseTest, AnUnreachableTableExportsNothing)
{
    trv::test::WriteFileBytes(
        m_folder.File("Missing.ini"),
        "[NOCOMBINABLESCOORDS_WRITE_FORMAT]\nTYPE=DATABASE\nFILENAME=" + m_connection +
            "\nTABLENAME=nothing_here\nKEY=ID\n"
            "[NOCOMBINABLESCOORDS_WRITE]\nID=ID\nCLIENTE=CLIENTE\n");
    rules.SetDefinitionFile(m_folder.File("Missing.ini"));
    rules.InitMatrices(1, 1);
    rules.AddRule(kMadrid, kBarcelona, 0.5, 0.7, 0);
    // A failed export returns 0 and leaves the rule in the list unsaved, and asking for its
    // identifier gives -1.
    EXPECT_EQ(rules.ExportarBDD(), 0);
    EXPECT_EQ(rules.GetLastRule()->saved, 0);
    EXPECT_EQ(rules.GetLastRuleId(*rules.GetLastRule()), -1);
    // The list still holds the rule added above. Loading empties it even though nothing can be
    // read.
    rules.LoadRules();
    EXPECT_TRUE(rules.GetRules().empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, NoCombinableDatabaseTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// The demo company's database made from its script serves the bundled definitions.
TEST(NoCombinableSampleDatabase, TheScriptsTableTakesRules)
{
    // Runs once and on SQLite only, as the database is made with the sqlite3 command. The folder
    // must outlive the rules' use of it.
    trv::test::TempFolder folder("trv_sample_database");
    const std::string definitions = MakeSampleDatabase(folder);
    CNoCombinable rules;
    rules.SetDefinitionFile(definitions);
    trv::SetCompanyName("Demo");
    rules.InitMatrices(1, 1);
    rules.AddRule(kMadrid, kBarcelona, 0, 0, 0);
    EXPECT_EQ(rules.ExportarBDD(), 1);
    // The table made by the script starts without rows, so the first rule gets identifier 1.
    EXPECT_EQ(rules.GetLastRule()->id, 1);
    CNoCombinable loaded;
    loaded.SetDefinitionFile(definitions);
    loaded.LoadRules();
    ASSERT_EQ(loaded.GetRules().size(), 1u);
    EXPECT_EQ(loaded.BorrarBDD(loaded.GetRules().front()), 1);
    loaded.LoadRules();
    EXPECT_TRUE(loaded.GetRules().empty());
    // There is no fixture to do it here, so the test itself resets the global state it changed.
    trv::ResetAppGlobals();
    CFetch::ResetDefinitionFiles();
    trv::ClearProfileCache();
}

} // namespace
