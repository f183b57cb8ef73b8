// Reading the fleet from a resources definition: one record per resource, turned into a truck,
// a trailer, a driver, their lorry and the lorry-driver pair; removing pairs with what they used.

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/FetchFilter.h"
#include "KLV/Geodesy.h"
#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/FileChoice.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "model/ModelDialogs.h"
#include "model/Resources.h"
#include "params/FieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Builds the fleet from one source, chosen by source kind, and takes pairs apart again.
// GeneralImport settles filter and source first, so cancelling the resources filter leaves the
// fleet alone, then hands each record to ReadResourceRecord. That loads truck, trailer and driver,
// joins the vehicles into a lorry and the lorry with the driver into a pair. Lorries can be shared
// between pairs, so removal follows use counts. Once the pairs stand, the compatibilities are
// read, the lists renumbered if all went well, and for customer sources the real-time load is
// added.
const char* ResourcesDefinition(int sourceKind)
{
    switch (sourceKind) {
    case 1:
        return "INT_RESOURCES";
    case 2:
        return "EXT_RESOURCES";
    case 3:
        return "CUSTOMER_RESOURCES";
    case 4:
        return "INT_RESOURCESDB";
    default:
        return nullptr;
    }
}

// The condition a filter dialog of `filterKind` gives, joined with `extra`; false when the
// planner cancelled. A dialog without filterable fields is not shown: `extra` alone, so that the
// company's rows stay the only ones read.
bool AskResourcesFilter(int filterKind, const std::string& extra, std::string& condition)
{
    std::unique_ptr<CFilterDialog> dialog =
        GetFilterDialogFactory().Create(filterKind, UserParameters().SimpleFilter != 0);
    condition.clear();
    if (!dialog->HasFilterableFields()) {
        condition = extra;
        return true;
    }
    // On a cancel the caller must drop `condition`: `extra` has not been joined to it.
    if (!dialog->Ask(condition))
        return false;
    condition = JoinConditions(condition, extra);
    return true;
}

// The filter file keeps the last general filter; the resources import takes it over as its own.
void KeepLastGeneralFilter()
{
    const std::string file = FiltersFilePath();
    const std::string last = ReadIniString("KEEP_SAVED_GENERAL", "Last", file, "");
    // The last filter is read above before this clearing, since it is still needed for the new
    // entry. An empty one leaves the resources entry as it was.
    ClearLastGeneralFilter();
    if (!last.empty())
        trv::WriteProfileString("KEEP_SAVED_CUSTOMER_FILTERS_RESOURCES", "Last", last, file);
}

// One coordinate with the marker value is enough to call the place unlocated.
bool IsUnlocated(const TLocationData& location)
{
    return location.coordinates.longitude == kNotLocatedCoordinate ||
           location.coordinates.latitude == kNotLocatedCoordinate;
}

// The vehicle is taken by reference so that the holder's pointer becomes null when the list
// reports the release. If Release returns false, or the vehicle is not in the list, the pointer
// stays.
template <class Vehicle> void ReleaseVehicle(CVehicleList<Vehicle>& list, Vehicle*& vehicle)
{
    if (!vehicle)
        return;
    const auto found = std::find(list.begin(), list.end(), vehicle);
    if (found != list.end() && list.Release(static_cast<int>(found - list.begin())))
        vehicle = nullptr;
}

} // namespace

// ---- Import ---------------------------------------------------------------------------------

