/*
 * Holds the fleet that planning works with: drivers, lorries made of a truck and a trailer, and
 * the numbered pairs that join a lorry to a driver. Pairs are added one at a time, which numbers
 * their rows, raises use counts and records the row with its driver or among the driverless rows.
 * CalculateAll then lends lorries to drivers without one, averages the driver groups and
 * recalculates each pair. A pair's flag update makes the drivers choose their preferred row again,
 * unless a recalculation batch holds that back until the end. Searches return row numbers, and
 * CFleetLookups offers them to the model context, reading whichever fleet is current.
 */
#include "model/Resources.h"

#include "KLV/CriticalSection.h"
#include "KLV/Fetch.h"
#include "KLV/FetchFilter.h"
#include "KLV/Geodesy.h"
#include "KLV/IniFiles.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "model/EnginePause.h"
#include "model/ModelContext.h"
#include "params/Parameters.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

// ---- CDriver ------------------------------------------------------------------------------------

CDriver::CDriver() : maximumMinutesToConsiderRest(UserParameters().MaxTimeToConsiderRest) {}

// Calculates even when the read fails, so the derived fields are filled in both cases and the
// result tells only whether the record was read.
bool CDriver::Load(CFieldRecord& record)
{
    const bool read = TrevantorVariables().ReadEntity(ENTITY_DRIVER, *this, record, 0, nullptr);
    // Loops over addresses so that the clamped value is written back: a cost of -5 becomes 0, a
    // positive one stays.
    for (float* cost : {&hourlyCost, &extraHourlyCost, &nightCost, &lunchCost, &breakfastCost})
        *cost = std::max(*cost, 0.0f);
    // Row -1 means no pair yet: defaults are filled in, but the list of usable rows and the start
    // time are left as they are.
    CalculateFields(-1);
    return read;
}

namespace {

bool IsDeactivatedPair(const CLorryDriver& pair)
{
    return pair.deactivated != 0;
}

// A pair without a trailer counts as not using public transport.
bool UsesPublicTransport(const CLorryDriver& pair)
{
    const CTrailer* trailer = pair.GetTrailer();
    return trailer && trailer->publicTransportWhenEmpty != 0;
}

// Without a trailer the cost is 0, so such a pair never looks dearer than one whose trailer has a
// cost of zero or more.
float TrailerKmCost(const CLorryDriver& pair)
{
    const CTrailer* trailer = pair.GetTrailer();
    return trailer ? trailer->kmCost : 0.0f;
}

// Whether the driver moves from his current pair to the new one.
bool PrefersNewPair(const CLorryDriver* current, const CLorryDriver* next)
{
    // A missing or deactivated current pair gives way at once, even when the new one is null or
    // deactivated itself.
    if (!current || IsDeactivatedPair(*current))
        return true;
    // From here the current pair exists and is active. It is kept if either side has no lorry,
    // since there are no trailers to compare.
    if (!next || !current->lorry || !next->lorry || IsDeactivatedPair(*next))
        return false;
    if (UsesPublicTransport(*current))
        return false;
    // The cost must be strictly lower: from 0.60 to 0.50 the driver moves, from 0.50 to 0.50 he
    // stays. On equal costs the pair met first therefore wins.
    return UsesPublicTransport(*next) || TrailerKmCost(*current) > TrailerKmCost(*next);
}

// Turns a row number that may be stale or -1 into a pair, or null when it lies outside the list.
CLorryDriver* PairAt(int row)
{
    CLorriesDrivers& pairs = Resources().pairs;
    return row >= 0 && row < pairs.GetSize() ? pairs[row] : nullptr;
}

} // namespace

// Fills the defaults, chooses the driver's main row and lists the rows he may use. It runs once
// for each of his pairs, so each step must accept values that an earlier run already set. The
// defaults come first because the meal and clock steps compare against the working window.
void CDriver::CalculateFields(int row)
{
    CEnginePause pause("CDriver::CalculateFields");
    const CUserParameters& parameters = UserParameters();
    // A window of 0 to 0 counts as not given, just like an unset one.
    if ((workingWindow.start == 0 && workingWindow.end == 0) || workingWindow.IsUnset())
        workingWindow = CTimeWindow(parameters.WTFrom, parameters.WTTo);
    if (maximumDrivingMinutes == 0)
        maximumDrivingMinutes = parameters.MaxDrivingTime;
    if (maximumWorkingMinutes == 0)
        maximumWorkingMinutes = parameters.MaxWorkingTime;
    // Must follow the step above, so that a missing limit copies the resolved maximum and not a
    // zero.
    if (maximumWorkingMinutesWithCuts == 0)
        maximumWorkingMinutesWithCuts = maximumWorkingMinutes;
    workingWindow.Normalize(parameters.StartTimeToday);

    // Tests each row offered against the row held so far, so after a pass over the pairs the
    // preferred one remains.
    if (pairRow == -1 || PrefersNewPair(PairAt(pairRow), PairAt(row)))
        pairRow = row;

    // A driver has no index until CalculateAll numbers him; before that his row list is left
    // alone.
    if (row >= 0 && index >= 0) {
        // Own rows and, when vehicles may go without driver, driverless ones, in row order.
        pairRows.SetSize(0);
        // The row being calculated goes to the front, whatever its number; the others follow in
        // ascending order.
        pairRows.Add(static_cast<unsigned int>(row));
        // A named empty vector lets the reference below bind to either choice without copying the
        // driverless rows.
        static const std::vector<int> none;
        const std::vector<int>& driverless =
            parameters.PermitirVehiculosSinConductor ? Resources().pairs.GetDriverlessRows() : none;
        // Merges two ascending lists. With own rows 2 and 5, driverless rows 1 and 4, and row 5
        // being calculated, the result is 5, 1, 2, 4. It relies on both lists being kept in
        // ascending order by Add and RemovePair.
        auto own = ownRows.begin();
        auto free = driverless.begin();
        while (own != ownRows.end() || free != driverless.end()) {
            const bool takeOwn = free == driverless.end() || (own != ownRows.end() && *own < *free);
            const int next = takeOwn ? *own++ : *free++;
            // Skips the row already placed at the front. A driverless row needs no such test,
            // because it cannot also be one of the driver's own.
            if (!takeOwn || next != row)
                pairRows.Add(static_cast<unsigned int>(next));
        }
    }

    // A lunch limit more than 2880 minutes, two days, from zero in either direction is replaced by
    // 0; an unset one keeps its mark.
    for (int32_t* end : {&lunchWindow.start, &lunchWindow.end})
        if (*end != kUnsetTime && (*end < -2880 || *end > 2880))
            *end = 0;
    // A lunch that ends before work begins, or just as it begins, is dropped together with its
    // duration.
    if (lunchWindow.end <= workingWindow.start) {
        lunchWindow = CTimeWindow();
        lunchMinutes = 0;
    }
    // Clears just the duration, so the breakfast time itself stays readable.
    if (breakfastTime <= workingWindow.start)
        breakfastMinutes = 0;

    const CModelContext& context = ModelContext();
    // Waits for a pair, so a driver loaded without one gets his current day off at a later
    // calculation.
    if (pairRow != -1 && daysOff.GetSize() > 0)
        currentOffDayWindow = daysOff.FindFirstWindowFrom(context.planningDate);

    const trv::OleDate& planning = context.planningDate;
    // The real time counts just outside an engine step and when no sequence was loaded; an invalid
    // or zero planning date also leaves the window alone.
    if (row != -1 && parameters.ComenzarPlanificacionConHoraReal && !trv::GetCurrentStepEngine() &&
        !context.hasLoadedSequence && planning.IsValid() && planning.GetValue() != 0.0) {
        const TClockReading now = context.clock();
        // Applies when planning today and the clock's hour is past the starting hour. With a start
        // of 480 (8:00), 8:45 changes nothing because 8 is not above 8, while 9:10 moves the start
        // to 550.
        if (planning.GetYear() == now.year && planning.GetMonth() == now.month &&
            planning.GetDay() == now.day && now.hour > workingWindow.start / 60) {
            workingWindow.start = now.hour * 60 + now.minute;
            if (workingWindow.end <= workingWindow.start)
                workingWindow.end = workingWindow.start + workingWindow.end + maximumWorkingMinutes;
        }
    }
}

