// The order options through their widgets: the pull of new orders as stored and re-armed, the
// load time only where the plan loads at a warehouse, and Cancel after an assign.

#include "dialogs/DlgOrderOptions.h"

#include "../document/DocumentFixture.h"
#include "KLV/IniFiles.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "document/TimerService.h"
#include "model/ModelContext.h"
#include "params/ParameterFiles.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QSpinBox>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using OO = CDlgOrderOptions;

// An empty base whose constructor makes the widget application. C++ builds base classes in the
// order they are listed, so naming this one before DocumentTest puts the application in place
// before any part of the document fixture runs. Swapping the two bases would lose that order.
struct OrderOptionsWidgetsFirst
{
    OrderOptionsWidgetsFirst() { trv::test::EnsureApplication(); }
};

// Binary mode keeps line endings as they are on disk, so two results are equal only when the file
// is unchanged byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string OrderOptionsFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class DlgOrderOptionsTest : public OrderOptionsWidgetsFirst, public DocumentTest
{
  protected:
    void SetUp() override { RegisterOrderOptionsForm(); }

    // A plan whose parameters file holds the service times and `pull`.
    void Install(int pull)
    {
        // The pull goes into the file here and into memory below, so both start from the same
        // value. -1 stands for no pull.
        folder.Write("Params.ini", "[Parameters]\nLoadTime=30\nUnloadTime=20\nPullOrdersTime=" +
                                       std::to_string(pull) + "\n");
        ParamsFilePath = folder.File("Params.ini");
        // Params.ini has just been rewritten, and a test may call Install several times. Without
        // this a later case could read the values cached for an earlier one.
        trv::ClearProfileCache();
        ResetUserParameters();
        UserParameters().LoadServiceTimes();
        UserParameters().PullOrdersTime = pull;
        document = NewDocument();
        auto manual = std::make_unique<CManualTimerService>();
        // The raw pointer is taken before the unique_ptr is moved into the document on the next
        // line. It is good only as long as that document keeps this service, and each Install sets
        // it anew.
        timers = manual.get();
        document->SetTimerService(std::move(manual));
        dialog = std::make_unique<OO>(*document);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(dialog->Create());
        dialog->show();
    }

    QCheckBox& Pull() const { return *qobject_cast<QCheckBox*>(dialog->GetDlgItem(OO::kPullId)); }
    QSpinBox& Spin(int id) const { return *qobject_cast<QSpinBox*>(dialog->GetDlgItem(id)); }
    void Click(int id) const { qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id))->click(); }
    // isVisibleTo asks whether the field would show inside the dialog, so the answer does not
    // depend on whether the dialog itself is on screen.
    bool MinutesShown() const { return Spin(OO::kPullMinutesId).isVisibleTo(dialog.get()); }
    std::string Params() const { return OrderOptionsFileBytes(ParamsFilePath); }

    // Declared before the dialog that is built over it: members are destroyed in reverse order, so
    // the dialog goes first at the end of a test.
    std::unique_ptr<CTrevantorDoc> document;
    CManualTimerService* timers = nullptr;
    std::unique_ptr<OO> dialog;
    trv::RecordingUserPrompt prompt;
};

TEST_F(DlgOrderOptionsTest, OkStoresThePullAndReArmsItsTimer)
{
    struct TCase
    {
        int stored;
        bool openedTicked;
        bool ticked;
        int minutes;
        int written;
        int armedMs; // 0: not armed
    };
    // First case: the pull is off, gets ticked with 5 minutes, and the timer must be armed with 5
    // x 60 x 1000 = 300000 ms. Second case: a pull of 7 opens ticked and is unticked; -1 is
    // written although the minutes field still holds 7, and no timer is armed.
    const TCase cases[] = {{-1, false, true, 5, 5, 300000}, {7, true, false, 7, -1, 0}};
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.stored);
        Install(item.stored);
        EXPECT_EQ(Pull().isChecked(), item.openedTicked);
        EXPECT_EQ(MinutesShown(), item.openedTicked);
        Pull().setChecked(item.ticked);
        EXPECT_EQ(MinutesShown(), item.ticked);
        Spin(OO::kPullMinutesId).setValue(item.minutes);
        Spin(OO::kLoadTimeId).setValue(45);
        Spin(OO::kUnloadTimeId).setValue(25);

        Click(IDOK);

        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(timers->IsArmed(kTimerPullOrders), item.armedMs != 0);
        // at() throws for a timer that is not in the map, so the interval is looked up only in the
        // case that arms it.
        if (item.armedMs != 0) {
            EXPECT_EQ(timers->ArmedTimers().at(kTimerPullOrders), item.armedMs);
        }
        // A separate object loaded from the file proves that OK wrote the times to disk and did
        // not only change the parameters in memory.
        CUserParameters reloaded;
        reloaded.LoadServiceTimes(ParamsFilePath);
        EXPECT_EQ(reloaded.LoadTime, 45);
        EXPECT_EQ(reloaded.UnloadTime, 25);
        EXPECT_EQ(ReadIniString("Parameters", "PullOrdersTime", ParamsFilePath, ""),
                  std::to_string(item.written));
    }
}

