// The orders grid on four orders with the code column filtered: the second order is hidden,
// the funnel of the first column is drawn active and "Filtered" is ticked; one order is
// deactivated and one has its own service colour.

#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "TempFolder.h"
#include "dialogs/DlgOrdersGrid.h"
#include "model/FleetNavigation.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

TEST(DialogsScreenshot, OrdersGridWithAFilteredColumn)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    trv::test::TempFolder folder("trv_grid_shot");
    // The grid takes its columns from this file: four variables, each with its own entry in the
    // flag and width lists, so a column added here needs one more in all three.
    ColumnsFilePath =
        folder.Write("Columns.ini", "[Customizable dialogs]\n0=ORDER_CODE,CUSTOMER_NAME,"
                                    "CUSTOMER_CITY,TOTAL_QUANTITY\n0_BOOLS=T,T,T,T\n"
                                    "0_WIDTHS=-1,-1,-1,-1\n0_DEFAULT=NO\n");
    // Cleared after the path changes, so that values cached from an earlier file cannot be used
    // for this one.
    trv::ClearProfileCache();
    ResetModelContext();
    ResetTrevantorVariables();
    InstallVariableBuilders(TrevantorVariables());
    TrevantorVariables().Init();
    CModelNavigation navigation;
    // The navigation lives on this stack, which is why the variables are reset at the end of the
    // test, before it goes out of scope.
    TrevantorVariables().SetEntityNavigation(&navigation);
    const char* const codes[] = {"A7", "B2", "C3", "D4"};
    const char* const cities[] = {"LEON", "SORIA", "AVILA", "LUGO"};
    for (int index = 0; index < 4; ++index) {
        COrder* order = ModelContext().orders.AddOrder();
        order->plan.index = index;
        order->EditText(ORDER_CODE) = codes[index];
        order->customer.location.name = std::string("CUSTOMER ") + codes[index];
        order->customer.location.city = cities[index];
        order->lines.header.totalQuantity = 10.0f * (index + 1);
    }
    // Index 2 is C3, deactivated, and index 3 is D4, with its own colour.
    ModelContext().orders[2]->plan.deactivated = 1;
    ModelContext().orders[3]->plan.colour = 0x00FF00;
    CDlgOrdersGrid grid(nullptr, DIALOG_ORDERS);
    ASSERT_TRUE(grid.Create());
    grid.resize(760, 260);
    // The set names the values to hide, not those to keep: B2 in column 0, the order code, drops
    // the second row. It has to be in place before FillGrid builds the rows.
    grid.Grid().ColumnFilterSet(0) = {{"B2", 0}};
    grid.FillGrid(0);
    const QImage captured = trv::test::CaptureWindow(grid);
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "dialogs/OrdersGridFiltered.png");
    ResetTrevantorVariables();
    ResetModelContext();
    ColumnsFilePath.clear();
}