// ---- CDrivers -----------------------------------------------------------------------------------

CDriver* CDrivers::FindDriver(const std::string& code) const
{
    // Letter case is ignored and the first match wins; null when no driver has the code.
    for (CDriver* driver : *this)
        if (trv::EqualsNoCase(driver->code, code))
            return driver;
    return nullptr;
}

// Appends at the end, which LoadDriver relies on when it takes back a driver that failed to load.
CDriver* CDrivers::AddNew()
{
    auto* driver = new CDriver;
    Add(driver);
    return driver;
}

// Gives the driver for a record, new or already known. Check the result before isNew: on a null
// result isNew may be untouched or already 1.
CDriver* CDrivers::LoadDriver(CFieldRecord& record, int& isNew)
{
    const CUserParameters& parameters = UserParameters();
    const bool withoutDriver = parameters.PermitirVehiculosSinConductor != 0;
    int width = -1;
    // Where a driver is mandatory the code is read with the field's maximum width, or 500 when
    // none is known. Where pairs may go without one, -1 is passed and the field is not required.
    if (!withoutDriver) {
        width = TrevantorVariables().GetMaxChars("DRIVER_CODE");
        if (width == -1)
            width = 500;
    }
    const std::string code =
        record.GetFieldString("DRIVER_CODE", "", width, {.required = !withoutDriver});
    // No code means no driver, which is a normal outcome when vehicles may go without one.
    if (code.empty())
        return nullptr;
    if (CDriver* found = FindDriver(code)) {
        // A repeated code is an error just when drivers are mandatory and resources must always be
        // added. Otherwise the known driver is returned and the rest of the record is not read
        // into him.
        if (!withoutDriver && parameters.SiempreAñadirRecursos) {
            trv::GetUserPrompt().ShowMessage("ErrorDriverDuplicate",
                                             TranslateFormat("ErrorDriverDuplicate", code),
                                             trv::MessageKind::Error);
            return nullptr;
        }
        isNew = 0;
        return found;
    }
    isNew = 1;
    CDriver* driver = AddNew();
    // The days off are filtered by the driver's code, so they can be read only after the record
    // has filled it.
    if (driver->Load(record)) {
        LoadDaysOff(*driver);
        return driver;
    }
    // The driver just added is still the last one, so this removes him and leaves the list as it
    // was.
    RemoveAt(GetSize() - 1);
    return nullptr;
}

// Names a file that sits beside the resources file: "fleet.veh" with ".fst" gives "fleet.fst".
// When the replacement yields nothing the extension is appended to the whole name instead.
std::string FleetCompanionFile(const std::string& resourcesFile, const std::string& extension)
{
    std::string companion = trv::ReplaceFinalExtension(resourcesFile, ".veh", extension);
    return companion.empty() ? resourcesFile + extension : companion;
}

// Builds the condition that selects one driver's days off, putting his code wherever the format
// holds the code field's name.
std::string DriverDaysOffFilter(const std::string& whereFormat, const std::string& code)
{
    static const std::string placeholder = CDateTable::CodeField;
    // A format that never mentions the code field could not tell drivers apart, so it is ignored
    // in favour of a plain equality.
    if (whereFormat.empty() || whereFormat.find(placeholder) == std::string::npos)
        return placeholder + "=" + QuoteFilterValue(code);
    std::string filter;
    size_t from = 0;
    // The search goes on in the format, past the placeholder, and not in the text built so far. A
    // code that happens to contain the placeholder is therefore not replaced again.
    for (size_t at = whereFormat.find(placeholder); at != std::string::npos;
         at = whereFormat.find(placeholder, from)) {
        filter.append(whereFormat, from, at - from);
        from = at + placeholder.size();
        // The characters on both sides tell whether the format brings its own quotes. At either
        // end of the text '\0' stands in, which matches no quote.
        const char before = at > 0 ? whereFormat[at - 1] : '\0';
        const char after = from < whereFormat.size() ? whereFormat[from] : '\0';
        if ((before == '\'' || before == '"') && after == before) {
            // Already quoted by the company: only that quote needs doubling.
            std::string value = code;
            // Between single quotes O'Hara becomes O''Hara, while a double quote in the code would
            // stay single.
            trv::ReplaceAllInPlace(value, std::string(1, before), std::string(2, before));
            filter += value;
        } else {
            filter += QuoteFilterValue(code);
        }
    }
    // Keeps what follows the last placeholder, such as a further condition.
    filter.append(whereFormat, from, std::string::npos);
    return filter;
}

namespace {

// Days off matter just in scheduling mode 1 with the day-off option on; both loaders return early
// otherwise.
bool DaysOffAreRead()
{
    const CUserParameters& parameters = UserParameters();
    return parameters.SchedulingTime == 1 && parameters.DayOff != 0;
}

} // namespace

// Reads the days off shared by the drivers. It must run before drivers are loaded, because
// LoadDaysOff copies these windows into each of them. Source kind 1 reads a file beside the
// resources file; other kinds go through a definition of their own.
void CDrivers::LoadGeneralDaysOff()
{
    if (!DaysOffAreRead() || !daysOffSource.definitions)
        return;
    if (daysOffSource.sourceKind == 1)
        generalDaysOff.ReadDaysOff(*daysOffSource.definitions, "INT_DAYOFF_ALL",
                                   FleetCompanionFile(daysOffSource.resourcesFile, ".fstall"), 1,
                                   "", false);
    else
        generalDaysOff.ReadDaysOff(*daysOffSource.definitions, "ALL_DAYOFF", "", 1, "", false);
    generalDaysOff.FindFirstWindowFrom(ModelContext().planningDate);
}

