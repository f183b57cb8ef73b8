#pragma once

#include "routing/RouteListing.h"

#include <string>
#include <vector>

// A modeless tool window of the document (the route pages, the address search): made once,
// then shown and hidden.
class CModelessWindow
{
  public:
    virtual ~CModelessWindow() = default;
    // Makes the window; it stays hidden until shown.
    virtual void Create() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show(bool show) = 0;
    virtual void BringToFront() = 0;
    virtual void CenterWindow() = 0;
};

// What the routes report gets back of a route exported instead of drawn: the "ROUTES" records
// written, one per step, and the totals the pages showed ("%.3f" km, "%02d:%02d (%d)").
struct TRouteExport
{
    std::vector<TRouteRecord> records;
    std::string distance;
    std::string time;
};

// What the document asks of the route calculation pages (the dialogs implement it).
class RoutePagesWindow : public CModelessWindow
{
  public:
    // Calculates and draws the road route of the pair at `row`, its trip `entry` or all its
    // trips (-1); with `exportTo` the route is collected there instead. 1 when a route was
    // calculated (or one is being calculated), 0 otherwise.
    virtual int CalcRoute(int row, int entry, TRouteExport* exportTo) = 0;
};
