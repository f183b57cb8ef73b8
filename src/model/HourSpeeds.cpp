/*
 * Fills two tables of the program-wide model context from record definitions and answers from
 * them: a travel speed factor for each hour of the day, and which goods may not share a trip. The
 * loaders take the record source from the caller, and a definition that does not open ends the
 * load without an error. The planning date has to be in the context before the hour speeds are
 * read, because the weekday's column is chosen then. The incompatibilities take two passes, the
 * first for the table's size and the second for its bits.
 */
#include "model/HourSpeeds.h"

#include "KLV/AppGlobals.h"
#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/WeekDay.h"
#include "params/FieldRecord.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"

#include <algorithm>

namespace {

// The day fields of "HOUR_SPEEDS" by day of week, Monday first.
constexpr const char* kDayFactorFields[trv::DaysPerWeek] = {
    "SPEED_FACTOR_LUNES",   "SPEED_FACTOR_MARTES", "SPEED_FACTOR_MIERCOLES", "SPEED_FACTOR_JUEVES",
    "SPEED_FACTOR_VIERNES", "SPEED_FACTOR_SABADO", "SPEED_FACTOR_DOMINGO",
};

std::unique_ptr<CFieldRecord> OpenSpeedsForReading(CFieldRecordSource& source,
                                                   const std::string& definition,
                                                   const std::string& file = {})
{
    return source.Open(definition, {.mode = TFieldRecordMode::read, .file = file});
}

// Walks the records of an open definition.
template <class Visit> void ForEachSpeedRecord(CFieldRecord& record, Visit visit)
{
    // A record that MoveNext refuses is skipped, not taken as the end: only IsEOF stops the walk.
    while (!record.IsEOF())
        if (record.MoveNext())
            visit(record);
}

// Sizing and filling both read through here, so a field gives the same number in both passes.
int ReadSpeedInt(CFieldRecord& record, const char* name)
{
    return record.GetFieldInt(name, 0, -1, -1, {});
}

// The hour speeds' day of the planning date, 1 Sunday .. 7 Saturday; 0 without a date.
int PlanningWeekDay()
{
    // A stored value of 0 counts as no date, even when the date object calls itself valid.
    const trv::OleDate& date = ModelContext().planningDate;
    if (!date.IsValid() || date.GetValue() == 0.0)
        return 0;
    return trv::WeekDayNumber(trv::DayOfWeekOfOleDay(date.GetValue()),
                              trv::WeekDayNumbering::SundayIsOne);
}

} // namespace

// Without an alias the path starts at the program folder itself. No slash is put between that
// folder and the alias, so GetProgramFolder has to end in one.
std::string HourSpeedsFilePath()
{
    const std::string alias = trv::GetCompanyAlias();
    const std::string folder = trv::GetProgramFolder() + (alias.empty() ? "" : alias + "/");
    return trv::ResolvePathCase(folder + "Configuration/HourSpeeds.txt");
}

// Each row writes its own hour alone: hours without a row keep the factor they had, and of two
// rows for one hour the last wins.
void LoadHourSpeeds(CFieldRecordSource& source, const std::string& file)
{
    const auto record = OpenSpeedsForReading(source, "HOUR_SPEEDS", file);
    if (!record)
        return;
    CHourSpeeds& speeds = ModelContext().hourSpeeds;
    const int weekDay = PlanningWeekDay();
    const char* dayField = nullptr;
    if (weekDay > 0) {
        // Monday is 2 when Sunday is 1, becomes 1 here and picks index 0; Sunday becomes 7 and
        // picks index 6.
        const int mondayFirst = trv::ConvertWeekDay(weekDay, trv::WeekDayNumbering::SundayIsOne,
                                                    trv::WeekDayNumbering::MondayIsOne);
        dayField = kDayFactorFields[mondayFirst - 1];
    }
    ForEachSpeedRecord(*record, [&](CFieldRecord& row) {
        const int hour = row.GetFieldInt("HOUR", -1, -1, -1, {});
        // The file holds percentages: 120 becomes 1.2, and 0 stands for normal traffic, factor 1.
        float factor = row.GetFieldFloat("SPEED_FACTOR", 0.0f, {}) * 0.01f;
        if (factor == 0.0f)
            factor = 1.0f;
        if (dayField) {
            // The day's percentage replaces the general one and is not multiplied with it: general
            // 80 and day 120 give 1.2. A day value of 0 or less leaves 0.8.
            const float dayFactor = row.GetFieldFloat(dayField, 0.0f, {}) * 0.01f;
            if (dayFactor > 0.0f)
                factor = dayFactor;
        }
        if (hour >= 0 && hour < CHourSpeeds::Hours)
            speeds.factors[static_cast<std::size_t>(hour)] = factor;
    });
    speeds.loaded = true;
}

