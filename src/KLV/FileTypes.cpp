/*
 * Stores small settings in a registry-like store, registers a document type with the Linux
 * desktop, and finds and starts the program that opens a file. Registration builds a MIME package
 * and a desktop entry, writes them only when something differs, then has system tools update the
 * database and, if the type is free, the default program. Opening a file runs a chain from
 * extension to MIME type, desktop entry, Exec line and finished command, where an empty result at
 * any step ends the chain and xdg-open takes over. No state is kept in memory; the files under the
 * XDG folders carry it between calls.
 */
#include "KLV/FileTypes.h"

#include "KLV/Folders.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/XdgFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// With `fullKey` unset, "Plan" becomes "software\Plan"; with it set, the key passes through as
// given. Reads and writes both go through here, so a value must be read with the same flag it was
// written with.
std::string RegistryKey(const std::string& key, bool fullKey)
{
    return fullKey ? key : "software\\" + key;
}

// The data folders searched after the user's: $XDG_DATA_DIRS, by default the system's.
std::vector<std::string> DataFolders()
{
    // The user's folder comes first because the searches that stop at their first hit rely on this
    // order to let the user's files override the system's.
    std::vector<std::string> folders{trv::GetXdgDataHome()};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // A variable that is set but empty counts as unset, so the list is never blank.
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::stringstream stream(list);
    for (std::string folder; std::getline(stream, folder, ':');) {
        // Empty items are skipped: "/a::/b" gives two folders.
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
}

// True when the ';' list names a desktop entry other than ours.
bool NamesAnotherEntry(const std::string& list, const std::string& ownDesktopId)
{
    std::stringstream stream(list);
    for (std::string id; std::getline(stream, id, ';');) {
        // Blanks are trimmed and empty items passed over, so the usual closing ';' does not count
        // as an entry. An empty list, as comes from an absent key, gives false.
        const std::string_view name = trv::Trim(id);
        if (!name.empty() && name != ownDesktopId)
            return true;
    }
    return false;
}

// True when a program other than ours opens the type: the user's or the system's association
// lists name one for it, or an installed desktop entry lists the type. Read here rather than
// asked of xdg-mime, whose search starts dozens of programs, seconds at a first start.
bool AnotherProgramOpens(const std::string& mimeType, const std::string& ownDesktopId)
{
    // One hit in any folder settles the answer, so the order of this list affects only speed, not
    // the result.
    std::vector<std::string> listFolders{trv::GetXdgConfigHome()};
    const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
    std::stringstream configs(configDirs && *configDirs ? configDirs : "/etc/xdg");
    for (std::string folder; std::getline(configs, folder, ':');) {
        if (!folder.empty())
            listFolders.push_back(folder);
    }
    const std::vector<std::string> dataFolders = DataFolders();
    for (const std::string& folder : dataFolders)
        listFolders.push_back(trv::JoinPath(folder, "applications"));
    // Each pair is a file and the section in it that maps MIME types to ';' lists of desktop
    // entries, the type being the key.
    static constexpr std::pair<const char*, const char*> kLists[] = {
        {"mimeapps.list", "Default Applications"},
        {"mimeapps.list", "Added Associations"},
        {"defaults.list", "Default Applications"},
        {"mimeinfo.cache", "MIME Cache"},
    };
    for (const std::string& folder : listFolders) {
        for (const auto& [file, section] : kLists) {
            const std::string path = trv::JoinPath(folder, file);
            if (NamesAnotherEntry(trv::GetProfileString(section, mimeType, "", path), ownDesktopId))
                return true;
        }
    }
    // The entries themselves are read last, to catch a program that no list or cache names yet.
    for (const std::string& folder : dataFolders) {
        std::error_code error;
        const std::filesystem::path applications = trv::JoinPath(folder, "applications");
        // The error code keeps a missing or unreadable folder from throwing: it ends the walk of
        // that folder and the next one is tried.
        for (std::filesystem::recursive_directory_iterator entry(applications, error), end;
             !error && entry != end; entry.increment(error)) {
            const std::filesystem::path& path = entry->path();
            // Our own entry has already been written when registration asks, so without this test
            // it would count as a rival.
            if (path.extension() != ".desktop" || path.filename() == ownDesktopId)
                continue;
            // Semicolons at both ends let a whole type be matched: ";application/x-plan;" is found
            // in ";text/plain;application/x-plan;" but not in ";application/x-plan2;".
            const std::string types =
                ";" + trv::GetProfileString("Desktop Entry", "MimeType", "", path.string()) + ";";
            if (types.find(";" + mimeType + ";") != std::string::npos)
                return true;
        }
    }
    return false;
}

// A name safe as a file name and inside a MIME type.
std::string Slug(const std::string& text)
{
    // Works byte by byte and keeps the length: "My Plan_2" gives "my-plan-2". The same text always
    // gives the same slug, which is how a later call finds the files of an earlier one.
    std::string slug;
    for (char character : text) {
        const bool keep = (character >= 'a' && character <= 'z') ||
                          (character >= '0' && character <= '9') || character == '-';
        if (character >= 'A' && character <= 'Z')
            slug += static_cast<char>(character - 'A' + 'a');
        else
            slug += keep ? character : '-';
    }
    return slug;
}

bool WriteText(const std::string& path, const std::string& text)
{
    // The error is not looked at, since a folder that could not be made shows up when the file
    // fails to open.
    std::error_code error;
    std::filesystem::create_directories(trv::GetPathFolder(path), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings out write errors, such as a full disk, that buffering would
    // hide until the stream closes.
    return static_cast<bool>(out.flush());
}

// True when the file holds exactly the text.
bool HoldsText(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream held;
    held << in.rdbuf();
    // A file that cannot be opened leaves `in` failed, so the answer is false even for an empty
    // text.
    return in && held.str() == text;
}

// True when the user's MIME database already lists the type.
bool DatabaseListsType(const std::string& dataHome, const std::string& mimeType)
{
    // update-mime-database writes this file with one type per line, so finding ours shows that an
    // update has already taken in the package. A missing file reads as not listed.
    std::ifstream types(trv::JoinPath(dataHome, "mime/types"));
    for (std::string line; std::getline(types, line);) {
        if (line == mimeType)
            return true;
    }
    return false;
}

// Text without a line break is taken whole, because substr accepts npos as its length.
std::string FirstLine(const std::string& text)
{
    return std::string(trv::Trim(text.substr(0, text.find('\n'))));
}

// The MIME type of the extension from the shared MIME database (heaviest glob wins).
std::string MimeTypeOfExtension(const std::string& extension)
{
    // The extension comes with its dot, so ".pdf" looks for "*.pdf".
    const std::string pattern = "*" + extension;
    std::string best;
    // Starting below zero lets a glob of weight 0 win; on equal weights the earlier line stays.
    int bestWeight = -1;
    for (const std::string& folder : DataFolders()) {
        std::ifstream globs(trv::JoinPath(folder, "mime/globs2"));
        for (std::string line; std::getline(globs, line);) {
            if (line.empty() || line.front() == '#')
                continue;
            // A line reads weight:type:glob. In "50:application/pdf:*.pdf" the colons are at 2 and
            // 18, giving weight 50, type "application/pdf" and glob "*.pdf".
            const std::size_t first = line.find(':');
            const std::size_t second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                continue;
            std::string glob = line.substr(second + 1);
            // Cuts off any further field after the glob, such as the "cs" flag in "*.C:cs".
            glob = glob.substr(0, glob.find(':'));
            const int weight = trv::ParseInt(line.substr(0, first));
            if (weight > bestWeight && trv::EqualsNoCase(glob, pattern)) {
                bestWeight = weight;
                best = line.substr(first + 1, second - first - 1);
            }
        }
        // Weights compete only within one folder: the first folder with a match decides, even if a
        // later one has a heavier glob.
        if (!best.empty())
            return best;
    }
    return best;
}

// Empty both when xdg-mime cannot be run and when it names no default; GetAssociatedProgram treats
// the two alike.
std::string DefaultDesktopEntry(const std::string& mimeType)
{
    std::string output;
    if (!trv::CaptureProcessOutput({"xdg-mime", "query", "default", mimeType}, output))
        return {};
    return FirstLine(output);
}

// The Exec line of the desktop entry, searched in the data folders.
std::string DesktopExec(const std::string& desktopId)
{
    // A folder whose entry is missing, or has no Exec line, is passed over and the next is tried,
    // so a user's copy with an Exec line hides the system's.
    for (const std::string& folder : DataFolders()) {
        const std::string path = trv::JoinPath(folder, "applications/" + desktopId);
        std::vector<std::string> entries;
        if (!trv::GetProfileSection("Desktop Entry", path, entries))
            continue;
        for (const std::string& entry : entries) {
            if (entry.starts_with("Exec="))
                return entry.substr(5);
        }
    }
    return {};
}

// The open command with the file put in: in place of the file placeholders (bare when the
// placeholder is already quoted), or quoted after the command when it has none.
std::string CommandForFile(std::string command, const std::string& file)
{
    bool placed = false;
    std::string result;
    for (std::size_t index = 0; index < command.size(); ++index) {
        // Ordinary characters are copied, as is a lone '%' at the very end, which has no code
        // after it.
        if (command[index] != '%' || index + 1 >= command.size()) {
            result += command[index];
            continue;
        }
        // The index now stands on the code letter, so the '%' is at index - 1, and the characters
        // around the placeholder are at index - 2 and index + 1.
        const char code = command[++index];
        if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
            const bool quoted = index >= 2 && command[index - 2] == '"' &&
                                index + 1 < command.size() && command[index + 1] == '"';
            // For the file "/a b.txt", both `viewer %f` and `viewer "%f"` give `viewer "/a
            // b.txt"`. The inserted name is not scanned again, so a '%' in it stays.
            result += quoted ? file : "\"" + file + "\"";
            placed = true;
        } else if (code == '%') {
            result += '%';
        }
        // Other field codes (%i, %c, %k ...) stand for nothing here.
    }
    // Removes the blank a dropped code leaves at the end: `viewer %i` becomes `viewer`, and then
    // gets the quoted file appended.
    result = std::string(trv::Trim(result));
    if (!placed)
        result += " \"" + file + "\"";
    return result;
}

// The text XmlEscape wrote, back.
std::string GlobUnescaped(std::string_view text)
{
    // No entity is the start of another, so the order of the table does not matter.
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string result;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities), [&](auto& e) {
            return text.substr(index).starts_with(e.first);
        });
        if (entity == std::end(kEntities)) {
            result += text[index];
            continue;
        }
        result += entity->second;
        // One less than the entity's length, as the loop adds the last step. Since decoded text is
        // not read again, "&amp;lt;" gives "&lt;" and not "<".
        index += entity->first.size() - 1;
    }
    return result;
}

