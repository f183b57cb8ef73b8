// The plan's two containers (one zip, or the components beside the named file) and the file
// commands that end in them. A save is written in a staging folder first and replaces the plan
// only when every component was written; an open extracts only known component names into a
// fresh folder.

#include "document/PlanContainer.h"

#include "KLV/AppGlobals.h"
#include "KLV/CriticalSection.h"
#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/TomTomWork.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentShared.h"
#include "document/TrevantorDoc.h"
#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "platform/DurableFile.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingContext.h"
#include "routing/SchNodesList.h"
#include "zip/ZipArchive.h"
#include "zip/ZipException.h"
#include "zip/ZipFileHeader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

// The method name is joined to the class prefix as adjacent string literals, so it must be a
// literal, not a variable.
#define DOC_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace fs = std::filesystem;

namespace {

using document::IsFile;

// The cap AddToRecentFileList keeps to. RecentFileList's default count in the header is the same
// four and has to change with it, or entries would be written that a default read never returns.
constexpr std::size_t kRecentFiles = 4;
constexpr const char* kRecentFileSection = "Recent File List";

// A folder of the per-process temporary folder, emptied; removed when the object goes.
class CStagingFolder
{
  public:
    // The folder is emptied before use because GrabaMultiplesArchivos places every file it finds
    // in it: a leftover from an earlier save would land beside the plan as one of its components.
    explicit CStagingFolder(const std::string& name) : m_path(CreateTempFolder() + name + "/")
    {
        std::error_code error;
        fs::remove_all(m_path, error);
        fs::create_directories(m_path, error);
    }
    ~CStagingFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    // A copy would share the path, and the first of the two to go would remove the folder under
    // the other.
    CStagingFolder(const CStagingFolder&) = delete;
    CStagingFolder& operator=(const CStagingFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // A file name prefix, not a folder: each component's path is this text with its suffix
    // appended.
    std::string Base() const { return m_path + kPlanComponentBase; }

  private:
    std::string m_path;
};

std::string FileTitle(const std::string& path)
{
    // Taken from the stem, so the window title and the error messages show the plan's name without
    // its folder.
    return trv::GetPathFileName(PlanFileStem(path));
}

// The last component of an entry's name, whichever separator its writer used.
std::string LastPathComponent(const std::string& name)
{
    // Both separators count, so "a/b\c.dst" gives "c.dst". A name without one comes back whole,
    // and one that ends in a separator gives an empty text.
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// Inflates one entry into `target` in pieces of 64 KiB. The limit is held against the bytes really
// produced, not against the size the entry's header announces.
bool ExtractEntry(CZipArchive& archive, int index, const std::string& target,
                  std::uint64_t mostBytes)
{
    if (!archive.OpenEntry(index))
        return false;
    // Opened only after the entry was, so an entry that cannot be opened leaves no empty file.
    // Truncating means that, of two entries with the same component name, the later one stays.
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    std::size_t read = 0;
    // The limit is tested before each read, so the file can pass it by one buffer at most. With a
    // limit of 100,000 bytes, the second full read brings the total to 131,072 and the loop ends
    // there.
    while (file && total <= mostBytes &&
           (read = archive.ReadEntry(buffer.data(), buffer.size())) > 0) {
        file.write(buffer.data(), static_cast<std::streamsize>(read));
        total += read;
    }
    // Tells only whether the limit was kept; a failed write shows in the stream's state at the
    // return.
    const bool complete = total <= mostBytes;
    // Closing checks the entry's size and checksum; a cut one throws.
    archive.CloseEntry({}, !complete);
    // The flush pushes the buffered bytes out while a failure, such as a full disk, can still be
    // returned; the stream's destructor would drop it silently.
    return complete && file.flush();
}

// The class matrices and pair tables grow with the square of the nodes, most of a large plan's
// bytes: they are deflated at the fastest level (a plan of 5,000 orders spent most of a minute in
// them at the default level on one thread). Every component is deflated in pieces on several
// threads.
constexpr int kClassFileLevel = 1;

int DeflateThreads()
{
    // hardware_concurrency() may return 0 when the number is unknown, which the lower bound turns
    // into one thread; a machine with 16 gets 8.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// The components under `base` in the archive's order, each stored under its bare name.
void AddComponents(CZipArchive& archive, const std::string& base)
{
    // Adds one component when it is there. A missing file is passed over without an error, while
    // one that exists and cannot be added throws, and WritePlanArchive turns that into its reason.
    const auto add = [&](const std::string& suffix, bool classFile) {
        const std::string path = base + suffix;
        if (!IsFile(path))
            return;
        CZipAddFileInfo info(path);
        // The stored name is built from the fixed component base, not from the plan's own name, so
        // an archive can be renamed without touching its entries.
        info.nameInArchive = kPlanComponentBase + suffix;
        info.fullPath = false;
        info.threads = DeflateThreads();
        if (classFile)
            info.level = kClassFileLevel;
        // A component left out would make a plan that opens without it: the save fails instead.
        if (!archive.AddFileFromDisk(info))
            throw CZipException(CZipException::generic, path);
    };
    // The known components go first and the class files after them, which is the order the entries
    // have in the archive.
    for (const char* suffix : kPlanComponentSuffixes)
        add(suffix, false);
    // The class files are numbered from 0 without gaps: three matrices give "_0.dst", "_1.dst" and
    // "_2.dst". The counts come from the live routing context, not from the folder, so the context
    // must not change between writing the components and this call.
    for (const char* extension : {".dst", ".dyc"}) {
        const std::size_t count = std::string(extension) == ".dst"
                                      ? RoutingContext().matrices.size()
                                      : RoutingContext().routedPairs.size();
        for (std::size_t c = 0; c < count; ++c)
            // Appended rather than "_" + ..., which GCC 12 misreads as overlapping copies.
            add(std::string("_").append(std::to_string(c)).append(extension), true);
    }
}

// Removes class files beside the plan that the save just made did not write. If the plan had three
// matrices and now has two, its "_2.dst" has no counterpart under `written` and goes, instead of
// staying beside a plan it no longer belongs to.
void RemoveStaleClassFiles(const std::string& stem, const std::string& written)
{
    // A bare file name has no folder part, and an empty path cannot be listed, so the current
    // folder is named explicitly.
    const std::string folder = trv::GetPathFolder(stem).empty() ? "." : trv::GetPathFolder(stem);
    const std::string title = trv::GetPathFileName(stem);
    std::error_code error;
    // The paths are gathered first and removed afterwards, so the folder does not change while it
    // is being listed.
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool classFile =
            PlanClassNumber(name, title, ".dst") >= 0 || PlanClassNumber(name, title, ".dyc") >= 0;
        // Cutting the plan's title off the name leaves the suffix, such as "_2.dst", which is then
        // looked up behind the staging base.
        if (classFile && !IsFile(written + name.substr(title.size())))
            stale.push_back(entry.path());
    }
    for (const fs::path& path : stale)
        fs::remove(path, error);
}

// Fails a save: 1, with its cause for the caller that asked for it.
int SaveFailed(std::string* cause, const std::string& why)
{
    if (cause != nullptr)
        *cause = why;
    return 1;
}

constexpr const char* kComponentsNotWritten = "its components could not be written (see the trace)";

} // namespace

// ---- The containers
// -------------------------------------------------------------------------------

bool IsZipPlanPath(const std::string& path)
{
    // The dot is sought in the file name alone, so a dot in a folder's name does not count.
    // "Monday.OPT" is a zip plan; "monday" and "monday.opt.bak" are not.
    const std::string name = trv::GetPathFileName(path);
    const std::size_t dot = name.find_last_of('.');
    return dot != std::string::npos && trv::EqualsNoCase(name.substr(dot + 1), "opt");
}

bool WritePlanArchive(const std::string& archivePath, const std::string& base, std::string& reason)
{
    // Kept apart from `reason`, which the replacing helper fills itself. When the zip library gave
    // a cause, that one wins below, as it says what went wrong inside the archive.
    std::string zipReason;
    const bool written = trv::ReplaceFileDurably(
        archivePath,
        [&](const std::string& temporary) {
            // Declared outside the try block so that the handler can still close it.
            CZipArchive archive;
            try {
                archive.OpenArchive(temporary, CZipArchive::zipCreate);
                AddComponents(archive, base);
                // Closing belongs inside the try block: it writes the zip's central directory,
                // without which the file is no archive, and it can fail like any other write.
                archive.CloseArchive();
                return true;
            } catch (const CZipException& exception) {
                zipReason = exception.GetErrorDescription();
                // The archive is closed before the callback returns, so the helper does not have
                // to deal with a temporary file that is still open.
                archive.CloseArchive(1);
                return false;
            }
        },
        &reason);
    if (!zipReason.empty())
        reason = zipReason;
    return written;
}

// Stops at the first entry that fails and leaves the files extracted before it in `folder`;
// clearing them is up to the caller, which CargaUnSoloArchivoZIP does through its staging folder.
bool ExtractPlanArchive(const std::string& archivePath, const std::string& folder,
                        std::string& reason, std::uint64_t mostBytes)
{
    CZipArchive archive;
    try {
        archive.OpenArchive(archivePath, CZipArchive::zipOpenReadOnly);
        for (int index = 0; index < archive.GetCount(); ++index) {
            CZipFileHeader header;
            if (!archive.GetEntryInfo(header, index))
                continue;
            // The target is built from the canonical component name, never from the entry's own
            // path, so folders or ".." in an entry's name cannot lead the write out of `folder`.
            const std::string name = PlanComponentName(LastPathComponent(header.GetFileName()));
            if (name.empty()) {
                TRV_TRACE(2, "CTrevantorDoc::CargaUnSoloArchivoZIP", "Se ignora la entrada %s",
                          header.GetFileName().c_str());
                continue;
            }
            // `mostBytes` applies to each entry on its own, not to the archive's total.
            if (!ExtractEntry(archive, index, folder + name, mostBytes)) {
                reason = header.GetFileName() + ": cannot be extracted";
                archive.CloseArchive(1);
                return false;
            }
        }
        archive.CloseArchive();
        return true;
    } catch (const CZipException& exception) {
        // Besides an archive that cannot be opened, this takes the exception CloseEntry throws for
        // an entry whose size or checksum does not match.
        reason = exception.GetErrorDescription();
        archive.CloseArchive(1);
        return false;
    }
}

int CTrevantorDoc::GrabaUnSoloArchivoZIP(const std::string& path, std::string* cause)
{
    // Lives until the return, so the components are still there while WritePlanArchive packs them,
    // and they go on every way out, failed saves included.
    CStagingFolder staging("PlanSave");
    if (SaveSolutionFiles(staging.Base()) != 0) {
        DOC_TRACE(1, "GrabaUnSoloArchivoZIP",
                  "GrabaUnSoloArchivoZIP, La función SaveSolutionFiles %s ha devuelto Error!",
                  staging.Base().c_str());
        return SaveFailed(cause, kComponentsNotWritten);
    }
    std::string reason;
    if (!WritePlanArchive(path, staging.Base(), reason)) {
        DOC_TRACE(1, "GrabaUnSoloArchivoZIP", "No se ha podido escribir %s: %s", path.c_str(),
                  reason.c_str());
        return SaveFailed(cause, reason);
    }
    return 0;
}

int CTrevantorDoc::CargaUnSoloArchivoZIP(const std::string& path)
{
    // The folder goes when this method returns, so LoadSolutionFiles has to finish with the files
    // before then.
    CStagingFolder staging("PlanOpen");
    DOC_TRACE(2, "CargaUnSoloArchivoZIP", "La solución a abrir es %s:", SolutionName.c_str());
    std::string reason;
    if (!ExtractPlanArchive(path, staging.Path(), reason)) {
        DOC_TRACE(1, "CargaUnSoloArchivoZIP", "No se ha podido leer %s: %s", path.c_str(),
                  reason.c_str());
        // LoadPlan puts in its general message only when this is empty, so the more exact cause
        // set here reaches the user.
        m_openProblem = "not a readable plan archive: " + reason;
        return 1;
    }
    const std::string base = staging.Path() + FileTitle(path);
    const int result = LoadSolutionFiles(base);
    if (result != 0)
        DOC_TRACE(1, "CargaUnSoloArchivoZIP",
                  "CargaUnSoloArchivoZIP, La función LoadSolutionFiles %s ha devuelto error",
                  base.c_str());
    return result;
}

int CTrevantorDoc::GrabaMultiplesArchivos(const std::string& path, std::string* cause)
{
    CStagingFolder staging("PlanSave");
    if (SaveSolutionFiles(staging.Base()) != 0) {
        DOC_TRACE(1, "GrabaMultiplesArchivos",
                  "GrabaMultiplesArchivos, La función SaveSolutionFiles ha devuelto error");
        return SaveFailed(cause, kComponentsNotWritten);
    }
    // Every file is tried; the first that failed says why, naming it when it is a component.
    std::string firstFailure;
    // Replaces one file through `write` and remembers the first failure only. A failure does not
    // stop the save: the caller goes on with the other files and reports at the end.
    const auto place = [&](const std::string& target,
                           const std::function<bool(const std::string&)>& write) {
        std::string reason;
        if (trv::ReplaceFileDurably(target, write, &reason))
            return true;
        if (firstFailure.empty())
            firstFailure = target == path ? reason : trv::GetPathFileName(target) + ": " + reason;
        return false;
    };
    // The named file stays empty; the components, written whole, then take their places.
    const std::string stem = PlanFileStem(path);
    bool placed = place(path, [](const std::string& temporary) {
        return static_cast<bool>(std::ofstream(temporary, std::ios::binary));
    });
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(staging.Path(), error)) {
        const std::string name = entry.path().filename().string();
        // The staging base is swapped for the plan's stem: with the stem "plans/monday",
        // "Trevantor_0.dst" becomes "plans/monday_0.dst".
        const std::string target = stem + name.substr(std::string(kPlanComponentBase).size());
        // The call stands to the left of `&& placed` on purpose: the other way round, the first
        // failure would short-circuit the rest and leave those components unplaced.
        placed = place(target,
                       [&entry](const std::string& temporary) {
                           // The error_code form returns false instead of throwing through the
                           // helper. Without copy options, copy_file refuses an existing target,
                           // so this counts on the temporary not being there yet.
                           std::error_code copyError;
                           return fs::copy_file(entry.path(), temporary, copyError);
                       }) &&
                 placed;
    }
    // Must run while the staging folder still exists, since its contents tell which class files
    // belong to this save.
    RemoveStaleClassFiles(stem, staging.Base());
    if (placed)
        return 0;
    DOC_TRACE(1, "GrabaMultiplesArchivos", "No se han podido colocar los ficheros de %s: %s",
              path.c_str(), firstFailure.c_str());
    return SaveFailed(cause, firstFailure);
}

int CTrevantorDoc::CargaMultiplesArchivos(const std::string& path)
{
    // The components are read where they lie, with no staging; the named file serves only to find
    // their stem.
    const std::string base = PlanFileStem(path);
    const int result = LoadSolutionFiles(base);
    if (result != 0)
        DOC_TRACE(1, "CargaMultiplesArchivos",
                  "CargaMultiplesArchivos, La función LoadSolutionFiles %s ha devuelto error",
                  base.c_str());
    return result;
}

// ---- Serialisation
// --------------------------------------------------------------------------------

bool CTrevantorDoc::Serialize(const std::string& path, bool loading)
{
    DOC_TRACE(2, "Serialize", "Entro al serialize");
    DOC_TRACE(2, "Serialize", "Acción Serialize sobre Fichero %s", path.c_str());
    std::error_code error;
    // A relative `path` is resolved against the working folder, whatever the current folder was.
    // It is set again after the work, in case loading or saving moved it; a failure to set it is
    // ignored.
    fs::current_path(WorkingFolder, error);
    const bool done = loading ? LoadPlan(path) : StorePlan(path);
    fs::current_path(WorkingFolder, error);
    return done;
}

bool CTrevantorDoc::LoadPlan(const std::string& path)
{
    m_loadingPlan = true;
    TCriticalSection& stepLock = trv::GetStepCriticalSection();
    IStepLockEngine* engine = trv::GetCurrentStepEngine();
    // The pointer is read once and decides both the entry here and the leave below, so the two
    // stay paired even if the current engine changes meanwhile. Without an engine there is no step
    // to hold back.
    if (engine)
        stepLock.EnterStepFunc(engine, "CTrevantorDoc::Serialize");
    OnNewDocument();
    m_openProblem.clear();
    SolutionName = PlanFileStem(path);
    const int result =
        IsZipPlanPath(path) ? CargaUnSoloArchivoZIP(path) : CargaMultiplesArchivos(path);
    CheckFleetService();
    m_title = FileTitle(path);
    bRefreshPending = 1;
    LastRefreshGeneration = -1000000;
    // Left before the error message further down, so a box waiting for the user does not hold up
    // the engine's steps.
    if (engine)
        stepLock.LeaveStepFunc("CTrevantorDoc::Serialize");
    if (result != 0) {
        if (m_openProblem.empty())
            m_openProblem = FileTitle(path) + ": the plan cannot be read";
        // Never half a plan: what was read before the failure goes.
        const std::string problem = m_openProblem;
        // The problem text is set aside before this reset and put back after it, so it stands
        // whatever the reset does to the field.
        OnNewDocument();
        m_openProblem = problem;
        trv::GetUserPrompt().ShowMessage("ErrorLoadingPlan",
                                         TranslateFormat("ErrorLoadingPlan", path) + "\n" + problem,
                                         trv::MessageKind::Error);
        return false;
    }
    // A plan read with its gene is shown at once: its run starts, paused, in the main window.
    // Without one (batch runs, tests) the plan waits for its Play.
    if (m_sequenceLoaded && m_views)
        StartLoadedPlan();
    return true;
}

void CTrevantorDoc::StartLoadedPlan()
{
    m_planFileLinks.play();
    // Loaded after play(), so that an engine started by it is seen, and held in a local so the
    // null test and the use concern the same pointer.
    if (CTrevantorEngine* engine = pEngine.load()) {
        // One hold of the lock covers both fetching the incumbent and reading its cost.
        const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
        LastShownCost = engine->Incumbente("CTrevantorDoc::Serialize", true, true)->GetCoste();
    }
}

bool CTrevantorDoc::StorePlan(const std::string& path)
{
    std::string cause;
    const int result = IsZipPlanPath(path) ? GrabaUnSoloArchivoZIP(path, &cause)
                                           : GrabaMultiplesArchivos(path, &cause);
    // Cleared on every save, so a success also wipes the problem left by an earlier failure.
    m_saveProblem.clear();
    if (result != 0) {
        m_saveProblem = path + ": " + cause;
        trv::GetUserPrompt().ShowMessage("ErrorSavingPlan",
                                         TranslateFormat("ErrorSavingPlan", path) + "\n" + cause,
                                         trv::MessageKind::Error);
        return false;
    }
    // Done only once the plan itself is stored, and only with an engine; it does not change the
    // result of the save.
    if (pEngine)
        m_planFileLinks.writeStopPoints();
    return true;
}

bool CTrevantorDoc::OnSaveDocument(const std::string& path)
{
    if (!Serialize(path, false))
        return false;
    // Reached only after a successful save: after a failed one the document still counts as
    // modified, and its changes are asked about before another plan replaces it.
    SetModifiedFlag(false);
    return true;
}

bool CTrevantorDoc::OnOpenDocument(const std::string& path)
{
    // Saves of this plan killed mid-write left their temporary files beside it.
    trv::RemoveStaleTemporaries(path);
    if (!Serialize(path, true))
        return false;
    // Cleared after the load, so changes made while reading the plan do not count as the user's
    // edits.
    SetModifiedFlag(false);
    return true;
}

// ---- File commands
// --------------------------------------------------------------------------------

void CTrevantorDoc::SetPathName(const std::string& path)
{
    m_pathName = path;
    m_title = FileTitle(path);
    AddToRecentFileList(path);
}

void CTrevantorDoc::RegisterFileCommands()
{
    // Wraps a member function without arguments as a command handler. The handler captures `this`,
    // so it must not be called once the document is gone.
    auto handle = [this](unsigned id, void (CTrevantorDoc::*command)()) {
        SetCommandHandler(id, {[this, command](unsigned) { (this->*command)(); }, {}});
    };
    handle(57601, &CTrevantorDoc::OnFileOpen);
    handle(57604, &CTrevantorDoc::OnFileSaveAs);
    handle(32981, &CTrevantorDoc::OnFileSaveSch);
    handle(33150, &CTrevantorDoc::OnBDOpen);
    handle(32851, &CTrevantorDoc::OnSetdate);
}

void CTrevantorDoc::OnFileSave()
{
    DOC_TRACE(2, "OnFileSave", "Se realizar la acción OnFileSave");
    // A plan that was never saved or opened under a name has no path yet and takes the Save As
    // way.
    if (m_pathName.empty()) {
        OnFileSaveAs();
        return;
    }
    OnSaveDocument(m_pathName);
}

void CTrevantorDoc::OnFileSaveAs()
{
    // A name set for batch work replaces the file dialog, and its folder is created when missing.
    // An error there is not reported here, as the save that follows fails and tells the cause.
    std::string path = BatchSaveName;
    if (!path.empty()) {
        std::error_code error;
        const std::string folder = trv::GetPathFolder(path);
        if (!folder.empty())
            fs::create_directories(folder, error);
    } else {
        path = ChoosePlanFile(false);
    }
    if (path.empty())
        return;
    DOC_TRACE(2, "OnFileSaveAs", "Se realizar la acción OnFileSaveAs");
    // The new path is taken only after a successful save, so a failed Save As leaves later saves
    // going to the old file.
    if (OnSaveDocument(path) && path != m_pathName)
        SetPathName(path);
}

void CTrevantorDoc::OnFileOpen()
{
    // The file is chosen before anything is asked about the open plan, so cancelling the dialog
    // leaves that plan and its run alone.
    const std::string path = ChoosePlanFile(true);
    if (path.empty())
        return;
    DOC_TRACE(2, "OnFileOpen", "Se realizar la acción OnFileOpen %s", path.c_str());
    // The plan open now goes: a run is stopped, its changes are saved or given up first;
    // Cancel keeps it.
    if (!SaveModifiedBeforeReplace())
        return;
    // The opened file becomes the plan's path: a later Save writes it, not the plan before.
    if (OnOpenDocument(path))
        SetPathName(path);
}

void CTrevantorDoc::OnFileSaveSch()
{
    DOC_TRACE(2, "OnFileSaveSch", "Se realiza la acción OnFileSaveSch");
    // With no engine there is no run to save from, so this command becomes an ordinary save.
    if (!pEngine) {
        OnFileSave();
        return;
    }
    // The timers stand still for the length of SaveData; the refresh is asked for once they run
    // again.
    PauseTimers(true);
    SaveData(0);
    PauseTimers(false);
    bRefreshPending = 1;
    OnRefreshCustomize();
}

void CTrevantorDoc::OnBDOpen()
{
    if (!m_planFileLinks.checkIfDate(3, true))
        return;
    CSmartStringArray orderErrors;
    CSmartStringArray resourceErrors;
    // The imports add the company and date condition of the database themselves.
    const bool ordersRead = m_planFileLinks.selectOrders(4, "", orderErrors, "");
    if (!ordersRead)
        DOC_TRACE(1, "OnBDOpen", "La función SelectOrdersDB ha devuelto error");
    // Read even when the orders failed, so both outcomes are known and traced in one go.
    const bool resourcesRead = m_planFileLinks.selectResources(4, "", resourceErrors, "");
    if (!resourcesRead)
        DOC_TRACE(1, "OnBDOpen", "La función SelectResourcesDB ha devuelto error");
    if (!ordersRead)
        ShowImportErrors(orderErrors, resourceErrors);
    CModelContext& model = ModelContext();
    CResources& fleet = Resources();
    // The rejection model is sized by orders, pairs and warehouses. The counts are read at each
    // call, so it must be called again whenever one of them changes.
    const auto initRejections = [&] {
        model.rejectionModel.InitRejections(model.orders.GetSize(), fleet.pairs.GetSize(),
                                            model.wareHouses.GetSize(), false, false, true);
    };
    initRejections();
    // Each pass that returns true may have changed the number of orders, so the model is sized
    // again before the next try; the loop ends with the first pass that returns false. The tests
    // run from left to right: with the parameter at 0 or an empty fleet, no order is split.
    while (UserParameters().PartirPedidosAutomaticamente != 0 && fleet.pairs.GetSize() > 0 &&
           model.orders.PartirPedidosQuePuedenCaberSolos())
        initRejections();
    // Comes after the last sizing, so the rejections are worked out for the final list of orders.
    model.rejectionModel.SetRejections(false, -1, -1, true);
    CFetchRecordSource definitions;
    LoadTripsIncompatibilities(definitions);
    // With no warehouses the matrices are still sized for one.
    model.noCombinable.InitMatrices(model.customerCodes.GetSize(),
                                    std::max(1, model.wareHouses.GetSize()));
    // The preparation above runs even after a failed import, but the run starts only when both
    // orders and resources were read.
    if (ordersRead && resourcesRead)
        m_planFileLinks.play();
}

// ---- Recent files
// ---------------------------------------------------------------------------------

static std::string RecentFileKey()
{
    return std::string(trv::kApplicationRegistryKey) + "\\" + kRecentFileSection;
}

void AddToRecentFileList(const std::string& path)
{
    // The path starts the list and is skipped where it occurs again: adding A to B, A, C, D gives
    // A, B, C, D, and adding E to A, B, C, D gives E, A, B, C. Paths are compared as exact text.
    std::vector<std::string> files{path};
    for (const std::string& file : RecentFileList())
        if (file != path && files.size() < kRecentFiles)
            files.push_back(file);
    for (std::size_t i = 0; i < files.size(); ++i)
        WriteRegistryValue(RecentFileKey(), "File" + std::to_string(i + 1), files[i], true);
}

std::vector<std::string> RecentFileList(std::size_t count)
{
    std::vector<std::string> files;
    // The values are numbered from "File1". A missing or empty one is skipped without ending the
    // search, so the result can be shorter than `count`.
    for (std::size_t i = 1; i <= count; ++i) {
        std::string file;
        if (ReadRegistryValue(trv::RegistryRoot::CurrentUser, RecentFileKey(),
                              "File" + std::to_string(i), file, true) &&
            !file.empty())
            files.push_back(file);
    }
    return files;
}
