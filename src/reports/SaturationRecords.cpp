// The saturation indices of the incumbent written through the three "IS_" definitions of the
// company's saturation file.

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "document/PlanSnapshot.h"
#include "document/SaturationIndex.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "reports/Reports.h"
#include "reports/SaturationIndex.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kSaturationCaller =
    "CReports::CalculaIndiceSaturacionPorFactoriaTramoHorarioMatricula";

// Opened and closed in this order.
constexpr std::array<const char*, 3> kSaturationDefinitions = {"IS_CENTRO_CARGA",
                                                               "IS_TRAMO_HORARIO", "IS_RECURSO"};

// Each enumerator is an index into both kSaturationColumnNames and m_fields, so the values must
// stay consecutive from 0 and kColumnCount must stay last.
enum SaturationColumn : int
{
    kColumnDate,
    kColumnTime,
    kColumnSchedulingDate,
    kColumnCarrier,
    kColumnCentre,
    kColumnSlot,
    // The link to the output is by position alone: the pair's gpsId goes out under the seventh
    // name of kSaturationColumnNames, which does not mention GPS.
    kColumnGpsId,
    kColumnTruckPlate,
    kColumnTrailerPlate,
    kColumnOccupation,
    kColumnAvailability,
    kColumnRecalculatedAvailability,
    kColumnRecalculatedOccupation,
    kColumnIndex,
    kColumnRecalculatedIndex,
    kColumnCount
};

// The names stand in the order of SaturationColumn. A swap of two names still compiles and sends
// values to the wrong columns, and a name left out shifts the later ones and leaves a null pointer
// at the end.
constexpr std::array<const char*, kColumnCount> kSaturationColumnNames = {
    "IS_FECHA",
    "IS_HORA",
    "IS_SCHEDULING_DATE",
    "IS_TRANSPORTISTA",
    "IS_CENTRO_CARGA",
    "IS_TRAMO_HORARIO",
    "IS_TRAILER_CLH_CODE",
    "IS_TRUCK_PLATE",
    "IS_TRAILER_PLATE",
    "IS_OCUPACION",
    "IS_DISPONIBILIDAD",
    "IS_DISPONIBILIDAD_RECALCULADO",
    "IS_OCUPACION_RECALCULADO",
    "IS_INDICE_SATURACION",
    "IS_INDICE_SATURACION_RECALCULADO",
};

// Minutes summed over the pairs written.
struct TSaturationSums
{
    long long occupation = 0;
    long long availability = 0;
    long long recalculatedAvailability = 0;

    // Used at two levels: pairs add up to a slot's sums, and slots to a centre's. The fields are
    // wider than the int minutes of a pair, so long sums do not wrap before ClampedMinutes sees
    // them.
    void Add(const TSaturationSums& other)
    {
        occupation += other.occupation;
        availability += other.availability;
        recalculatedAvailability += other.recalculatedAvailability;
    }
};

// The record field takes an int while the sums are 64 bits wide. A sum of 3,000,000,000 is written
// as 2,147,483,647 instead of wrapping to a negative number.
int ClampedMinutes(long long minutes)
{
    return static_cast<int>(std::clamp<long long>(minutes, INT_MIN, INT_MAX));
}

