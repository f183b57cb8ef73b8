#pragma once

#include <string>
#include <vector>

class CTrevantorDoc;

// Which distances the plan's matrices hold, as the batch's last line, the window's status bar
// and its info panel say it.
struct TDistancesReport
{
    // Roads were asked for ("Euclidean" off).
    bool roadsAsked = false;
    // Every matrix is on straight lines (no road data, damaged data, failed workers).
    bool allStraight = false;
    // The road data folder, or why the matrices are straight lines.
    std::string folder;
    std::string reason;
    // The places of the road matrices, and those of them on straight lines: their codes (the
    // customer's or the warehouse's, else the node's) and one line each with node and point.
    int places = 0;
    std::vector<std::string> straightCodes;
    std::vector<std::string> straightLines;

    // "roads (<folder>)", "roads (<folder>), N of M places on straight lines: <codes>" or
    // "straight lines (<reason>)".
    std::string Text() const;
    // Roads were asked for and some distances are straight lines all the same.
    bool Incomplete() const { return roadsAsked && (allStraight || !straightCodes.empty()); }
};

// The report of the document's matrices and road data.
TDistancesReport ReportDistances(CTrevantorDoc& document);

// The file beside the plan that lists every place on straight lines: "<plan>.StraightLines.txt".
std::string StraightLinePlacesFile(const std::string& planPath);
// Writes that file when places are on straight lines, removes an old one otherwise; false when
// it cannot be written.
bool WriteStraightLinePlaces(const TDistancesReport& report, const std::string& planPath);
