// The requirement definitions kept in the company's database, on SQLite and PostgreSQL alike:
// what the wizard's save writes opens again as it was, list values included, however often it
// is saved.

#include "DatabaseTableTest.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "model/Condicionantes.h"
#include "params/FetchFieldRecord.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const auto* const requirementsPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

// The name is the primary key, so the database itself refuses a second row for the same
// definition. Saving again can succeed only if the old rows are replaced or updated.
class RequirementsDatabaseTest : public DatabaseTableTest
{
  protected:
    void SetUp() override
    {
        // Quoted names keep their case on PostgreSQL, as the engine quotes them.
        CreateTable("req_", "\"REQ_NAME\" VARCHAR(60) PRIMARY KEY, \"REQ_TYPE\" VARCHAR(20), "
                            "\"REQ_PREFERENT\" INTEGER, \"REQ_DRIVER\" VARCHAR(5), "
                            "\"REQ_WAREHOUSE\" VARCHAR(5), \"REQ_LIST_VALUES\" VARCHAR(255), "
                            "\"REQ_ORDER_VARIABLE\" VARCHAR(60), "
                            "\"REQ_RESOURCE_VARIABLE\" VARCHAR(60)");
        // Keeps to the few sections this table needs instead of starting from the bundled
        // definitions.
        std::string definitions =
            "[BOOL]\nDEFAULT=YES,NO\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/"
            "MM/YYYY\n[REQUIREMENTS_FORMAT]\nTYPE=DATABASE\n"
            "FILENAME=" +
            m_connection + "\nTABLENAME=" + m_table + "\nKEY=REQ_NAME\n[REQUIREMENTS]\n";
        // Every field maps to the column of the same name, so this list and the columns created
        // above must stay equal.
        for (const char* field :
             {"REQ_NAME", "REQ_TYPE", "REQ_PREFERENT", "REQ_DRIVER", "REQ_WAREHOUSE",
              "REQ_LIST_VALUES", "REQ_ORDER_VARIABLE", "REQ_RESOURCE_VARIABLE"})
            definitions += std::string(field) + "=" + field + "\n";
        definitionFile = m_folder.File("Data.ini");
        trv::test::WriteFileBytes(definitionFile, definitions);
    }
    void TearDown() override
    {
        // Both hold on to definitions beyond the test, whose file lies in a folder of its own.
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        DatabaseTableTest::TearDown();
    }

    std::string definitionFile;
};

// Saves three definitions, loads them into a new list and compares field by field, then does it
// all again over the rows already there.
TEST_P(RequirementsDatabaseTest, SavedDefinitionsReopenEqualWithTheirListValues)
{
    // Has to exist before the first save, as it records the prompts raised during its life. The
    // last check wants none from either saving or loading.
    trv::RecordingUserPrompt prompt;
    CListaCondicionantes saved;
    const struct
    {
        const char* name;
        int type;
        int weight;
        bool driver;
        // None, two and three values, so the empty list is covered as well as joined ones.
        std::vector<std::string> values;
    } kept[] = {
        {"FRIDGE", REQ_TYPE_BOOL, 0, false, {}},
        {"SIZE", REQ_TYPE_EQUAL, 2, true, {"XS", "S"}},
        {"PALLETS", REQ_TYPE_MORE_PLUS, 0, false, {"S", "M", "L"}},
    };
    for (const auto& k : kept) {
        CCondicionante* definition = saved.NewElement();
        // NewElement has already added the definition to the list, so its position is the size
        // less one: 0, 1 and 2 here.
        definition->index = saved.GetSize() - 1;
        definition->name = k.name;
        definition->type = static_cast<uint8_t>(k.type);
        definition->weight = k.weight;
        definition->driver = k.driver;
        for (const std::string& value : k.values)
            definition->listValues.Add(value);
    }
    // The same source serves saving and loading, so both go through one set of definitions.
    CFetchRecordSource source(definitionFile);
    // A second save replaces the first: the table never holds a definition twice.
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(saved.SaveDefinitions(source));
        // New on each pass, so nothing left from the previous load can make the comparison
        // succeed.
        CListaCondicionantes read;
        read.LoadDefinitions(source, true, nullptr, false);
        // Stops before the loop below indexes a shorter list. After the second pass the size must
        // still be 3, where doubled rows would give 6.
        ASSERT_EQ(read.GetSize(), saved.GetSize());
        // Comparing by position checks the order too. FRIDGE, SIZE, PALLETS is not alphabetical,
        // so reading the rows sorted by name would fail.
        for (int i = 0; i < saved.GetSize(); ++i) {
            SCOPED_TRACE(saved[i]->name);
            EXPECT_EQ(read[i]->name, saved[i]->name);
            EXPECT_EQ(read[i]->type, saved[i]->type);
            EXPECT_EQ(read[i]->weight, saved[i]->weight);
            EXPECT_EQ(read[i]->driver, saved[i]->driver);
            // The values are compared as one text, which covers their number and their order at
            // once.
            EXPECT_EQ(read[i]->GetListValuesText(), saved[i]->GetListValuesText());
        }
    }
    EXPECT_TRUE(prompt.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, RequirementsDatabaseTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

} // namespace
