// The rotating backup copies of the plan: five slots of zip plans in the user's state folder,
// which survives a reboot (the temporary folder may not, just when a crash copy is wanted).

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentShared.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "platform/XdgFolders.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

// The method is joined to the class name by literal concatenation, so it has to be a string
// literal.
#define BACKUP_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace fs = std::filesystem;

namespace {

using document::kDefaultBackupSeconds;
using document::LocalTime;

// Slot 1 takes the newest copy; each new backup moves the older ones up, and what is in the last
// slot is deleted.
constexpr int kBackupSlots = 5;

// The company as it goes into a file name: a separator in it would leave the folder.
std::string BackupCompany()
{
    std::string company = trv::GetCompanyName();
    std::replace(company.begin(), company.end(), '/', '_');
    return company;
}

// "Backup NN <company> ": what every copy of a slot's name starts with.
std::string SlotPrefix(int slot)
{
    // The closing blank ends the company name, so that the copies of "Norden" are not taken for
    // those of "Nord".
    return trv::FormatC("Backup %02d %s ", slot, BackupCompany().c_str());
}

} // namespace

// Names are compared, never globbed: a company or title may hold pattern characters.
std::vector<std::string> CTrevantorDoc::BackupSlotFiles(int slot)
{
    const std::string folder = CTrevantorDoc::BackupFolder();
    const std::string prefix = SlotPrefix(slot);
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The length is tested first: a name shorter than four characters would make size() - 4
        // wrap round, and prefix and extension must not overlap.
        if (name.size() < prefix.size() + 4 ||
            !trv::EqualsNoCase(std::string_view(name).substr(0, prefix.size()), prefix) ||
            !trv::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".opt") ||
            !entry.is_regular_file(error))
            continue;
        // Plain joining works because BackupFolder ends in a slash.
        files.push_back(folder + name);
    }
    // A directory is listed in no fixed order; sorting makes the first and last file of a slot the
    // same from call to call.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// The stamp of a new copy: the plan's title (cut at its first ".") and the time, or the time
// alone for a plan never saved.
std::string BackupStamp(const std::string& pathName, const std::string& title, const std::tm& now)
{
    // tm counts months from 0 and years from 1900, hence the two additions. Hour and minute are
    // joined without a separator, so 9:07 reads 0907.
    const std::string time = trv::FormatC("%02d-%02d-%04d %02d%02d", now.tm_mday, now.tm_mon + 1,
                                          now.tm_year + 1900, now.tm_hour, now.tm_min);
    if (pathName.empty())
        return time;
    std::string shownTitle = title + " ";
    // Without a "." find returns npos and substr keeps the whole text: "Norte.opt" gives "Norte",
    // while "Norte" stays uncut with its added blank.
    shownTitle = shownTitle.substr(0, shownTitle.find('.'));
    // A slash in the title would be read as a folder, just as in the company name.
    std::replace(shownTitle.begin(), shownTitle.end(), '/', '_');
    return "(" + shownTitle + ") (" + time + ")";
}

// Renames the copies of one slot to the next by rewriting their names: "Backup 02 Nord ..."
// becomes "Backup 03 Nord ...". The target slot should have been emptied first, since a rename
// replaces a file of the same name.
void ShiftSlot(int slot)
{
    const std::string from = trv::FormatC("Backup %02d %s", slot, BackupCompany().c_str());
    const std::string to = trv::FormatC("Backup %02d %s", slot + 1, BackupCompany().c_str());
    for (const std::string& path : CTrevantorDoc::BackupSlotFiles(slot)) {
        // Only the file name is rewritten, so a folder whose path holds the same text is left
        // alone.
        std::string name = trv::GetPathFileName(path);
        // The search resumes behind the text just inserted, so a replacement is not examined
        // again.
        for (std::size_t at = name.find(from); at != std::string::npos;
             at = name.find(from, at + to.size()))
            name.replace(at, from.size(), to);
        const std::string target = trv::GetPathFolder(path) + name;
        std::error_code error;
        // A failed rename is traced and the loop goes on; that copy keeps its old slot number.
        fs::rename(path, target, error);
        if (error)
            BACKUP_TRACE(1, "GenerateBackupCopy", "No se ha podido renombrar %s: %s", path.c_str(),
                         error.message().c_str());
        else
            BACKUP_TRACE(2, "GenerateBackupCopy", "GenerateBackupCopy, %s renombrado a %s",
                         path.c_str(), target.c_str());
    }
}

} // namespace

std::string CTrevantorDoc::BackupFolder()
{
    // The closing slash is needed: callers append file names directly.
    return trv::JoinPath(trv::GetXdgStateHome(), "Trevantor/Copias de Seguridad/");
}