// The glob patterns a type's MIME file already lists; with `pattern` added after them when new.
// A type keeps every extension registered for it, as each extension names its type.
std::vector<std::string> TypeGlobs(const std::string& mimeFile, const std::string& pattern)
{
    std::vector<std::string> globs;
    std::ifstream in(mimeFile);
    const std::string opening = "<glob pattern=\"";
    for (std::string line; std::getline(in, line);) {
        // Takes one glob per line, which is how RegisterDocumentFileType lays them out; a change
        // to that layout must be matched here. If the opening is absent, the sum below wraps round
        // harmlessly and the npos test drops the line.
        const std::size_t start = line.find(opening);
        const std::size_t end = line.find('"', start + opening.size());
        if (start != std::string::npos && end != std::string::npos)
            globs.push_back(
                GlobUnescaped(line.substr(start + opening.size(), end - start - opening.size())));
    }
    // Known patterns keep their places and a new one goes last, so repeating a registration yields
    // the same text and HoldsText can recognise it. With no file yet, the result is the pattern
    // alone.
    if (std::find(globs.begin(), globs.end(), pattern) == globs.end())
        globs.push_back(pattern);
    return globs;
}

} // namespace

bool QueryRegistryValue(trv::RegistryRoot root, const std::string& key,
                        const std::string& valueName, unsigned& type, std::string& data,
                        bool fullKey)
{
    return trv::ReadRegistry(root, RegistryKey(key, fullKey), valueName, type, data);
}

