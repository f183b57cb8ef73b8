/*
 * Passes the document's map requests on to the view in m_view and answers for it while that
 * pointer is null. Commands then do nothing, and questions get a neutral value: false, a null
 * sink, an empty rectangle, no extent, or the base class's view mode. The pointer is tested on
 * each call, so the view can be set or cleared between calls.
 */
#include "views/MapDocumentViews.h"

#include "views/MapGuideView.h"
#include "views/MapWidget.h"

void MapDocumentViews::RedrawMapView()
{
    if (m_view)
        m_view->Redraw();
}

int MapDocumentViews::MapViewMode() const
{
    return m_view ? m_view->ViewMode() : DocumentViews::MapViewMode();
}

void MapDocumentViews::SetMapViewMode(int mode)
{
    if (m_view)
        m_view->SetViewMode(mode);
}

bool MapDocumentViews::MapReady() const
{
    return m_view && m_view->MapReady();
}

void MapDocumentViews::PrepareMapViewForRun()
{
    if (m_view)
        m_view->ResetLayout();
}

void MapDocumentViews::ResetMapViewLayout()
{
    if (m_view)
        m_view->ResetLayout();
}

void MapDocumentViews::RefreshMapControl()
{
    if (!m_view)
        return;
    m_view->RefreshMap(true);
    m_view->update();
}

TWindowRect MapDocumentViews::MapViewRect() const
{
    if (!m_view)
        return {};
    const QRect rect(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
    // QRect's right() and bottom() name the last pixel inside, so one is added for exclusive
    // edges: a view 100 wide at x 10 gives left 10, right 110.
    return {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
}

void MapDocumentViews::ResetMapKeepExtent()
{
    if (m_view)
        m_view->SetKeepExtent(false);
}

MapMarkerSink* MapDocumentViews::MapMarks()
{
    return m_view;
}

void MapDocumentViews::DisconnectMapEvents()
{
    if (m_view)
        m_view->UnadviseMapEvents();
}

void MapDocumentViews::FitMapToStoredView()
{
    // An empty rectangle asks the view for the stored extent.
    if (m_view)
        m_view->FitToRect({});
}

std::optional<TMapExtent> MapDocumentViews::MapViewExtent() const
{
    if (m_view == nullptr || m_view->Map() == nullptr)
        return std::nullopt;
    // The units the stored extent is read back in, so that a fit shows this view again.
    const trv::map::TMapRect shown = m_view->Map()->VisibleArea();
    return TMapExtent{shown.left, shown.top, shown.right, shown.bottom};
}