// An index is 0 when its divisor is not positive.
float SaturationRatio(long long part, long long whole)
{
    // Both operands become float before the division; a whole-number division would turn 90 of 120
    // into 0 instead of 0.75. The result is not capped: 150 of 120 gives 1.25.
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

// One of the three definitions with its columns resolved once.
class CSaturationTable
{
  public:
    // Only references to the fetch and the stamp are kept, so both must outlive the table.
    // WriteSaturationRecords builds its tables as locals from its own arguments, which meets this.
    CSaturationTable(CFetch& fetch, const TSaturationStamp& stamp) : m_fetch(fetch), m_stamp(stamp)
    {
        // Names are looked up here once, so that the setters below need only an array index for
        // each field of each record.
        for (int column = 0; column < kColumnCount; ++column)
            m_fields[static_cast<std::size_t>(column)] =
                fetch.ResolveOutputField(kSaturationColumnNames[static_cast<std::size_t>(column)]);
    }

    // The stamp, the carrier and the centre every record starts with.
    void Begin(const std::string& centre)
    {
        // Clearing comes first, which makes Begin the required start of a record: called after
        // other setters, it would discard what they had set.
        m_fetch.ClearRecord();
        Text(kColumnDate, m_stamp.date);
        Text(kColumnTime, m_stamp.time);
        Text(kColumnSchedulingDate, m_stamp.schedulingDate);
        Text(kColumnCarrier, m_stamp.carrier);
        Text(kColumnCentre, centre);
    }
    void Text(SaturationColumn column, const std::string& text)
    {
        m_fetch.SetFieldString(m_fields[static_cast<std::size_t>(column)], text);
    }
    // Also carries the slot number, which is a plain integer like the minutes and passes the clamp
    // unchanged.
    void Minutes(SaturationColumn column, long long minutes)
    {
        m_fetch.SetFieldInt(m_fields[static_cast<std::size_t>(column)], ClampedMinutes(minutes));
    }
    void Ratio(SaturationColumn column, long long part, long long whole)
    {
        m_fetch.SetFieldFloat(m_fields[static_cast<std::size_t>(column)], 0,
                              SaturationRatio(part, whole));
    }
    // The columns of a slot's or a centre's sums.
    void Sums(const TSaturationSums& sums)
    {
        // Occupation fills its own column and the recalculated one with the same value, because
        // only the availability has a recalculated figure. The two indices therefore differ only
        // in their divisor.
        Minutes(kColumnOccupation, sums.occupation);
        Minutes(kColumnRecalculatedOccupation, sums.occupation);
        Minutes(kColumnAvailability, sums.availability);
        Minutes(kColumnRecalculatedAvailability, sums.recalculatedAvailability);
        Ratio(kColumnIndex, sums.occupation, sums.availability);
        Ratio(kColumnRecalculatedIndex, sums.occupation, sums.recalculatedAvailability);
    }
    void Write()
    {
        // A failed write is traced and the run goes on. The failure does not reach the callers, so
        // neither the sums nor the result of the report change because of it.
        if (!m_fetch.WriteRecord())
            TRV_TRACE(1, kSaturationCaller, "%s: no se pudo escribir el registro",
                      m_fetch.m_strName.c_str());
    }

  private:
    CFetch& m_fetch;
    const TSaturationStamp& m_stamp;
    std::array<FetchOutputField, kColumnCount> m_fields{};
};

// Decides both which pairs get a record and which count in the sums, so the two cannot disagree.
// The rejection is asked per warehouse: the same row may be written for one centre and skipped for
// another.
bool PairWritten(const TSaturationPlan& plan, int row, int warehouse)
{
    const TSaturationPair& pair = plan.pairs[static_cast<std::size_t>(row)];
    return pair.driver >= 0 && pair.flags == 0 && !plan.IsRejected(row, warehouse);
}

// Writes one resource record per accepted pair and returns their sums for the slot's record. The
// index must already be computed for the plan in its present position in time. With no accepted
// pair nothing is written and the sums are 0.
TSaturationSums WriteSlotPairs(const TSaturationPlan& plan, const CSaturationIndex& index, int slot,
                               int warehouse, CSaturationTable& table)
{
    const std::string& centre = plan.warehouses[static_cast<std::size_t>(warehouse)].codeText;
    TSaturationSums sums;
    for (int row = 0; row < static_cast<int>(plan.pairs.size()); ++row) {
        if (!PairWritten(plan, row, warehouse))
            continue;
        const TSaturationPair& pair = plan.pairs[static_cast<std::size_t>(row)];
        const int occupation = index.Occupation(row, slot, warehouse);
        const int availability = index.Availability(row, slot, warehouse);
        const int recalculated = index.RecalculatedAvailability(row, slot, warehouse);
        table.Begin(centre);
        // The slot goes out as its position in plan.slots, counted from 0, and
        // WriteSaturationRecords writes the same number in the slot's own record.
        table.Minutes(kColumnSlot, slot);
        table.Text(kColumnGpsId, pair.gpsId);
        table.Text(kColumnTruckPlate, pair.truckPlate);
        table.Text(kColumnTrailerPlate, pair.trailerPlate);
        table.Minutes(kColumnOccupation, occupation);
        table.Minutes(kColumnAvailability, availability);
        table.Minutes(kColumnRecalculatedAvailability, recalculated);
        table.Minutes(kColumnRecalculatedOccupation, occupation);
        table.Ratio(kColumnIndex, occupation, availability);
        table.Ratio(kColumnRecalculatedIndex, occupation, recalculated);
        table.Write();
        sums.Add({occupation, availability, recalculated});
    }
    return sums;
}

// Year first, padded with zeros: 2024, 3, 7 gives "20240307". The date handed to Init when the
// outputs are opened is day first and is built separately.
std::string SaturationDateText(int year, int month, int day)
{
    return trv::FormatC("%04d%02d%02d", year, month, day);
}

// The definitions must all stand in the saturation file before any is opened: a missing one
// leaves the earlier outputs as they are.
bool SaturationDefinitionsExist(const std::string& file)
{
    // A definition counts as present when its "_FORMAT" section has a non-empty "TYPE", for
    // example "IS_RECURSO_FORMAT". The default is empty, so an absent section, an absent key and
    // an empty value are treated alike.
    for (const char* name : kSaturationDefinitions)
        if (trv::GetProfileString(std::string(name) + "_FORMAT", "TYPE", "", file).empty()) {
            TRV_TRACE(1, kSaturationCaller, "%s no esta definido en %s: no se generan los indices",
                      name, file.c_str());
            return false;
        }
    return true;
}

} // namespace