// Rebuilds one driver's table from the general windows followed by his own.
void CDrivers::LoadDaysOff(CDriver& driver) const
{
    if (!DaysOffAreRead() || !daysOffSource.definitions)
        return;
    CDateTable& days = driver.daysOff;
    // Starting from an empty table keeps a second load from doubling the windows.
    days.RemoveAll();
    // The general mark travels with each copy; RefreshGeneralDaysOff later uses it to tell these
    // windows from the driver's own.
    for (const CDateWindow* window : generalDaysOff)
        days.AddWindow(window->startDate, window->endDate, window->description, window->code,
                       window->generalMark);
    if (daysOffSource.sourceKind == 1) {
        days.ReadDaysOff(*daysOffSource.definitions, "INT_DAYOFF_DRIVER",
                         FleetCompanionFile(daysOffSource.resourcesFile, ".fst"), 0,
                         std::string(CDateTable::CodeField) + "=" + QuoteFilterValue(driver.code),
                         false);
        return;
    }
    // Outside source kind 1 the company's ini file may supply its own condition; with an empty
    // entry the filter falls back to equality on the code.
    const std::string whereFormat =
        ReadIniString("DRIVER_DAYOFF_FORMAT", "WHERE_FORMAT", CFetch::GetCustomDataIniPath(), "");
    days.ReadDaysOff(*daysOffSource.definitions, "DRIVER_DAYOFF", "", 0,
                     DriverDaysOffFilter(whereFormat, driver.code), false);
}

// Gives up one use of the driver whose name and code both match, ignoring case. True means he was
// removed from the list; false covers both a driver still in use and one not found.
bool CDrivers::Release(const std::string& name, const std::string& code)
{
    const std::string upperName = trv::ToUpper(name);
    const std::string upperCode = trv::ToUpper(code);
    for (int i = 0; i < GetSize(); ++i) {
        CDriver* driver = (*this)[i];
        if (trv::ToUpper(driver->name) != upperName || trv::ToUpper(driver->code) != upperCode)
            continue;
        // Counts of 0 and 1 both mean nobody else needs him. A count of 3 drops to 2 and he stays.
        if (driver->useCount < 2) {
            RemoveAt(i);
            return true;
        }
        --driver->useCount;
        return false;
    }
    return false;
}

// Replaces the general windows in each driver's table after the shared list has changed, leaving
// his own windows in place.
void CDrivers::RefreshGeneralDaysOff()
{
    const trv::OleDate& planningDate = ModelContext().planningDate;
    for (CDriver* driver : *this) {
        CDateTable& days = driver->daysOff;
        // Runs backwards because a removal shifts the later windows down, and a forward loop would
        // skip the one after it.
        for (int i = days.GetSize() - 1; i >= 0; --i)
            if (days[i]->generalMark)
                days.RemoveAt(i);
        for (const CDateWindow* window : generalDaysOff)
            days.AddWindow(window->startDate, window->endDate, window->description, window->code,
                           window->generalMark);
        // Merging waits until the new general windows are in, so that they take part in it.
        days.MergeWindows(planningDate);
    }
}

// ---- CDriversData -------------------------------------------------------------------------------

void CDriversData::ResetPlanningData(int driverCount)
{
    // Drops the old records and creates one per driver, in driver order.
    value = 0;
    SetSize(0);
    for (int i = 0; i < driverCount; ++i)
        Add(new CDriverData);
    // A negative count would turn into a huge size when cast, so it is taken as zero.
    counters.assign(static_cast<size_t>(std::max(driverCount, 0)), 0);
    // Comes last because it fills the records created above.
    ResetRecords();
}

// Brings the existing records back to their starting state without recreating them. Slots serve
// when HayEscobas is set and scheduling is not in mode 1; otherwise each record holds one entry
// per available day.
void CDriversData::ResetRecords()
{
    const CUserParameters& parameters = UserParameters();
    const bool bySlots = parameters.HayEscobas && parameters.SchedulingTime != 1;
    const int days = std::max(parameters.AvailableDays, 0);
    for (CDriverData* record : *this) {
        if (bySlots) {
            record->slots.Create(288, 1);
        } else {
            // Sized once; later resets only refill.
            if (record->dayPairs.GetSize() != days)
                record->dayPairs.SetSize(days);
            std::fill(record->dayPairs.begin(), record->dayPairs.end(),
                      static_cast<unsigned short>(0xFFFF));
        }
        record->value = -1;
    }
}

// ---- Lorries ------------------------------------------------------------------------------------

CLorry* CLorries::Add(CTruck* truck, CTrailer* trailer)
{
    // At least one part is needed. A known combination returns the same lorry and leaves the use
    // counts alone; a new one raises the count of each part it has. Parts are compared by address,
    // so two trucks with equal codes make two lorries.
    if (!truck && !trailer)
        return nullptr;
    for (CLorry* lorry : *this)
        if (lorry->truck == truck && lorry->trailer == trailer)
            return lorry;
    if (truck)
        ++truck->useCount;
    if (trailer)
        ++trailer->useCount;
    auto* lorry = new CLorry(truck, trailer);
    // The base class is named because this class's own Add, which takes a truck and a trailer,
    // hides the one that appends.
    CSmartPtrArray<CLorry>::Add(lorry);
    return lorry;
}

// Lower priority numbers come first, then lower rows: priority 1 at row 7 goes before priority 2
// at row 3.
int CPossibleDrivers::Compare(CLorryDriver* a, CLorryDriver* b) const
{
    if (a->driverPriority != b->driverPriority)
        return a->driverPriority < b->driverPriority ? -1 : 1;
    if (a->row != b->row)
        return a->row < b->row ? -1 : 1;
    return 0;
}

void FillTransportCardTypes(CSmartStringArray& names)
{
    names.SetSize(0);
    for (const char* key : {"Nacional", "Comarcal", "Local"})
        names.Add(Translate(key));
}

// ---- CLorryDriver -------------------------------------------------------------------------------

namespace {

// Black appears twice, so two different indexes can share a colour. kRoutePaletteSize must not
// exceed the 46 entries, or RoutePaletteColor would read past the end.
constexpr ColorRef kPalette[46] = {
    MakeRgb(255, 255, 0),   MakeRgb(0, 255, 0),     MakeRgb(255, 0, 0),     MakeRgb(255, 0, 255),
    MakeRgb(0, 0, 255),     MakeRgb(0, 255, 255),   MakeRgb(0, 0, 0),       MakeRgb(127, 127, 0),
    MakeRgb(0, 127, 0),     MakeRgb(127, 0, 0),     MakeRgb(127, 0, 127),   MakeRgb(0, 0, 127),
    MakeRgb(0, 127, 127),   MakeRgb(127, 127, 127), MakeRgb(0, 0, 191),     MakeRgb(0, 191, 0),
    MakeRgb(0, 191, 191),   MakeRgb(191, 0, 0),     MakeRgb(191, 0, 191),   MakeRgb(191, 191, 0),
    MakeRgb(191, 191, 191), MakeRgb(0, 127, 255),   MakeRgb(127, 0, 255),   MakeRgb(127, 127, 255),
    MakeRgb(0, 255, 127),   MakeRgb(127, 255, 0),   MakeRgb(127, 255, 127), MakeRgb(127, 255, 255),
    MakeRgb(255, 0, 127),   MakeRgb(255, 127, 0),   MakeRgb(255, 127, 127), MakeRgb(255, 127, 255),
    MakeRgb(255, 255, 127), MakeRgb(0, 127, 191),   MakeRgb(127, 0, 191),   MakeRgb(127, 127, 191),
    MakeRgb(0, 191, 127),   MakeRgb(127, 191, 0),   MakeRgb(127, 191, 127), MakeRgb(127, 191, 191),
    MakeRgb(191, 0, 127),   MakeRgb(191, 127, 0),   MakeRgb(191, 127, 127), MakeRgb(191, 127, 191),
    MakeRgb(191, 191, 127), MakeRgb(0, 0, 0),
};

// One coordinate at the marker value is enough to make the place not located.
bool IsLocated(const TLocationData& location)
{
    return location.coordinates.longitude != kNotLocatedCoordinate &&
           location.coordinates.latitude != kNotLocatedCoordinate;
}

} // namespace

