// The tank outputs: the tanks of every bulk trailer used, and what each of them carries.

#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/PlanCatalogue.h"
#include "document/PlanSnapshot.h"
#include "document/TankPlacement.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "reports/OutputPairs.h"
#include "reports/Reports.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The distinct values in order of first appearance.
std::vector<int> DistinctLastLoads(const std::vector<int>& values)
{
    std::vector<int> distinct;
    // Each value is looked for among those already kept, so 7, 3, 7 gives 7, 3.
    for (int value : values)
        if (std::find(distinct.begin(), distinct.end(), value) == distinct.end())
            distinct.push_back(value);
    return distinct;
}

// One "PRODUCTS_IN_TANKS_SUMMARY" row of a placement.
void WriteProductRow(CFetch& fetch, const TTankPlacement& placed, const trv::OleDate& creationTime,
                     const trv::OleDate& schedulingDate, int creationId)
{
    fetch.ClearRecord();
    fetch.SetFieldDateTime("CURRENT_DATETIME", creationTime);
    fetch.SetFieldInt("TANK_ID", placed.tankId);
    fetch.SetFieldInt("TRIP_NUMBER", placed.tripNumber);
    fetch.SetFieldFloat("CANTIDAD", 0, placed.quantity);
    CFetchFieldRecord record(fetch);
    placed.order->ExportToFetch(record, false);
    // A placement may stand for the order as a whole, without a line; the line's columns are then
    // left as the order's export set them.
    if (placed.line)
        placed.line->WriteLine(record);
    CLorryDriver& pair = placed.pair;
    // Runs before the pair's columns are written, and works on the shared pair through a
    // reference, not on a copy.
    pair.CalculateFields(0);
    WritePairColumns(pair, record);
    // Set after the exports, so the scheduling date and creation id stand even if an export fills
    // the same columns.
    SetCommonColumns(fetch, schedulingDate, creationId);
    fetch.WriteRecord();
}

// The pair's own trips drive its truck; a stop of another pair's trip may name it too.
bool TruckIsUsed(const TPlanSnapshot& plan, int row)
{
    // Checked first because it answers for most working pairs without going through all the plan's
    // stops.
    if (PairHasWork(plan, row))
        return true;
    // Compared by plate because the stop may reach the truck through another pair's lorry. Without
    // this the trailer of a pair with no trips of its own would be left out.
    const std::string plate = Resources().pairs[row]->GetTruckPlate();
    return std::any_of(plan.stops.begin(), plan.stops.end(), [&plate](const TSnapshotStop& stop) {
        return stop.lorry && stop.lorry->truck && stop.lorry->truck->plate == plate;
    });
}

// One row per tank of every bulk trailer the plan uses, and per distinct value the tank last
// carried.
void WriteTankRows(CFetch& fetch, const TPlanSnapshot& plan, const trv::OleDate& schedulingDate,
                   int creationId)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const CTrailer* trailer = pairs[row]->GetTrailer();
        if (!trailer || trailer->inBulk == 0 || !TruckIsUsed(plan, row))
            continue;
        const std::span<const std::vector<int>> lastLoads = plan.TankLastLoads(*trailer);
        for (int position = 0; position < trailer->tanks.GetSize(); ++position) {
            std::vector<int> values;
            // The plan may hold fewer lists than the trailer has tanks; a tank past the end keeps
            // an empty list and is not read out of range.
            if (position < static_cast<int>(lastLoads.size()))
                values = DistinctLastLoads(lastLoads[static_cast<std::size_t>(position)]);
            // Gives a tank with nothing recorded one row with 0, so that it still appears. With
            // two tanks holding 5, 5, 2 and nothing, the rows are 5 and 2 for tank 0, then 0 for
            // tank 1.
            if (values.empty())
                values.push_back(0);
            for (int value : values) {
                fetch.ClearRecord();
                SetCommonColumns(fetch, schedulingDate, creationId);
                fetch.SetFieldString("TRAILER_PLATE", trailer->plate);
                fetch.SetFieldFloat("TANK_CAP1", 0, trailer->tanks[position]->capacity);
                // The tank's place in the trailer, counted from 0.
                fetch.SetFieldInt("TANK_ID", position);
                fetch.SetFieldInt("LAST_IF", value);
                fetch.WriteRecord();
            }
        }
    }
}

} // namespace

// Replaces the scheduling day's rows in both tank outputs. One condition is built for both, so
// they delete the same day.
void CReports::WriteTanksSummary(TReportOutput& tanks, TReportOutput& productsInTanks,
                                 const TPlanSnapshot& plan)
{
    if (!TanksAreReported())
        return;
    // Year-month-day, as every date put into a filter: a day-month order would match another
    // day's rows.
    const std::string condition = "DATE=" + QuoteFilterValue(m_schedulingDate);
    if (tanks.opened) {
        // The day's earlier rows go first; otherwise a second run for the same date would add its
        // rows to the old ones.
        tanks.fetch.DeleteData(condition);
        WriteTankRows(tanks.fetch, plan, m_schedulingDate, m_creationId);
    }
    // Called whether or not the first output is open, as each of the two can be filled without the
    // other.
    ProductosLlevadosEnDepositos(productsInTanks, plan, condition);
}

void CReports::ProductosLlevadosEnDepositos(TReportOutput& slot, const TPlanSnapshot& plan,
                                            const std::string& deletionCondition)
{
    if (!TanksAreReported() || !slot.opened)
        return;
    // Comes after the check on the slot and before the first placement, because rows written
    // earlier would match the condition and be deleted too.
    slot.fetch.DeleteData(deletionCondition);
    // Each placement is turned into a row as it is reported, with no list kept in between. The
    // lambda holds references to this call's arguments, so it must not be stored for later use.
    PlaceTankProducts(plan, [&](const TTankPlacement& placed) {
        WriteProductRow(slot.fetch, placed, m_creationTime, m_schedulingDate, m_creationId);
    });
}
