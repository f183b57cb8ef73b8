// The report viewer as the planner sees it: title, parameter values and rows of a SQLite result.

#include "KLV/AdoDB.h"
#include "KLV/AppGlobals.h"
#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "TempFolder.h"
#include "reports/CustomReport.h"
#include "reports/ReportForms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares a picture of the loaded report viewer with a stored reference. It creates a small
// SQLite database, writes a layout and a definition that point to it, and lets CCustomReport load
// them before the window is captured. Company, button text, data and window size are all fixed
// here, because each of them shows in the picture.
TEST(ReportViewerScreenshot, ShowsTitleParametersAndRows)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    trv::test::ProgramFolder program("trv_viewer_shot");
    trv::ResetDictionary();
    SetTranslation("MenuFilePrint", "Print...");
    trv::SetCompanyName("ACME");
    RegisterReportForms();
    const std::string connection = "Driver=SQLite3;Database=" + program.File("orders.db");
    {
        // The block closes this connection before the viewer opens its own to the same file.
        CAdoDBPtr database = CreateAdoDB(connection);
        ASSERT_TRUE(database->m_pConnection) << database->m_strLastError;
        std::string error;
        for (const char* statement :
             {"CREATE TABLE orders (Customer VARCHAR(20), Town VARCHAR(20), Kilos INTEGER, "
              "Empresa VARCHAR(20))",
              "INSERT INTO orders VALUES ('Bakery Sol', 'Valencia', 1250, 'ACME'), "
              "('Farm Norte', 'Burgos', 830, 'ACME'), ('Depot Este', 'Murcia', 2400, 'ACME'), "
              "('Other', 'Lugo', 10, 'Rival')"})
            ASSERT_GE(database->Execute(database->m_pConnection, statement, error), 0) << error;
    }
    program.Write("Reports/Crystal/orders.rpt", "layout");
    // Parameter 2 is a text for display only: no SQL condition uses it. The Lugo row is left out
    // because its company is Rival, not because of its 10 kilos.
    const std::string definition = program.Write(
        "Reports/Custom/orders.ini",
        "[STRINGS]\nREPORT_TITLE=Orders by customer\nREPORT_FILE_NAME=orders.rpt\nCONNECTION=" +
            connection +
            "\nSQL_SENTENCE1=SELECT Customer, Town, Kilos FROM orders CRT\n"
            "[PARAMETERS]\n1=REQUESTOR\n2=STRING,Kilos above 500\n");
    CCustomReport viewer(definition, "Customized: ");
    ASSERT_TRUE(viewer.Create());
    // Stops here when the load failed, so an empty window is never compared with the reference.
    ASSERT_NE(viewer.Engine(), nullptr);
    viewer.resize(760, 420);
    const QImage picture = trv::test::CaptureWindow(viewer);
    ASSERT_FALSE(picture.isNull());
    trv::test::ExpectMatchesReference(picture, "reports/report_viewer.png");
}

} // namespace
