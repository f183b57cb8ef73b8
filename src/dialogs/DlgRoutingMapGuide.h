#pragma once

#include "controls/GeneralPageContainerDlg.h"
#include "controls/Tab.h"
#include "document/RoutePagesWindow.h"
#include "routing/RouteListing.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDlgRoutingTab;
class CGeneralListCtrl;
class CLocatorGeocoder;
class CRouting;
class CTrevantorDoc;

// The stations page: an address geocoded into candidates, candidates applied as stations, the
// route button and the route's totals.
class DlgRouting : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 612;
    enum ControlId
    {
        kCountryId = 1696,
        kPostcodeId = 1697,
        kCityId = 1643,
        kAddressId = 1700,
        kSearchId = 32835,
        kResultsId = 1436,
        kApplyId = 1172,
        kStationsId = 1706,
        kDeleteId = 1707,
        kDeleteAllId = 1708,
        kRouteId = 1710,
        kDistanceId = 1709,
        kTimeId = 1086,
    };
    // The stations list's columns.
    enum StationColumn
    {
        kStationName,
        kStationLongitude,
        kStationLatitude,
    };

    DlgRouting();

    void OnSearch();
    void OnApply();
    void OnDelete();
    void OnDeleteAll();
    // The route through the listed stations.
    virtual void OnRoute();
    // The route dialog hosting the page; null when the host is of another kind.
    CDlgRoutingTab* GetContainer() const;

    CGeneralListCtrl* StationsList() const;
    // Two stations or more; else the planner is told why the route cannot be calculated.
    bool HasRouteStops() const;
    void ShowTotals(const std::string& distance, const std::string& time);

    std::string m_strCountry;
    std::string m_strPostCode;
    std::string m_strCity;
    std::string m_strAddress;
    std::string m_strDistance;
    std::string m_strTime;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    bool OnCommand(int id) override;
};

// The page the route dialog shows: its route button saves the road speed profile first.
class DlgRoutingMapGuide : public DlgRouting
{
    Q_OBJECT

  public:
    void OnRoute() override;
};

// The indications page: one row of 17 texts per step of the last route.
class DlgRoutingIndications : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 1313;
    static constexpr int kIndicationsId = 1712;

    DlgRoutingIndications();
    CGeneralListCtrl* IndicationsList() const;

  protected:
    bool OnInitDialog() override;
};

// The road speed profile page of the option dialogs, reached through this until they land: the
// route dialog adds it third and saves its profile before every route from the route button.
class RoutingModePage
{
  public:
    virtual ~RoutingModePage() = default;
    // The page, owned by the dialog from then on; null adds none.
    virtual CTab* CreatePage() = 0;
    virtual void SaveSpeedProfile() = 0;
};

// The route dialog without its routing: records it has none, so its record controls are hidden.
class CDlgRoutingTab : public CGeneralPageContainerDlg
{
    Q_OBJECT

  public:
    // The record controls of the page container that a route dialog hides.
    static constexpr int kRecordControls[] = {kSpinId,     kCountLabelId, kNumberId, kFirstId,
                                              kPreviousId, kNextId,       kLastId,   kNewId,
                                              kDeleteId,   kSaveId};

    explicit CDlgRoutingTab(QWidget* parent = nullptr);

    // 1 when a route was calculated or one is running; the base calculates nothing.
    virtual int CalcRoute(int lorryDriver, int trip, int exportFlag, int unused);
    // The stations of a pair's planned trips; the base has none.
    virtual bool SetStationsFromDlgInfo(int lorryDriver, int trip,
                                        std::vector<TRouteStation>& stations);
    virtual void ClearRouteOnMap() {}
    // "%.3f" of the kilometres and "%02d:%02d (%d)" of the minutes on the stations page.
    virtual void ShowTotals(float km, int minutes);

    DlgRouting* RoutingPage() const;
    DlgRoutingIndications* IndicationsPage() const;

  protected:
    void InitCaptionAndRange() override;
    void ShowTotalTexts(const std::string& distance, const std::string& time);

    int m_bExport = 0;
    int m_nLorryDriver = -1;
    int m_nTrip = -1;
};

// The route dialog: the planner's stations or a pair's planned trips routed by the routing
// provider, the steps listed (or exported to "ROUTES"), the route drawn on the map.
class CDlgRoutingTabMapGuide : public CDlgRoutingTab, private RouteView
{
    Q_OBJECT

  public:
    // The provider is the program's; the map may be null (nothing is drawn).
    CDlgRoutingTabMapGuide(CRouting& routing, MapRouteSink* map, QWidget* parent = nullptr);
    ~CDlgRoutingTabMapGuide() override;

    // Where the stations page finds candidates; may stay unset (a search finds nothing).
    void SetGeocoder(CLocatorGeocoder* geocoder) { m_geocoder = geocoder; }
    CLocatorGeocoder* Geocoder() const { return m_geocoder; }
    void SetRoutingModePage(RoutingModePage* page) { m_routingMode = page; }
    RoutingModePage* RoutingMode() const { return m_routingMode; }
    // A pair's planned trips, plate and date (the document reads them from the best solution).
    std::function<TPairRoute(int lorryDriver)> readPairRoute;
    // Pairs' routes read from this plan's best solution, dated with its scheduling date.
    void SetDocument(CTrevantorDoc* document);
    // The "ROUTES" writer of an export; the data exchange engine's by default.
    std::function<std::unique_ptr<RouteRecordSink>()> makeRouteSink;
    // The map the routes are drawn on; null draws none.
    void SetMap(MapRouteSink* map) { m_calculation.SetMap(map); }

    using CDlgRoutingTab::ShowTotals;
    int CalcRoute(int lorryDriver, int trip, int exportFlag, int unused) override;
    // CalcRoute in export mode that also hands back the records written and the totals.
    int ExportRoute(int lorryDriver, int trip, TRouteExport& report);
    bool SetStationsFromDlgInfo(int lorryDriver, int trip,
                                std::vector<TRouteStation>& stations) override;
    void ClearRouteOnMap() override;
    // The listed stations; false when the dialog has no pages.
    bool SetStations(std::vector<TRouteStation>& stations);

    bool RouteShown() const { return m_calculation.RouteShown(); }
    bool IsCalculating() const { return m_calculation.IsCalculating(); }
    const TRouteBox& RouteBox() const { return m_calculation.Box(); }

  protected:
    void CreatePages() override;

  private:
    void ClearIndications() override;
    void AddIndication(const std::array<std::string, kRouteStepColumns>& texts) override;
    void ShowTotals(const std::string& distance, const std::string& time) override;

    CRouteCalculation m_calculation;
    CLocatorGeocoder* m_geocoder = nullptr;
    RoutingModePage* m_routingMode = nullptr;
    TPairRoute m_pairRoute;           // of the calculation running, for its export
    TRouteExport* m_report = nullptr; // of the export running, when its caller wants it
};

// The route dialog as the document drives it: made once, shown and hidden, a pair's route
// calculated (exported to "ROUTES" when the document asks for an export).
class CRoutingPagesWindow : public RoutePagesWindow
{
  public:
    explicit CRoutingPagesWindow(CDlgRoutingTabMapGuide& dialog) : m_dialog(dialog) {}

    void Create() override;
    bool IsVisible() const override;
    void Show(bool show) override;
    void BringToFront() override;
    void CenterWindow() override;
    int CalcRoute(int row, int entry, TRouteExport* exportTo) override;

  private:
    CDlgRoutingTabMapGuide& m_dialog;
};

void RegisterRoutingForms();
