// The planning parameters dialog over a document: its pages, the company file's box, OK writing
// the pages' values and Cancel writing nothing.

#include "dialogs/DlgParametersTab.h"

#include "../document/DocumentFixture.h"
#include "../document/RecordingRunViews.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "controls/ControlsForms.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "dialogs/DlgRoutingModeTab.h"
#include "dialogs/DlgUserParameters.h"
#include "dialogs/MultiDayParams.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QSlider>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class DlgParametersTabTest : public DocumentTest
{
  protected:
    DlgParametersTabTest()
    {
        trv::test::EnsureApplication();
        RegisterControlsForms();
        RegisterUserParametersForm();
        RegisterProfileForms();
        RegisterRoutingModeForms();
        RegisterMultiDayParamsForm();
        folder.Write("Params.ini", "[Parameters]\nCostFactor=3\nKmFactor=4\n");
        WriteConfig("[Enviroment options]\nGuardarParamsTambienLocal=YES\n");
        document = NewDocument();
    }

    std::unique_ptr<CdlgParametersTab> Open()
    {
        auto dialog = std::make_unique<CdlgParametersTab>(*document);
        EXPECT_TRUE(dialog->Create());
        dialog->show();
        return dialog;
    }
    static QSlider& CostSlider(const CdlgParametersTab& dialog)
    {
        return *qobject_cast<QSlider*>(
            dialog.GetPage(0)->GetDlgItem(CDlgUserParameters::kRows[0].sliderId));
    }

    std::unique_ptr<CTrevantorDoc> document;
};

// A new plan: the weighting, routing, horizon and profile pages, no company-file box, the record
// controls hidden; OK stores the moved weight in memory and in the company's file.
TEST_F(DlgParametersTabTest, NewPlanPagesAndOk)
{
    auto dialog = Open();
    ASSERT_EQ(dialog->GetPageCount(), 4);
    EXPECT_EQ(dialog->GetCurrentPage(), 0);
    EXPECT_EQ(dialog->PlanParametersFile(), "");
    EXPECT_FALSE(dialog->GetDlgItem(CdlgParametersTab::kOptionId)->isVisible());
    EXPECT_FALSE(dialog->GetDlgItem(CdlgParametersTab::kFirstId)->isVisible());
    EXPECT_EQ(CostSlider(*dialog).value(), 3);

    CostSlider(*dialog).setValue(20);
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(UserParameters().CostFactor, 20);
    EXPECT_EQ(UserParameters().KmFactor, 4);
    trv::ClearProfileCache();
    EXPECT_EQ(trv::GetProfileInt("Parameters", "CostFactor", -1, folder.File("Params.ini")), 20);
}

// Cancel after moving a weight: the parameters file and Config.ini are byte-identical and the
// parameters unchanged.
TEST_F(DlgParametersTabTest, CancelWritesNothing)
{
    const std::string params = trv::test::ReadFileBytes(folder.File("Params.ini"));
    const std::string config = trv::test::ReadFileBytes(folder.File("Config.ini"));
    auto dialog = Open();
    CostSlider(*dialog).setValue(20);
    dialog->OnCancel();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Params.ini")), params);
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Config.ini")), config);
    EXPECT_EQ(UserParameters().CostFactor, 3);
}

// A switch of the planning horizon without an engine rebuilds the shown grids' columns and rows
// but not the info panel; OK without a switch refreshes nothing.
TEST_F(DlgParametersTabTest, AHorizonSwitchRebuildsTheShownGrids)
{
    using Call = RecordingRunViews::GridCall;
    for (const bool switchHorizon : {false, true}) {
        SCOPED_TRACE(switchHorizon);
        RecordingRunViews views;
        views.grids = {TGridKind::orders};
        document.reset();
        document = NewDocument(&views);
        views.calls.clear();
        views.gridCalls.clear();
        auto dialog = Open();
        auto* horizon = qobject_cast<CMultiDayParams*>(dialog->GetPage(2));
        ASSERT_NE(horizon, nullptr);
        if (switchHorizon)
            qobject_cast<QAbstractButton*>(horizon->GetDlgItem(CMultiDayParams::kMultiDayId))
                ->click();
        dialog->OnOK();
        const std::vector<Call> expected =
            switchHorizon
                ? std::vector<Call>{{TGridKind::orders, "columns"}, {TGridKind::orders, "fill"}}
                : std::vector<Call>{};
        EXPECT_EQ(views.gridCalls, expected);
        EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(), "FillInfoPanel"), 0);
        document.reset();
    }
}

// The dialog's own texts are in both shipped dictionaries.
TEST(ParametersDialogTextsTest, KeysAreShipped)
{
    const std::set<std::string> keys = {"ParametersDialog", "Details",
                                        "RoutingMode",      "SchedulingTime",
                                        "Profiles",         "Guardar datos configuracion local"};
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