TEST_F(DlgOrderOptionsTest, PullWithoutMinutesIsRefusedAndChangesNothing)
{
    Install(-1);
    // Armed by hand with an interval of its own: a refused OK that stopped or re-armed the timer
    // would show in the last check.
    timers->SetTimer(kTimerPullOrders, 60000);
    const std::string before = Params();
    Pull().setChecked(true);
    Spin(OO::kPullMinutesId).setValue(0);
    // A valid change next to the refused one. LoadTime must still be 30 afterwards, which shows
    // that nothing is stored when one field is refused.
    Spin(OO::kLoadTimeId).setValue(99);

    Click(IDOK);

    EXPECT_TRUE(dialog->isVisible());
    // ASSERT, because the next line indexes the first call.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "FillPullOrderMinutes");
    EXPECT_EQ(Params(), before);
    EXPECT_EQ(UserParameters().PullOrdersTime, -1);
    EXPECT_EQ(UserParameters().LoadTime, 30);
    EXPECT_EQ(timers->ArmedTimers().at(kTimerPullOrders), 60000);
}

TEST_F(DlgOrderOptionsTest, CancelAfterAnAssignRestoresTheDefaultsAndTheFile)
{
    Install(-1);
    const std::string before = Params();
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    Spin(OO::kUnloadTimeId).setValue(12);

    Click(OO::kAssignUnloadId);
    // The assign takes effect in memory at once, before any OK. That is why Cancel has something
    // to undo: 12 must go back to the 20 that Install loaded.
    EXPECT_EQ(UserParameters().UnloadTime, 12);
    Click(IDCANCEL);

    EXPECT_EQ(prompt.calls.at(0).key, "AreUSureToAssignUT");
    EXPECT_EQ(UserParameters().UnloadTime, 20);
    EXPECT_EQ(Params(), before);
    EXPECT_FALSE(timers->IsArmed(kTimerPullOrders));
}

TEST_F(DlgOrderOptionsTest, TheLoadTimeIsEditableOnlyWhereThePlanLoadsAtAWarehouse)
{
    for (int problem : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(problem);
        Install(-1);
        UserParameters().LoadingProblem = problem;
        // The loading problem is changed after the dialog was created, so its controls have to be
        // brought up to date by hand. Of the values 0 to 4 only 2 and 3 enable the load time and
        // its assign button.
        dialog->UpdateControls();
        const bool loads = problem == 2 || problem == 3;
        EXPECT_EQ(Spin(OO::kLoadTimeId).isEnabled(), loads);
        EXPECT_EQ(dialog->GetDlgItem(OO::kAssignLoadId)->isEnabled(), loads);
    }
}

TEST_F(DlgOrderOptionsTest, ItsKeysAreInBothShippedDictionaries)
{
    const std::set<std::string> keys = {"OrderOptions",
                                        "DefaultValues",
                                        "AssignToAll",
                                        "AutomaticOrdersAppend",
                                        "TimeInFactoryMin",
                                        "TimeInCustomerMin",
                                        "ParkingTimeInCustomerMin",
                                        "From",
                                        "To",
                                        "AreUSureToAssignLT",
                                        "AreUSureToAssingLTWarehouse",
                                        "AreUSureToAssignUT",
                                        "AreUSureToAssignPT",
                                        "FillPullOrderMinutes"};
    // Comparing with an empty list, instead of testing a flag, makes a failure print the keys that
    // are missing.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
