#pragma once

#include "controls/DockPane.h"
#include "dialogs/DlgLocator.h"
#include "document/RoutePagesWindow.h"

#include <QPointer>

#include <memory>
#include <string>

class CCheckedNodesList;
class CDlgSearchAddress;
class CSchNodesList;
class CTrevantorDoc;
class DocumentViews;
class QMainWindow;

// The main window's geocoding review: the locator dialog in the "LOCATOR" pane, the address
// search window the document opens, and the node error dialog the node check asks for. It
// answers what the locator dialog asks of the document and the frame.
class CLocatorWindows : public LocatorDialogHost
{
  public:
    static constexpr unsigned kLocatorPaneId = 33562;

    CLocatorWindows(CTrevantorDoc& document, DocumentViews& views, QMainWindow& frame);
    ~CLocatorWindows() override;
    CLocatorWindows(const CLocatorWindows&) = delete;
    CLocatorWindows& operator=(const CLocatorWindows&) = delete;

    // Makes the "LOCATOR" pane around the locator dialog over the document's geocoder, docked at
    // the bottom and hidden; made once.
    CGeneralDockablePane* CreateLocatorPane();
    CGeneralDockablePane* LocatorPane() const { return m_pane.data(); }
    CDlgLocator* LocatorDialog() const { return m_locator.get(); }
    // The document's address search window, made on the document's first request.
    CModelessWindow* SearchAddressWindow();
    CDlgSearchAddress* SearchAddressDialog() const { return m_search.get(); }
    // The map the review marks its places on; none until the map view is there.
    void SetMap(MapMarkerSink* map);

    // The pane is visible with a location selected: the map's point may be assigned.
    bool LocatorHasSelection() const;
    // The selected locations take the point, after the locator's question.
    void AssignPointToLocation(double longitude, double latitude);
    // Positions assigned by hand wait for an export (asked when the program closes).
    bool AssignedNotExported() const;
    void RefillLocatorList();
    // Empties both lists of the locator dialog.
    void ClearLocatorLists();
    // The node error dialog over the plan's places. True when every node was resolved (in single
    // choice: a candidate was chosen, its postcode and city handed back).
    bool ChoosePossibleNodes(CCheckedNodesList& checked, const CSchNodesList& nodes,
                             bool singleChoice, std::string& postcode, std::string& city);

    // ---- LocatorDialogHost --------------------------------------------------------------------
    bool HasOptimiser() const override;
    void PauseAllTimers(bool pause) override;
    void RePlay() override;
    void ShowLocatorPane(bool show) override;
    void ShowInfoPane(bool show) override;
    void UpdateEngineData() override;
    void SearchAddress(const std::string& country, const std::string& postcode,
                       const std::string& city, const std::string& street,
                       const std::string& suburb) override;
    std::string CompanyName() const override;

  private:
    class SearchWindow;

    CTrevantorDoc& m_doc;
    DocumentViews& m_views;
    QMainWindow& m_frame;
    MapMarkerSink* m_map = nullptr;
    // The pane belongs to the frame; the dialogs are ours (a pane does not own its dialog).
    QPointer<CGeneralDockablePane> m_pane;
    std::unique_ptr<CDlgLocator> m_locator;
    std::unique_ptr<CDlgSearchAddress> m_search;
    std::unique_ptr<SearchWindow> m_searchWindow;
};
