#include "views/MapDocumentViews.h"

#include "views/MapGuideView.h"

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

void MapDocumentViews::CalcVehicleTracking(int row, int minute, const CTrevantorGen& copy)
{
    if (m_view)
        m_view->CalcVehicleTracking(row, minute, &copy);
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