bool ReadRegistryValue(trv::RegistryRoot root, const std::string& key, const std::string& valueName,
                       std::string& value, bool fullKey)
{
    unsigned type = 0;
    return QueryRegistryValue(root, key, valueName, type, value, fullKey);
}

bool WriteRegistryValue(const std::string& key, const std::string& valueName,
                        const std::string& data, bool fullKey, unsigned type)
{
    return trv::WriteRegistry(trv::RegistryRoot::CurrentUser, RegistryKey(key, fullKey), valueName,
                              type, data);
}

// Uses WriteRegistryValue's defaults, so the key is under "software\" and 42 is read back through
// ReadRegistryValue as the text "42".
bool WriteRegistryInt(const std::string& key, const std::string& valueName, int value)
{
    return WriteRegistryValue(key, valueName, trv::FormatC("%d", value));
}

bool RegisterDocumentFileType(const std::string& fileTypeId, const std::string& description,
                              const std::string& extension, const std::string& iconFile,
                              int /*iconIndex*/)
{
    // The slug ties everything together: "Plan.Doc" gives the type application/x-plan-doc, the
    // package plan-doc.xml and the entry plan-doc.desktop.
    const std::string slug = Slug(fileTypeId);
    const std::string mimeType = "application/x-" + slug;
    // "abc" and ".abc" both give "*.abc".
    const std::string pattern = "*" + (extension.starts_with(".") ? extension : "." + extension);
    const std::string dataHome = trv::GetXdgDataHome();
    const std::string executable = trv::GetExecutablePath();
    const std::string mimeFile = trv::JoinPath(dataHome, "mime/packages/" + slug + ".xml");
    // The package is rewritten whole, so globs from earlier calls must be carried over, or
    // registering a second extension for the same id would drop the first.
    std::string globLines;
    for (const std::string& glob : TypeGlobs(mimeFile, pattern))
        globLines += "    <glob pattern=\"" + trv::XmlEscape(glob) + "\"/>\n";

    const std::string mimeXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        mimeType +
        "\">\n"
        "    <comment>" +
        trv::XmlEscape(description) + "</comment>\n" + globLines +
        "  </mime-type>\n"
        "</mime-info>\n";
    const bool hasIcon = iconFile.find(".ico") != std::string::npos ||
                         iconFile.find(".png") != std::string::npos ||
                         iconFile.find(".svg") != std::string::npos;
    // The executable is quoted in case its path holds blanks, while %f stays bare for the opener
    // to fill in. NoDisplay keeps the entry out of application menus.
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=" +
                                description +
                                "\n"
                                "Exec=\"" +
                                executable +
                                "\" %f\n"
                                "MimeType=" +
                                mimeType +
                                ";\n"
                                "Icon=" +
                                (hasIcon ? iconFile : GetExeBaseName()) +
                                "\n"
                                "NoDisplay=true\n";
    const std::string desktopId = slug + ".desktop";
    const std::string desktopFile = trv::JoinPath(dataHome, "applications/" + desktopId);
    // Registered just so by an earlier start: the database update and the default association
    // start other programs, time that every start would otherwise wait for.
    if (HoldsText(mimeFile, mimeXml) && HoldsText(desktopFile, desktop) &&
        DatabaseListsType(dataHome, mimeType))
        return true;
    // Both files must be on disk before the tools below run, as one reads the package and the
    // other is given the entry's name.
    if (!WriteText(mimeFile, mimeXml) || !WriteText(desktopFile, desktop))
        return false;

    std::string output;
    // The outcome is not checked here. If the update fails, the type stays off the database's list
    // and the next registration runs through these steps again.
    trv::CaptureProcessOutput({"update-mime-database", trv::JoinPath(dataHome, "mime")}, output);
    // A type another program already opens stays with that program.
    if (!AnotherProgramOpens(mimeType, desktopId))
        trv::CaptureProcessOutput({"xdg-mime", "default", desktopId, mimeType}, output);
    // Tells only that the files are in place, not that this program became the default.
    return true;
}

