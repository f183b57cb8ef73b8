#pragma once

#include <optional>

// What finishing a run produces, as the finish options dialog hands it back.
struct TStopOptions
{
    bool SaveSchedule = false;       // save the plan file
    bool UpdateReports = false;      // report tables (output kind 8)
    bool UpdateRoutes = false;       // routes report
    bool UpdateOutput = false;       // scheduling output (kind 2), saturation indices
    bool SaveScheduleWeb = false;    // web output (kind 16)
    bool UpdateGPS = false;          // fleet-service upload and navigation-device files
    bool ProductStocks = false;      // product stocks (kind 32)
    bool IntermediateOutput = false; // intermediate output (kind 64)

    bool operator==(const TStopOptions&) const = default;
};

// The finish options dialog. The option dialogs install the window; without it the choice is
// headless.
class CDlgStopOptions
{
  public:
    virtual ~CDlgStopOptions() = default;

    // The chosen options, or none when the planner cancelled.
    virtual std::optional<TStopOptions> DoModal() = 0;
};

// Answers OK with the choices the dialog last stored ([StopParameters] of the parameters
// file), each missing one at the dialog's own default.
class CHeadlessDlgStopOptions : public CDlgStopOptions
{
  public:
    std::optional<TStopOptions> DoModal() override;
};