void LoadHourSpeeds(CFieldRecordSource& source)
{
    LoadHourSpeeds(source, HourSpeedsFilePath());
}

float HourSpeedFactor(int departureMinute)
{
    return ModelContext().hourSpeeds.GetFactor(departureMinute);
}

bool HourSpeedsLoaded()
{
    return ModelContext().hourSpeeds.loaded;
}

void FillSpeedClassNames(CSmartStringArray& names)
{
    names.SetSize(0);
    for (const char* key : {"DBD_SLOW", "DBD_NORMAL", "DBD_FAST"})
        names.Add(Translate(key));
}

void ClearTripsIncompatibilities()
{
    // A fresh table replaces the old one, so that its size goes too and IsLoaded turns false.
    ModelContext().tripsIncompatibilities.table = CBoolTable();
}

void SizeTripsIncompatibilities(CFieldRecordSource& source)
{
    const auto record = OpenSpeedsForReading(source, "TRIPS_INCOMPATIBILITIES");
    if (!record)
        return;
    int largestIf = 0;
    int largestThen = 0;
    ForEachSpeedRecord(*record, [&](CFieldRecord& row) {
        largestIf = std::max(largestIf, ReadSpeedInt(row, "TI_IF"));
        largestThen = std::max(largestThen, ReadSpeedInt(row, "TI_THEN"));
    });
    // Values serve directly as indexes, hence the extra one: largest values 4 and 7 give 5 columns
    // and 8 rows. If either is 0 the table stays as it was, which is why the load clears it first.
    if (largestIf > 0 && largestThen > 0)
        ModelContext().tripsIncompatibilities.table.Create(largestIf + 1, largestThen + 1);
}

void FillTripsIncompatibilities(CFieldRecordSource& source)
{
    CBoolTable& table = ModelContext().tripsIncompatibilities.table;
    // The bits go before the definition is opened, so a failed open leaves a table without rules.
    table.ClearAll();
    const auto record = OpenSpeedsForReading(source, "TRIPS_INCOMPATIBILITIES");
    if (!record)
        return;
    ForEachSpeedRecord(*record, [&](CFieldRecord& row) {
        const int ifValue = ReadSpeedInt(row, "TI_IF");
        const int thenValue = ReadSpeedInt(row, "TI_THEN");
        // The definition may have changed since it was sized: nothing lands outside the table.
        if (ifValue < 0 || thenValue < 0 || ifValue >= table.GetColumns() ||
            thenValue >= table.GetRows())
            return;
        table.SetBit(ifValue, thenValue);
    });
}

void LoadTripsIncompatibilities(CFieldRecordSource& source)
{
    ClearTripsIncompatibilities();
    SizeTripsIncompatibilities(source);
    if (TripsIncompatibilitiesLoaded())
        FillTripsIncompatibilities(source);
}

bool TripsIncompatibilitiesLoaded()
{
    return ModelContext().tripsIncompatibilities.IsLoaded();
}

// Rules have a direction: one for if 2, then 5 does not forbid if 5, then 2. An absent table has
// no columns, so every value is skipped and the answer is true.
bool TripsCompatible(int ifCount, const int* ifValues, int thenCount, const int* thenValues)
{
    if (ifCount <= 0)
        return true;
    const CBoolTable& table = ModelContext().tripsIncompatibilities.table;
    const int columns = table.GetColumns();
    const int rows = table.GetRows();
    for (int i = 0; i < ifCount; ++i) {
        const int column = ifValues[i];
        if (column < 0 || column >= columns)
            continue;
        for (int t = 0; t < thenCount; ++t) {
            const int row = thenValues[t];
            if (row >= 0 && row < rows && table.GetBit(column, row))
                return false;
        }
    }
    return true;
}
