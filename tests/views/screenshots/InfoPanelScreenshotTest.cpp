// The info panel of a small plan under the fixture's Xvfb: the pairs in their group with the
// totals and the rows outside the plan in their colours, each pair's lorry in its colour, and
// the first pair's trip in the orders list, matching its reviewed reference picture.

#include "../InfoFixturePlan.h"
#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "TempFolder.h"
#include "controls/GeneralListCtrl.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "views/DlgInfo.h"
#include "views/InfoLists.h"
#include "views/InfoPlanRead.h"
#include "views/PlanDialogForms.h"

#include <gtest/gtest.h>

TEST(Screenshot, TheInfoPanelOfASmallPlan)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    trv::test::ProgramFolder folder;
    ResetParameterFilePaths();
    trv::ClearProfileCache();
    ResetTrevantorVariables();
    CInfoFixturePlan plan;
    // Few columns of fixed widths, so that the picture holds them all.
    ColumnsFilePath = folder.Write("Columns.ini", "[Customizable dialogs]\n"
                                                  "4=TRAILER_CODE,DRIVER_NAME,TOTAL_KM\n"
                                                  "4_BOOLS=T,T,T\n4_WIDTHS=150,60,70\n"
                                                  "4_DEFAULT=NO\n"
                                                  "5=STOP_POINT_TYPE,ORDER_CODE,STOP_POINT_KM\n"
                                                  "5_BOOLS=T,T,T\n5_WIDTHS=80,40,55\n"
                                                  "5_DEFAULT=NO\n");
    auto document = std::make_unique<CTrevantorDoc>(nullptr);
    RegisterPlanDialogForms();
    CDlgInfo panel(document.get());
    ASSERT_TRUE(panel.Create());
    panel.setWindowFlag(Qt::FramelessWindowHint);
    panel.setFixedSize(480, 260);

    const TStateColors colors;
    const auto trucksColumns = info_plan::ReadColumns(info_plan::kTrucksDialog);
    info_rows::TTrucksInput trucks = info_plan::TrucksSettings(trucksColumns);
    info_plan::ReadPairs(plan.Snapshot(), colors, trucks);
    ApplyInfoRows(*panel.TrucksList(), info_rows::BuildTrucksRows(trucks));
    const auto ordersColumns = info_plan::ReadColumns(info_plan::kOrdersDialog);
    ApplyInfoRows(
        *panel.OrdersList(),
        info_rows::BuildTripRows(info_plan::ReadTrips(plan.Snapshot(), 0, ordersColumns, colors))
            .snapshot);

    const QImage picture = trv::test::CaptureWindow(panel);
    ASSERT_FALSE(picture.isNull());
    trv::test::ExpectMatchesReference(picture, "views/info_panel.png");
    document.reset();
    ResetTrevantorVariables();
}