std::string GetAssociatedProgram(const std::string& file)
{
    std::string mimeType;
    if (trv::ToUpper(file.substr(0, 4)) == "HTTP") {
        mimeType = "text/html";
    } else {
        // The dot is sought in the file name alone, so "/data.d/readme" has no extension. The last
        // dot counts: "a.tar.gz" is looked up as ".gz".
        const std::string name = trv::GetPathFileName(file);
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            mimeType = MimeTypeOfExtension(name.substr(dot));
    }
    if (mimeType.empty())
        return {};
    const std::string desktopId = DefaultDesktopEntry(mimeType);
    if (desktopId.empty())
        return {};
    const std::string command = DesktopExec(desktopId);
    if (command.empty())
        return {};
    return CommandForFile(command, file);
}

void OpenWithAssociatedProgram(const std::string& file, int showMode, const std::string& arguments,
                               bool wait)
{
    std::string command = GetAssociatedProgram(file);
    // Reached when any step of the lookup came up empty. The quotes keep a path with blanks
    // together when RunProgram splits the command into arguments.
    if (command.empty())
        command = "xdg-open \"" + file + "\"";
    // RunProgram puts the extra arguments after the whole command, hence after the file name.
    RunProgram(showMode, NORMAL_PRIORITY_CLASS, command, arguments, wait);
}
