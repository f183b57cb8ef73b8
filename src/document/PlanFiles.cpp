// The plan's file set: which collection writes and reads which component, in which order, and
// the components the document writes itself (".rej" through the rejections, ".gen", ".euc",
// ".dyc", [Dates]).

#include "document/PlanFiles.h"

#include "KLV/AppGlobals.h"
#include "KLV/CriticalSection.h"
#include "KLV/Folders.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentShared.h"
#include "document/TrevantorDoc.h"
#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/OrdersImport.h"
#include "model/Resources.h"
#include "model/WeekDay.h"
#include "optimiser/EngineStart.h"
#include "optimiser/RunNodes.h"
#include "optimiser/SolutionSequence.h"
#include "optimiser/TrevantorEngine.h"
#include "params/FetchFieldRecord.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// Saves a plan as a group of files that share one base path and differ by suffix, and reads them
// back into the model, the routing data and the document. Saving goes on after a failed component
// so that the others are still written, but the sequence is stored only if what came before it
// succeeded. Loading runs in order of dependence: parameters, orders and vehicles, rejections,
// nodes, matrices, then the sequence. It stops early where a later step would rest on missing
// data. The first problem met is kept in m_openProblem, and the last run in m_openedRun, from
// which a save without an engine writes it back.
#define DOC_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

using document::IsFile;

// Decides on saving and on loading whether the ".dyc" pair tables and the ".euc" sums take part.
// While a plan is opened it answers from the parameters just read, so the ".ini" must be loaded
// before any step that asks.
bool StraightLineDistancesOn()
{
    return UserParameters().EuclideanInEffect == 1;
}

// The stem-taking operations of the models strip a final extension: they are given one.
std::string StemPath(const std::string& base)
{
    return base + ".ord";
}

