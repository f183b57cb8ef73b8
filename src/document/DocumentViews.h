#pragma once

#include "document/DocumentCommands.h"
#include "document/DocumentRunViews.h"

#include <string>
#include <vector>

class CNodeCheckUi;

// The windows of the plan document: the map view, the panes, the entity grids and the tool
// windows, which the shell attaches. The document runs without them (batch runs, tests), and
// then does nothing a window would show.
class DocumentViews : public DocumentRunViews
{
  public:
    // ---- The map view --------------------------------------------------------------------
    virtual void RedrawMapView() = 0;
    // Drops the routes waiting to be drawn.
    virtual void ClearPendingRoutes() = 0;

    // ---- Panes and windows ---------------------------------------------------------------
    // Makes the windows of the three entity grids; called by every new plan, made once.
    virtual void CreateEntityGrids() = 0;
    // Empties the info panel's two lists; false when the panel has no live window.
    virtual bool ClearInfoPanel() = 0;
    // Sets the locator panel's tab captions, empties its lists and hides its pane.
    virtual void ResetLocatorPanel(const std::vector<std::string>& tabCaptions) = 0;
    virtual void ShowLocatorPane(bool show) = 0;
    virtual void ShowInfoPane(bool show) = 0;
    virtual void DeleteLegend() = 0;
    virtual bool IsWindowShown(TDocumentWindow window) const = 0;
    // The open products list keeps the load groups an import made.
    virtual void StoreProductLoadGroups() = 0;

    // ---- What a run's start asks -----------------------------------------------------------
    // The warnings list with OK and Cancel; false when cancelled.
    virtual bool ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                                 const std::vector<std::string>& lines) = 0;
    // The node check's windows; none for its headless behaviour.
    virtual CNodeCheckUi* NodeCheckUi() = 0;
};