bool CTrevantorDoc::SaveCopyTo(const std::string& path)
{
    BACKUP_TRACE(2, "SaveCopyTo", "Copia del plan en %s", path.c_str());
    std::error_code error;
    // The current folder is set to WorkingFolder before the write and again after it, so the
    // process ends up there whatever the writing did. A failure to change folder does not stop the
    // copy.
    fs::current_path(WorkingFolder, error);
    // The writer reports success as 0, which is turned into true here.
    const bool saved = GrabaUnSoloArchivoZIP(path) == 0;
    fs::current_path(WorkingFolder, error);
    if (!saved)
        BACKUP_TRACE(1, "SaveCopyTo", "No se ha podido escribir la copia %s", path.c_str());
    return saved;
}

void CTrevantorDoc::GenerateBackupCopy()
{
    // A setting of -1 returns before the folder is created or a slot is moved, so existing copies
    // stay as they are.
    if (trv::GetProfileInt("Enviroment options", "BackupTime", kDefaultBackupSeconds,
                           ConfigurationFile()) == -1)
        return;
    BACKUP_TRACE(2, "GenerateBackupCopy", "Se realizar la acción GenerateBackupCopy");
    const std::string folder = BackupFolder();
    BACKUP_TRACE(2, "GenerateBackupCopy",
                 "GenerateBackupCopy, procedemos a crear el directorio %s por si no existe",
                 folder.c_str());
    std::error_code error;
    fs::create_directories(folder, error);
    const std::tm now = LocalTime(Now());

    BACKUP_TRACE(2, "GenerateBackupCopy", "GenerateBackupCopy, procedemos a borrar el archivo %s*",
                 (folder + SlotPrefix(kBackupSlots)).c_str());
    // The last slot is emptied before the shift, which makes room for the copies of slot 4.
    for (const std::string& path : BackupSlotFiles(kBackupSlots))
        fs::remove(path, error);
    BACKUP_TRACE(2, "GenerateBackupCopy",
                 "GenerateBackupCopy, procedemos a renombar los ficheros de backup");
    // Runs downward, 4 to 5, then 3 to 4, 2 to 3 and 1 to 2. Upward, the copy in slot 1 would be
    // carried on by each step and end in slot 5.
    for (int slot = kBackupSlots - 1; slot >= 1; --slot)
        ShiftSlot(slot);

    // This is the day the plan is for; the moment of the copy is in the stamp that follows it in
    // the name.
    const trv::OleDate date = PlanningDate();
    const std::string path =
        folder + SlotPrefix(1) +
        trv::FormatC("%02d-%02d-%04d ", date.GetDay(), date.GetMonth(), date.GetYear()) +
        BackupStamp(m_pathName, m_title, now) + ".opt";
    BACKUP_TRACE(2, "GenerateBackupCopy", "GenerateBackupCopy, genero el nuevo backup %s",
                 path.c_str());
    SaveCopyTo(path);
    BACKUP_TRACE(2, "GenerateBackupCopy",
                 "GenerateBackupCopy, fin de la copia de seguridad con nombre %s", path.c_str());
}

bool CTrevantorDoc::LoadBackupCopy(int slot)
{
    BACKUP_TRACE(2, "LoadBackupCopy", "Se realizar la acción LoadBackupCopy. Numero:%d", slot);
    const std::vector<std::string> files = BackupSlotFiles(slot);
    if (files.empty()) {
        BACKUP_TRACE(1, "LoadBackupCopy", "No hay copia de seguridad %d", slot);
        TellNoBackupCopy(slot);
        return false;
    }
    // A slot may hold several files, and the last by name is opened. The list is not empty here,
    // so back() is valid.
    return OnOpenDocument(files.back());
}

void CTrevantorDoc::TellNoBackupCopy(int slot)
{
    const int seconds = trv::GetProfileInt("Enviroment options", "BackupTime",
                                           kDefaultBackupSeconds, ConfigurationFile());
    // The interval is kept in seconds but told in whole minutes, at least one: 600 gives 10, and
    // 45 gives 1 instead of 0. Zero or less gets the text for copies switched off.
    const std::string text = seconds > 0
                                 ? TranslateFormat("NoBackupCopy", slot, std::max(1, seconds / 60),
                                                   BackupFolder().c_str())
                                 : Translate("BackupCopiesOff");
    trv::GetUserPrompt().ShowMessage("NoBackupCopy", text, trv::MessageKind::Information);
}

TCommandUi CTrevantorDoc::OnUpdateBackupCopy(int slot) const
{
    const std::vector<std::string> files = BackupSlotFiles(slot);
    TCommandUi ui;
    // The command is available only while the document has no engine.
    ui.enabled = pEngine.load() == nullptr;
    // An empty slot stays offered: choosing it says when copies are made.
    if (files.empty())
        return ui;
    const std::string name = trv::GetPathFileName(files.front());
    // Cuts "Backup NN " off, so the menu text starts at the company name. The name is long enough,
    // because BackupSlotFiles has matched a longer prefix.
    ui.text = name.substr(trv::FormatC("Backup %02d ", slot).size());
    return ui;
}
