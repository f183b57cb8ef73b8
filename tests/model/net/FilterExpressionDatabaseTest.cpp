// An import filter's condition selects the same records of a ';' text file and of a database
// table, names with either quote included.

#include "DatabaseTableTest.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "model/FilterTexts.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

const auto* const filterPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

struct TFilterOrder
{
    const char* code;
    const char* name;
    int quantity;
};

// Ten orders: names with a double quote, a single quote, a separator's look-alikes.
constexpr TFilterOrder kFilterOrders[] = {
    {"A1", "O\"Brien", 7}, {"A2", "O'Brien", 9}, {"A3", "O'Brien", 2}, {"A4", "ABEL", 6},
    {"A5", "ABBOT", 1},    {"A6", "N1", 8},      {"A7", "N2", 5},      {"A8", "O\"Brien", 3},
    {"A9", "Z OR Y", 10},  {"A10", "BAKER", 6},
};

// Writes the same ten orders to a table and to a text file, with one definition for each. A test
// runs a condition through both and compares the codes.
class FilterExpressionDatabaseTest : public DatabaseTableTest
{
  protected:
    void SetUp() override
    {
        CreateTable("fx_", "code VARCHAR(10), name VARCHAR(40), qty INTEGER");
        std::string text;
        for (const TFilterOrder& order : kFilterOrders) {
            std::string name = order.name;
            // Only the SQL literal needs its single quotes doubled. The text file gets the name as
            // it is.
            trv::ReplaceAllInPlace(name, "'", "''");
            Run("INSERT INTO " + m_table + " (code, name, qty) VALUES ('" + order.code + "', '" +
                name + "', " + std::to_string(order.quantity) + ")");
            text += std::string(order.code) + ";" + order.name + ";" +
                    std::to_string(order.quantity) + "\n";
        }
        const std::string textFile = WriteFilterFile("orders.txt", text);
        // TEXT finds its fields by position in the line and TABLE by column name. Both expose them
        // as CODE, NAME and QTY, so one condition fits either source.
        m_definitions = WriteFilterFile(
            "Data.ini", "[BOOL]\nDEFAULT=S,N\n[TIME]\nDEFAULT=hh:mm\n[DATE]\nDEFAULT=DD/MM/YYYY\n"
                        "[DECIMALS]\nDEFAULT=2\n"
                        "[TEXT_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=" +
                            textFile +
                            "\n[TEXT]\nCODE=1\nNAME=2\nQTY=3\n[TABLE_FORMAT]\n"
                            "TYPE=DATABASE\nFILENAME=" +
                            m_connection + "\nTABLENAME=" + m_table +
                            "\nKEY=CODE\n[TABLE]\nCODE=code\nNAME=name\nQTY=qty\n");
    }

    std::string WriteFilterFile(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_folder.File(name);
        trv::test::WriteFileBytes(path, bytes);
        return path;
    }

    // The codes the definition reads with the condition, in the order read, sorted.
    std::vector<std::string> Codes(const char* definition, const std::string& condition)
    {
        CFetch fetch;
        EXPECT_TRUE(fetch.Init(definition, "", "", FETCH_MODE_READ, "", condition, "", 1, nullptr,
                               "", m_definitions))
            << fetch.m_strLastError;
        std::vector<std::string> codes;
        // MoveNext can return false without the source being at its end, so the loop is ended by
        // IsEOF and a record is used only when the move succeeded.
        while (!fetch.IsEOF())
            if (fetch.MoveNext())
                codes.push_back(fetch.GetFieldString("CODE"));
        // Sorting removes any difference in reading order between the sources. It is by text, so
        // A10 would come before A2.
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    std::string m_definitions;
};

struct FilterExpressionCase
{
    std::vector<TFilterRow> rows;
    std::vector<std::string> codes;
};

TEST_P(FilterExpressionDatabaseTest, TheSameConditionSelectsTheSameRecords)
{
    const TFilterFieldSet fields{"CUSTOMER_FILTERS_ORDERS", {{"NAME", "TEXT"}, {"QTY", "INT"}}};
    // A row holds the joining word, the field, the operator and the value, with brackets written
    // into the field or value. In the first case the brackets matter: without them AND would bind
    // first and A8, O"Brien with 3, would be selected too. In the last case A9 has quantity 10,
    // which passes >= 6 only when compared as a number.
    const std::vector<FilterExpressionCase> cases = {
        {{{"", "(NAME", "=", "O\"Brien"},
          {"OR", "NAME", "=", "O'Brien)"},
          {"AND", "QTY", ">", "5"}},
         {"A1", "A2"}},
        {{{"", "NAME", "=", "Z OR Y"}, {"OR", "NAME", "=", "N1"}}, {"A6", "A9"}},
        {{{"", "QTY", ">=", "6"}, {"AND", "NAME", "<>", "BAKER"}}, {"A1", "A2", "A4", "A6", "A9"}},
    };
    // LIKE is left out: a text source reads it as "contains", SQL by its wildcards.
    for (const FilterExpressionCase& test : cases) {
        // The condition is built once and given unchanged to both sources.
        const std::string condition = BuildFilterExpression(test.rows, fields);
        SCOPED_TRACE(condition);
        EXPECT_EQ(Codes("TEXT", condition), test.codes);
        EXPECT_EQ(Codes("TABLE", condition), test.codes);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, FilterExpressionDatabaseTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

} // namespace
