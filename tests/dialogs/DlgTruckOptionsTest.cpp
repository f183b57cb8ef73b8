// The fleet defaults through their widgets: the whole-day working window, a refused window, and
// the window given to every driver.

#include "dialogs/DlgTruckOptions.h"

#include "../document/DocumentFixture.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimeEdit>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using TO = CDlgTruckOptions;

// Bases are built in the order they are listed, so the fixture names this one first: its
// constructor makes the application before DocumentTest or any widget member is set up.
struct TruckOptionsWidgetsFirst
{
    TruckOptionsWidgetsFirst() { trv::test::EnsureApplication(); }
};

// Reads in binary mode so that a comparison sees the exact bytes, line ends included. A file that
// cannot be opened gives an empty string.
std::string TruckOptionsFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class DlgTruckOptionsTest : public TruckOptionsWidgetsFirst, public DocumentTest
{
  protected:
    void SetUp() override { RegisterTruckOptionsForm(); }

    // Sets up one test case from minutes after midnight: the window goes through a real Params.ini
    // and LoadWorkingTime, not straight into the fields. The page comes last because it takes its
    // shown values from the parameters.
    void Install(int from, int to, int schedulingTime = 0)
    {
        folder.Write("Params.ini", "[Parameters]\nWTFrom=" + std::to_string(from) +
                                       "\nWTTo=" + std::to_string(to) + "\n");
        ParamsFilePath = folder.File("Params.ini");
        // The same path is rewritten when a test calls Install again, so values cached from the
        // earlier file must go before the load.
        trv::ClearProfileCache();
        ResetUserParameters();
        document = NewDocument();
        UserParameters().LoadWorkingTime();
        // Set after the reset and before Create, so the page is built for the wanted planning
        // mode.
        UserParameters().SchedulingTime = schedulingTime;
        page = std::make_unique<TO>(*document);
        ASSERT_TRUE(page->Create());
        page->show();
    }

    // The id must name a QTimeEdit, because the cast result is dereferenced at once.
    QTimeEdit& Time(int id) const { return *qobject_cast<QTimeEdit*>(page->GetDlgItem(id)); }
    std::string Shown(int id) const { return Time(id).time().toString("HH:mm").toStdString(); }

    // Declared before the page that is built on it, so at the end of a test the page is destroyed
    // first.
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<TO> page;
    trv::RecordingUserPrompt prompt;
};

TEST_F(DlgTruckOptionsTest, TheWholeDayShowsMidnightToMidnightAndSavesAsItWas)
{
    // 1440 is 24 * 60, the end of the day. A QTimeEdit stops at 23:59, so that end appears as
    // 00:00 and saving has to turn it back into 1440, not 0.
    Install(0, 1440);
    EXPECT_EQ(Shown(TO::kWindowFromId), "00:00");
    EXPECT_EQ(Shown(TO::kWindowToId), "00:00");
    EXPECT_EQ(qobject_cast<QLineEdit*>(page->GetDlgItem(TO::kLocalRadiusId))->text(), "0");

    EXPECT_TRUE(page->SaveOptions());

    // A fresh object loaded from the file shows what was written, independent of the values still
    // in memory.
    CUserParameters reloaded;
    reloaded.LoadWorkingTime(ParamsFilePath);
    EXPECT_EQ(reloaded.WTFrom, 0);
    EXPECT_EQ(reloaded.WTTo, 1440);
    EXPECT_EQ(reloaded.MaxDrivingTime, UserParameters().MaxDrivingTime);
}

TEST_F(DlgTruckOptionsTest, AWindowEndingBeforeItStartsIsRefusedAndNothingStored)
{
    // 540 is 09:00 and 1020 is 17:00.
    Install(540, 1020);
    const std::string before = TruckOptionsFileBytes(ParamsFilePath);
    Time(TO::kWindowFromId).setTime(QTime(9, 0));
    // Only the end really changes: 08:00 is 480, below the start of 540.
    Time(TO::kWindowToId).setTime(QTime(8, 0));

    EXPECT_FALSE(page->SaveOptions());

    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls.back().key, "InvalidFromToTimeFormat");
    EXPECT_EQ(TruckOptionsFileBytes(ParamsFilePath), before);
    EXPECT_EQ(UserParameters().WTFrom, 540);
    EXPECT_EQ(UserParameters().WTTo, 1020);
}

TEST_F(DlgTruckOptionsTest, TheWholeDayAssignedGivesEveryDriverZeroTo1440)
{
    Install(540, 1020);
    // 60 to 120 differs from both the installed window and the expected one, so a driver that was
    // skipped would show.
    for (int d = 0; d < 3; ++d)
        Resources().drivers.AddNew()->workingWindow = {60, 120};
    Time(TO::kWindowFromId).setTime(QTime(0, 0));
    Time(TO::kWindowToId).setTime(QTime(0, 0));
    // The click asks its question before it returns, so the answer has to be queued first.
    prompt.questionAnswers = {trv::PromptAnswer::Yes};

    qobject_cast<QAbstractButton*>(page->GetDlgItem(TO::kAssignWindowId))->click();

    EXPECT_EQ(prompt.calls.at(0).key, "AreUSureToAssignWT");
    for (CDriver* driver : Resources().drivers) {
        EXPECT_EQ(driver->workingWindow.start, 0);
        // With both edits at 00:00 the end is taken as 1440, as when saving, and not as an empty
        // window from 0 to 0.
        EXPECT_EQ(driver->workingWindow.end, 1440);
    }
}

TEST_F(DlgTruckOptionsTest, AvailableDaysOnlyInMultiDayPlanning)
{
    for (int schedulingTime : {0, 1}) {
        SCOPED_TRACE(schedulingTime);
        Install(540, 1020, schedulingTime);
        for (int id : {TO::kAvailableDaysId, TO::kAvailableDaysLabelId, TO::kAssignDaysId}) {
            // isVisibleTo asks whether the control would show if the page did, so the result does
            // not depend on the page being on screen.
            EXPECT_EQ(page->GetDlgItem(id)->isVisibleTo(page.get()), schedulingTime == 1);
            EXPECT_EQ(page->GetDlgItem(id)->isEnabled(), schedulingTime == 1);
        }
    }
}

TEST_F(DlgTruckOptionsTest, ItsKeysAreInBothShippedDictionaries)
{
    const std::set<std::string> keys = {"TruckOptions",        "MaxDrivingTime",
                                        "WorkingTimeFrom",     "WorkingTimeTo",
                                        "MaxWorkingTime",      "AvailableDays",
                                        "RadioTarjetaLocal",   "MaxDistanceNoDrive",
                                        "AreUSureToAssignDT",  "AreUSureToAssignWT",
                                        "AreUSureToAssignMWT", "AreUSureToAssignAD",
                                        "AreUSureToAssignRTL", "AreUSureToAssignMaxDstNoDrive"};
    // Comparing with an empty list makes a failure print the missing keys.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
