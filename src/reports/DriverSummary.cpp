// The driver summary: one row per pair with a driver whose truck serves some stop.

#include "KLV/AppGlobals.h"
#include "KLV/Utils.h"
#include "document/PlanCatalogue.h"
#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/FetchFieldRecord.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"
#include "reports/Reports.h"

#include <string>

namespace {

// Each tank's capacity as "%.2f ", in tank order.
std::string TankListText(const CTrailer& trailer)
{
    // A space follows each capacity, the last one too: tanks of 12 and 8.5 give "12.00 8.50 ".
    std::string text;
    for (int tank = 0; tank < trailer.tanks.GetSize(); ++tank)
        text += trv::FormatC("%.2f ", static_cast<double>(trailer.tanks[tank]->capacity));
    return text;
}

// A negative minute count means there is no such time, and both fields are left unset. Otherwise
// the minutes are counted from the given date and may pass midnight: 1500 adds 1500 / 1440, about
// 1.04 days, so the date column moves on by a day.
void SetSummaryTime(CFetch& fetch, const char* timeName, const char* dateName,
                    const trv::OleDate& date, int minutes)
{
    if (minutes < 0)
        return;
    fetch.SetFieldTime(timeName, minutes);
    fetch.SetFieldDate(dateName, date + minutes / 1440.0);
}

// Whether a stop other than a depot is served with the truck: a stop's own lorry, else (a plan
// read without it) its pair's.
bool TruckServesAnyStop(const TPlanSnapshot& plan, const CTruck* truck)
{
    // Without this exit a pair with no truck would match every served stop whose lorry has no
    // truck either, because null equals null in the comparison below.
    if (truck == nullptr)
        return false;
    const CLorriesDrivers& pairs = Resources().pairs;
    // The trips of all pairs are searched, not just those of the truck's own pair, since a stop's
    // own lorry can differ from the pair whose trip holds it.
    for (int row = 0; row < pairs.GetSize(); ++row)
        for (const TSnapshotTrip& trip : plan.PairTrips(row))
            for (const TSnapshotStop& stop : plan.TripStops(trip)) {
                const CTruck* serving = stop.lorry ? stop.lorry->truck : pairs[row]->GetTruck();
                if (stop.kind != STOP_DEPOT && serving == truck)
                    return true;
            }
    return false;
}

// The pair's own columns, then its totals as the publishing completed them.
void WritePairTotals(const CPlanCatalogue& catalogue, int row, CLorryDriver& pair,
                     CFieldRecord& record)
{
    TrevantorVariables().WriteEntity(ENTITY_RESOURCE, pair, record, 0);
    catalogue.WriteLorryTotalsColumns(row, record);
    catalogue.WriteTripTotalsColumns(row, record);
}

// The pair's figures as the evaluation counted them.
void SetPairFigures(CFetch& fetch, const TSnapshotPair& published)
{
    fetch.SetFieldString("TOTAL_KM", trv::FormatC("%.20f", published.evaluatedKm));
    fetch.SetFieldTime("WORKING_TIME", published.workingMinutes);
    fetch.SetFieldTime("DRIVING_TIME", published.drivingMinutes);
    fetch.SetFieldTime("EXTRA_WORKING_TIME", published.extraWorkingMinutes);
    fetch.SetFieldTime("EXTRA_WORKING_TIME_END_TIME", published.extraWorkingEndMinutes);
    fetch.SetFieldTime("EXTRA_DRIVING_TIME", published.extraDrivingMinutes);
    fetch.SetFieldString("DRIVER_COST", trv::FormatC("%.20f", published.driverCost));
    fetch.SetFieldString("VEHICLE_COST", trv::FormatC("%.20f", published.vehicleCost));
    fetch.SetFieldTime("TIME_OUT_OF_TIME_WINDOWS", published.minutesOutOfWindows);
    fetch.SetFieldTime("DRIVER_ACUMULATED_WORKING_TIME", published.driverAccumulatedMinutes);
}

} // namespace