// Recalculates the parts first, then the pair's own defaults, then the flags. The argument goes on
// to UpdateFlags: 1 packs the fields into the flags, another value unpacks them.
void CLorryDriver::CalculateFields(int pack)
{
    {
        // The pause lasts for the inner block; the colour text is parsed after it ends.
        CEnginePause pause("CLorryDriver::CalculateFields");
        if (CTrailer* trailer = GetTrailer())
            trailer->CalculateFields(overload[0], overload[1], overload[2]);
        if (CTruck* truck = GetTruck())
            truck->ResolveSpeedAndWarehouse();
        if (driver) {
            driver->CalculateFields(row);
            const CTruck* truck = GetTruck();
            // A driver without a base of his own takes the truck's. A base he already has is never
            // overwritten here, so the first truck with a base code decides.
            if (truck && !truck->base.code.empty() && driver->base.code.empty())
                driver->base = truck->base;
            // -1 means not set yet; a real pair then gets 5 and a fictitious one 0.
            if (driver->equalWorkTable == -1)
                driver->equalWorkTable = fictitious ? 0 : 5;
        }
        if (maximumDistanceWithoutDriving == -1.0f)
            maximumDistanceWithoutDriving = UserParameters().MaxDstNoDrive;
        // Zero is taken as not given and becomes the neutral factor 1.
        if (CTruck* truck = GetTruck(); truck && truck->ability == 0.0f)
            truck->ability = 1.0f;
        // Also asks for a recalculation of the fleet's drivers, so calculating many pairs outside
        // a batch repeats that work for each one.
        UpdateFlags(pack);
        // A value that fits in 24 bits is a chosen colour: 0xFFFFFF counts as set, 0x1000000 does
        // not. GetColor reads the result.
        customColorSet = customColor < 0x1000000 ? 1 : 0;
        availableDays = UserParameters().AvailableDays;
    }
    if (!resourceColor.empty())
        resourceRgb = static_cast<int32_t>(ParseRgbText(resourceColor));
}

// Keeps the separate fields and the flag bits in step, in the direction the argument gives. Use 1
// after changing a field and 0 after changing a bit, or the change is overwritten by the old side.
void CLorryDriver::UpdateFlags(int pack)
{
    if (pack == 1) {
        // Rebuilds the whole value, so a bit other than these four is lost. The missing-lorry bit
        // is derived here and has no field to be unpacked into.
        flags = (deactivated ? PAIR_DEACTIVATED : 0) | (frozen ? PAIR_FROZEN : 0) |
                (warehouseRejected ? PAIR_WAREHOUSE_REJECTED : 0) |
                (lorry ? 0 : PAIR_WITHOUT_LORRY);
    } else {
        deactivated = (flags & PAIR_DEACTIVATED) ? 1 : 0;
        frozen = (flags & PAIR_FROZEN) ? 1 : 0;
        warehouseRejected = (flags & PAIR_WAREHOUSE_REJECTED) ? 1 : 0;
    }
    // A driver's choice of pair depends on which pairs are deactivated, so the choice is made
    // again after a flag change.
    Resources().pairs.RecalculateDrivers();
}

// Changes the bit first and then unpacks; packing here would restore the old state from the
// fields.
void CLorryDriver::SetFlag(int bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
    UpdateFlags(0);
}

// The searches compare stored codes and plates with upper-case text, so a pair that skipped this
// step could not be found by a lower-case code.
void CLorryDriver::MakeCodesUpper()
{
    if (driver) {
        driver->code = trv::ToUpper(driver->code);
        driver->name = trv::ToUpper(driver->name);
    }
    if (CTruck* truck = GetTruck())
        truck->MakeUpper();
    if (CTrailer* trailer = GetTrailer())
        trailer->MakeUpper();
}

// A pair without a truck counts as not located. Start and end base are both needed, and the
// warehouse as well when loading is part of the problem.
bool CLorryDriver::IsNotLocated() const
{
    const CTruck* truck = GetTruck();
    if (!truck || !IsLocated(truck->base) || !IsLocated(truck->endBase))
        return true;
    return UserParameters().LoadingProblem == 1 && !IsLocated(truck->warehouse);
}

// In C++ the remainder of a negative number is negative, so the size is added and the remainder
// taken again: index -1 gives the last colour used, and an index equal to the size gives the
// first.
uint32_t RoutePaletteColor(int index)
{
    return kPalette[((index % kRoutePaletteSize) + kRoutePaletteSize) % kRoutePaletteSize];
}

// A chosen colour wins; otherwise the truck's highest row picks from the palette, so pairs sharing
// a truck share a colour. With neither, the low 24 bits of the custom value are used.
uint32_t CLorryDriver::GetColor() const
{
    const CTruck* truck = GetTruck();
    uint32_t color = static_cast<uint32_t>(customColor) & 0xFFFFFFu;
    if (!customColorSet && truck) {
        const int highest = truck->highestRow;
        color = RoutePaletteColor(highest);
    }
    return color + 0x02000000u;
}

// The first condition that holds decides, so the order of the tests is the order of importance.
uint32_t CLorryDriver::GetStateColor(const TPairTripsView& trips, const TStateColors& colors) const
{
    if (trips.hasCopies)
        return colors.ByKey("ClonEscoba");
    // Tested before the frozen flag, so an idle frozen vehicle shows as not working. Fictitious
    // and deactivated pairs go on to the later tests.
    if (trips.accumulatedMinutes == 0 && trips.currentTripUnloads == 0 && !fictitious &&
        !(flags & PAIR_DEACTIVATED))
        return colors.ByKey("NonWorkingVehicles");
    if (flags & PAIR_FROZEN)
        return colors.ByKey("Frozen");
    if (IsNotLocated())
        return colors.ByKey("NotLocated");
    // Listed from most to least important. With state flags 0x3 both "Late" and "Work" apply, and
    // "Late" is returned because it comes first. An entry with several bits matches when one of
    // them is set.
    const struct
    {
        uint32_t bits;
        const char* key;
    } states[] = {{0x200, "IncompatibilidadImposible"},
                  {0x460, "BadAssigned"},
                  {0x1, "Late"},
                  {0x2, "Work"},
                  {0x4, "Drive"},
                  {0x8, "Overload"},
                  {0x10, "Underload"}};
    for (const auto& state : states)
        if (trips.stateFlags & state.bits)
            return colors.ByKey(state.key);
    return colors.ByKey((flags & PAIR_DEACTIVATED) ? "Deactivated" : "Normal");
}

// Needs a pair with no flag set and a driver priority of at most 1. If there is a lorry, it must
// have a truck whose base is placed on a node.
bool CLorryDriver::IsFreelyUsable() const
{
    const CTruck* truck = GetTruck();
    return flags == 0 && (!lorry || (truck && truck->base.nodeIndex >= 0)) && driverPriority <= 1;
}

