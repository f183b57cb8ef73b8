/*
 * Makes the route dialog and the road editor when first asked for, and keeps them tied to the
 * current map view and one shared way index. SetMap() passes a new map to the tools that already
 * exist, while those made later take it from m_map. The timer step brings the index up to date
 * before the selection is polled and the closures are drawn.
 */
#include "app/RoutingWindows.h"

#include "dialogs/DlgRoadEditor.h"
#include "dialogs/DlgRoutingMapGuide.h"
#include "dialogs/DlgRoutingModeMGTab.h"
#include "document/TrevantorDoc.h"
#include "routing/Locator.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "views/MapGuideView.h"

#include <QWidget>

CRoutingWindows::CRoutingWindows(CTrevantorDoc& document, QWidget& frame)
    : m_doc(document), m_frame(frame)
{
    RegisterRoutingForms();
    RegisterRoutingModeForms();
}

CRoutingWindows::~CRoutingWindows()
{
    // The map keeps a pointer to our index; it may outlive us.
    if (m_map)
        m_map->SetWayIndex(nullptr);
}

RoutePagesWindow* CRoutingWindows::RoutingPages()
{
    if (m_routeWindow)
        return m_routeWindow.get();
    m_route =
        std::make_unique<CDlgRoutingTabMapGuide>(m_doc.RoutingClient(), m_map.data(), &m_frame);
    m_route->SetDocument(&m_doc);
    // The cast gives null when the document's locator is not a CLocatorGeocoder.
    m_route->SetGeocoder(dynamic_cast<CLocatorGeocoder*>(m_doc.Locator()));
    // After DestroyRoutingPages() this replaces the page left from last time; the dialog that used
    // it is already gone by then.
    m_routingMode = std::make_unique<CRoutingModeMGPage>(RoutingModePlanOf(m_doc));
    m_route->SetRoutingModePage(m_routingMode.get());
    m_routeWindow = std::make_unique<CRoutingPagesWindow>(*m_route);
    return m_routeWindow.get();
}

void CRoutingWindows::DestroyRoutingPages()
{
    // The window works on the dialog: it goes first.
    m_routeWindow.reset();
    m_route.reset();
}

void CRoutingWindows::HideRoutingPages(bool first)
{
    // Makes the dialog and window objects if they do not exist yet, even though the aim is to hide
    // them.
    RoutePagesWindow* pages = RoutingPages();
    if (first)
        pages->Create();
    pages->Show(false);
}

CDlgRoadEditor& CRoutingWindows::RoadEditor()
{
    if (m_roadEditor)
        return *m_roadEditor;
    CRoutingMapAndGuide& routing = m_doc.RoutingClient();
    m_roadEditor = std::make_unique<CDlgRoadEditor>(&routing.RoadEditorDb(), m_map.data(), m_ways);
    // Through the document's timers, so the tick waits while other timer work runs.
    m_roadEditor->setPollTimer = [this](int periodMs) {
        // Stopping first lets a new period replace the running one; a period of 0 or less just
        // stops the timer.
        m_doc.KillTimer(CDlgRoadEditor::kPollTimer);
        if (periodMs > 0)
            m_doc.SetTimer(CDlgRoadEditor::kPollTimer, periodMs);
    };
    m_roadEditor->Create(&m_frame);
    return *m_roadEditor;
}

void CRoutingWindows::HideRoadEditor()
{
    if (m_roadEditor)
        m_roadEditor->hide();
}

void CRoutingWindows::RoadEditorTimerStep()
{
    if (!m_roadEditor)
        return;
    // Called for its refresh alone; the result is not needed.
    Ways();
    m_roadEditor->PollSelection();
    ShowRoadClosures();
}

void CRoutingWindows::ShowRoadClosures()
{
    CRoadEditorDb& db = m_doc.RoutingClient().RoadEditorDb();
    TWayClosures closures;
    // If any of these tests fails, the map is not touched and keeps the closures it had.
    if (m_map && db.IsOpen() && db.ReadClosures(CRoadEditor::kFirstKind, closures))
        m_map->SetRoadClosures(std::move(closures));
}

void CRoutingWindows::SetMap(CMapGuideView* map)
{
    // The old view must let go of the index before m_map forgets it, as the destructor only
    // reaches the current map.
    if (m_map && m_map != map)
        m_map->SetWayIndex(nullptr);
    m_map = map;
    if (m_route)
        m_route->SetMap(map);
    if (m_roadEditor)
        m_roadEditor->SetSelection(map);
    if (map != nullptr)
        map->SetWayIndex(&Ways());
    else
        HideRoadEditor(); // its command goes with the map
}

const CWayIndex& CRoutingWindows::Ways()
{
    const CRoutingMapAndGuide& routing = m_doc.RoutingClient();
    if (routing.RoadFolder() == m_waysFolder &&
        routing.RoadDataPreparations() == m_waysPreparations)
        return m_ways;
    // Noted before loading, so a failed load leaves an empty index and is not tried again until
    // the folder or the preparation count changes.
    m_waysFolder = routing.RoadFolder();
    m_waysPreparations = routing.RoadDataPreparations();
    // Read in place: the map and the road editor hold this index.
    if (m_waysFolder.empty() || !m_ways.Load(m_waysFolder))
        m_ways.Assign({});
    return m_ways;
}
