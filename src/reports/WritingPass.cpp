// The writing pass of a generation: the solution to report, the refusal of an unavoidable
// incompatibility, the progress, and the row writers in turn; and the routes report.

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentViews.h"
#include "document/PlanSnapshot.h"
#include "document/RoutePagesWindow.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "params/Parameters.h"
#include "platform/Progress.h"
#include "platform/UserPrompt.h"
#include "reports/Reports.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// The orders the pass reports outside the trips, each list in order list order.
struct TUnplannedOrders
{
    std::vector<int> deactivated;
    std::vector<int> notScheduled;
    std::vector<int> notLocated;
};

int PassPairCount()
{
    return Resources().pairs.GetSize();
}

// More than one trip, or one trip with more than two stops; `everyTrip` also takes a lone
// depot-to-depot trip.
bool PassHasTrips(std::span<const TSnapshotTrip> trips, bool everyTrip)
{
    if (trips.empty())
        return false;
    return trips.size() > 1 || trips.front().stopCount > 2 || everyTrip;
}

TUnplannedOrders UnplannedOrdersOf(const TPlanSnapshot& plan)
{
    const auto& orders = ModelContext().orders;
    std::vector<char> served(static_cast<std::size_t>(orders.GetSize()), 0);
    for (int row = 0; row < PassPairCount(); ++row)
        for (int order : SnapshotPairOrders(plan, row, orders.GetSize()))
            served[static_cast<std::size_t>(order)] = 1;
    TUnplannedOrders lists;
    lists.notLocated = ModelContext().rejectionModel.GetNotLocatedOrders();
    for (int index = 0; index < orders.GetSize(); ++index) {
        if (orders[index]->plan.deactivated != 0)
            lists.deactivated.push_back(index);
        else if (!served[static_cast<std::size_t>(index)] &&
                 std::find(lists.notLocated.begin(), lists.notLocated.end(), index) ==
                     lists.notLocated.end())
            lists.notScheduled.push_back(index);
    }
    return lists;
}

// One per reported trip and per unplanned order.
int PassProgressTotal(const TPlanSnapshot& plan, const TUnplannedOrders& lists)
{
    const bool everyTrip = UserParameters().ResourcesReturnToBase == 0;
    int total = 0;
    for (int row = 0; row < PassPairCount(); ++row) {
        if (PassHasTrips(plan.PairTrips(row), everyTrip))
            total += static_cast<int>(plan.PairTrips(row).size());
    }
    return total + static_cast<int>(lists.deactivated.size() + lists.notScheduled.size() +
                                    lists.notLocated.size());
}

std::string TrailerPlateOf(const CLorryDriver& pair)
{
    const CTrailer* trailer = pair.GetTrailer();
    return trailer ? trailer->plate : std::string();
}

std::string IncompatibilityLine(const CLorryDriver& pair, int trip, const TSnapshotStop& stop)
{
    return TranslateFormat("Incompatibilidad_Grave", TrailerPlateOf(pair), pair.GetDriverName(),
                           trip + 1, stop.subtrip, stop.place ? stop.place->name : std::string()) +
           "\r\n";
}

// The wait window over the pass, when the shell has one.
std::unique_ptr<trv::Progress> OpenPassWaitDialog(CTrevantorDoc& document, const char* key)
{
    DocumentViews* views = document.Views();
    return views ? views->OpenWaitDialog(Translate(key)) : nullptr;
}

} // namespace

bool TReportProgress::IsCancelled() const
{
    return trv::GetProgress().IsCancelled();
}

void TReportProgress::Advance()
{
    ++done;
    trv::GetProgress().SetPosition(done, total);
}

void CReports::NoteWriterCall(const char* writer)
{
    if (m_writerCalls)
        m_writerCalls->push_back(writer);
}

void CReports::GeneratePlainTextReport(TReportOutput& driverSummary, TReportOutput& tripSummary,
                                       TReportOutput& scheduling, TReportOutput& outputFile,
                                       TReportOutput& tanks, TReportOutput& productsInTanks,
                                       const TPlanSnapshot& plan, int row)
{
    m_creationTime = trv::OleDate::GetCurrentTime();
    const TUnplannedOrders lists = UnplannedOrdersOf(plan);
    TReportProgress progress;
    progress.total = PassProgressTotal(plan, lists);
    if (DocumentViews* views = m_document.Views())
        views->ShowWaitCursor(true);
    const std::unique_ptr<trv::Progress> dialog =
        OpenPassWaitDialog(m_document, "WrittingOutput...");

    NoteWriterCall("GenerateTrips");
    GenerateTrips(scheduling, outputFile, driverSummary, tripSummary, plan, progress, row);
    if (row < 0) {
        const std::pair<const std::vector<int>*, int> unplanned[] = {
            {&lists.deactivated, STOP_DEACTIVATED},
            {&lists.notScheduled, STOP_NOT_SCHEDULED},
            {&lists.notLocated, STOP_NOT_LOCATED}};
        for (const auto& [orders, stopType] : unplanned) {
            if (progress.IsCancelled())
                break;
            NoteWriterCall("WriteUnplannedOrders");
            WriteUnplannedOrders(scheduling, outputFile, tripSummary, plan, *orders, stopType,
                                 progress);
        }
    }
    if (tanks.opened || productsInTanks.opened) {
        NoteWriterCall("WriteTanksSummary");
        WriteTanksSummary(tanks, productsInTanks, plan);
    }
    if (DocumentViews* views = m_document.Views())
        views->ShowWaitCursor(false);
}

bool CReports::CheckIncompatibilities(const TPlanSnapshot& plan)
{
    std::string lines;
    for (int row = 0; row < PassPairCount(); ++row) {
        const CLorryDriver& pair = *Resources().pairs[row];
        if (pair.driver == nullptr)
            continue;
        const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
        for (std::size_t trip = 0; trip < trips.size(); ++trip)
            for (const TSnapshotStop& stop : plan.TripStops(trips[trip]))
                if (stop.kind != STOP_DEPOT && stop.kind != STOP_LOAD &&
                    (stop.validFlags & STOP_IMPOSSIBLE_INCOMPATIBILITY) != 0)
                    lines += IncompatibilityLine(pair, static_cast<int>(trip), stop);
    }
    if (lines.empty())
        return false;
    const char* key = "Mensaje Informativo Error Incompatibilidad Insalvable";
    trv::GetUserPrompt().ShowMessage(key, Translate(key) + "\n" + lines,
                                     trv::MessageKind::Information);
    return true;
}

bool CReports::GenerateRoutesReport()
{
    const TPlanSnapshotPtr plan = m_document.PlanSnapshot();
    if (plan == nullptr)
        return true;
    const std::unique_ptr<trv::Progress> dialog =
        OpenPassWaitDialog(m_document, "ExportRoutesTitle");
    const int rows = PassPairCount();
    for (int row = 0; row < rows; ++row) {
        trv::GetProgress().SetCaption(
            TranslateFormat("ExportRoutes", TrailerPlateOf(*Resources().pairs[row])));
        // Unlike the result rows, a lone depot-to-depot trip is not routed.
        const std::span<const TSnapshotTrip> trips = plan->PairTrips(row);
        if (PassHasTrips(trips, false))
            for (int trip = 0; trip < static_cast<int>(trips.size()); ++trip) {
                TRouteExport route;
                m_document.OnShowRoute(row, trip, &route);
            }
        trv::GetProgress().SetPosition(row + 1, rows);
    }
    return true;
}