// This and the getters below give an empty text for a missing part, so searching for an empty code
// also finds pairs without that part.
std::string CLorryDriver::GetTruckCode() const
{
    return GetTruck() ? GetTruck()->code : std::string();
}
std::string CLorryDriver::GetTruckPlate() const
{
    return GetTruck() ? GetTruck()->plate : std::string();
}
std::string CLorryDriver::GetTrailerCode() const
{
    return GetTrailer() ? GetTrailer()->code : std::string();
}
std::string CLorryDriver::GetTrailerPlate() const
{
    return GetTrailer() ? GetTrailer()->plate : std::string();
}
std::string CLorryDriver::GetDriverCode() const
{
    return driver ? driver->code : std::string();
}
std::string CLorryDriver::GetDriverName() const
{
    return driver ? driver->name : std::string();
}
CTimeWindow CLorryDriver::GetDriverTimeWindow() const
{
    return driver ? driver->workingWindow : CTimeWindow();
}

// ---- CLorriesDrivers ----------------------------------------------------------------------------

CLorryDriver* CLorriesDrivers::Find(const CLorry* lorry, const CDriver* driver) const
{
    // Compares addresses, and null equals null: a lorry without a driver is found by passing a
    // null driver.
    for (CLorryDriver* pair : *this)
        if (pair->lorry == lorry && pair->driver == driver)
            return pair;
    return nullptr;
}

// Returns the pair for this lorry and driver, creating it if needed. A known pair comes back with
// existed at 1 and no count raised, so adding it twice does not count its parts twice.
CLorryDriver* CLorriesDrivers::Add(CLorry* lorry, CDriver* driver, int& existed)
{
    existed = 1;
    if (CLorryDriver* found = Find(lorry, driver))
        return found;
    existed = 0;
    if (driver)
        ++driver->useCount;
    if (lorry)
        ++lorry->useCount;
    auto* pair = new CLorryDriver(lorry, driver);
    CSmartPtrArray<CLorryDriver>::Add(pair);
    // The row must be set before the lists below store it and before CalculateFields offers it to
    // the driver.
    pair->row = GetSize() - 1;
    if (driver)
        driver->ownRows.push_back(pair->row);
    else
        m_driverlessRows.push_back(pair->row);
    pair->MakeCodesUpper();
    pair->requirements.Init(ModelContext().requirementDefinitions.GetSize());
    // Packs the new pair's fields into its flags and, through them, recalculates the drivers. Hold
    // a CDriverRecalculationBatch while adding many pairs, so that this happens once.
    pair->CalculateFields(1);
    return pair;
}

// Removes a pair and numbers the rest again: taking row 1 out of four turns rows 2 and 3 into 1
// and 2. A row outside the list is ignored.
void CLorriesDrivers::RemovePair(int row)
{
    if (row < 0 || row >= GetSize())
        return;
    RemoveAt(row);
    // The stored rows no longer fit after the shift. Refilling them in row order keeps them
    // ascending, which the merge in CDriver::CalculateFields needs.
    m_driverlessRows.clear();
    for (CDriver* driver : Resources().drivers)
        driver->ownRows.clear();
    for (int i = 0; i < GetSize(); ++i) {
        CLorryDriver& pair = *(*this)[i];
        pair.row = i;
        if (pair.driver)
            pair.driver->ownRows.push_back(i);
        else
            m_driverlessRows.push_back(i);
        // Rows rise through the loop, so a trailer shared by several pairs ends with the highest,
        // and so does the truck coupled to it.
        if (CTrailer* trailer = pair.GetTrailer()) {
            trailer->pairRows[0] = trailer->pairRows[1] = i;
            if (CTruck* truck = pair.GetTruck())
                truck->highestRow = i;
        }
    }
}

// Within a batch this just notes the request; the end of the outermost batch carries it out.
void CLorriesDrivers::RecalculateDrivers()
{
    if (m_recalculationBatches > 0) {
        m_recalculationPending = true;
        return;
    }
    m_recalculationPending = false;
    // A driver with several pairs is calculated once for each, in row order, which lets him
    // compare them and keep the preferred one.
    for (int i = 0; i < GetSize(); ++i)
        if (CDriver* driver = (*this)[i]->driver)
            driver->CalculateFields(i);
}

// Holds back driver recalculations for as long as the object lives. Batches may be nested, because
// they are counted.
CDriverRecalculationBatch::CDriverRecalculationBatch(CLorriesDrivers& pairs) : m_pairs(pairs)
{
    ++m_pairs.m_recalculationBatches;
}

CDriverRecalculationBatch::~CDriverRecalculationBatch()
{
    // The count is lowered first; otherwise the call below would be put off again. Nothing runs if
    // no recalculation was requested.
    if (--m_pairs.m_recalculationBatches == 0 && m_pairs.m_recalculationPending)
        m_pairs.RecalculateDrivers();
}

// The row lists are emptied too, as their numbers would point into a list that no longer has those
// rows.
void CLorriesDrivers::RemoveAllPairs()
{
    SetSize(0);
    m_driverlessRows.clear();
    for (CDriver* driver : Resources().drivers)
        driver->ownRows.clear();
}

// Looks for a text in one field over a range of rows. The start is included and the end is not: 3
// to 6 looks at rows 3, 4 and 5. Backwards from 3 it looks at 3, 2, 1 and 0 and does not use the
// end, which must still be valid.
template <class Field>
int CLorriesDrivers::FindRanged(const std::string& text, int start, int end, bool exact,
                                bool backwards, Field field) const
{
    const int count = GetSize();
    if (start < 0 || start >= count)
        return -1;
    // -2 stands for the end of the list. Another end must lie after the start and within the list,
    // or nothing is searched.
    if (end == -2)
        end = count;
    else if (end <= start || end > count)
        return -1;
    // Just the searched text is converted; the stored values were made upper case when the pair
    // was added.
    const std::string upper = trv::ToUpper(text);
    auto matches = [&](int row) {
        const std::string value = field(*(*this)[row]);
        // A search that is not exact accepts the text anywhere in the value, so an empty text
        // matches the first row looked at.
        return exact ? value == upper : value.find(upper) != std::string::npos;
    };
    if (backwards) {
        for (int row = start; row >= 0; --row)
            if (matches(row))
                return row;
        return -1;
    }
    for (int row = start; row < end; ++row)
        if (matches(row))
            return row;
    return -1;
}

int CLorriesDrivers::FindByTrailerPlate(const std::string& text, int start, int end,
                                        bool exact) const
{
    return FindRanged(text, start, end, exact, false,
                      [](const CLorryDriver& p) { return p.GetTrailerPlate(); });
}
int CLorriesDrivers::FindByDriverCode(const std::string& text, int start, int end, bool exact,
                                      bool backwards) const
{
    return FindRanged(text, start, end, exact, backwards,
                      [](const CLorryDriver& p) { return p.GetDriverCode(); });
}
int CLorriesDrivers::FindByDriverName(const std::string& text, int start, int end, bool exact,
                                      bool backwards) const
{
    return FindRanged(text, start, end, exact, backwards,
                      [](const CLorryDriver& p) { return p.GetDriverName(); });
}
int CLorriesDrivers::FindByTruckPlate(const std::string& text, int start, int end, bool exact,
                                      bool backwards) const
{
    return FindRanged(text, start, end, exact, backwards,
                      [](const CLorryDriver& p) { return p.GetTruckPlate(); });
}

