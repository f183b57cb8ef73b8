#pragma once

#include "views/MapDocumentViews.h"

#include <string>
#include <vector>

// The windows of a main window that has only the map: the other windows give the headless
// answers.
class MapOnlyViews : public MapDocumentViews
{
  public:
    using MapDocumentViews::MapDocumentViews;
    void ClearPendingRoutes() override {}
    void CreateEntityGrids() override {}
    bool ClearInfoPanel() override { return false; }
    void ResetLocatorPanel(const std::vector<std::string>&) override {}
    void ShowLocatorPane(bool) override {}
    void ShowInfoPane(bool) override {}
    void DeleteLegend() override {}
    bool IsWindowShown(TDocumentWindow) const override { return false; }
    void StoreProductLoadGroups() override {}
    bool ConfirmWarnings(const std::string&, const std::string&,
                         const std::vector<std::string>&) override
    {
        return true;
    }
    CNodeCheckUi* NodeCheckUi() override { return nullptr; }
};
