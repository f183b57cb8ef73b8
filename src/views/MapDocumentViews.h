#pragma once

#include "document/DocumentViews.h"

class CMapGuideView;

// The map view's part of the document's windows: what the document asks of its map goes to the
// view. The main window derives its windows from this and answers the rest.
class MapDocumentViews : public DocumentViews
{
  public:
    // `view` may be null until the view exists; the map's questions then get headless answers.
    explicit MapDocumentViews(CMapGuideView* view = nullptr) : m_view(view) {}
    void SetMapView(CMapGuideView* view) { m_view = view; }
    CMapGuideView* MapView() const { return m_view; }

    void RedrawMapView() override;
    int MapViewMode() const override;
    void SetMapViewMode(int mode) override;
    bool MapReady() const override;
    void PrepareMapViewForRun() override;
    void ResetMapViewLayout() override;
    void RefreshMapControl() override;
    TWindowRect MapViewRect() const override;
    void ResetMapKeepExtent() override;
    MapMarkerSink* MapMarks() override;
    void FitMapToStoredView() override;
    std::optional<TMapExtent> MapViewExtent() const override;
    void DisconnectMapEvents() override;

  private:
    CMapGuideView* m_view = nullptr;
};