// Stores the lowest byte first whatever the byte order of the machine: 0x01020304 becomes 04 03 02
// 01.
void PutWord(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The reverse of PutWord. The bytes are widened to 32 unsigned bits before the shift, because a
// plain byte would be promoted to a signed int and a shift by 24 could reach its sign bit.
std::uint32_t GetWord(const unsigned char* in)
{
    return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
           std::uint32_t{in[3]} << 24;
}

// The weekday's road-editor database: Monday 0 to Sunday 6.
int MondayFirstWeekDay(const trv::OleDate& date)
{
    // The numbering used here gives Monday 1, so one is taken off: a Wednesday is 3 there and 2 in
    // the name that DayRoadDatabase builds.
    return trv::WeekDayNumber(trv::DayOfWeekOfOleDay(date.GetValue()),
                              trv::WeekDayNumbering::MondayIsOne) -
           1;
}

// The error_code form makes a failed copy come back as false instead of as an exception; a target
// that exists is replaced.
bool CopyOver(const std::string& source, const std::string& target)
{
    std::error_code error;
    return std::filesystem::copy_file(source, target,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

} // namespace

// ---- Shared pieces of the file set
// ---------------------------------------------------------------

int PlanClassNumber(std::string_view name, std::string_view base, std::string_view extension)
{
    // The length test comes first and guards the indexing after it. It also demands at least one
    // character between the underscore and the extension: "Trevantor_.dst" has 14 characters,
    // equal to 9 + 1 + 4, and is refused.
    if (name.size() <= base.size() + 1 + extension.size() ||
        !trv::EqualsNoCase(name.substr(0, base.size()), base) || name[base.size()] != '_' ||
        !trv::EqualsNoCase(name.substr(name.size() - extension.size()), extension))
        return -1;
    // For "Trevantor_12.dst" with base "Trevantor" this takes 16 - 9 - 1 - 4 = 2 characters from
    // position 10, which is "12".
    const std::string_view digits =
        name.substr(base.size() + 1, name.size() - base.size() - 1 - extension.size());
    int number = -1;
    // The conversion stops at the first character that is no digit, so `end` has to be compared
    // with the end of the text: "1a" would otherwise pass as 1. A number too large for an int is
    // reported through `error`, and 4095 is the highest class let through.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number < 0 ||
        number >= kMostMatrixClasses || digits.front() == '+')
        return -1;
    return number;
}

// The result is rebuilt from the constants and the parsed number, not copied from the input, so
// "TREVANTOR_007.DST" gives "Trevantor_7.dst". A name with a folder in front matches nothing and
// gives an empty string.
std::string PlanComponentName(std::string_view name)
{
    const std::string_view base = kPlanComponentBase;
    for (const char* extension : {".dst", ".dyc"}) {
        const int number = PlanClassNumber(name, base, extension);
        if (number >= 0)
            return std::string(base) + "_" + std::to_string(number) + extension;
    }
    // The whole name is compared, not just its ending, so extra text before or after a known
    // component makes it unknown.
    for (const char* suffix : kPlanComponentSuffixes)
        if (trv::EqualsNoCase(name, std::string(base) + suffix))
            return std::string(base) + suffix;
    return {};
}

// The layout is four words of 4 bytes: road kilometres at 0, road minutes at 4, straight-line
// kilometres at 8 and `kept` at 12. ReadRoadDistanceSums relies on the same offsets, so both must
// change together.
bool WriteRoadDistanceSums(const std::string& path, const TRoadDistanceSums& sums)
{
    unsigned char bytes[16];
    std::uint32_t words[4];
    // The floats are stored by their bit pattern, so they come back exactly, without the rounding
    // of a text form.
    std::memcpy(&words[0], &sums.roadKm, 4);
    words[1] = static_cast<std::uint32_t>(sums.roadMinutes);
    std::memcpy(&words[2], &sums.straightKm, 4);
    words[3] = static_cast<std::uint32_t>(sums.kept);
    for (int i = 0; i < 4; ++i)
        PutWord(bytes + 4 * i, words[i]);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    // The close stands first in the condition so that the file is closed even after a short write.
    // Its result counts too, since buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

bool ReadRoadDistanceSums(const std::string& path, TRoadDistanceSums& sums)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // One byte more than a valid file holds: a longer file fills all 17 and is refused by the size
    // test, as is one with fewer than 16.
    unsigned char bytes[17];
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (size != 16)
        return false;
    const std::uint32_t roadKm = GetWord(bytes);
    const std::uint32_t straightKm = GetWord(bytes + 8);
    std::memcpy(&sums.roadKm, &roadKm, 4);
    sums.roadMinutes = static_cast<std::int32_t>(GetWord(bytes + 4));
    std::memcpy(&sums.straightKm, &straightKm, 4);
    sums.kept = static_cast<std::int32_t>(GetWord(bytes + 12));
    return true;
}

std::string PlanDateText(const trv::OleDate& date)
{
    // A date value of zero counts as no date, like an invalid one. The empty text this gives is
    // taken quietly by LoadSolutionFiles, which then leaves the current planning date alone.
    if (!date.IsValid() || date.GetValue() == 0.0)
        return {};
    // 5 March 2024 becomes "05032024"; the leading zeros keep the length at the 8 characters that
    // ParseSchedulingDateText demands.
    return trv::FormatC("%02d%02d%04d", date.GetDay(), date.GetMonth(), date.GetYear());
}

bool ParseSchedulingDateText(std::string_view text, trv::OleDate& date)
{
    // Checking for eight digits up front is what lets the small parser below ignore conversion
    // errors: a sign, a blank or a short part cannot reach it.
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    // The date is built in a local value, so the caller's date stays as it was when the text names
    // an impossible day. "05032024" is read as year 2024 from position 4, month 3 from position 2
    // and day 5 from position 0.
    trv::OleDate parsed;
    if (!parsed.SetDate(number(4, 4), number(2, 2), number(0, 2)))
        return false;
    date = parsed;
    return true;
}

TPlanRun ReadPlanRunInfo(const std::string& parametersFile)
{
    // A cost that is no number, or none a float holds, reads as none.
    const auto cost = [&](const char* key) {
        std::string text;
        double value = 0;
        // The comparison is negated on purpose: a NaN fails every ordered comparison, so it falls
        // into this branch together with infinities and values beyond the float range.
        if (!trv::FindProfileString("Info", key, parametersFile, text) ||
            !trv::TryParseDouble(text, value) || !(std::fabs(value) <= FLT_MAX))
            return 1e21f;
        return static_cast<float>(value);
    };
    TPlanRun run;
    // Missing seconds read as 0 here, not as the -1 that marks a plan without a run.
    // LoadSolutionFiles therefore checks that "TiempoIncumbente" exists before it uses this
    // function.
    run.solutionSeconds = trv::GetProfileInt("Info", "TiempoSolucion", 0, parametersFile);
    run.incumbentSeconds = trv::GetProfileInt("Info", "TiempoIncumbente", 0, parametersFile);
    run.incumbentCost = cost("ValorIncumbente");
    run.firstGeneCost = cost("ValorMejorGen");
    return run;
}

void ShowImportErrors(const CSmartStringArray& orderErrors, const CSmartStringArray& resourceErrors)
{
    std::vector<std::string> lines;
    // The orders' errors come before the resources'. With both lists empty no dialog appears.
    for (const CSmartStringArray* list : {&orderErrors, &resourceErrors})
        for (const std::string& line : *list)
            lines.push_back(line);
    if (!lines.empty())
        trv::GetUserPrompt().ShowMessageList("ErrorsImporting",
                                             Translate("OnlyImportedDataWithoutErrors"), lines);
}

// ---- The stop-points output ---------------------------------------------------------------------

TPlanFileLinks StandInPlanFileLinks()
{
    // The other members stay empty, and calling an empty std::function throws. The imports and the
    // grid refresh must be set before LoadSolutionFiles runs.
    TPlanFileLinks links;
    links.writeStopPoints = [] {
        TRV_TRACE(2, "CReports::GeneraStopPointsOutput", "Sin salida de paradas");
    };
    return links;
}

// ---- Saving
// ---------------------------------------------------------------------------------------

namespace {

// The matrices of every class: each saved to its cache file, then copied beside the plan. A
// cache that could not be written is not copied (an older cache file would go into the plan).
bool SaveClassMatrices(const std::string& base)
{
    // A class that fails does not stop the following ones, but it turns the result false, and
    // SaveSolutionFiles then leaves out the pair tables and the sequence.
    bool saved = true;
    const auto& matrices = RoutingContext().matrices;
    for (int c = 0; c < static_cast<int>(matrices.size()); ++c) {
        // The position in the vector is the class number used in the file name. An empty slot is
        // skipped without renumbering those after it.
        CDistancesArray* matrix = matrices[static_cast<std::size_t>(c)].get();
        if (!matrix)
            continue;
        const std::string cache = CDistancesArray::GetCacheFile(c);
        if (!matrix->Save(cache)) {
            DOC_TRACE(1, "SaveSolutionFiles", "Error escribiendo las distancias");
            trv::GetUserPrompt().ShowMessage("ErrorSavingDistances",
                                             TranslateFormat("ErrorSavingDistances", cache),
                                             trv::MessageKind::Error);
            saved = false;
            continue;
        }
        if (!CDistancesArray::Export(StemPath(base), c)) {
            DOC_TRACE(1, "SaveSolutionFiles",
                      "La función DistancesArray.Export %s ha devuelto FALSE", base.c_str());
            saved = false;
        }
    }
    return saved;
}

bool SaveRoutedPairs(const std::string& base)
{
    // The number in each file name is the table's slot, and LoadRoutedPairs puts the table back at
    // that same index.
    bool saved = true;
    const auto& tables = RoutingContext().routedPairs;
    for (std::size_t c = 0; c < tables.size(); ++c)
        if (tables[c] && !tables[c]->Save(base + "_" + std::to_string(c) + ".dyc")) {
            DOC_TRACE(1, "SaveSolutionFiles", "No se ha podido escribir %s_%zu.dyc", base.c_str(),
                      c);
            saved = false;
        }
    return saved;
}

// The road-editor database of the company, by name else by alias.
std::string CompanyRoadEditorDb()
{
    const std::string folder = trv::GetProgramFolder() + "Configuration/";
    const std::string byName = trv::ResolvePathCase(folder + trv::GetCompanyName() + "_RE5.mdb");
    // An empty company name would leave just "_RE5.mdb", so it does not count as a match. The
    // alias path below is returned without a check that it exists; the caller makes it.
    if (!trv::GetCompanyName().empty() && IsFile(byName))
        return byName;
    return trv::ResolvePathCase(folder + trv::GetCompanyAlias() + "_RE5.mdb");
}

} // namespace

TPlanRun TakeEngineRun(CTrevantorEngine& engine, int solutionSeconds, int incumbentSeconds)
{
    TPlanRun run;
    run.solutionSeconds = solutionSeconds;
    run.incumbentSeconds = incumbentSeconds;
    run.hasSequence = true;
    // Held until the function returns, so the sequence and the costs are read under one hold of
    // the lock, and nothing that takes the same lock can change the best gene between them.
    std::lock_guard best(engine.GetBestGeneLock());
    run.sequence = SaveSolution(engine);
    // Without an incumbent, or without a first gene below, the cost keeps its initial 1e21, the
    // same value that ReadPlanRunInfo gives for an unreadable cost.
    if (const TGen* incumbent = engine.Incumbente("CTrevantorDoc::SaveSolutionFiles", false, false))
        run.incumbentCost = incumbent->GetCoste();
    const TPoblacion* population = engine.GetCurrentPopulation();
    if (population && population->GetGeneSlots() > 0 && population->GetGen(0))
        run.firstGeneCost = population->GetGen(0)->GetCoste();
    return run;
}

namespace {

void TraceSequence(const std::vector<unsigned short>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        DOC_TRACE(3, "SaveSolutionFiles", "Incumbente[%zu]=%d", i, items[i]);
}

} // namespace

// Returns 0 when the required components were written and 1 when at least one failed. A failure is
// traced and remembered, and the remaining files are still attempted.
int CTrevantorDoc::SaveSolutionFiles(const std::string& base)
{
    CModelContext& model = ModelContext();
    // Loaded once, so the null tests and the use further down work on the same pointer even if the
    // member changes meanwhile.
    CTrevantorEngine* engine = pEngine.load();
    const int solutionSeconds = static_cast<int>(RunSeconds);
    const int incumbentSeconds = static_cast<int>(LastChangeRunSeconds);
    CFetchRecordSource definitions;
    int result = 0;
    const auto fail = [&result](const char* format, const std::string& path) {
        TRV_TRACE(1, "CTrevantorDoc::SaveSolutionFiles", format, path.c_str());
        result = 1;
    };

    if (!model.orders.ExportOrders(definitions, base + ".ord"))
        fail("La función OrdersList.GeneralExport FETCH_INTERNAL %s ha devuelto FALSE",
             base + ".ord");
    if (!Resources().ExportResources(definitions, base + ".veh", model.planningDate,
                                     model.planningPeriod))
        fail("La función Resources.GeneralExport FETCH_INTERNAL %s ha devuelto FALSE",
             base + ".veh");
    if (!model.rejectionModel.ExportUserRejections(base + ".rej"))
        fail("La función Rejections.ExportUserRejections %s ha devuelto FALSE", base + ".rej");
    CRoutingContext& routing = RoutingContext();
    if (!routing.nodes.Save(base + ".nod"))
        fail("La función SchNodesList.Export %s ha devuelto FALSE", base);
    if (!routing.partition.Save(base + ".ttm"))
        fail("No se ha podido escribir la tabla de traducción %s", base + ".ttm");
    // Kept apart from `result` because the pair tables depend on the matrices alone: a failed
    // order export, for instance, does not keep them from being written.
    const bool matricesSaved = SaveClassMatrices(base);
    if (!matricesSaved)
        result = 1;
    if (StraightLineDistancesOn() && matricesSaved && !SaveRoutedPairs(base))
        result = 1;
    if (!model.wareHouses.SaveWareHouses(base + ".wrh", model.planningDate, model.planningPeriod))
        fail("La función WareHouses.GeneralExport %s ha devuelto FALSE", base + ".wrh");
    if (!model.wareHouses.SaveWareHouseProducts(base + ".prd-wrh"))
        fail("La función WareHouses.SaveProductsAndStocks %s ha devuelto FALSE", base + ".prd-wrh");
    // This export reports success as exactly 1, unlike the bool results around it.
    if (model.noCombinable.ExportToPlan(base) != 1)
        fail("La función CombinarClientes.Exportar %s ha devuelto FALSE", base + ".coc");

    // Without an engine the plan is still the one opened or stopped, if any: its run is written
    // back, unless the orders or pairs changed since the stop.
    if (engine == nullptr)
        CheckStoppedPlan();
    // The seconds read at the start serve just the engine case; m_openedRun brings its own
    // seconds, costs and sequence.
    const TPlanRun run =
        engine ? TakeEngineRun(*engine, solutionSeconds, incumbentSeconds) : m_openedRun;
    const std::string parameters = base + ".ini";
    // Hundreds of keys: written in one replacement of the file.
    trv::ProfileWriteBatch parametersBatch(parameters);
    // The chain stops at the first write that fails. The planning date and period go into the same
    // file because LoadSolutionFiles takes them from there.
    const bool parametersSaved =
        UserParameters().Save(parameters, run.incumbentSeconds, run.solutionSeconds,
                              run.incumbentCost, run.firstGeneCost) &&
        trv::WriteProfileString("Dates", "SchedulingDate", PlanDateText(model.planningDate),
                                parameters) &&
        trv::WriteProfileString("Dates", "SchedulingPeriod", std::to_string(model.planningPeriod),
                                parameters);
    // Commit stands first in the condition, so it is called even when one of the writes before it
    // failed.
    if (!parametersBatch.Commit() || !parametersSaved)
        fail("No se han podido guardar los parámetros en %s", parameters);
    if (UserParameters().Fares != 0 && !model.fares.SaveFares(definitions, base + ".far"))
        fail("No se han podido guardar las tarifas en %s", base + ".far");

    // The sequence only when everything before it was saved: a plan whose data failed must not
    // restart from a sequence that no longer matches it.
    const std::string genFile = base + ".gen";
    // The ".gen" is written in either case, since LoadSequence treats a missing file as an error.
    // After an earlier failure the variant without a sequence replaces what an older save may have
    // left there.
    const bool withSequence = result == 0 && run.hasSequence;
    if (!(withSequence ? WriteSolutionSequenceFile(genFile, run.sequence.data(),
                                                   static_cast<int>(run.sequence.size()))
                       : WriteNoSolutionSequenceFile(genFile)))
        fail("No se ha podido escribir %s", genFile);
    if (withSequence)
        TraceSequence(run.sequence);
    // Opening a straight-line plan is refused when these sums cannot be read, so failing to write
    // them counts as a failed save.
    if (result == 0 && StraightLineDistancesOn() &&
        !WriteRoadDistanceSums(base + ".euc", m_roadDistanceSums))
        fail("No se ha podido escribir %s", base + ".euc");

    // Speeds that belong to the open plan take precedence over the general table, so saving an
    // opened plan again keeps its own.
    const std::string speeds =
        m_routing->SpeedFile().empty() ? SpeedTableFilePath : m_routing->SpeedFile();
    // The speeds and the road-editor database are extras: a failed copy leaves `result` as it is,
    // and the plan still counts as saved.
    if (IsFile(speeds) && !CopyOver(speeds, base + ".vel"))
        DOC_TRACE(1, "SaveSolutionFiles", "No se ha podido copiar %s", speeds.c_str());
    const std::string roadEditorDb = CompanyRoadEditorDb();
    if (IsFile(roadEditorDb))
        CopyOver(roadEditorDb, base + "_RE.mdb");
    return result;
}

// ---- Loading
// --------------------------------------------------------------------------------------

namespace {

// A set extracted from a zip plan is named "Trevantor" + suffix in its folder.
std::string FindLoadBase(const std::string& base)
{
    // The ".ord" file decides. For "/tmp/x/Monday" without a "Monday.ord" the result is
    // "/tmp/x/Trevantor", and the later loads report what is missing there.
    if (IsFile(base + ".ord"))
        return base;
    const std::string folder = trv::GetPathFolder(base);
    return folder.empty() ? base : folder + kPlanComponentBase;
}

// A class's pair table, or an all-zero square over the node list when the file is missing or
// does not cover the nodes.
void LoadRoutedPairs(const std::string& base, int c)
{
    CRoutingContext& routing = RoutingContext();
    auto& tables = routing.routedPairs;
    // The table's place is its class number, so the vector grows to reach it, and slots skipped on
    // the way stay null.
    if (tables.size() <= static_cast<std::size_t>(c))
        tables.resize(static_cast<std::size_t>(c) + 1);
    auto table = std::make_unique<CBoolTable>();
    const std::string path = base + "_" + std::to_string(c) + ".dyc";
    // Node indexes start at 0, so a highest index of 41 needs 42 rows and columns. A larger table
    // is accepted; a smaller one would be read outside its bounds.
    const int nodes = routing.nodes.GetMaxIndex() + 1;
    if (!table->Load(path) || table->GetRows() < nodes || table->GetColumns() < nodes) {
        if (IsFile(path))
            DOC_TRACE(1, "LoadDistanceFiles", "%s no cubre los %d nodos", path.c_str(), nodes);
        // The lower limit of 0 covers a node list whose highest index is below -1.
        table->Create(std::max(nodes, 0), std::max(nodes, 0));
    }
    tables[static_cast<std::size_t>(c)] = std::move(table);
}

// The plan's own speeds become the ones its routes read; a plan without them leaves none of an
// earlier plan behind.
void RestorePlanSpeedFile(const std::string& base, CRoutingMapAndGuide& routing)
{
    const std::string planFile = CreateTempFolder() + "Trevantor.vel";
    std::error_code error;
    // Removed before the test for a ".vel", and the error is ignored because there may be nothing
    // to remove.
    std::filesystem::remove(planFile, error);
    const bool restored = IsFile(base + ".vel") && CopyOver(base + ".vel", planFile);
    if (IsFile(base + ".vel") && !restored)
        DOC_TRACE(1, "LoadSolutionFiles", "No se ha podido copiar %s", (base + ".vel").c_str());
    routing.SetUsePlanSpeedFile(restored);
}

// The plan's parameters stay beside its speeds for the parameters dialog, which writes the
// plan's values there; empty when the plan has none or the copy failed.
std::string RestorePlanParametersFile(const std::string& base)
{
    const std::string planFile = CreateTempFolder() + kPlanParametersCopyName;
    std::error_code error;
    // The old copy goes first, so a plan whose parameters cannot be copied does not show those of
    // the plan opened before it.
    std::filesystem::remove(planFile, error);
    if (!IsFile(base + ".ini"))
        return {};
    if (CopyOver(base + ".ini", planFile))
        return planFile;
    DOC_TRACE(1, "LoadSolutionFiles", "No se ha podido copiar %s", (base + ".ini").c_str());
    return {};
}

} // namespace

// Finds the classes by scanning the folder for "<stem>_<number>.dst", since no other file says how
// many there are. The node list must be loaded already, because LoadRoutedPairs sizes its tables
// from it.
bool CTrevantorDoc::LoadDistanceFiles(const std::string& base)
{
    bool loaded = true;
    CRoutingContext& routing = RoutingContext();
    routing.ClearMatrices();
    routing.matrices.clear();
    // A base without a folder means the current one, which the directory scan needs spelled out as
    // ".".
    const std::string folder = trv::GetPathFolder(base).empty() ? "." : trv::GetPathFolder(base);
    const std::string stem = trv::GetPathFileName(base);
    std::vector<int> classes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const int c = PlanClassNumber(entry.path().filename().string(), stem, ".dst");
        if (c >= 0)
            classes.push_back(c);
    }
    // A directory lists its names in no fixed order. With ascending numbers, the problem that
    // NoteOpenProblem keeps is that of the lowest class that fails.
    std::sort(classes.begin(), classes.end());
    for (const int c : classes) {
        auto matrix = std::make_unique<CDistancesArray>();
        const std::string path = base + "_" + std::to_string(c) + ".dst";
        // Files for classes 0 and 2 give three slots with the middle one empty, which the check
        // after this loop reports.
        if (routing.matrices.size() <= static_cast<std::size_t>(c))
            routing.matrices.resize(static_cast<std::size_t>(c) + 1);
        // A class that fails keeps its slot empty: later classes keep their numbers. The open
        // is refused then, for a run would read the empty slot.
        // A file read as a matrix of no node (one byte of text) is no more a matrix.
        if (matrix->Load(path) && matrix->GetNodeCount() > 0) {
            routing.matrices[static_cast<std::size_t>(c)] = std::move(matrix);
        } else {
            NoteOpenProblem(trv::GetPathFileName(path) + ": the distance matrix cannot be read");
            loaded = false;
        }
        if (StraightLineDistancesOn())
            LoadRoutedPairs(base, c);
    }
    // Class numbers with a gap leave a slot no file filled.
    for (std::size_t c = 0; c < routing.matrices.size(); ++c)
        if (!routing.matrices[c] && loaded) {
            // Reached for the first gap alone, and not after a failed load, whose empty slot has
            // been reported already. With classes 0 and 2 present it names "_1.dst".
            NoteOpenProblem(trv::GetPathFileName(base) + "_" + std::to_string(c) +
                            ".dst: the distance matrix is missing");
            loaded = false;
        }
    return loaded;
}