bool CResources::GeneralImport(CFieldRecordSource& definitions, TResourcesImport& request)
{
    const CUserParameters& parameters = UserParameters();
    CSmartStringArray ownMessages;
    // The caller's list should come in empty: the result further down is true only when this list
    // has no messages, whoever put them there.
    CSmartStringArray& messages = request.messages ? *request.messages : ownMessages;
    const std::string dateText = FetchDateText(request.planningDate);
    const std::string dayText = std::to_string(request.planningDay);
    // Set first, so that a caller who sees an early return knows that no source was opened.
    request.opened = false;

    std::string condition = request.condition;
    // The company's condition replaces the one in the request; it is not joined to it.
    if (request.sourceKind == 4)
        condition = CompanyDateCondition(request.planningDate);
    if (parameters.AskAlwaysFilterForResources)
        KeepLastGeneralFilter();
    if (request.sourceKind == 3 || request.sourceKind == 4) {
        std::string dialogCondition;
        if (!AskResourcesFilter(FILTER_RESOURCES, condition, dialogCondition))
            return false; // the fleet stays as it was
        condition = dialogCondition;
    }
    // Turns the request itself into a kind 1 import, so the days off, the companions and the
    // closing steps follow the new kind, and the real-time load for kind 3 is left out. An empty
    // setting keeps kind 3.
    if (request.sourceKind == 3 && parameters.ResourcesAutomaticLoadFromSolution) {
        request.file = ReadIniString("CUSTOMER_RESOURCES_FORMAT", "VEH_FILE_AUTOMATIC_LOAD",
                                     CFetch::GetCustomDataIniPath(), "");
        if (!request.file.empty())
            request.sourceKind = 1;
    }
    const char* definition = ResourcesDefinition(request.sourceKind);
    // Kind 2 is never located, whatever the request says.
    const bool locate = request.sourceKind == 2 ? false : request.locate;

    std::unique_ptr<CFieldRecord> record;
    if (definition)
        record = definitions.Open(definition, {.mode = TFieldRecordMode::read,
                                               .file = request.file,
                                               .filter = condition,
                                               .date = dateText,
                                               .period = dayText});
    const bool opened = record != nullptr;
    request.opened = opened;
    // The fleet is emptied after the source has opened, so a source that fails to open does not
    // cost the planner the resources already loaded.
    if (opened && !request.add)
        RemoveAll();

    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("LoadingResources..."));
    std::vector<int> rowsRead;
    CSmartStringArray readerMessages;
    if (record) {
        // LoadGeneralDaysOff takes no arguments, so the source has to be set before it, and both
        // come before the first driver is loaded.
        drivers.daysOffSource = {&definitions, request.sourceKind, request.file};
        drivers.LoadGeneralDaysOff();
        // Available drivers are loaded just when days off are scheduled and one of the two last
        // settings allows for them.
        if (parameters.SchedulingTime == 1 && parameters.DayOff &&
            (parameters.PermitirTurnos || parameters.PermitirVehiculosSinConductor))
            LoadDriverAvailability(definitions, request.sourceKind, request.file,
                                   parameters.AvailableDays, dateText, request.planningDay);
        std::string currentSource;
        int sources = 0;
        long long total = 0;
        long long read = 0;
        // Every pair read recalculates the drivers: once for the whole file instead.
        const CDriverRecalculationBatch recalculation(pairs);
        while (!record->IsEOF() && !progress.IsCancelled()) {
            const TRecordSourcePosition source = record->GetSourcePosition();
            // The check on `sources` catches a first source with an empty name, which would
            // otherwise look the same as the empty starting value.
            if (sources == 0 || source.name != currentSource) {
                // Which file of how many, and the range of its records.
                currentSource = source.name;
                ++sources;
                total = record->GetRecordCount();
                read = 0;
                const std::string caption =
                    SourceCaption(Translate("LoadingResources"), source, sources);
                if (!caption.empty())
                    progress.SetCaption(caption);
            }
            if (!record->MoveNext())
                continue;
            // The return value is not used: a refused record neither stops the import nor spoils
            // its result. Messages do spoil it.
            ReadResourceRecord(*record, readerMessages, request.planningDate, locate, request.add,
                               rowsRead);
            ++read;
            progress.SetPosition(read, std::max(total, read));
        }
        // Has to happen while the record is still there. The recalculation batch ends with this
        // block, before the removal and renumbering below.
        record->TakeReadMessages(messages);
    }

    // In this mode the source is the full list: pairs it did not name are removed from the fleet.
    if (request.add && parameters.SiempreAñadirRecursos == 0 &&
        parameters.SiempreAñadirRecursosBorrando == 1) {
        Reindex();
        // Sorting is what the binary search needs, and repeated rows do no harm. With rows 0 to 4
        // and rows read 3, 1, 3, the loop removes 4, 2 and 0.
        std::sort(rowsRead.begin(), rowsRead.end());
        // Goes from the last row down, because a removal shifts the rows above it and would make
        // the numbers still to be checked wrong.
        for (int row = pairs.GetSize() - 1; row >= 0; --row) {
            if (std::binary_search(rowsRead.begin(), rowsRead.end(), row))
                continue;
            // The engine re-evaluates its genes against the fleet without the pair.
            RemoveLorryDriver(*pairs[row]);
            if (engine)
                engine->RemovePairItem(row);
            // Adds to the caller's counter, which is not set to zero here.
            if (request.removedCount)
                ++*request.removedCount;
        }
    }
    // The resources record is closed and released before the companions are opened from the same
    // definitions.
    if (record)
        record->Close();
    record.reset();

    for (const std::string& message : readerMessages)
        messages.Add(message);
    // A source that did not open reads nothing; the companions are still read.
    bool result = opened && messages.GetSize() == 0;
    ReadDriverVehicles(definitions,
                       request.sourceKind == 1 ? "INT_DRIVER_VEHICLES" : "CUSTOMER_DRIVER_VEHICLES",
                       FleetCompanionFile(request.file, ".vdc"), dateText);
    // Comes after all additions and removals, so the numbers match the final lists.
    if (result)
        Reindex();

    // Tests the kind as it may have been changed above. Cancelling this filter makes the result
    // false although the fleet is already loaded; the return value of the load itself is not taken
    // into account.
    if (request.sourceKind == 3) {
        std::string realTimeCondition;
        if (!AskResourcesFilter(FILTER_REAL_TIME_LOAD, "", realTimeCondition))
            result = false;
        else
            LoadRealTimeLoadResourceData(definitions, 3, request.file, request.planningDate,
                                         request.planningDay, realTimeCondition);
    }
    // Closed once at the end, not after each lookup, as every record may use the locations.
    ModelContext().locations.Close();
    TRV_TRACE(2, "CResources::GeneralImport", "FIn import vehiculos");
    return result;
}

