#pragma once

// A routing provider that does nothing and finds nothing: the base of the tests' providers,
// which override only what their case asks.

#include "routing/Routing.h"

#include <string>
#include <vector>

class CNullRouting : public CRouting
{
  public:
    int KillAndReleaseEverything(int, bool) override { return 0; }
    void AdviseEvents() override {}
    void UnadviseEvents() override {}
    void PlaceNodes(const std::vector<int>&, const CSchNodesList&) override {}
    void GeoToRouting(double x, double y, int& outX, int& outY) override
    {
        // The cast drops the fraction towards zero without scaling, so 2.9 becomes 2 and -3.7
        // becomes -3; points differing only in decimals coincide. Values must fit an int.
        outX = static_cast<int>(x);
        outY = static_cast<int>(y);
    }
    bool CacheNodePoints(const std::vector<int>&, const CSchNodesList&) override { return true; }
    bool SetRouteOptions(int) override { return true; }
    bool CalculaDistanciaSincrona(double, double, double, double, TDistanceCell&) override
    {
        return false;
    }
    // With no return value, an unchanged vector of timed points is the caller's only sign that
    // nothing was calculated.
    void CalcularTramoDosNodos(const std::vector<TRoutingPoint>&, std::vector<TTimedPoint>&, int,
                               int, const std::string&) override
    {
    }
    bool CalculaDistanciaRealParaEuclideas(const std::vector<TRoutingPoint>&, bool, int, int,
                                           int) override
    {
        return false;
    }
    int GetRouteItinerary(int&, TItinerary&) override { return 0; }
    bool CalcRouteAndWait(const std::vector<TRoutingPoint>&, const std::string&) override
    {
        return false;
    }
    bool CalculateMatrix(int, const std::vector<int>&, CDistancesArray&, const trv::OleDate&, int,
                         int) override
    {
        return false;
    }
    int GetRouteValues(const TItinerary&, std::vector<TRouteLeg>&, std::size_t) override
    {
        return 0;
    }
};