static std::string OrderProblemInMember(const std::string& problem)
{
    // The member is named already; the file name the import gives is the unpacked copy's.
    const std::size_t line = problem.find("line ");
    return line == std::string::npos ? problem : problem.substr(line);
}

// Later problems are traced but do not replace the first, which is often their cause.
// LoadSolutionFiles clears the text at the start of an open.
void CTrevantorDoc::NoteOpenProblem(const std::string& problem)
{
    DOC_TRACE(1, "LoadSolutionFiles", "%s", problem.c_str());
    if (m_openProblem.empty())
        m_openProblem = problem;
}

namespace {

// The order and pair counts a plan's ".rej" was written for: every pair of the two has a line.
// Zero for a file without lines.
void PlanRejectionsExtent(const std::string& path, int& orders, int& pairs)
{
    orders = pairs = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        int order = -1;
        int pair = -1;
        int bit = 0;
        // The indexes count from 0, so a highest order of 11 and a highest pair of 4 mean 12
        // orders and 5 pairs. Lines without three numbers, or with a negative index, are passed
        // over.
        if (std::sscanf(line, "%d\t%d\t%d", &order, &pair, &bit) == 3 && order >= 0 && pair >= 0) {
            orders = std::max(orders, order + 1);
            pairs = std::max(pairs, pair + 1);
        }
    }
    std::fclose(file);
}

} // namespace

