/*
 * Lets a test run the plan document without real windows, dialogs or saving. The views log
 * requests in several lists, answer from preset fields and hand out dialogs they own, which reply
 * at once instead of waiting for a user. Hooks let a test act in the middle of a run, and a flag
 * makes the map operations throw. The document class replaces heavy operations with entries in its
 * own list, yet still lets the timer operations do their real work.
 */
#pragma once

// Windows of a run that record what was asked of them, and a plan document whose operations of
// later work are recorded instead of traced.

#include "FakeAssignmentChooser.h"
#include "FakePlanSelection.h"
#include "RecordingDocumentViews.h"
#include "document/DlgSetDate.h"
#include "document/DlgStopOptions.h"
#include "document/StatisticsDialog.h"
#include "document/TrevantorDoc.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class RecordingStatistics : public CDlgStatistics
{
  public:
    void Create(int templateId) override { createdTemplate = templateId; }
    void FillStatistics(const TStatisticsFill& fill) override
    {
        ++fills;
        // A fill without incumbent costs counts as zero, so a test cannot tell a null pointer from
        // an empty list here; fills still goes up.
        costsSeen = fill.incumbentCosts ? fill.incumbentCosts->size() : 0;
    }
    std::vector<unsigned char> SaveState() const override { return state; }
    bool LoadState(std::span<const unsigned char> bytes) override
    {
        // The span does not own its bytes, so they are copied to remain readable after the call.
        loaded.assign(bytes.begin(), bytes.end());
        return true;
    }
    void ResetLayout() override { ++resets; }
    void Hide() override { ++hides; }

    int createdTemplate = 0;
    int fills = 0;
    std::size_t costsSeen = 0;
    std::vector<unsigned char> state{7, 8, 9};
    std::vector<unsigned char> loaded;
    int resets = 0;
    int hides = 0;
};

class RecordingDateDialog : public CDlgSetDate
{
  public:
    bool DoModal(EMode, const std::string&, TChoice& choice) override
    {
        ++shown;
        // The choice is written on acceptance alone; a cancelled dialog leaves the caller's values
        // untouched, though shown still counts it.
        if (accept) {
            choice.date = date;
            choice.checked = checked;
        }
        return accept;
    }

    trv::OleDate date{2026, 12, 14};
    bool accept = true;
    // The pick-only mode's check box.
    bool checked = false;
    int shown = 0;
};

// Answers with the options given, or cancels when they are none.
class RecordingStopOptions : public CDlgStopOptions
{
  public:
    std::optional<TStopOptions> DoModal() override
    {
        ++shown;
        return answer;
    }

    // Holds default options from the start, so the dialog accepts unless the test resets this to
    // an empty optional.
    std::optional<TStopOptions> answer = TStopOptions{};
    int shown = 0;
};

