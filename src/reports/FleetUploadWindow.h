#pragma once

// The fleet upload's window: the three-bar dialog, fed through the dispatcher from the upload's
// thread while the GUI thread keeps answering.

#include "controls/DlgTresProgresos.h"
#include "reports/FleetUpload.h"

class QWidget;

class CFleetUploadWindow : public CFleetUploadView
{
  public:
    explicit CFleetUploadWindow(QWidget* parent = nullptr);

    void SetBarTask(int bar, int count, const std::string& caption) override;
    void StepBar(int bar) override;
    void SetLabel(int bar, const std::string& text) override;
    void AddLogLine(ColorRef colour, const std::string& text) override;
    void Run(const std::function<bool()>& upload) override;

    CDlgTresProgresos& Dialog() { return m_dialog; }

  private:
    CDlgTresProgresos m_dialog;
    bool m_created = false;
};

// Installs the window as the fleet upload's view, over the active window.
void InstallFleetUploadWindow();
