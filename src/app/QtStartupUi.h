#pragma once

#include "app/AppMenus.h"
#include "app/BatchHost.h"
#include "app/StartupUi.h"
#include "controls/QtUserPrompt.h"
#include "dialogs/DlgChooseLocation.h"
#include "dialogs/DlgUserFilter.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class CDlgSMTPTextAndSubject;
class CSplashScreenEx;
class CMainFrame;
class CReportMenuCommands;
class QWidget;

// The main window's plain part, which the frame builds on: titled with the application's name.
// Closing it closes the plan; the close command closes it. A batch run with a display ends as
// one without: its summary printed, the event loop ended with the batch's exit code.
class CPlainMainWindow : public QMainWindow, public MainFrame
{
  public:
    CPlainMainWindow(CTrevantorDoc& document, const std::string& title);
    void ShowMaximized() override { showMaximized(); }
    void OnMainWindowCommand(unsigned id) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    CTrevantorDoc& m_document;
    CHeadlessFrame m_batch;
    bool m_closed = false;
};

// The start-up with windows: the splash, the Qt prompt for every message and question of the
// code below, the dialogs' forms, and the plain main window. Installs the prompt for its
// lifetime.
class QtStartupUi : public StartupUi
{
  public:
    explicit QtStartupUi(CTrevantorApp& app);
    ~QtStartupUi() override;

    void ShowSplash() override;
    void SetSplashText(int line, const std::string& text) override;
    void DestroySplash() override;
    void SetSplashTextColor(int line, unsigned colour) override;
    void SetApplicationName(const std::string& name) override;
    std::unique_ptr<MainFrame> CreateMainFrame(CTrevantorDoc& document) override;
    // The data-set chooser, the start-up password and the starting dialog.
    bool ChooseDataSet(std::string& dataSet) override;
    bool AskPassword(const std::string& password) override;
    int RunStartingDialog(const std::vector<std::string>& recentFiles, std::string& file) override;
    // The country chooser over the map data's countries.
    void ChooseCountry() override;
    void StartWebServices(CTrevantorApp& app) override;
    // The update question, the outdated packages installed with their download window, the
    // notice mail and the restart; true when the program must end for the new version.
    bool CheckLastVersion(CTrevantorApp& app) override;
    // The executable an update replaces and how it is started again afterwards; tests give a
    // stand-in and record the restart. Empty: the running executable, started anew.
    static void SetUpdatedProgram(std::string executable,
                                  std::function<void(const std::string& executable)> restart);

    // The splash window while it exists (tests look at it); null otherwise.
    CSplashScreenEx* Splash() const { return m_splash.get(); }

    // The machine queue the window answers on, "/TrevantorServer" unless set. Tests give each
    // process a queue of its own, so that windows of parallel tests never take each other's
    // requests, nor those the program's own test sends.
    static void SetServerQueueName(std::string name);

  private:
    CTrevantorApp& m_app;
    QtUserPrompt m_prompt;
    trv::UserPrompt* m_previousPrompt;
    // The imports' filter windows, put back when the interface goes.
    CQtFilterDialogFactory m_filters;
    CFilterDialogFactory* m_previousFilters;
    // The choice among several locations-table rows, put back when the interface goes.
    CQtLocationChooser m_chooser;
    CLocationChooser* m_previousChooser;
    std::unique_ptr<CSplashScreenEx> m_splash;

    // The frame made here, while the start-up lasts.
    CMainFrame* m_frame = nullptr;
    // The subject-and-text window of the plan's mail, over the frame.
    std::unique_ptr<CDlgSMTPTextAndSubject> m_mailText;

  public:
    // The zones window of the frame, refilled once the zones were read.
    void RefillZonesDialog() override;

    // The menus and controls this installation hides, and the handler of the additional
    // applications the document's frame is given (AppMenus.cpp).
  public:
    void SetupMenus(CTrevantorApp& app) override;

  private:
    std::unique_ptr<CAppAdditionalMenuHandler> m_menuHandler;
    // The report commands of the frame's menus.
    std::unique_ptr<CReportMenuCommands> m_reportMenus;
};
