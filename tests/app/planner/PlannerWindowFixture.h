#pragma once

// The planner's window on a copy of the whole sample company: the application object the program
// runs, started with windows, its modal windows answered while the test waits, its file commands
// given a path, and the figures the batch printed and the status bar shows.

#include "BatchCompany.h"
#include "QtTestApplication.h"
#include "app/DlgStarting.h"
#include "app/MainFrm.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace planner_window {

// The widgets' application before any fixture makes a core one.
class PlannerWidgetsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
inline const auto* const plannerWidgets =
    ::testing::AddGlobalTestEnvironment(new PlannerWidgetsEnvironment);

inline constexpr unsigned kNewCommand = 57600;
inline constexpr unsigned kOpenCommand = 57601;
inline constexpr unsigned kSaveAsCommand = 57604;
inline constexpr unsigned kPlayCommand = 32781;
inline constexpr unsigned kStatisticsCommand = 32785;
inline constexpr unsigned kStopStopCommand = 33090;

// A figure of the batch's printed summary ("Total km:           5997.7"); empty when missing.
inline std::string PrintedFigure(const std::string& printed, const std::string& label)
{
    std::smatch match;
    const std::regex line("(^|\n)" + label + ": +([^\n]+)\n");
    return std::regex_search(printed, match, line) ? match[2].str() : std::string();
}

// The text after "label = " in a status pane, its blanks dropped.
inline std::string PaneValue(const QLabel& pane)
{
    const std::string text = pane.text().toStdString();
    const std::size_t equals = text.find(" = ");
    if (equals == std::string::npos)
        return {};
    const std::string value = text.substr(equals + 3);
    return value.substr(0, value.find(' '));
}

inline std::string OneDecimal(const std::string& number)
{
    return trv::FormatC("%.1f", std::atof(number.c_str()));
}

// The kilometres the status bar shows, with one decimal as the summary prints them.
inline std::string StatusKm(const CMainFrame& frame)
{
    const std::string km = PaneValue(*frame.StatusPane(1));
    return km.empty() ? km : OneDecimal(km);
}

class PlannerWindowFixture : public BatchCompanyTest
{
  protected:
    PlannerWindowFixture() { WriteSampleCompany(); }

    // The application started with windows as the program starts it, with the words of its
    // command line; the starting dialog, when it comes, is left.
    void StartApplication(const std::vector<std::string>& words = {})
    {
        app = std::make_unique<CTrevantorApp>();
        ui = std::make_unique<QtStartupUi>(*app);
        AnswerModal([](QWidget* modal) {
            auto* dialog = dynamic_cast<CDlgStarting*>(modal);
            if (dialog != nullptr)
                dialog->OnCancel();
            return dialog != nullptr;
        });
        ASSERT_TRUE(app->InitInstance(words, *ui));
        modalAnswer.stop();
        frame = dynamic_cast<CMainFrame*>(app->Frame());
        ASSERT_NE(frame, nullptr);
    }

    // Closes the window as the planner does: a running search stops first and the window goes
    // when it has ended; every question on the way is answered No (or cancelled). True when the
    // program marked its close clean.
    bool CloseApplication()
    {
        AnswerModal([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box != nullptr && box->button(QMessageBox::No) != nullptr)
                box->button(QMessageBox::No)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return false;
        });
        if (frame != nullptr) {
            frame->close();
            EXPECT_TRUE(QTest::qWaitFor([this] { return !frame->isVisible(); }, 60000));
        }
        modalAnswer.stop();
        app->ExitInstance();
        ui.reset();
        app.reset();
        frame = nullptr;
        const bool clean = ClosedCleanly();
        Reset();
        return clean;
    }

    // Answers the modal windows that show while the test waits: `answer` true ends the watch.
    void AnswerModal(std::function<bool(QWidget*)> answer)
    {
        modalAnswer.disconnect();
        QObject::connect(&modalAnswer, &QTimer::timeout, [this, answer] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && answer(modal))
                modalAnswer.stop();
        });
        modalAnswer.start(20);
    }

    // Hands the next modal window of the kind `Window` to `read`, which closes it.
    template <class Window> void ReadModal(std::function<void(Window&)> read)
    {
        AnswerModal([read](QWidget* modal) {
            auto* window = dynamic_cast<Window*>(modal);
            if (window != nullptr)
                read(*window);
            return window != nullptr;
        });
    }

    // Runs a file command of the ribbon and picks `path` in its file dialog.
    void RunFileCommand(unsigned command, const std::string& path)
    {
        AnswerModal([path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr)
                return false;
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->accept();
            return true;
        });
        frame->PostCommand(command);
    }

    CTrevantorDoc& Document() const { return *app->Document(); }

    std::string printed;
    std::unique_ptr<CTrevantorApp> app;
    std::unique_ptr<QtStartupUi> ui;
    CMainFrame* frame = nullptr;
    QTimer modalAnswer;
};

} // namespace planner_window