// Writes at most one record, for the pair at this row. The row indexes the resource pairs
// unchecked, so the caller must pass a valid one. Columns are filled in layers, and a later write
// to the same column replaces an earlier one, so the order of the blocks matters.
void CReports::WriteDriverSummary(TReportOutput& slot, const TPlanSnapshot& plan, int row,
                                  int dayStart, int dayEnd, float lorryKm)
{
    CLorryDriver& pair = *Resources().pairs[row];
    if (!slot.opened || !TruckServesAnyStop(plan, pair.GetTruck()))
        return;
    const CPlanCatalogue published(plan);
    // The resource list can be longer than the plan's pairs. This test guards the direct index
    // into plan.pairs further down.
    const bool inPlan = published.HasRows() && row < plan.PairCount();
    CFetch& fetch = slot.fetch;
    CFetchFieldRecord record(fetch);
    CTrevantorVariables& catalogue = TrevantorVariables();
    // The slot's fetch is reused from row to row. Clearing it keeps values of the previous pair
    // out of the columns that the conditions below leave unset.
    fetch.ClearRecord();
    fetch.SetFieldDate("DATE", m_schedulingDate);
    fetch.SetFieldString("EMPRESA", trv::GetCompanyName());
    // Comes before the pair is written as an entity, so that the columns are read after the
    // calculation.
    pair.CalculateFields(1);
    catalogue.WriteEntity(ENTITY_RESOURCE, pair, record, 0);
    CTruck* truck = pair.GetTruck();
    CTrailer* trailer = pair.GetTrailer();
    if (trailer)
        catalogue.WriteEntity(ENTITY_TRAILER, *trailer, record, 0);
    if (truck)
        catalogue.WriteEntity(ENTITY_TRUCK, *truck, record, 0);
    if (pair.driver)
        catalogue.WriteEntity(ENTITY_DRIVER, *pair.driver, record, 0);
    if (inPlan)
        WritePairTotals(published, row, pair, record);
    fetch.SetFieldInt("CREATION_ID", m_creationId);
    fetch.SetFieldString("DRIVER_ID", pair.GetDriverCode());
    if (truck && !truck->code.empty()) {
        fetch.SetFieldString("VEHICLE_ID", truck->code);
        fetch.SetFieldString("VEHICLE_NAME", truck->plate);
    }
    if (trailer && !trailer->code.empty()) {
        fetch.SetFieldString("TRAILER_ID", trailer->code);
        fetch.SetFieldString("TRAILER_NAME", trailer->plate);
    }
    if (trailer && trailer->tanks.GetSize() > 0)
        fetch.SetFieldString("TANK_LIST", TankListText(*trailer));
    // The longitude alone tells whether the position is known; when it is not, both coordinates
    // stay unset.
    if (pair.realPosition.longitude != kNotLocatedCoordinate) {
        fetch.SetFieldString("POSICION_REAL_LONGITUDE",
                             trv::FormatC("%.20f", pair.realPosition.longitude));
        fetch.SetFieldString("POSICION_REAL_LATITUDE",
                             trv::FormatC("%.20f", pair.realPosition.latitude));
    }
    if (inPlan) {
        // Written again after the separate columns above, so the plan's values are the last ones
        // in any column they share. The evaluated figures then go on top of these.
        WritePairTotals(published, row, pair, record);
        SetPairFigures(fetch, plan.pairs[static_cast<std::size_t>(row)]);
    }
    if (truck) {
        // The joined text is limited to the column's width, or to 500 characters when no positive
        // width is reported.
        const int width = fetch.GetMaxChars("DEPOT_POINT", 1);
        fetch.SetFieldString("DEPOT_POINT", JoinNameAndDetail(truck->base.code, truck->base.name,
                                                              width > 0 ? width : 500));
        fetch.SetFieldString("DEPOT_POINT_CITY", truck->base.city);
        fetch.SetFieldString("DEPOT_POINT_PC", truck->base.postcode);
    }
    SetSummaryTime(fetch, "START_TIME", "START_DATE", m_schedulingDate, dayStart);
    SetSummaryTime(fetch, "END_TIME", "END_DATE", m_schedulingDate, dayEnd);
    // Exactly -1 stands for no distance; a distance of 0 is written.
    if (lorryKm != -1.0f)
        fetch.SetFieldFloat("KM_TO_RETURN_DEPOT", 0, lorryKm);
    // A refused record is not reported to the caller directly but kept in m_rowRefused, which this
    // method sets and never resets.
    if (!fetch.WriteRecord())
        m_rowRefused = true;
}