// Unlike FindRanged, a negative start is accepted and means the first row; a start past the end
// finds nothing.
template <class Match> int CLorriesDrivers::FindFrom(int start, Match match) const
{
    for (int row = std::max(start, 0); row < GetSize(); ++row)
        if (match(*(*this)[row]))
            return row;
    return -1;
}

int CLorriesDrivers::FindByTrailerCode(const std::string& code, int start) const
{
    const std::string upper = trv::ToUpper(code);
    return FindFrom(start, [&](const CLorryDriver& p) { return p.GetTrailerCode() == upper; });
}
int CLorriesDrivers::FindByTruckCode(const std::string& code, int start) const
{
    const std::string upper = trv::ToUpper(code);
    return FindFrom(start, [&](const CLorryDriver& p) { return p.GetTruckCode() == upper; });
}
// This and the following searches on several fields compare the texts as given, so callers must
// pass upper case to match the stored codes.
int CLorriesDrivers::FindByTrailerAndDriver(const std::string& trailer, const std::string& driver,
                                            int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTrailerCode() == trailer && p.GetDriverCode() == driver;
    });
}
int CLorriesDrivers::FindByTrailerPlateAndDriver(const std::string& trailer,
                                                 const std::string& driver, int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTrailerPlate() == trailer && p.GetDriverCode() == driver;
    });
}
int CLorriesDrivers::FindByTruckAndDriver(const std::string& truck, const std::string& driver,
                                          int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTruckCode() == truck && p.GetDriverCode() == driver;
    });
}
int CLorriesDrivers::FindByTruckPlateAndDriver(const std::string& truck, const std::string& driver,
                                               int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTruckPlate() == truck && p.GetDriverCode() == driver;
    });
}
int CLorriesDrivers::FindByTrailerAndTruck(const std::string& trailer, const std::string& truck,
                                           int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTrailerCode() == trailer && p.GetTruckCode() == truck;
    });
}
int CLorriesDrivers::FindByTrailerAndTruckPlates(const std::string& trailer,
                                                 const std::string& truck, int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTrailerPlate() == trailer && p.GetTruckPlate() == truck;
    });
}
int CLorriesDrivers::FindByCodes(const std::string& trailer, const std::string& truck,
                                 const std::string& driver, int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTrailerCode() == trailer && p.GetTruckCode() == truck &&
               p.GetDriverCode() == driver;
    });
}
int CLorriesDrivers::FindByPlates(const std::string& trailer, const std::string& truck,
                                  const std::string& driver, int start) const
{
    return FindFrom(start, [&](const CLorryDriver& p) {
        return p.GetTrailerPlate() == trailer && p.GetTruckPlate() == truck &&
               p.GetDriverCode() == driver;
    });
}

// Finds the best pair for three codes, any of which may be empty. A match on the three together is
// returned if there is one; otherwise the result of ever looser searches is, or -1. The row
// argument receives the outcome of those searches.
int CLorriesDrivers::FindLorryDriver(const std::string& trailer, const std::string& truck,
                                     const std::string& driverCode, int& row) const
{
    int primary = FindByCodes(trailer, truck, driverCode, 0);
    if (primary < 0)
        primary = FindByPlates(trailer, truck, driverCode, 0);
    row = primary;
    // Looser searches begin after the full match; without one, -1 + 1 gives row 0.
    const int start = primary + 1 > 0 ? primary + 1 : 0;
    auto found = [&] { return row >= 0 && (*this)[row]->lorry; };
    // Each step runs only while no pair with a lorry has been found; a driver-only pair found
    // is kept but lets the next step try.
    auto step = [&](bool applies, auto first, auto second) {
        // A pair with a lorry ends the search, so the order of the calls below is the order of
        // preference. In each step codes are tried before plates.
        if (found() || !applies)
            return;
        row = first();
        if (row < 0)
            row = second();
    };
    const bool a = !trailer.empty();
    const bool b = !truck.empty();
    const bool c = !driverCode.empty();
    // Trailer combinations come before the truck ones. If trailer R1 is unknown and truck T7 sits
    // in row 4 with another driver, the steps fail until the last, which gives row 4. No step uses
    // the driver alone.
    step(
        a && c, [&] { return FindByTrailerAndDriver(trailer, driverCode, start); },
        [&] { return FindByTrailerPlateAndDriver(trailer, driverCode, start); });
    step(
        a && b, [&] { return FindByTrailerAndTruck(trailer, truck, start); },
        [&] { return FindByTrailerAndTruckPlates(trailer, truck, start); });
    step(
        a, [&] { return FindByTrailerCode(trailer, start); },
        [&] { return FindByTrailerPlate(trailer, start, -2, true); });
    step(
        b && c, [&] { return FindByTruckAndDriver(truck, driverCode, start); },
        [&] { return FindByTruckPlateAndDriver(truck, driverCode, start); });
    step(
        b, [&] { return FindByTruckCode(truck, start); },
        [&] { return FindByTruckPlate(truck, start, -2, true, false); });
    // The full match is returned even when its pair has no lorry.
    return primary >= 0 ? primary : row;
}

// Refreshes the whole fleet after loading or editing. Lorries are lent first, then groups and
// driver indexes are set, then old row choices are cleared, and last the pairs are calculated.
void CLorriesDrivers::CalculateAll()
{
    // Each pair's calculation below calculates its own driver; the recalculation of every
    // driver its flags ask for runs once, after the last pair.
    const CDriverRecalculationBatch batch(*this);
    minimumCostPerDay = 0;
    minimumWorkingMinutesPerDay = 0;
    maximumAccumulatedDays = 0;
    // Must come before the loop that sets each driver's row to -1, because the lorry is chosen by
    // that row.
    AssignLorriesToDrivers();

    CDrivers& drivers = Resources().drivers;
    // Each equal group's sums, added in the drivers' order.
    struct TGroupSums
    {
        float cost = 0;
        float minutes = 0;
        int count = 0;
    };
    std::unordered_map<std::string, TGroupSums> groups;
    for (const CDriver* driver : drivers) {
        TGroupSums& sums = groups[driver->equalGroup];
        // A driver without accumulated days has no daily average; he adds nothing to his group but
        // still receives its figures below.
        if (driver->accumulatedDays == 0)
            continue;
        const auto days = static_cast<float>(driver->accumulatedDays);
        // Sums daily averages, so each driver weighs the same: 300 over 3 days and 100 over 2 give
        // 100 and 50, a group mean of 75 and not 400 / 5 = 80.
        sums.cost += driver->accumulatedCost / days;
        sums.minutes += static_cast<float>(driver->accumulatedWorkingMinutes) / days;
        ++sums.count;
    }
    for (int i = 0; i < drivers.GetSize(); ++i) {
        CDriver& driver = *drivers[i];
        // The index has to be set before the pairs are calculated, because drivers list their
        // usable rows only once they have one.
        driver.index = i;
        const TGroupSums& sums = groups[driver.equalGroup];
        const float count = static_cast<float>(sums.count);
        driver.equalGroupCount = sums.count;
        // A group in which nobody has accumulated days has a count of 0; its zero sum is used
        // without dividing.
        driver.equalGroupCostPerDay = sums.count != 0 ? sums.cost / count : sums.cost;
        driver.equalGroupWorkingMinutesPerDay =
            sums.count != 0 ? sums.minutes / count : sums.minutes;
    }

    for (int j = 0; j < GetSize(); ++j) {
        CLorryDriver& pair = *(*this)[j];
        if (CDriver* driver = pair.driver) {
            // Forgets the earlier choice, so that the calculation below picks among the present
            // pairs from scratch.
            driver->pairRow = -1;
            maximumAccumulatedDays = std::max(maximumAccumulatedDays, driver->accumulatedDays);
            const int days = driver->accumulatedDays;
            if (days != 0) {
                const float cost = driver->accumulatedCost;
                if ((cost / static_cast<float>(days) < minimumCostPerDay && cost != 0) ||
                    minimumCostPerDay == 0)
                    minimumCostPerDay = cost / static_cast<float>(days + 1);
                const int work = driver->accumulatedWorkingMinutes;
                if ((work / days < minimumWorkingMinutesPerDay && work != 0) ||
                    minimumWorkingMinutesPerDay == 0)
                    minimumWorkingMinutesPerDay = work / (days + 1);
            }
        }
        // A lorry with neither truck nor trailer is detached, so later tests for a lorry, and the
        // missing-lorry flag, treat the pair as having none.
        if (pair.lorry && !pair.lorry->truck && !pair.lorry->trailer)
            pair.lorry = nullptr;
        else if (CTrailer* trailer = pair.GetTrailer())
            trailer->pairRows[1] = j;
    }

    // Needs a loop of its own: choosing a row looks at other pairs, so the resets above must be
    // finished for the whole list first.
    for (CLorryDriver* pair : *this) {
        pair->CalculateFields(1);
        CalculatePossibleDrivers(*pair);
    }
}