// Returns false when the record gives no pair, and true when it was dealt with, which includes a
// pair left untouched and one removed again for its transport card.
bool CResources::ReadResourceRecord(CFieldRecord& record, CSmartStringArray& messages,
                                    const trv::OleDate& planningDate, bool locate, bool add,
                                    std::vector<int>& rowsRead)
{
    (void)planningDate; // the drivers' calendars are merged for the document's date
    const CUserParameters& parameters = UserParameters();
    bool isNewVehicle = false;
    int isNewDriver = 0;
    CTruck* truck = trucks.LoadTruck(record, isNewVehicle);
    CTrailer* trailer = trailers.LoadTrailer(record, isNewVehicle);
    CDriver* driver = drivers.LoadDriver(record, isNewDriver);

    // With the setting at 0 all three parts are required; otherwise any one of them is enough.
    if (parameters.PermitirVehiculosSinConductor == 0 ? !(truck && trailer && driver)
                                                      : !(truck || trailer || driver))
        return false;
    // A level of -1 is replaced by 2; other levels are kept.
    if (truck && truck->speedLevel == -1)
        truck->speedLevel = 2;
    // Copied now because the error messages below are made after RemoveLorryDriver, when the truck
    // and the driver may no longer exist.
    const std::string truckText = truck ? truck->plate : std::string();
    const std::string driverText = driver ? driver->name : std::string();

    CLorry* lorry = lorries.Add(truck, trailer);
    // A use count of 5 or more is always refused. At 3 or 4 the record is refused when it brings a
    // driver and no pair in the fleet lacks one; without a driver it passes.
    if (lorry && (lorry->useCount >= 5 ||
                  (lorry->useCount >= 3 && driver && pairs.GetDriverlessRows().empty())))
        return false;

    int existed = 0;
    CLorryDriver* pair = pairs.Add(lorry, driver, existed);
    // A listed pair counts as read even when left untouched, or the removal of the unlisted
    // pairs that follows would take it away.
    if (add && parameters.SiempreAñadirRecursos == 0)
        rowsRead.push_back(pair->row);
    if (parameters.IgnorarRecursosYaCargadosAlAgregar && existed)
        return true;
    // Requirements of the earlier load would otherwise remain beside those of the new record.
    if (add && existed)
        pair->requirements.ResetAll();
    // Saved before ReadEntity fills the pair from the record; both values are put back further
    // down if the assignments are to be kept.
    const bool wasFrozen = (pair->flags & PAIR_FROZEN) != 0;
    const int wasDeactivated = pair->deactivated;

    TrevantorVariables().ReadEntity(ENTITY_RESOURCE, *pair, record, 0, nullptr);
    // Follows ReadEntity because it works on the pair's fields, which have just been read.
    pair->CalculateFields(1);
    pair->MakeCodesUpper();
    // A pair new to the fleet has no earlier state worth keeping, so it takes what the record
    // gave.
    if (add && parameters.MantenerAsignaciones && existed) {
        pair->SetFrozen(wasFrozen);
        pair->deactivated = wasDeactivated;
    }
    if (locate && (!pair->lorry || (pair->GetTruck() && IsUnlocated(pair->GetTruck()->base))))
        LocateLorryDriver(*pair);

    // Type 1 needs a province and type 2 a location code; other types are accepted without a
    // check.
    if (parameters.TransportCard) {
        const char* error = nullptr;
        if (pair->transportCardType == 1 && pair->cardProvince == 0)
            error = "ErrorComarcalTransportCard";
        else if (pair->transportCardType == 2 && pair->cardLocation.code.empty())
            error = "ErrorLocalTransportCard";
        // From here on `pair` must not be used. The two messages added are enough to make
        // GeneralImport return false.
        if (error) {
            RemoveLorryDriver(*pair);
            messages.Add(TranslateFormat("ErrorInvalidResource", truckText, driverText));
            messages.Add(Translate(error));
        }
    }
    return true;
}