// For each warehouse the resource records of a slot come first, then the slot's record, and the
// centre's record after its last slot, since each level needs the sums of the one below. The
// indices are ratios of sums, not averages: pairs of 60/120 and 30/480 give 90/600 = 0.15, not
// 0.28. The three pointers in tables must not be null.
void WriteSaturationRecords(const TSaturationPlan& plan, const CSaturationIndex& index,
                            const TSaturationStamp& stamp, const TSaturationTables& tables)
{
    CSaturationTable resources(*tables.resource, stamp);
    CSaturationTable slots(*tables.slot, stamp);
    CSaturationTable centres(*tables.centre, stamp);
    for (int warehouse = 0; warehouse < static_cast<int>(plan.warehouses.size()); ++warehouse) {
        const std::string& centre = plan.warehouses[static_cast<std::size_t>(warehouse)].codeText;
        // Starts at zero for each warehouse. A centre without slots or accepted pairs still gets
        // its record, with zero minutes and indices of 0.
        TSaturationSums centreSums;
        for (int slot = 0; slot < static_cast<int>(plan.slots.size()); ++slot) {
            const TSaturationSums slotSums =
                WriteSlotPairs(plan, index, slot, warehouse, resources);
            slots.Begin(centre);
            slots.Minutes(kColumnSlot, slot);
            slots.Sums(slotSums);
            slots.Write();
            centreSums.Add(slotSums);
        }
        centres.Begin(centre);
        centres.Sums(centreSums);
        centres.Write();
    }
}

bool CReports::CalculaIndiceSaturacion()
{
    const std::string file = SaturationIndexFile();
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // file.
    if (!std::filesystem::is_regular_file(file, error)) {
        TRV_TRACE(1, "CReports::CalculaIndiceSaturacion",
                  "No existe el archivo de indices de saturacion %s", file.c_str());
        return false;
    }
    // A missing carrier code is no obstacle: the records then carry an empty carrier.
    const std::string carrier = trv::GetProfileString("Transportista", "Codigo", "", file);
    const trv::OleDate date = m_document.PlanningDate();
    // The whole part of an OleDate is the day and the fraction the time, so floor leaves midnight:
    // 45000.75 becomes 45000. The days counted from it are then whole dates.
    return CalculaIndiceSaturacionPorFactoriaTramoHorarioMatricula(
        carrier, trv::OleDate(std::floor(date.GetValue())), ModelContext().planningPeriod);
}

