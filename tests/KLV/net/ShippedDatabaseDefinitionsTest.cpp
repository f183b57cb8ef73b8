// Every database definition the program ships (res/Data.ini, TYPE=DATABASE or SQL) opens and
// reads through a filter on each database the program supports.

#include "DatabaseTableTest.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const auto* const definitionsPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

struct TShippedDefinition
{
    std::string name;
    std::string type;
    std::vector<std::string> fields;  // in the definition's order
    std::vector<std::string> columns; // the column each field names
};

// The shipped definitions of the database kinds, with the columns their fields name.
std::vector<TShippedDefinition> ShippedDatabaseDefinitions(const std::string& file)
{
    std::vector<TShippedDefinition> definitions;
    std::ifstream stream(file);
    const std::string suffix = "_FORMAT]";
    for (std::string line; std::getline(stream, line);) {
        if (!line.starts_with('[') || !line.ends_with(suffix))
            continue;
        TShippedDefinition definition;
        definition.name = line.substr(1, line.size() - 1 - suffix.size());
        definition.type = trv::GetProfileString(definition.name + "_FORMAT", "TYPE", "", file);
        if (definition.type != "DATABASE" && definition.type != "SQL")
            continue;
        std::vector<std::string> entries;
        trv::GetProfileSection(definition.name, file, entries);
        for (const std::string& entry : entries) {
            const std::size_t equals = entry.find('=');
            definition.fields.push_back(entry.substr(0, equals));
            definition.columns.push_back(entry.substr(equals + 1));
        }
        definitions.push_back(definition);
    }
    return definitions;
}

class ShippedDatabaseDefinitionsTest : public DatabaseTableTest
{
  protected:
    void SetUp() override
    {
        trv::ClearProfileCache();
        CFetch::ResetDefinitionFiles();
    }
    void TearDown() override
    {
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        DatabaseTableTest::TearDown();
    }
};

TEST_P(ShippedDatabaseDefinitionsTest, EachOpensAndReadsThroughAFilter)
{
    const std::string shipped = trv::test::ProgramDir() + "/Data.ini";
    const std::vector<TShippedDefinition> definitions = ShippedDatabaseDefinitions(shipped);
    ASSERT_GE(definitions.size(), 4u);
    for (const TShippedDefinition& definition : definitions) {
        SCOPED_TRACE(definition.name);
        ASSERT_FALSE(definition.columns.empty());
        std::string columns;
        for (const std::string& column : definition.columns)
            columns += (columns.empty() ? "\"" : ", \"") + column + "\" VARCHAR(60)";
        CreateTable("d", columns);
        for (const char* value : {"1", "2"}) {
            std::string values;
            for (std::size_t i = 0; i < definition.columns.size(); ++i)
                values += std::string(i == 0 ? "'" : ", '") + value + "'";
            Run("INSERT INTO " + m_table + " VALUES (" + values + ")");
        }

        // The shipped definition as a company on this database uses it: only its table and
        // its connection are the test's.
        const std::string file = m_folder.File(definition.name + ".ini");
        std::ofstream(file) << std::ifstream(shipped).rdbuf();
        const std::string format = definition.name + "_FORMAT";
        ASSERT_TRUE(trv::WriteProfileString(format, "TABLENAME", m_table, file));
        ASSERT_TRUE(trv::WriteProfileString(
            format, definition.type == "SQL" ? "CONNECTION_STRING" : "FILENAME", m_connection,
            file));

        // A filter makes the engine learn the column types first.
        CFetch fetch;
        ASSERT_TRUE(fetch.Init(definition.name, "", "", FETCH_MODE_READ, "",
                               definition.fields.front() + "=\"2\"", "", 1, nullptr, "", file))
            << fetch.m_strLastError;
        int read = 0;
        while (!fetch.IsEOF())
            read += fetch.MoveNext() ? 1 : 0;
        EXPECT_EQ(read, 1);
        fetch.Close();
        Run("DROP TABLE " + m_table);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ShippedDatabaseDefinitionsTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

} // namespace