// Counts rows, each at most once: first those freely usable, then those that a plannable order
// names as possible.
int CLorriesDrivers::CountUsableLorries() const
{
    int count = 0;
    std::vector<char> counted(static_cast<std::size_t>(GetSize()), 0);
    for (int row = 0; row < GetSize(); ++row)
        if ((*this)[row]->IsFreelyUsable()) {
            counted[static_cast<std::size_t>(row)] = 1;
            ++count;
        }
    // With rows 0 and 2 freely usable and two orders naming row 1, the result is 3, because the
    // second order finds row 1 already counted.
    for (const COrder* order : ModelContext().orders) {
        const int row = order->plan.possibleRow;
        if (!order->IsPlannable() || row >= GetSize() || counted[static_cast<std::size_t>(row)])
            continue;
        counted[static_cast<std::size_t>(row)] = 1;
        ++count;
    }
    return count;
}

void CLorriesDrivers::DeactivateExtraLorries(bool on)
{
    for (CLorryDriver* pair : *this)
        if (pair->fictitious != 0 || pair->reinforcement != 0)
            pair->SetDeactivated(on);
}

// Finds who can drive this pair's lorry and the earliest and latest start among them. It may
// shorten working windows, the other drivers' included, so it has to run after the pair's own
// driver is calculated.
void CLorriesDrivers::CalculatePossibleDrivers(CLorryDriver& pair)
{
    CLorry* lorry = pair.lorry;
    CDriver* driver = pair.driver;
    if (!lorry || !driver)
        return;
    lorry->firstStart = lorry->lastStart = kUnsetTime;
    pair.possibleDrivers.SetSize(0);
    // A lorry used once has a single start time, and its list of possible drivers stays empty.
    if (lorry->useCount < 2) {
        lorry->firstStart = lorry->lastStart = driver->workingWindow.start;
        return;
    }
    for (CLorryDriver* shared : *this) {
        CDriver* other = shared->driver;
        if (shared->lorry != lorry || !other)
            continue;
        CTimeWindow& mine = driver->workingWindow;
        CTimeWindow& theirs = other->workingWindow;
        if (other != driver) {
            // Ends a shift where the next driver takes over, provided the full working time fits
            // before that. For 360 to 1200 with 480 working minutes, a colleague starting at 900
            // cuts the end to 900, as 840 is below 900. One starting at 800 changes nothing.
            if (theirs.start < mine.end &&
                mine.start + driver->maximumWorkingMinutes < theirs.start)
                mine.end = theirs.start;
            // The same rule with the roles exchanged; here the other driver's window is shortened.
            if (mine.start < theirs.end && theirs.start + other->maximumWorkingMinutes < mine.start)
                theirs.end = mine.start;
        }
        const int start = theirs.start;
        if (lorry->firstStart == kUnsetTime)
            lorry->firstStart = start;
        if (lorry->lastStart == kUnsetTime)
            lorry->lastStart = start;
        // The first driver sets both limits; later ones can only widen the range.
        if (start < lorry->firstStart)
            lorry->firstStart = start;
        else if (lorry->lastStart < start)
            lorry->lastStart = start;
        if (pair.possibleDrivers.Find(shared) < 0)
            pair.possibleDrivers.Add(shared);
    }
    CPossibleDrivers& list = pair.possibleDrivers;
    std::stable_sort(list.begin(), list.end(),
                     [&list](CLorryDriver* a, CLorryDriver* b) { return list.Compare(a, b) < 0; });
}

// Gives a lorry to each driver who has none, when a suitable one exists. The lorry is shared with
// the pair it came from, not moved.
void CLorriesDrivers::AssignLorriesToDrivers()
{
    // Built before the first pick, which consults it. Without a matrix no driver may drive
    // anything and nothing is assigned.
    if (CDriverVehicleMatrix* matrix = Resources().driverVehicleMatrix)
        matrix->Build(GetSize());
    for (CLorryDriver* pair : *this) {
        if (pair->lorry || !pair->driver)
            continue;
        const CLorryDriver* chosen = PickLorryForDriver(pair->driver->pairRow);
        if (!chosen)
            continue;
        pair->lorry = chosen->lorry;
        pair->requirements.CopyFrom(chosen->requirements, true);
        // Raised inside the loop, so the next driver's pick already sees this use against its
        // limit.
        ++pair->lorry->useCount;
    }
}

namespace {

// Tells whether a lorry already has a driver in some pair, including one lent earlier in the same
// assignment.
bool LorryHasDrivenPair(const CLorriesDrivers& pairs, const CLorry* lorry)
{
    for (const CLorryDriver* pair : pairs)
        if (pair->lorry == lorry && pair->driver)
            return true;
    return false;
}

} // namespace

