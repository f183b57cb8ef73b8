/*
 * Helpers for editing trucks: they convert between stored values and what the controls show,
 * decide which controls apply, and add a truck, trailer and driver as a pair. Apart from Plan()
 * they are free functions that work on their arguments, save for a text width taken from the
 * global variables. Tank groups travel as text such as "1-2", which ParseTankGroups reads and
 * FormatTankGroups writes; RebuildTanks uses the parser to fill a tank list from edited rows.
 */
#include "dialogs/TrucksTab.h"

#include "KLV/NumberFormat.h"
#include "containers/SmartArray.h"
#include "controls/FormatEdit.h"
#include "controls/GeneralPageContainerDlg.h"
#include "model/Resources.h"
#include "model/Tanks.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <cstdlib>

// Null while no host is set, so callers must check it.
CRecordEditorPlan* CTrucksTab::Plan() const
{
    return m_host != nullptr ? &m_host->Plan() : nullptr;
}

void ApplyNumberFormat(CFormatEdit* edit, const TNumberFormat& format)
{
    if (edit != nullptr)
        edit->SetFormat(format.decimalSeparator, format.thousandsSeparator, format.decimals,
                        format.grouping != 0, true);
}

int TruckTextWidth(const char* key, int fallback)
{
    const int width = TrevantorVariables().GetMaxChars(key);
    // A width of zero or less counts as not configured.
    return width > 0 ? width : fallback;
}

// ---- Times of day with a day offset ---------------------------------------------------------

TDayTime SplitDayOffset(int minutes)
{
    TDayTime split;
    // Division truncates towards zero, so negative times need one day less to keep minuteOfDay
    // from going below zero. With a day of 1440 minutes, -30 gives quotient 0 and remainder -30,
    // hence day -1 and minute 1410; -1440 has no remainder and stays at day -1, minute 0.
    split.dayOffset = minutes / kTruckDayMinutes;
    if (minutes % kTruckDayMinutes < 0)
        --split.dayOffset;
    split.minuteOfDay = minutes - split.dayOffset * kTruckDayMinutes;
    return split;
}

int JoinDayOffset(int minuteOfDay, int loadedOffset, bool ticked, int tickedOffset)
{
    if (!ticked)
        return minuteOfDay;
    // An offset that was loaded outlives the edit: loaded 2 and ticked 1 give two days, loaded 0
    // and ticked 1 give one.
    return minuteOfDay + (loadedOffset != 0 ? loadedOffset : tickedOffset) * kTruckDayMinutes;
}

// ---- Tanks ----------------------------------------------------------------------------------

std::vector<int> ParseTankGroups(const std::string& text)
{
    std::vector<int> groups;
    // Without this, empty text would yield one group 0 instead of none.
    if (text.empty())
        return groups;
    size_t start = 0;
    while (true) {
        const size_t dash = text.find('-', start);
        // For the last part dash is npos and the length becomes huge, which substr cuts at the end
        // of the text. An empty part reads as 0: "1--3" gives 1, 0, 3.
        groups.push_back(std::atoi(text.substr(start, dash - start).c_str()));
        if (dash == std::string::npos)
            return groups;
        start = dash + 1;
    }
}

// The dash is the separator, so only groups without a minus sign can be read back.
std::string FormatTankGroups(const CSmartIntArray& groups)
{
    std::string text;
    for (int k = 0; k < groups.GetSize(); ++k)
        text += (k == 0 ? "" : "-") + std::to_string(groups[k]);
    return text;
}

void RebuildTanks(CTanks& tanks, const std::vector<TTankRow>& rows, bool withGroups)
{
    tanks.Clear();
    // Each insertion moves the tanks at or after its place one up: the rows keep track.
    std::vector<int> positions;
    for (const TTankRow& row : rows) {
        const int position = tanks.InsertSortedCapacity(row.capacity, 0);
        // If the first row sits at 0 and the second is also inserted at 0, the first moves to 1. A
        // negative position marks a row that got no tank and shifts nothing.
        for (int& earlier : positions)
            if (position >= 0 && earlier >= position)
                ++earlier;
        // Negative positions are kept too, so that positions[k] always belongs to rows[k].
        positions.push_back(position);
    }
    // Groups are handed over tank by tank: a count per tank and the groups one after another.
    std::vector<std::vector<int>> byTank(static_cast<size_t>(tanks.GetSize()));
    for (size_t k = 0; k < rows.size(); ++k)
        if (withGroups && positions[k] >= 0)
            byTank[static_cast<size_t>(positions[k])] = ParseTankGroups(rows[k].groups);
    CSmartIntArray counts;
    CSmartIntArray groups;
    // Groups {1, 2}, {} and {3} become counts 2, 0, 1 and groups 1, 2, 3. A tank without groups
    // still adds its zero, or later counts would slip to the wrong tank.
    for (const std::vector<int>& own : byTank) {
        counts.Add(static_cast<int>(own.size()));
        for (int group : own)
            groups.Add(group);
    }
    tanks.SetInitialGroups(counts, tanks.GetSize(), groups, CSmartIntArray());
}

