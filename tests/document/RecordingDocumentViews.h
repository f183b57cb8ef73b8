/*
 * Lets tests drive the document with no real windows and then inspect what it requested. Requests
 * append their names to one shared list, so their relative order can be checked. The questions
 * about the info panel, shown windows and warnings are answered from public fields the test sets
 * beforehand.
 */
#pragma once

#include "document/DocumentViews.h"

#include <set>
#include <string>
#include <vector>

// Windows of the document that only record what was asked of them.
class RecordingDocumentViews : public DocumentViews
{
  public:
    void RedrawMapView() override { calls.push_back("RedrawMapView"); }
    void ClearPendingRoutes() override { calls.push_back("ClearPendingRoutes"); }
    void CreateEntityGrids() override { calls.push_back("CreateEntityGrids"); }
    bool ClearInfoPanel() override
    {
        calls.push_back("ClearInfoPanel");
        return infoPanelAlive;
    }
    void ResetLocatorPanel(const std::vector<std::string>& tabCaptions) override
    {
        calls.push_back("ResetLocatorPanel");
        locatorCaptions = tabCaptions;
    }
    void ShowLocatorPane(bool show) override
    {
        calls.push_back(show ? "ShowLocatorPane" : "HideLocatorPane");
    }
    void ShowInfoPane(bool show) override
    {
        calls.push_back(show ? "ShowInfoPane" : "HideInfoPane");
    }
    void DeleteLegend() override { calls.push_back("DeleteLegend"); }
    bool IsWindowShown(TDocumentWindow window) const override { return shown.count(window) > 0; }
    void StoreProductLoadGroups() override { calls.push_back("StoreProductLoadGroups"); }
    bool ConfirmWarnings(const std::string&, const std::string&,
                         const std::vector<std::string>& lines) override
    {
        // Lines pile up over successive confirmations: two lines, then one, leave three. The
        // confirmation itself is not entered in calls.
        warnings.insert(warnings.end(), lines.begin(), lines.end());
        return warningsAccepted;
    }
    CNodeCheckUi* NodeCheckUi() override { return nullptr; }

    std::vector<std::string> calls;
    std::vector<std::string> locatorCaptions;
    std::vector<std::string> warnings;
    // Empty at first, so IsWindowShown answers false for a window until the test inserts it.
    std::set<TDocumentWindow> shown;
    bool infoPanelAlive = true;
    bool warningsAccepted = true;
};
