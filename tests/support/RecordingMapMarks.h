/*
 * Turns each marker call into one line of text in a shared list, so a test can compare both the
 * order and the arguments of the calls.
 */
#pragma once

#include "routing/LocatorReview.h"

#include <sstream>
#include <string>
#include <vector>

// The map's marks and centrings, recorded as "centre x,y", "mark x,y label" and "none".
class RecordingMapMarks : public MapMarkerSink
{
  public:
    void CenterOn(double longitude, double latitude) override
    {
        calls.push_back("centre " + Point(longitude, latitude));
    }
    void ShowTextMark(double longitude, double latitude, const std::string& label) override
    {
        calls.push_back("mark " + Point(longitude, latitude) + " " + label);
    }
    void ShowNoPosition() override { calls.push_back("none"); }

    static std::string Point(double longitude, double latitude)
    {
        // The stream's default precision keeps six significant digits: 2.0 reads "2" and 41.02567
        // reads "41.0257".
        std::ostringstream text;
        text << longitude << "," << latitude;
        return text.str();
    }

    std::vector<std::string> calls;
};
