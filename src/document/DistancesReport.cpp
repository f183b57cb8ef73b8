/*
 * Works out whether the plan's distances come from roads or straight lines, and tells the planner
 * in a line of text and a file beside the plan. ReportDistances fills the report from the routing
 * client, Text turns it into the line that ShowDistancesUsed displays, and WriteStraightLinePlaces
 * writes the full list of places. The report is a copy of the state at the time of the call, so it
 * has to be made again after the matrices change.
 */
#include "document/DistancesReport.h"

#include "KLV/Trace.h"
#include "document/DocumentRunViews.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"
#include "platform/DurableFile.h"
#include "platform/Text.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// Codes shown on the one line; the file and the trace hold them all.
constexpr std::size_t kCodesOnTheLine = 5;

// The code of each node's place: the first customer there, else the first warehouse.
std::map<int, std::string> PlaceCodes()
{
    std::map<int, std::string> codes;
    // try_emplace keeps the first code of a node, so customers must be added before warehouses for
    // theirs to win. Places without a node or a code are skipped and leave the node to the
    // fallbacks of PlaceCode.
    const auto add = [&codes](const TLocationData& location) {
        if (location.nodeIndex >= 0 && !location.code.empty())
            codes.try_emplace(location.nodeIndex, location.code);
    };
    const COrders& orders = ModelContext().orders;
    for (int index = 0; index < orders.GetSize(); ++index)
        add(orders[index]->customer.location);
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    for (int index = 0; index < wareHouses.GetSize(); ++index)
        add(wareHouses[index]->location);
    return codes;
}

// The place's code, else the node's own.
std::string PlaceCode(const std::map<int, std::string>& codes, int node, const CNode* place)
{
    const auto found = codes.find(node);
    if (found != codes.end())
        return found->second;
    if (place != nullptr && !place->nodeCode.empty())
        return place->nodeCode;
    return "node " + std::to_string(node);
}

std::string PlaceLine(const std::string& code, int node, const CNode* place)
{
    std::string line = code + "\tnode " + std::to_string(node);
    if (place != nullptr)
        line += "\t" + place->postcode + " " + place->city + " (" + trv::FormatDouble(place->y, 5) +
                ", " + trv::FormatDouble(place->x, 5) + ")";
    return line;
}

} // namespace

std::string TDistancesReport::Text() const
{
    if (allStraight)
        return "straight lines (" + reason + ")";
    std::string text = "roads (" + folder + ")";
    if (straightCodes.empty())
        return text;
    // With 7 straight places out of 40 this gives "7 of 40 places on straight lines: ", then the
    // first five codes and ", ...". With exactly five codes nothing is cut and no dots follow.
    text += ", " + std::to_string(straightCodes.size()) + " of " + std::to_string(places) +
            " places on straight lines: ";
    for (std::size_t index = 0; index < straightCodes.size() && index < kCodesOnTheLine; ++index)
        text += (index > 0 ? ", " : "") + straightCodes[index];
    if (straightCodes.size() > kCodesOnTheLine)
        text += ", ...";
    return text;
}

TDistancesReport ReportDistances(CTrevantorDoc& document)
{
    TDistancesReport report;
    report.roadsAsked = UserParameters().EuclideanInEffect != 1;
    const CRoutingMapAndGuide& routing = document.RoutingClient();
    if (!report.roadsAsked) {
        report.allStraight = true;
        report.reason = "the planner asked for them: \"Euclidean\" is on";
        return report;
    }
    if (!PlanDistancesOnRoads(routing)) {
        // The reason is the first text that isn't empty: why straight lines were used, then the
        // problem with the road data, then a fixed sentence, so Text never shows empty brackets.
        report.allStraight = true;
        report.reason = routing.StraightLinesReason();
        if (report.reason.empty())
            report.reason = routing.RoadDataProblem();
        if (report.reason.empty())
            report.reason = "no road data has been opened";
        return report;
    }
    report.folder = routing.RoadFolder();
    report.places = routing.RoadMatrixPlaces();
    const CSchNodesList& nodes = RoutingContext().nodes;
    const std::vector<int> straight = routing.StraightLinePlaces();
    // The codes need a pass over all orders and warehouses, which is saved when no place is on a
    // straight line.
    const std::map<int, std::string> codes =
        straight.empty() ? std::map<int, std::string>() : PlaceCodes();
    for (const int node : straight) {
        const CNode* place = nodes.GetNode(node);
        // Code and line are added together, so both lists have the same length and order, and
        // testing either one for empty gives the same answer.
        report.straightCodes.push_back(PlaceCode(codes, node, place));
        report.straightLines.push_back(PlaceLine(report.straightCodes.back(), node, place));
    }
    return report;
}

std::string StraightLinePlacesFile(const std::string& planPath)
{
    // Only the last extension is replaced: "North.v2.opt" becomes "North.v2.StraightLines.txt".
    return std::filesystem::path(planPath).replace_extension(".StraightLines.txt").string();
}

bool WriteStraightLinePlaces(const TDistancesReport& report, const std::string& planPath)
{
    const std::string file = StraightLinePlacesFile(planPath);
    // A report that is all straight lines lists no single places either, so it also removes the
    // file of an earlier run. A failed removal is ignored and still counts as success.
    if (report.straightLines.empty()) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return true;
    }
    std::string text = "Places on straight lines: " + std::to_string(report.straightLines.size()) +
                       " of " + std::to_string(report.places) + " (code, node, place)\n";
    for (const std::string& line : report.straightLines) {
        text += line + "\n";
        TRV_TRACE(1, "WriteStraightLinePlaces", "En linea recta: %s", line.c_str());
    }
    std::string reason;
    if (trv::WriteFileDurably(file, text, &reason))
        return true;
    TRV_TRACE(1, "WriteStraightLinePlaces", "No se puede escribir %s: %s", file.c_str(),
              reason.c_str());
    return false;
}

void CTrevantorDoc::ShowDistancesUsed()
{
    // Without views the report isn't made at all, since nobody would see it.
    if (m_views)
        m_views->ShowDistances("Distances: " + ReportDistances(*this).Text());
}