class RecordingRunViews : public RecordingDocumentViews
{
  public:
    void RedrawMapView() override
    {
        // Recorded before the possible throw, so a redraw that fails still appears in calls.
        RecordingDocumentViews::RedrawMapView();
        if (mapFails)
            throw std::runtime_error("map control failed");
    }
    int MapViewMode() const override { return mapMode; }
    // Not logged: the new mode simply becomes what MapViewMode returns next.
    void SetMapViewMode(int mode) override { mapMode = mode; }
    void VehicleTracked(int row) override
    {
        // Stored before the hook runs, so the hook can already find the current row at the end of
        // the list.
        trackedRows.push_back(row);
        if (onTracking)
            onTracking();
    }
    void RefreshMapControl() override
    {
        // Shares the failure flag with RedrawMapView but leaves no entry in calls.
        if (mapFails)
            throw std::runtime_error("map control failed");
    }
    bool InfoPanelExists() const override { return infoPanel; }
    bool FillInfoPanel(const char*) override
    {
        calls.push_back("FillInfoPanel");
        return panelFills;
    }
    void RebuildInfoPanel(const char*) override { calls.push_back("RebuildInfoPanel"); }
    CDlgGridRejections* RejectionsGrid() override { return rejectionsGrid; }
    void EnableMainWindow(bool enable) override
    {
        calls.push_back(enable ? "EnableMainWindow" : "DisableMainWindow");
    }
    // The pointer refers to a member of this object, so it is valid only as long as these views
    // exist. Clearing withStatistics makes the document see no dialog at all.
    CDlgStatistics* StatisticsDialog() override { return withStatistics ? &statistics : nullptr; }
    CDlgSetDate* SetDateDialog() override { return &dateDialog; }
    CDlgStopOptions* StopOptionsDialog() override { return &stopOptions; }
    PlanSelection* InfoPanelSelection() override { return withSelection ? &selection : nullptr; }
    AssignmentChooser* AssignmentChooserDialog() override { return &chooser; }
    void DisconnectMapEvents() override { calls.push_back("DisconnectMapEvents"); }
    void StoreInfoPanelLayout() override { calls.push_back("StoreInfoPanelLayout"); }
    void DestroyToolWindows() override { calls.push_back("DestroyToolWindows"); }
    void CloseFrame() override { calls.push_back("CloseFrame"); }
    bool IsGridShown(TGridKind grid) const override { return grids.count(grid) > 0; }
    void RebuildGridColumns(TGridKind grid) override { gridCalls.push_back({grid, "columns"}); }
    void StoreGridColumnWidths(TGridKind grid) override { gridCalls.push_back({grid, "widths"}); }
    void FillGrid(TGridKind grid) override { gridCalls.push_back({grid, "fill"}); }
    int WizardStep() const override { return wizardStep; }
    // Kept among the grid calls so that its order against fills and column rebuilds can be
    // checked. The grid in the entry is fixed; the word "wizard" tells it apart.
    void RefreshWizardStep() override { gridCalls.push_back({TGridKind::orders, "wizard"}); }
    bool ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                         const std::vector<std::string>& lines) override
    {
        // Runs before the base class stores the lines, so during the hook warnings still lacks
        // those of the current confirmation.
        if (onWarnings)
            onWarnings();
        return RecordingDocumentViews::ConfirmWarnings(titleKey, heading, lines);
    }

    DocumentToolDialogs* ToolDialogs() override { return toolDialogs; }
    void ShowStatusTotals(const TStatusTotals& totals) override { statusTotals.push_back(totals); }
    void PostMainWindowCommand(unsigned id) override { postedCommands.push_back(id); }
    void ShowStatusMessage(const std::string& text) override { statusMessages.push_back(text); }

    struct GridCall
    {
        TGridKind grid;
        std::string what;
        // Whole-value equality lets a test compare the recorded list with an expected one in a
        // single check.
        bool operator==(const GridCall&) const = default;
    };

    int mapMode = 1;
    bool mapFails = false;
    bool infoPanel = true;
    bool panelFills = true;
    bool withStatistics = true;
    std::vector<int> trackedRows;
    std::vector<std::string> statusMessages;
    RecordingStatistics statistics;
    RecordingDateDialog dateDialog;
    RecordingStopOptions stopOptions;
    bool withSelection = true;
    FakePlanSelection selection;
    FakeAssignmentChooser chooser;
    std::set<TGridKind> grids;
    int wizardStep = -1;
    std::vector<GridCall> gridCalls;
    std::function<void()> onWarnings;
    // Runs while the document calculates the vehicles' tracking.
    std::function<void()> onTracking;
    std::vector<TStatusTotals> statusTotals;
    std::vector<unsigned> postedCommands;
    // Not owned: a test that sets it must keep the object alive while the views are in use. Left
    // null, the document gets no tool dialogs.
    DocumentToolDialogs* toolDialogs = nullptr;
    CDlgGridRejections* rejectionsGrid = nullptr;
};

// The plan document with the operations of later work recorded.
class RecordingRunDocument : public CTrevantorDoc
{
  public:
    using CTrevantorDoc::CTrevantorDoc;

    // A small team, whatever the machine has.
    int ThreadCount() const override { return 2; }

    bool SaveData(int mode) override
    {
        // The mode becomes part of the entry, so SaveData(1) and SaveData(2) are counted apart.
        // Nothing is written, and the caller is told the save succeeded.
        later.push_back("SaveData(" + std::to_string(mode) + ")");
        return true;
    }
    void OnCloseDocument() override { later.push_back("OnCloseDocument"); }
    void SetAllTimers() override
    {
        later.push_back("SetAllTimers");
        // Forwarded to the real document after recording, so the timer state changes as in
        // production; KillAllTimers does the same.
        CTrevantorDoc::SetAllTimers();
    }
    void KillAllTimers() override
    {
        later.push_back("KillAllTimers");
        CTrevantorDoc::KillAllTimers();
    }
    void Goteo() override { later.push_back("Goteo"); }
    void GenerateBackupCopy() override { later.push_back("GenerateBackupCopy"); }
    void OnFileSaveAs() override { later.push_back("OnFileSaveAs"); }
    void UpdateEngineData(bool rebuild, int mode, int revalue) override
    {
        // The flag is written as a digit: a call with true, 2 and 0 is recorded as
        // UpdateEngineData(1,2,0).
        later.push_back("UpdateEngineData(" + std::to_string(rebuild) + "," + std::to_string(mode) +
                        "," + std::to_string(revalue) + ")");
    }
    void RunNewPlanCommand() override { later.push_back("RunNewPlanCommand"); }

    int Count(const std::string& operation) const
    {
        // Matches the complete entry, arguments included: asking for "SaveData" finds nothing,
        // while "SaveData(1)" finds the saves in that mode.
        return static_cast<int>(std::count(later.begin(), later.end(), operation));
    }

    std::vector<std::string> later;
};