// Picks in two rounds: first the largest lorry that nobody drives yet, then a drawn one that may
// already have a driver. Null when neither round finds one.
CLorryDriver* CLorriesDrivers::PickLorryForDriver(int driverRow) const
{
    const CDriverVehicleMatrix* matrix = Resources().driverVehicleMatrix;
    auto mayDrive = [&](int row) {
        return matrix && driverRow >= 0 && matrix->MayDrive(driverRow, row);
    };
    // A candidate is a driverless pair whose trailer has towed class 0, used fewer times than the
    // limit, that this driver may drive. The trailer is tested before its fields are read.
    auto candidate = [&](const CLorryDriver& pair, int maximumUses) {
        const CTrailer* trailer = pair.GetTrailer();
        return !pair.driver && trailer && trailer->towedClass == 0 &&
               pair.lorry->useCount < maximumUses && mayDrive(pair.row);
    };
    // Largest capacity first, then the lowest row.
    std::vector<const CLorryDriver*> byCapacity;
    for (const CLorryDriver* pair : *this)
        if (pair->GetTrailer())
            byCapacity.push_back(pair);
    // The list was filled in row order and a stable sort keeps that order among equal capacities.
    std::stable_sort(byCapacity.begin(), byCapacity.end(),
                     [](const CLorryDriver* a, const CLorryDriver* b) {
                         return a->GetTrailer()->capacity[0] > b->GetTrailer()->capacity[0];
                     });
    for (const CLorryDriver* pair : byCapacity)
        if (candidate(*pair, 4) && !LorryHasDrivenPair(*this, pair->lorry))
            return const_cast<CLorryDriver*>(pair);

    const int count = GetSize();
    int candidates = 0;
    for (const CLorryDriver* pair : *this)
        candidates += candidate(*pair, 3) ? 1 : 0;
    // Also protects the code below, where zero candidates would mean a division by zero and a loop
    // without end.
    if (candidates == 0)
        return nullptr;
    // The seeded source stands in for the process-wide generator: same seed, same lorry.
    const auto draw = static_cast<int>(ModelContext().random() % 32768u);
    // Scales the draw to 0 up to count - 1: 16384 with 10 pairs gives 5, and with 3 candidates 5 %
    // 3 = 2 selects the third. The product is formed in 64 bits so that a long list cannot
    // overflow it.
    const int skip = static_cast<int>(static_cast<long long>(draw) * count / 32768);
    int passed = 0;
    // Needs no end condition: the number sought is below the count of candidates, so it is reached
    // within the first pass.
    for (int row = 0;; row = (row + 1) % count) {
        if (!candidate(*(*this)[row], 3))
            continue;
        if (passed++ == skip % candidates)
            return (*this)[row];
    }
}

// Names each pair's set of rejected warehouses and adds the names not yet present to the list.
// With three warehouses, rejecting the first and third gives mask 1 + 4 = 5 and the text "5".
int CLorriesDrivers::BuildWarehouseMasks(CSmartStringArray& masks)
{
    const CPairWarehouseRejections* rejections = Resources().warehouseRejections;
    const int warehouses = rejections ? rejections->GetWarehouseCount() : 0;
    for (CLorryDriver* pair : *this) {
        // Masks are kept between calls, so clear the text or set the mask to -1 after the
        // rejections change. Rejecting 32 of 32 also gives -1, which merely causes the same result
        // to be computed again.
        if (pair->warehouseMask == -1 || pair->warehouseMaskText.empty()) {
            uint32_t mask = 0;
            std::string whole;
            for (int w = 0; w < warehouses; ++w) {
                const bool rejected = rejections->IsRejected(pair->row, w);
                if (rejected)
                    mask |= 1u << (w % 32);
                whole += rejected ? '1' : '0';
            }
            pair->warehouseMask = static_cast<int32_t>(mask);
            // Beyond 32 warehouses a mask would fold warehouses together: the whole set names it.
            pair->warehouseMaskText =
                warehouses <= 32 ? trv::FormatC("%d", pair->warehouseMask) : whole;
        }
        if (masks.Find(pair->warehouseMaskText) < 0)
            masks.Add(pair->warehouseMaskText);
    }
    // Each pair forms a class of its own, numbered by its row, which is why the return value is
    // the number of pairs; the count of different masks is kept apart.
    for (CLorryDriver* pair : *this)
        pair->warehouseClass = pair->row;
    distinctWarehouseMasks = masks.GetSize();
    return GetSize();
}

// ---- The program-wide fleet ---------------------------------------------------------------------

namespace {
// The fleet is created on first use, and the language guarantees that this happens once even when
// several threads arrive together.
std::unique_ptr<CResources>& ResourcesHolder()
{
    static std::unique_ptr<CResources> instance = std::make_unique<CResources>();
    return instance;
}
} // namespace

// Publishes the fleet's address. The release order ensures that a thread reading it with acquire
// also sees the finished object.
CResources& FirstResources()
{
    CResources* instance = ResourcesHolder().get();
    g_resources.store(instance, std::memory_order_release);
    return *instance;
}

// Replaces the fleet with an empty one and destroys the old, so pointers to its pairs, drivers or
// trucks must not be kept across this call.
void ResetResources()
{
    ResourcesHolder() = std::make_unique<CResources>();
    g_resources.store(ResourcesHolder().get(), std::memory_order_release);
}

// ---- CFleetLookups ------------------------------------------------------------------------------

int CFleetLookups::GetPairCount() const
{
    return Resources().pairs.GetSize();
}

int CFleetLookups::FindByDriverCode(const std::string& driverCode) const
{
    return Resources().pairs.FindByDriverCode(driverCode, 0, -2, true, false);
}

// Passes on the returned row alone; the second result of the search is discarded.
int CFleetLookups::FindLorryDriver(const std::string& trailer, const std::string& truck,
                                   const std::string& driver) const
{
    int row = -1;
    return Resources().pairs.FindLorryDriver(trailer, truck, driver, row);
}

bool CFleetLookups::IsSweeperTrailer(int pairRow) const
{
    const CLorryDriver* pair = PairAt(pairRow);
    return pair && pair->GetTrailer() && pair->GetTrailer()->sweeper != 0;
}

// On false both outputs keep their former values. The driver row is his index in the driver list,
// which CalculateAll sets.
bool CFleetLookups::GetPairDriver(int pairRow, std::string& driverCode, int& driverRow) const
{
    const CLorryDriver* pair = PairAt(pairRow);
    if (!pair || !pair->driver)
        return false;
    driverCode = pair->driver->code;
    driverRow = pair->driver->index;
    return true;
}

// The address points into the truck itself, so it is valid only as long as that truck exists.
const TLocationData* CFleetLookups::GetTruckBase(int pairRow) const
{
    const CLorryDriver* pair = PairAt(pairRow);
    return pair && pair->GetTruck() ? &pair->GetTruck()->base : nullptr;
}

int CFleetLookups::GetWarehouseClass(int pairRow) const
{
    const CLorryDriver* pair = PairAt(pairRow);
    return pair ? pair->warehouseClass : -1;
}

// -1 marks a missing pair or trailer, which keeps it apart from a trailer whose capacity is 0.
float CFleetLookups::GetTrailerFirstCapacity(int pairRow) const
{
    const CLorryDriver* pair = PairAt(pairRow);
    return pair && pair->GetTrailer() ? pair->GetTrailer()->capacity[0] : -1.0f;
}

// Takes the first pair with a truck, even if that truck's base has no valid node; -1 when no pair
// has one.
int CFleetLookups::GetFirstBaseNode() const
{
    for (const CLorryDriver* pair : Resources().pairs)
        if (const CTruck* truck = pair->GetTruck())
            return truck->base.nodeIndex;
    return -1;
}

void InstallFleetLookups()
{
    // The context keeps just the address, so the object must outlive it. It holds no fleet of its
    // own and asks for the current one at each call, so it stays usable after ResetResources.
    static const CFleetLookups lookups;
    ModelContext().fleet = &lookups;
}
