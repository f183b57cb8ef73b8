/*
 * Prepares a temporary program folder holding a parameters file, a system and a user profile
 * folder and the caption definitions, and points the global path variables at it. Tests write
 * files through the fixture, which drops cached profiles after each write, then operate windows by
 * control id and compare the recorded prompt keys. Because the paths and user parameters are
 * global, they are reset both before and after each test. A separate timer helper acts on modal
 * windows, whose event loop would otherwise block the test.
 */
#pragma once

// Profile folders of a program folder of the test's own, the parameters file naming the profile
// in force and the forms of the profile windows.

#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/ControlsForms.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProfilesFixture : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterControlsForms();
        RegisterProfileForms();
        // The resets come first, so that the paths assigned below are not wiped again.
        ResetParameterFilePaths();
        ResetUserParameters();
        ParamsFilePath = program.File("Params.ini");
        SchedulerIniFilePath = program.File("Config.ini");
        SystemProfilesDir = program.File("Profiles/System/");
        UserProfilesDir = program.File("Profiles/User/");
        program.Write("Profiles/Profile.def", "[Captions]\nOrder\nCustomer\n");
        Write("Params.ini", "[Parameters]\nLanguageID=2\nProfile=Standard\n");
    }
    // Drops the global paths, parameters and cached profiles while the base fixture is still up,
    // so nothing of this folder leaks into the next test.
    void TearDown() override
    {
        ResetParameterFilePaths();
        ResetUserParameters();
        trv::ClearProfileCache();
        WidgetTest::TearDown();
    }

    void Write(const std::string& name, const std::string& text) const
    {
        program.Write(name, text);
        // Without this, a profile read earlier could still be served from the cache in place of
        // the new text.
        trv::ClearProfileCache();
    }
    std::string Read(const std::string& name) const
    {
        return trv::test::ReadFileBytes(program.File(name));
    }
    std::string ProfileFile(const std::string& name) const
    {
        return program.File("Profiles/" + name);
    }

    static void Click(const CGeneralDlg& window, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(window.GetDlgItem(id));
        // Fails for a missing control and for one that is not a button. The assertion leaves only
        // this helper; the calling test goes on.
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool IsEnabled(const CGeneralDlg& window, int id)
    {
        QWidget* control = window.GetDlgItem(id);
        // A missing control counts as disabled, so a false result does not prove that the control
        // exists.
        return control != nullptr && control->isEnabled();
    }
    // The messages and questions shown, by key.
    std::vector<std::string> ShownKeys() const
    {
        std::vector<std::string> keys;
        for (const trv::RecordingUserPrompt::Call& call : prompt.calls)
            keys.push_back(call.key);
        return keys;
    }

    trv::test::ProgramFolder program{"trv_profiles"};
    trv::RecordingUserPrompt prompt;
};

// Acts once on the modal window of the class as soon as it shows, while the watch lives.
template <typename Window>
[[nodiscard]] std::unique_ptr<QTimer> WhenModal(std::function<void(Window&)> act)
{
    // Start the watch before opening the window: the modal event loop keeps the timer running
    // while the caller is blocked. The caller owns the timer, and destroying it ends the watch.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [watch = timer.get(), act] {
        auto* shown = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (shown == nullptr || !shown->isVisible())
            return;
        // Stopped before acting, since the action may run an event loop of its own, in which
        // another tick would act a second time.
        watch->stop();
        act(*shown);
    });
    timer->start();
    return timer;
}