// Looks up the truck's places and, for card type 2, that of the card. A place whose state shows an
// earlier lookup is skipped, which saves work when pairs share a truck.
void CResources::LocateLorryDriver(CLorryDriver& pair)
{
    CLocations& locations = ModelContext().locations;
    const bool priority = UserParameters().PrioridadTrevantorSobreLocations != 0;
    auto look = [&](int type, TLocationData& location) {
        if (location.LookupState() != LOCATION_NOT_LOOKED_UP)
            return;
        // The completing flag is given when the setting asks for priority or the place has no
        // coordinates; a located place otherwise goes with no flags.
        const int flags = priority || IsUnlocated(location) ? LOCATION_COMPLETE_IMPORT : 0;
        locations.LookUpLocation(type, location, flags, nullptr);
    };
    if (CTruck* truck = pair.GetTruck()) {
        look(2, truck->base);
        look(2, truck->endBase);
        look(1, truck->warehouse);
    }
    if (pair.transportCardType == 2)
        look(2, pair.cardLocation);
}

// ---- Removal and renumbering ------------------------------------------------------------------

void CResources::RemoveLorryDriver(CLorryDriver& pair)
{
    // Takes the pair apart from the outside in: driver, lorry, then the pair itself. Each pointer
    // is set to null once its part is given up, so RemovePair meets none that may be stale.
    if (pair.driver) {
        drivers.Release(pair.driver->name, pair.driver->code);
        pair.driver = nullptr; // possibly gone
    }
    if (CLorry* lorry = pair.lorry) {
        // A count below 2 means that this was the last pair with the lorry, so its vehicles are
        // released too. They go before the lorry is removed, since they are reached through it. A
        // count of 3 just drops to 2 and the vehicles stay.
        if (lorry->useCount < 2) {
            ReleaseVehicle(trucks, lorry->truck);
            ReleaseVehicle(trailers, lorry->trailer);
        }
        const auto found = std::find(lorries.begin(), lorries.end(), lorry);
        if (found != lorries.end()) {
            if (lorry->useCount < 2)
                lorries.RemoveAt(static_cast<int>(found - lorries.begin()));
            else
                --lorry->useCount;
        }
        pair.lorry = nullptr;
    }
    // After this line `pair` may be gone; nothing below touches it.
    pairs.RemovePair(pair.row);
    pairs.CalculateAll();
    // The engine is optional; when there is one, its trips have to follow the changed pairs.
    if (engine)
        engine->RecreateFirstWorkspaceTrips();
}

