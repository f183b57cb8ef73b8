// The orders read from the company's database: the rows of the company in use and of the
// planning date only, through the bundled definition, on SQLite and PostgreSQL alike.

#include "../FleetCatalogueTest.h"
#include "DatabaseTableTest.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/ModelContext.h"
#include "model/ModelDialogs.h"
#include "model/OrdersImport.h"
#include "model/OrdersNavigation.h"
#include "params/FetchFieldRecord.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Registered during static initialisation and owned by GoogleTest from then on.
const auto* const ordersPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

// The table takes the place of the one the bundled definition would read, and each test fills it
// through Insert. Import then loads it into the global model, where Codes reads the result.
class OrdersDatabaseTest : public DatabaseTableTest
{
  protected:
    void SetUp() override
    {
        StartFleetCatalogue();
        // The address of a fixture member is passed on, so it is valid only while this test object
        // lives.
        TrevantorVariables().SetEntityNavigation(&navigation);
        // Definitions cached by an earlier test would otherwise hide the file written below.
        trv::ClearProfileCache();
        CFetch::ResetDefinitionFiles();
        // Quoted names keep their case on PostgreSQL, as the engine quotes them.
        std::string columns;
        // Each column ends with a comma because the quantity and the date still follow.
        for (const char* column :
             {"ORDER_CODE", "CUSTOMER_CODE", "CUSTOMER_NAME", "PRODUCT_CODE", "EMPRESA"})
            columns += std::string("\"") + column + "\" VARCHAR(60), ";
        columns += "\"PRODUCT_QUANTITY\" DOUBLE PRECISION, \"FECHA_PLANIFICACION\" DATE";
        CreateTable("ord_", columns);

        // Only the format section is set for this database. The field definitions stay the bundled
        // ones, so the test fails if they stop matching the columns above.
        const std::string definitions = trv::test::WithIniSection(
            trv::test::ReadFileBytes(trv::test::ProgramDir() + "/Data.ini"), "INT_ORDERSDB_FORMAT",
            "TYPE=DATABASE\nFILENAME=" + m_connection + "\nTABLENAME=" + m_table +
                "\nKEY=EMPRESA,FECHA_PLANIFICACION,ORDER_CODE,PRODUCT_CODE\n");
        // A fatal failure in SetUp keeps the test body from running, so no import starts from an
        // empty file.
        ASSERT_FALSE(definitions.empty());
        trv::test::WriteFileBytes(m_folder.File("Data.ini"), definitions);
    }
    void TearDown() override
    {
        EndFleetCatalogue();
        trv::ResetAppGlobals();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        DatabaseTableTest::TearDown();
    }

    // The company is taken by value because its apostrophes are doubled in place: O'Brien becomes
    // O''Brien. Code and date go into the statement as they are and must not contain any. Code A1
    // gives customer CA1 and a quantity of 10.
    void Insert(const std::string& code, std::string company, const std::string& date)
    {
        trv::ReplaceAllInPlace(company, "'", "''");
        Run("INSERT INTO " + m_table +
            " (\"ORDER_CODE\", \"CUSTOMER_CODE\", \"CUSTOMER_NAME\", \"PRODUCT_CODE\", "
            "\"EMPRESA\", \"PRODUCT_QUANTITY\", \"FECHA_PLANIFICACION\") VALUES ('" +
            code + "', 'C" + code + "', 'Customer " + code + "', 'P1', '" + company + "', 10, '" +
            date + "')");
    }

    int Import()
    {
        CFetchRecordSource definitions(m_folder.File("Data.ini"));
        TOrdersImport request;
        request.sourceKind = 4;
        // Year, month, day: 3 February 2026, the date written as 2026-02-03 in the rows.
        request.planningDate = trv::OleDate(2026, 2, 3);
        request.messages = &messages;
        return ModelContext().orders.GeneralImport(definitions, request);
    }

    // Reads the global model and not the table, in the order in which the model holds the orders.
    static std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        for (const COrder* order : ModelContext().orders)
            codes.push_back(order->Text(ORDER_CODE));
        return codes;
    }

    COrdersNavigation navigation;
    // A member, because the request holds only a pointer to it and the test prints the first
    // message when the import fails.
    CSmartStringArray messages;
};

// Of the four rows, A2 fails on the date alone and A3 on the company alone, so each condition is
// tested by itself.
TEST_P(OrdersDatabaseTest, TheCompanysRowsOfThePlanningDate)
{
    trv::SetCompanyName("O'Brien");
    Insert("A1", "O'Brien", "2026-02-03");
    Insert("A2", "O'Brien", "2026-03-02"); // the same digits, day and month swapped
    Insert("A3", "SUR", "2026-02-03");
    Insert("A4", "O'Brien", "2026-02-03");

    // The result 1 means success and is not a count, as two orders come in.
    ASSERT_EQ(Import(), 1) << (messages.GetSize() ? messages[0] : "");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"A1", "A4"}));

    {
        // A cancelled filter reads nothing and keeps the orders.
        CRecordingFilterDialogFactory filters;
        // The factory is not passed to Import: it works by existing, so the block limits how long
        // it answers for the dialog.
        filters.cancel = true;
        EXPECT_EQ(Import(), 0);
        EXPECT_EQ(filters.shownCount, 1);
        EXPECT_EQ(Codes(), (std::vector<std::string>{"A1", "A4"}));
    }
}

// Each test runs once per backend, with BackendName supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, OrdersDatabaseTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

} // namespace
