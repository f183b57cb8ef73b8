#pragma once

// What a person sees and answers while the program starts, and the frame the plan opens in.
// The headless face (batch runs, tests) shows nothing and answers as an unattended start would;
// the windowed one (QtStartupUi) shows the splash, the dialogs and the main window. Parts that
// have not landed answer with their headless default in both.

#include <memory>
#include <string>
#include <vector>

class CTrevantorApp;
class CTrevantorDoc;
class TimerService;

// The main window as the start-up needs it; the document's commands for the main window
// (57602 closes the program) reach it.
class MainFrame
{
  public:
    virtual ~MainFrame() = default;
    // The frame has been made for the document (batch mode: its batch timer starts).
    virtual void OnCreate(CTrevantorDoc& document, bool batchMode);
    virtual void ShowMaximized() = 0;
    virtual void OnMainWindowCommand(unsigned id) = 0;
};

class StartupUi
{
  public:
    virtual ~StartupUi() = default;

    // The splash: made hidden, shown only when no company came with the command line.
    virtual void ShowSplash() { m_splashShown = true; }
    virtual void SetSplashText(int line, const std::string& text);
    // The colour of a splash line, 0x00BBGGRR.
    virtual void SetSplashTextColor(int /*line*/, unsigned /*colour*/) {}
    virtual void DestroySplash() { m_splashShown = false; }
    bool IsSplashShown() const { return m_splashShown; }
    const std::string& SplashText(int line) const { return m_splashLines[line]; }

    // The application's name, for the captions of message boxes from here on.
    virtual void SetApplicationName(const std::string& /*name*/) {}
    // The data-set chooser: false when left without a choice.
    virtual bool ChooseDataSet(std::string& /*dataSet*/) { return false; }
    // The start-up password prompt: false when cancelled.
    virtual bool AskPassword(const std::string& /*password*/) { return false; }
    // The country chooser, while the parameters have none.
    virtual void ChooseCountry() {}
    // The menus of the profile and the company.
    virtual void SetupMenus(CTrevantorApp& /*app*/) {}
    // The update check: true when a newer version was installed (the program then ends).
    virtual bool CheckLastVersion(CTrevantorApp& /*app*/) { return false; }
    // The starting dialog: 0 a new plan, 1 a plan file (`file`), -1 when left.
    virtual int RunStartingDialog(const std::vector<std::string>& /*recentFiles*/,
                                  std::string& /*file*/)
    {
        return -1;
    }
    // The zones dialog's list, refilled after the zones were loaded.
    virtual void RefillZonesDialog() {}
    // The web-service server thread.
    virtual void StartWebServices(CTrevantorApp& /*app*/) {}

    // The timers the document runs on; null for the event loop's.
    virtual std::unique_ptr<TimerService> MakeTimers();
    virtual std::unique_ptr<MainFrame> CreateMainFrame(CTrevantorDoc& document) = 0;

  private:
    bool m_splashShown = false;
    std::string m_splashLines[4];
};

// Milliseconds after the frame's creation before a batch run starts, "BATCH_TIMER" of [TIMER].
int BatchTimerMilliseconds();