// Empties the lists from the users to the used: pairs point to lorries and drivers, and lorries to
// trucks and trailers, so nothing left in a list refers to something already removed.
void CResources::RemoveAll()
{
    if (drivers.generalDaysOff.GetSize() > 0)
        drivers.generalDaysOff.RemoveAll();
    pairs.RemoveAllPairs();
    lorries.SetSize(0);
    drivers.SetSize(0);
    trucks.SetSize(0);
    trailers.SetSize(0);
}

// Gives each trailer and truck its position in its own list. The product list is rebuilt last, so
// that it sees the new numbers.
void CResources::Reindex()
{
    pairs.CalculateAll();
    for (int i = 0; i < trailers.GetSize(); ++i)
        trailers[i]->pairRows[0] = i;
    for (int i = 0; i < trucks.GetSize(); ++i)
        trucks[i]->highestRow = i;
    if (rebuildProductList)
        rebuildProductList();
}

// ---- Dialogs around the import ----------------------------------------------------------------

bool CResources::ConfirmReplaceResources(bool ask) const
{
    if (pairs.GetSize() == 0 || !ask)
        return true;
    // Anything other than a plain No counts as consent. An empty fleet, or `ask` being false,
    // skips the question.
    return trv::GetUserPrompt().AskQuestion("InfoAlreadyTrucks", Translate("InfoAlreadyTrucks"),
                                            false, trv::PromptAnswer::Yes) != trv::PromptAnswer::No;
}

bool CResources::SelectResourcesFile(int sourceKind, bool open, const std::string& fileName,
                                     const std::string& defaultExtension, std::string& chosen) const
{
    // With a company file the dialog starts in the program's data folder, otherwise in the folder
    // chosen last.
    const bool companyFile = trv::HasCompanyFile();
    const std::string folder = companyFile ? ProgramDataFolder() : LastChosenFolder();
    trv::FileChoiceRequest request;
    request.key = "SelectResourcesFile";
    // The title is set just for opening with a company file, and is cut to 300 characters.
    if (companyFile && open)
        request.title = trv::Left(TranslateFormat("SelectResourcesFile", defaultExtension), 300);
    request.save = !open;
    request.filter = FileDialogFilter(defaultExtension, sourceKind == 3 ? "FilterResourcesImport"
                                                                        : "FilterResources");
    request.defaultPath = trv::JoinPath(folder, fileName);
    request.defaultExtension = defaultExtension;

    // The dialog may change the working directory, so it is noted before and put back after,
    // whether or not a file was chosen. If it could not be read there is nothing to put back. The
    // error code keeps both calls from throwing.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // A confirmed dialog with an empty name counts as cancelled.
    const bool confirmed = trv::GetUserPrompt().ChooseFile(request, chosen) && !chosen.empty();
    if (!error)
        std::filesystem::current_path(current, error);
    return confirmed;
}

// Finds or adds each of the three parts and joins them. The texts serve the search alone: a part
// that is not found is added as a new entry, and its plate or name is not set here.
CLorryDriver* CResources::AddResource(const std::string& truckPlate,
                                      const std::string& trailerPlate,
                                      const std::string& driverName)
{
    CTruck* truck = trucks.FindByPlate(truckPlate);
    if (!truck)
        truck = trucks.AddNew();
    CTrailer* trailer = trailers.FindByPlate(trailerPlate);
    if (!trailer)
        trailer = trailers.AddNew();
    CDriver* driver = nullptr;
    const std::string upperName = trv::ToUpper(driverName);
    // Names are compared without regard to case, and the first match wins.
    for (CDriver* listed : drivers)
        if (trv::ToUpper(listed->name) == upperName) {
            driver = listed;
            break;
        }
    if (!driver)
        driver = drivers.AddNew();
    // Needed by Add but not passed on: the caller cannot tell from the result whether the pair was
    // already there.
    int existed = 0;
    return pairs.Add(lorries.Add(truck, trailer), driver, existed);
}