// Catches a set whose files come from different saves: the rejections refer to orders and pairs by
// index, so other counts would attach them to the wrong ones. Call it after both imports. A count
// of zero means the ".rej" had no usable lines, and nothing is compared.
bool CTrevantorDoc::PlanMembersAgree(const std::string& base)
{
    int savedOrders = 0;
    int savedPairs = 0;
    PlanRejectionsExtent(base + ".rej", savedOrders, savedPairs);
    const int orders = ModelContext().orders.GetSize();
    const int pairs = Resources().pairs.GetSize();
    const std::string stem = trv::GetPathFileName(base);
    if (savedOrders > 0 && savedOrders != orders) {
        NoteOpenProblem(trv::FormatC("%s.ord: %d orders where %s.rej was saved for %d",
                                     stem.c_str(), orders, stem.c_str(), savedOrders));
        return false;
    }
    if (savedPairs > 0 && savedPairs != pairs) {
        NoteOpenProblem(trv::FormatC("%s.veh: %d vehicles where %s.rej was saved for %d",
                                     stem.c_str(), pairs, stem.c_str(), savedPairs));
        return false;
    }
    return true;
}

// Returns 0 when the plan is open and 1 when it is refused, with the reason in m_openProblem. A
// refusal does not undo what was loaded before it, so the model may then hold part of the plan.
int CTrevantorDoc::LoadSolutionFiles(const std::string& requestedBase)
{
    const std::string base = FindLoadBase(requestedBase);
    const std::string stem = trv::GetPathFileName(base);
    // Reset before anything can fail, so a refused plan does not keep the run or the problem of
    // the one before.
    m_openedRun = {};
    m_openProblem.clear();
    CModelContext& model = ModelContext();
    const std::string parametersFile = base + ".ini";
    // Read before the other components because the use of fares and of straight-line distances,
    // tested further down, comes from these parameters.
    const bool parametersRead = IsFile(parametersFile) && UserParameters().Load(parametersFile);
    trv::OleDate date;
    const std::string dateText =
        trv::GetProfileString("Dates", "SchedulingDate", "", parametersFile);
    if (ParseSchedulingDateText(dateText, date)) {
        model.planningDate = date;
        CFetchRecordSource definitions;
        LoadHourSpeeds(definitions);
        DOC_TRACE(2, "LoadSolutionFiles",
                  "Se ha cargado desde una solución la fecha de planificación a %02d/%02d/%04d",
                  date.GetDay(), date.GetMonth(), date.GetYear());
    } else if (!dateText.empty()) {
        DOC_TRACE(1, "LoadSolutionFiles", "Fecha de planificación %s no válida en %s",
                  dateText.c_str(), parametersFile.c_str());
    }
    // Plans saved before the period was kept have none: the current period stays.
    const int period = trv::GetProfileInt("Dates", "SchedulingPeriod", -1, parametersFile);
    // The default of -1 tells a missing period from a stored 0, which is a valid value and is
    // taken over.
    if (period >= 0)
        model.planningPeriod = period;
    // Without its parameters the plan cannot be run as it was saved.
    if (!parametersRead) {
        NoteOpenProblem(stem + ".ini: the planning parameters cannot be read");
        return 1;
    }

    RestorePlanSpeedFile(base, *m_routing);
    m_planParametersCopy = RestorePlanParametersFile(base);

    int result = 0;
    CSmartStringArray orderErrors;
    CSmartStringArray resourceErrors;
    const bool ordersRead = m_planFileLinks.selectOrders(1, base + ".ord", orderErrors, "");
    if (!ordersRead) {
        DOC_TRACE(1, "LoadSolutionFiles", "La función SelectOrders %s ha devuelto error",
                  (base + ".ord").c_str());
        // The import's own reason names the line: "line 3: PRODUCT_TYPE 34 ...".
        NoteOpenProblem(stem + ".ord: " +
                        (orderErrors.GetSize() > 0 ? OrderProblemInMember(orderErrors[0])
                                                   : std::string("the orders cannot be read")));
        result = 1;
    }
    // Read even when the orders failed, so that the errors of both imports can be shown in one
    // list.
    const bool resourcesRead =
        m_planFileLinks.selectResources(1, base + ".veh", resourceErrors, "");
    if (!resourcesRead) {
        DOC_TRACE(1, "LoadSolutionFiles", "La función SelectResources %s ha devuelto error",
                  (base + ".veh").c_str());
        NoteOpenProblem(stem + ".veh: the vehicles cannot be read");
        result = 1;
    }
    if (result != 0)
        ShowImportErrors(orderErrors, resourceErrors);

    CFetchRecordSource definitions;
    // Unreadable fares do not refuse the plan: the option is switched off instead, and later
    // steps, including a new save, go on without fares.
    if (UserParameters().Fares != 0 &&
        model.fares.LoadListaFares(definitions, base + ".far", 1) == 0) {
        DOC_TRACE(1, "LoadSolutionFiles", "Error Load Fares");
        UserParameters().Fares = 0;
    }

    const int orders = model.orders.GetSize();
    const int pairs = Resources().pairs.GetSize();
    CRejections& rejections = model.rejectionModel;
    // Sized from the collections just imported, before the user's rejections are read into it. A
    // ".rej" that cannot be imported is traced and the plan goes on without them.
    rejections.InitRejections(orders, pairs, model.wareHouses.GetSize(), false, false, true);
    if (!rejections.ImportUserRejections(base + ".rej", orders, pairs))
        DOC_TRACE(1, "LoadSolutionFiles", "Sin rechazos del usuario en %s",
                  (base + ".rej").c_str());
    rejections.SetRejections(false, -1, -1, true);
    m_planFileLinks.refreshGrids(15, 1);
    LoadTripsIncompatibilities(definitions);
    // A failed import ends here and not earlier, so the rejections and the grids have been brought
    // in line with whatever was read.
    if (result != 0 || !PlanMembersAgree(base))
        return 1;

    if (StraightLineDistancesOn() && !ReadRoadDistanceSums(base + ".euc", m_roadDistanceSums)) {
        NoteOpenProblem(stem + ".euc: the road-distance sums cannot be read");
        return 1;
    }
    // Remembered once the orders, the vehicles and the rejections are known to fit together; an
    // open refused earlier leaves the previous paths.
    m_planOrdersFile = base + ".ord";
    m_planResourcesFile = base + ".veh";
    CRoutingContext& routing = RoutingContext();
    // Without its nodes or a class's matrix the plan's distances are not its own: refused,
    // where a run would plan on nothing or read an empty matrix.
    if (!routing.nodes.Init(base + ".nod")) {
        TRV_TRACE(1, "CSchNodesList::Init", "No se ha podido cargar el fichero de nodos %s",
                  (base + ".nod").c_str());
        NoteOpenProblem(stem + ".nod: the plan's nodes cannot be read");
        return 1;
    }
    if (!LoadDistanceFiles(base))
        return 1;
    // Without the translation table the straight-line flag is cleared on the matrices, which
    // therefore have to be loaded before this step.
    if (!routing.partition.Init(base + ".ttm"))
        for (const auto& matrix : routing.matrices)
            if (matrix)
                matrix->SetStraightLineFlag(0);
    // At least one matrix is asked for even when the plan has no warehouses. When the import
    // returns 0, empty matrices of the same count are set up over the customer codes.
    const int warehouseMatrices = std::max(1, model.wareHouses.GetSize());
    if (model.noCombinable.ImportFromPlan(base, warehouseMatrices) == 0)
        model.noCombinable.InitMatrices(model.customerCodes.GetSize(), warehouseMatrices);

    // An unreadable sequence marks the open as failed but does not end it, so the run figures and
    // the road database below are still set.
    if (!LoadSequence(base + ".gen")) {
        NoteOpenProblem(stem + ".gen: the plan's sequence cannot be read");
        result = 1;
    }
    const std::string roadDatabase = DayRoadDatabase(model.planningDate);
    m_roadDatabaseMarker = roadDatabase;
    std::string incumbentSeconds;
    // The presence of this key tells whether the plan was saved with a run. Without it the seconds
    // stay at -1, and a later save writes no run figures.
    if (trv::FindProfileString("Info", "TiempoIncumbente", parametersFile, incumbentSeconds)) {
        m_openedRun = ReadPlanRunInfo(parametersFile);
        RunSeconds = AccumulatedRunSeconds = m_openedRun.solutionSeconds;
        LastChangeRunSeconds = m_openedRun.incumbentSeconds;
    }
    // Set after the block above, which replaces the whole of m_openedRun and would wipe the
    // sequence.
    m_openedRun.hasSequence = m_sequenceLoaded;
    m_openedRun.sequence = LoadedSequence;
    if (m_routing->IsStreetModelLoaded())
        m_routing->ReloadStreetModel(roadDatabase);
    if (pEngine)
        PrepareNodesAndDistances(*this, false);
    return result;
}

