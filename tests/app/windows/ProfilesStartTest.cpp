// The profile chosen on the profiles page of a started program is the one the next start puts in
// force, with its kind of problem and its flags.

#include "BatchCompany.h"
#include "app/StartupUi.h"
#include "app/TrevantorApp.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace {

// An unattended start without windows.
class UnattendedUi : public StartupUi
{
    class Frame : public MainFrame
    {
      public:
        void ShowMaximized() override {}
        void OnMainWindowCommand(unsigned) override {}
    };

  public:
    std::unique_ptr<MainFrame> CreateMainFrame(CTrevantorDoc&) override
    {
        return std::make_unique<Frame>();
    }
};

class ProfilesStartTest : public BatchCompanyTest
{
  protected:
    // A start of the company on a new application object.
    bool Start()
    {
        app = std::make_unique<CTrevantorApp>();
        return app->InitInstance({"/BATCH", "/ACME", "/", "/", "/1"}, ui);
    }
    void Stop()
    {
        app->ExitInstance();
        app.reset();
        Reset();
    }

    UnattendedUi ui;
    std::unique_ptr<CTrevantorApp> app;
};

TEST_F(ProfilesStartTest, TheProfileSetAsDefaultIsInForceAtTheNextStart)
{
    ASSERT_TRUE(Start());
    // The sample's own profile: deliveries loaded at the depots its orders name.
    ASSERT_EQ(UserParameters().Profile, "FUEL");
    EXPECT_EQ(UserParameters().LoadingProblem, 3);
    {
        trv::RecordingUserPrompt prompt;
        RegisterControlsForms();
        RegisterProfileForms();
        CDlgParametersTabProfiles page;
        ASSERT_TRUE(page.Create());
        CGeneralListCtrl& list = *page.List();
        const int pallets = list.FindRow("Pallet deliveries", 0);
        ASSERT_GE(pallets, 0);
        EXPECT_NE(page.GetCurrentRow(), pallets);
        list.SelectOnlyRow(pallets);
        qobject_cast<QAbstractButton*>(page.GetDlgItem(CDlgParametersTabProfiles::kSetAsDefaultId))
            ->click();
        qobject_cast<QAbstractButton*>(page.GetDlgItem(IDOK))->click();
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "YouMustRestartForCaptions");
    }
    Stop();

    ASSERT_TRUE(Start());
    const CUserParameters& parameters = UserParameters();
    EXPECT_EQ(parameters.Profile, "PALLETS");
    EXPECT_EQ(parameters.LoadingProblem, 0);
    EXPECT_EQ(parameters.DeliveryProblem, 0);
    EXPECT_EQ(parameters.TimesInOrderLines, 1);
    EXPECT_EQ(parameters.Tanks, 0);
    Stop();
}

} // namespace