// Checks the definitions and the plan before opening anything, then opens the outputs, writes the
// records day by day and closes. True means that the three outputs opened; a record that could not
// be written does not change it.
bool CReports::CalculaIndiceSaturacionPorFactoriaTramoHorarioMatricula(const std::string& carrier,
                                                                       const trv::OleDate& firstDay,
                                                                       int days)
{
    const std::string file = SaturationIndexFile();
    if (!SaturationDefinitionsExist(file))
        return false;
    // The incumbent of now, read by the document; the search's locks are not held meanwhile.
    const TPlanSnapshotPtr published = m_document.IncumbentPlanSnapshot();
    if (published == nullptr) {
        TRV_TRACE(1, kSaturationCaller, "Sin motor no hay plan: no se generan los indices");
        return false;
    }

    std::array<TReportOutput, kSaturationDefinitions.size()> outputs;
    bool opened = true;
    // Stops at the first output that fails to open, and then no record is written to any of them.
    for (std::size_t i = 0; i < outputs.size() && opened; ++i) {
        TReportOutput& output = outputs[i];
        output.name = kSaturationDefinitions[i];
        // The definition's date in the definitions' own form, day first.
        output.opened =
            output.fetch.Init(output.name,
                              trv::FormatC("%02d%02d%04d", firstDay.GetDay(), firstDay.GetMonth(),
                                           firstDay.GetYear()),
                              "", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "", file) != 0;
        opened = output.opened;
        if (!opened)
            TRV_TRACE(1, kSaturationCaller, "%s no se pudo abrir: %s", output.name.c_str(),
                      output.fetch.m_strLastError.c_str());
    }
    if (opened) {
        // The plan is read from the snapshot once, before the loop, and is then moved along day by
        // day, so all days measure the same incumbent.
        TSaturationPlan plan = ReadSaturationPlan(
            ReadSaturationSlots(trv::GetProfileString("TramosHorarios", "Inicio", "", file),
                                trv::GetProfileString("TramosHorarios", "Fin", "", file)),
            *published);
        // Read once, so the records of all days carry the same date and time of writing, even if
        // the minute changes during the run.
        const TClockReading now = ModelContext().clock();
        const int measured = SaturationPeriodDays(days, plan);
        // The plan is moved in place and the moves add up: 0 on the first day, then 1 each, so on
        // day 2 it stands two days on. Passing the day number itself would give 0 + 1 + 2 = 3.
        for (int day = 0; day < measured; ++day) {
            // The slots and the drivers' windows are times of a day: day `day`'s are as many
            // days on.
            MoveSaturationPlanByDays(plan, day == 0 ? 0 : 1);
            const trv::OleDate date = firstDay + day;
            // A fresh index for each day, computed after the move because it depends on the moved
            // times.
            CSaturationIndex index;
            index.Compute(plan);
            // The tables made inside WriteSaturationRecords refer to this stamp, so it has to live
            // until that call returns. Only the scheduling date differs from one day to the next.
            const TSaturationStamp stamp{
                SaturationDateText(now.year, now.month, now.day),
                trv::FormatC("%02d%02d", now.hour, now.minute),
                SaturationDateText(date.GetYear(), date.GetMonth(), date.GetDay()), carrier};
            // Positions follow kSaturationDefinitions: centre, slot, resource. Reordering that
            // array would change which output each pointer stands for.
            WriteSaturationRecords(plan, index, stamp,
                                   {&outputs[0].fetch, &outputs[1].fetch, &outputs[2].fetch});
        }
    }
    // Runs after a failed opening too, so that the outputs opened before the failing one are also
    // closed.
    for (TReportOutput& output : outputs)
        CloseSlot(output);
    return opened;
}