void CTrevantorDoc::AttachEngine(std::unique_ptr<CTrevantorEngine> engine)
{
    // The previous engine is stopped before the new one takes its place. The step engine is set
    // next, while `engine` still holds the pointer; release() then empties it and hands ownership
    // to pEngine.
    StopEngine(false);
    trv::SetCurrentStepEngine(engine.get());
    pEngine.store(engine.release());
    // A plan opened without a run is shown from its own snapshot.
    PublishPlanSnapshot();
}

// The sequence stored with the plan; a missing or corrupt file leaves none and fails.
bool CTrevantorDoc::LoadSequence(const std::string& path)
{
    // Cleared before reading, so a failure cannot leave the sequence of an earlier plan in place.
    LoadedSequence.clear();
    m_sequenceLoaded = false;
    if (!ReadSolutionSequenceFile(path, LoadedSequence)) {
        DOC_TRACE(1, "LoadSolutionFiles", "No se ha podido leer la secuencia de %s", path.c_str());
        return false;
    }
    DOC_TRACE(2, "LoadSolutionFiles", "El fichero con la solucion del gen es: %s", path.c_str());
    DOC_TRACE(2, "LoadSolutionFiles", "La Longitud del gen es: %zu", LoadedSequence.size());
    for (std::size_t i = 0; i < LoadedSequence.size(); ++i)
        DOC_TRACE(3, "LoadSolutionFiles", "FirstGen[%zu]=%d", i, LoadedSequence[i]);
    // A file that reads well but holds no items returns true with this flag false, so a plan saved
    // without a run opens normally.
    m_sequenceLoaded = !LoadedSequence.empty();
    return true;
}

std::string CTrevantorDoc::DayRoadDatabase(const trv::OleDate& date)
{
    // For a Wednesday the name ends in "-D2_RE5.mdb". The path is just composed here; whether the
    // file exists is not checked.
    return trv::GetProgramFolder() + "Configuration/" + trv::GetCompanyAlias() + "-D" +
           std::to_string(MondayFirstWeekDay(date)) + "_RE5.mdb";
}
