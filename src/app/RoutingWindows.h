#pragma once

#include "document/RoutePagesWindow.h"
#include "routing/WayIndex.h"

#include <QPointer>

#include <memory>
#include <string>

class CDlgRoadEditor;
class CDlgRoutingTabMapGuide;
class CMapGuideView;
class CRoutingModeMGPage;
class CRoutingPagesWindow;
class CTrevantorDoc;
class QWidget;

// The main window's routing tools: the route dialog the document drives and the road editor the
// frame shows and hides. Both work on the document's routing provider and on the map view once
// it is there; the road editor and the map share one way index of the road data in use.
class CRoutingWindows
{
  public:
    CRoutingWindows(CTrevantorDoc& document, QWidget& frame);
    ~CRoutingWindows();
    CRoutingWindows(const CRoutingWindows&) = delete;
    CRoutingWindows& operator=(const CRoutingWindows&) = delete;

    // The route dialog as the document sees it, made on first use over the document (its
    // window comes with the document's first request).
    RoutePagesWindow* RoutingPages();
    CDlgRoutingTabMapGuide* RouteDialog() const { return m_route.get(); }
    // A run's start: the window made hidden the first time, hidden afterwards.
    void HideRoutingPages(bool first);
    // The plan closes: the route window and its dialog go; a later request makes them anew.
    void DestroyRoutingPages();

    // The road editor, made hidden on first use; its poll timer runs through the document's.
    CDlgRoadEditor& RoadEditor();
    void HideRoadEditor();
    // Timer 135: the road editor reads the map's selection, and the map shows the closures.
    void RoadEditorTimerStep();
    // The road editor database's closures drawn on the map.
    void ShowRoadClosures();

    // The map view the route is drawn on and the road editor's selection comes from; null
    // leaves both without a map.
    void SetMap(CMapGuideView* map);

    // The way index of the provider's road data, read again when the data were prepared again
    // or their folder changed; empty without an index.
    const CWayIndex& Ways();

  private:
    CTrevantorDoc& m_doc;
    QWidget& m_frame;
    QPointer<CMapGuideView> m_map;
    CWayIndex m_ways;
    std::string m_waysFolder;
    int m_waysPreparations = -1;
    // The route dialog's speed page: it outlives the dialog that holds its page.
    std::unique_ptr<CRoutingModeMGPage> m_routingMode;
    std::unique_ptr<CDlgRoutingTabMapGuide> m_route;
    std::unique_ptr<CRoutingPagesWindow> m_routeWindow;
    std::unique_ptr<CDlgRoadEditor> m_roadEditor;
};