// ---- Transport card -------------------------------------------------------------------------

TCardTypeControls CardTypeControls(int cardType, bool international)
{
    TCardTypeControls controls;
    controls.province = cardType == kRegionalCard;
    // Each clear flag is the opposite of its control's flag, so a type that is neither regional
    // nor local clears both province and location.
    controls.clearProvince = cardType != kRegionalCard;
    controls.location = cardType == kLocalCard;
    controls.clearLocation = cardType != kLocalCard;
    controls.country = international;
    return controls;
}

void GetTransportCardProvinces(CSmartStringArray& names)
{
    // The position is the index in the filled array: "No Provincia" is 0, "Alava" 1, "Zaragoza"
    // 50. The order is not strictly alphabetical, so sorting would change indexes.
    static constexpr const char* kProvinces[] = {
        "No Provincia", "Alava",       "Albacete",  "Alicante",  "Almería",  "Ávila",
        "Badajoz",      "Baleares",    "Barcelona", "Burgos",    "Cáceres",  "Cádiz",
        "Castellón",    "Ciudad Real", "Córdoba",   "La Coruña", "Cuenca",   "Gerona",
        "Granada",      "Guadalajara", "Guipúzcoa", "Huelva",    "Huesca",   "Jaén",
        "León",         "Lérida",      "La Rioja",  "Lugo",      "Madrid",   "Málaga",
        "Murcia",       "Navarra",     "Orense",    "Asturias",  "Palencia", "Las Palmas",
        "Pontevedra",   "Salamanca",   "Tenerife",  "Cantabria", "Segovia",  "Sevilla",
        "Soria",        "Tarragona",   "Teruel",    "Toledo",    "Valencia", "Valladolid",
        "Vizcaya",      "Zamora",      "Zaragoza"};
    names.SetSize(0);
    for (const char* province : kProvinces)
        names.Add(province);
}

// ---- Identity -------------------------------------------------------------------------------

TIdentityShown IdentityShown(const std::string& truckCode, const std::string& truckPlate,
                             const std::string& trailerCode, const std::string& trailerPlate)
{
    TIdentityShown shown;
    shown.truckCode = truckCode != truckPlate;
    shown.trailerCode = trailerCode != trailerPlate;
    // False only when all four texts are equal. With truck code and plate "A" and trailer code and
    // plate "B", the trailer plate is shown and neither code is.
    shown.trailerPlate = shown.truckCode || shown.trailerCode || truckCode != trailerCode;
    return shown;
}

// ---- A new pair -----------------------------------------------------------------------------

CLorryDriver* AddLorryDriverByPlates(CResources& fleet, const std::string& truckPlate,
                                     const std::string& trailerPlate, const std::string& driverName,
                                     int& existed)
{
    CTruck* truck = fleet.trucks.GetOrAdd(truckPlate);
    CTrailer* trailer = fleet.trailers.GetOrAdd(trailerPlate);
    CDriver* driver = nullptr;
    // Names are compared without regard to case, and the first match in the list wins.
    const std::string upperName = trv::ToUpper(driverName);
    for (CDriver* listed : fleet.drivers)
        if (trv::ToUpper(listed->name) == upperName) {
            driver = listed;
            break;
        }
    if (driver == nullptr) {
        driver = fleet.drivers.AddNew();
        // The index is the last place in the list, read after AddNew has made it grow.
        driver->index = fleet.drivers.GetSize() - 1;
        driver->name = driverName;
    }
    // The truck, trailer and driver stay in the fleet whatever pairs.Add reports through
    // `existed`.
    return fleet.pairs.Add(fleet.lorries.Add(truck, trailer), driver, existed);
}
