/*
 * Keeps what a caller sends to the map for later comparison: centres as longitude and latitude
 * pairs, labels, and a count of no-position calls.
 */
#pragma once

#include "routing/LocatorReview.h"

#include <string>
#include <utility>
#include <vector>

// Records what the review dialogs ask of the map.
class RecordingMapSink : public MapMarkerSink
{
  public:
    void CenterOn(double longitude, double latitude) override
    {
        centres.emplace_back(longitude, latitude);
    }
    // The position of the mark is dropped; only its label is kept.
    void ShowTextMark(double, double, const std::string& label) override
    {
        labels.push_back(label);
    }
    void ShowNoPosition() override { ++noPosition; }
    std::vector<std::pair<double, double>> centres;
    std::vector<std::string> labels;
    int noPosition = 0;
};
