/*
 * Reads and edits INI-style settings files, splicing lines so that the others keep their bytes
 * unless the file has to change its encoding. Readers go through LoadProfile, which hands out a
 * shared parse from an open batch, the cache or the disk, then look up section and key by folded
 * name. Writers go through ModifyProfile, which parses the current bytes afresh, lets a callback
 * build the new ones, and stores them in the open batch or on disk. writeMutex is taken before
 * pendingMutex or cacheMutex.
 */
#include "platform/Profile.h"

#include "platform/DurableFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace trv {

namespace {

// One line of the file: where it starts, its length without the line end, its line end.
struct LineSpan
{
    std::size_t offset = 0;
    std::size_t length = 0;
    // 0 for a last line without a line end, 1 for "\n", 2 for "\r\n".
    std::size_t endLength = 0;
};

struct ProfileEntry
{
    std::string key;   // trimmed; empty for a line without '='
    std::string value; // trimmed, quotes kept; the whole line for a line without '='
    // Index into ProfileFile::lines, through which an edit finds the bytes to replace or remove.
    std::size_t line = 0;
    bool hasEquals = false;
};

struct ProfileSection
{
    std::size_t headerLine = 0;
    std::size_t endLine = 0; // one past the section's last line
    // In file order, with repeated keys and lines without '='; blank lines and comments have no
    // entry.
    std::vector<ProfileEntry> entries;
    std::unordered_map<std::string, std::size_t> keyIndex; // upper-cased key -> first entry
};

struct ProfileFile
{
    std::string raw;     // the file's bytes as they are on disk
    bool legacy = false; // not UTF-8: read and written as Windows-1252
    std::vector<LineSpan> lines;
    // Lines before the first header belong to no section and stay in `raw` and `lines` alone.
    std::vector<ProfileSection> sections;
    std::unordered_map<std::string, std::size_t> sectionIndex; // upper-cased name -> first
};

using ProfileFilePtr = std::shared_ptr<const ProfileFile>;

// What identifies one version of a file on disk.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // Device and inode reveal a file replaced under the same name; the change time reveals an edit
    // whose modification time was set back afterwards.
    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

struct CacheEntry
{
    FileStamp stamp;
    // Taken before the file is read, so that a change during the read still counts as recent in
    // IsRacy.
    timespec loadedAt{};
    ProfileFilePtr file;
};

// File time stamps advance in clock ticks, so two changes within one tick may leave the same
// stamp. A file changed this close to the moment it was parsed is parsed again at every read
// until the parse is clearly younger than the change.
constexpr long long kRacyWindowNanoseconds = 100'000'000;

// Guards `cache`. The parses themselves are immutable and shared, so readers use them without the
// lock.
std::mutex cacheMutex;
std::unordered_map<std::string, CacheEntry> cache;

// Serialises read-modify-write cycles of this process so no write is lost.
std::mutex writeMutex;

// Files whose writes a ProfileWriteBatch holds in memory, by write target: their bytes as the
// writes left them, parsed for the readers. Taken after writeMutex, never before it.
struct PendingFile
{
    std::string bytes;
    ProfileFilePtr parsed;
    // Decides whether the batch writes the file at all when it commits.
    bool changed = false;
};
std::mutex pendingMutex;
std::unordered_map<std::string, PendingFile> pendingFiles;
// Moves together with the map's size, so that readers can skip the path lookup and the lock while
// no batch is open.
std::atomic<int> pendingCount{0};

ProfileFilePtr PendingProfile(std::string_view path);

// Present-day times are near 1.8e18 nanoseconds, well inside the 9.2e18 a signed 64-bit number
// holds.
long long ToNanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

FileStamp StampOf(const struct stat& status)
{
    FileStamp stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    return stamp;
}

// Indexing and lookup have to fold names the same way, or an existing section or key would not be
// found.
std::string FoldName(std::string_view name)
{
    return ToUpper(Trim(name));
}

// After a read error `bytes` holds the part read so far, so the result has to be tested before
// using it.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(descriptor);
            return false;
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return true;
}

// The spans cover the file without gaps, which lets edits cut and join at their borders.
// "a=1\r\nb" gives offset 0, length 3, end 2, then offset 5, length 1, end 0. A final line end
// adds no empty line after it.
std::vector<LineSpan> SplitLines(std::string_view raw)
{
    std::vector<LineSpan> lines;
    std::size_t offset = 0;
    while (offset < raw.size()) {
        const std::size_t newline = raw.find('\n', offset);
        LineSpan span;
        span.offset = offset;
        if (newline == std::string_view::npos) {
            span.length = raw.size() - offset;
            offset = raw.size();
        } else {
            span.length = newline - offset;
            span.endLength = 1;
            if (span.length > 0 && raw[newline - 1] == '\r') {
                --span.length;
                span.endLength = 2;
            }
            offset = newline + 1;
        }
        lines.push_back(span);
    }
    return lines;
}

void AddEntry(ProfileSection& section, std::string_view text, std::size_t line)
{
    ProfileEntry entry;
    entry.line = line;
    // The first '=' splits the line, so "url=a=b" is key "url" with value "a=b".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        entry.value = std::string(text);
    } else {
        entry.hasEquals = true;
        entry.key = std::string(Trim(text.substr(0, equals)));
        entry.value = std::string(Trim(text.substr(equals + 1)));
        // The size before the push is the index of this entry. try_emplace keeps an earlier one,
        // so the first of several equal keys is the one that lookups find.
        section.keyIndex.try_emplace(ToUpper(entry.key), section.entries.size());
    }
    section.entries.push_back(std::move(entry));
}

// The spans are offsets into the raw bytes, even for a legacy file whose lines are decoded one at
// a time for reading; edits therefore work on the original encoding.
std::shared_ptr<ProfileFile> Parse(std::string raw)
{
    auto file = std::make_shared<ProfileFile>();
    file->raw = std::move(raw);
    file->legacy = !IsValidUtf8(file->raw);
    file->lines = SplitLines(file->raw);
    ProfileSection* current = nullptr;
    std::string decoded;
    for (std::size_t index = 0; index < file->lines.size(); ++index) {
        std::string_view text(file->raw.data() + file->lines[index].offset,
                              file->lines[index].length);
        // The mark is skipped for parsing only: the line's span still starts at offset 0 and
        // includes it.
        if (index == 0 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        if (file->legacy) {
            // `text` becomes a view of `decoded`, which is why that string is declared outside the
            // loop body.
            decoded = Cp1252ToUtf8(text);
            text = decoded;
        }
        text = Trim(text);
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            // A header without ']' takes the rest of the line as its name; text after the ']' is
            // ignored.
            const std::string_view name = text.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            // Must happen before the emplace_back below, which may move the sections and leave
            // `current` dangling.
            if (current)
                current->endLine = index;
            // A repeated section name keeps pointing at its first occurrence; lookups do not reach
            // the later one.
            file->sectionIndex.try_emplace(FoldName(name), file->sections.size());
            file->sections.emplace_back();
            current = &file->sections.back();
            current->headerLine = index;
            continue;
        }
        if (current)
            AddEntry(*current, text, index);
    }
    if (current)
        current->endLine = file->lines.size();
    return file;
}

// The result points into `file`, so the caller has to keep that parse alive while using it. The
// same holds for FindEntry.
const ProfileSection* FindSection(const ProfileFile& file, std::string_view section)
{
    const auto found = file.sectionIndex.find(FoldName(section));
    return found == file.sectionIndex.end() ? nullptr : &file.sections[found->second];
}

const ProfileEntry* FindEntry(const ProfileSection& section, std::string_view key)
{
    const auto found = section.keyIndex.find(FoldName(key));
    return found == section.keyIndex.end() ? nullptr : &section.entries[found->second];
}

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// With a change at 10.000 s, a parse from 10.050 s is racy (10.000 >= 9.950) and one from 10.101 s
// is not (10.000 < 10.001). Both time stamps have to be old enough.
bool IsRacy(const CacheEntry& entry)
{
    return ToNanoseconds(entry.stamp.modified) >=
               ToNanoseconds(entry.loadedAt) - kRacyWindowNanoseconds ||
           ToNanoseconds(entry.stamp.changed) >=
               ToNanoseconds(entry.loadedAt) - kRacyWindowNanoseconds;
}

// The existing file the path names (letter case ignored when the exact name is missing) and
// its status; empty when there is none.
std::string LocateFile(std::string_view path, struct stat& status)
{
    // The exact name is tried first, which spares the folder scan in the usual case. If it exists
    // but is no regular file, no other spelling is searched.
    std::string located(path);
    if (::stat(located.c_str(), &status) == 0)
        return S_ISREG(status.st_mode) ? located : std::string();
    located = FindPathNoCase(path);
    if (located.empty() || ::stat(located.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return located;
}

// The parsed file, from the cache when the file did not change since it was parsed; null when
// the file is missing or unreadable.
ProfileFilePtr LoadProfile(std::string_view path)
{
    // Text held by a batch wins over the disk, so code that reads back its own batched writes sees
    // them.
    if (pendingCount.load() > 0)
        if (ProfileFilePtr pending = PendingProfile(path))
            return pending;
    struct stat status
    {
    };
    const std::string located = LocateFile(path, status);
    if (located.empty())
        return nullptr;
    const FileStamp stamp = StampOf(status);
    // Held through reading and parsing, so threads that ask for the same changed file do not parse
    // it side by side; readers of other files wait as well.
    std::lock_guard lock(cacheMutex);
    auto found = cache.find(located);
    if (found != cache.end() && found->second.stamp == stamp && !IsRacy(found->second))
        return found->second.file;
    CacheEntry entry;
    entry.loadedAt = Now();
    std::string raw;
    if (!ReadWholeFile(located, raw))
        return nullptr;
    // The stamp after reading: a change while reading then shows as a different stamp later.
    if (::stat(located.c_str(), &status) != 0)
        return nullptr;
    entry.stamp = StampOf(status);
    entry.file = Parse(std::move(raw));
    ProfileFilePtr file = entry.file;
    cache.insert_or_assign(located, std::move(entry));
    return file;
}

// Drops the cache's reference only; a reader still holding the parse keeps it alive. A cache entry
// under another spelling of the path is caught by its stamp instead.
void ForgetProfile(const std::string& path)
{
    std::lock_guard lock(cacheMutex);
    cache.erase(path);
}

// The first line speaks for the whole file; an empty file, or a single line without an end, gets
// "\n".
std::string_view LineEndOf(const ProfileFile& file)
{
    if (!file.lines.empty() && file.lines.front().endLength == 2)
        return "\r\n";
    return "\n";
}

// Text of our own for the file: UTF-8, or Windows-1252 for a legacy file. False when a legacy
// file cannot hold it.
bool EncodeForFile(const ProfileFile& file, std::string_view text, std::string& encoded)
{
    if (!file.legacy) {
        encoded = std::string(text);
        return true;
    }
    return Utf8ToCp1252(text, encoded);
}

// The file a write goes to: the existing one whatever its letter case (through a symbolic
// link to its target), else the path as given.
std::string WriteTarget(std::string_view path)
{
    std::string target = ResolvePathCase(path);
    std::error_code error;
    // A link that cannot be resolved, such as one whose target is missing, leaves the path as it
    // was.
    if (std::filesystem::is_symlink(target, error)) {
        const auto canonical = std::filesystem::canonical(target, error);
        if (!error)
            target = canonical.string();
    }
    return target;
}

// One change of a file: given the fresh parse, returns the new bytes, or false to leave the
// file untouched (`unchanged` set when nothing needs writing).
template <typename Change> bool ModifyProfile(std::string_view path, Change change)
{
    // Held from reading the old bytes to storing the new ones, so two writers in this process
    // cannot both start from the same text.
    std::lock_guard lock(writeMutex);
    const std::string target = WriteTarget(path);
    PendingFile* pending = nullptr;
    std::string raw;
    if (pendingCount.load() > 0) {
        std::lock_guard pendingLock(pendingMutex);
        const auto found = pendingFiles.find(target);
        if (found != pendingFiles.end()) {
            // The pointer stays usable after pendingMutex is released: unordered_map does not move
            // its elements, and a batch removes its entry only under writeMutex, which is held
            // here.
            pending = &found->second;
            raw = pending->bytes;
        }
    }
    struct stat status
    {
    };
    // A missing file starts out empty and is created by the write. An existing one that cannot be
    // read stops here, since going on would replace its contents with just the new lines.
    if (!pending && ::stat(target.c_str(), &status) == 0 && !ReadWholeFile(target, raw))
        return false;
    // A parse of its own rather than the shared cached one, as the callback may replace it when
    // the file changes its encoding.
    std::shared_ptr<ProfileFile> file = Parse(std::move(raw));
    std::string bytes;
    bool unchanged = false;
    if (!change(file, bytes, unchanged))
        return false;
    if (unchanged)
        return true;
    if (pending) {
        // The entry stays while its batch lives: only the batch removes it.
        std::lock_guard pendingLock(pendingMutex);
        // Parsed again at once so that readers see this write; those holding the previous parse
        // keep it unchanged.
        pending->parsed = Parse(bytes);
        pending->bytes = std::move(bytes);
        pending->changed = true;
        return true;
    }
    const bool written = WriteFileDurably(target, bytes);
    ForgetProfile(target);
    return written;
}

// Resolves the path with the same function as the batch, because the resolved path is the key of
// the map.
ProfileFilePtr PendingProfile(std::string_view path)
{
    const std::string target = WriteTarget(path);
    std::lock_guard lock(pendingMutex);
    const auto found = pendingFiles.find(target);
    return found == pendingFiles.end() ? nullptr : found->second.parsed;
}

// The file's bytes with line `line` replaced by `text` (its line end kept).
std::string ReplaceLine(const ProfileFile& file, std::size_t line, std::string_view text)
{
    const LineSpan& span = file.lines[line];
    std::string bytes = file.raw.substr(0, span.offset);
    bytes += text;
    // Copying resumes behind the text but before the line end, which is how that end survives.
    bytes.append(file.raw, span.offset + span.length);
    return bytes;
}

// The file's bytes with lines [first, last) removed.
std::string RemoveLines(const ProfileFile& file, std::size_t first, std::size_t last)
{
    // The range must not be empty, since the line before `last` is looked up. The last line's end
    // goes too, leaving no blank line behind.
    const std::size_t begin = file.lines[first].offset;
    const LineSpan& end = file.lines[last - 1];
    std::string bytes = file.raw.substr(0, begin);
    bytes.append(file.raw, end.offset + end.length + end.endLength);
    return bytes;
}

// The file's bytes with `text` (whole lines with their ends) inserted after line `line`.
std::string InsertAfterLine(const ProfileFile& file, std::size_t line, std::string_view text)
{
    const LineSpan& span = file.lines[line];
    const std::size_t position = span.offset + span.length + span.endLength;
    std::string bytes = file.raw.substr(0, position);
    // A last line without a line end needs one first, or the new text would be glued to it.
    if (span.endLength == 0)
        bytes += LineEndOf(file);
    bytes += text;
    bytes.append(file.raw, position);
    return bytes;
}

bool IsBlankOrComment(const ProfileFile& file, std::size_t line)
{
    const LineSpan& span = file.lines[line];
    const std::string_view text = Trim(std::string_view(file.raw).substr(span.offset, span.length));
    return text.empty() || text.front() == ';';
}

bool HasLineBreak(std::string_view text)
{
    // A lone '\r' is refused too, although SplitLines breaks lines at '\n'.
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Why a write would break the file's lines or could never be read back; null when it can be
// written.
const char* WriteRefusal(std::string_view section, std::string_view key, std::string_view value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return "a line break in the section, key or value";
    // Key "a=b" with value "c" would be stored as "a=b=c" and read back as key "a" with value
    // "b=c".
    if (key.find('=') != std::string_view::npos)
        return "'=' in the key";
    // Reading ends the name at the first ']', so "a]b" would come back as section "a".
    if (section.find(']') != std::string_view::npos)
        return "']' in the section name";
    // Checked as trimmed because that is how the key is stored; leading blanks would otherwise
    // hide a ';' or '['.
    const std::string_view trimmedKey = Trim(key);
    if (trimmedKey.empty())
        return "an empty key";
    if (trimmedKey.front() == ';')
        return "a key starting with ';' reads as a comment";
    if (trimmedKey.front() == '[')
        return "a key starting with '[' reads as a section header";
    return nullptr;
}

// Picks one of three edits: append a new section, replace the key's line, or insert a line into
// the section. It fails only when the file's encoding cannot hold the new text, which tells the
// caller to convert the file and try again.
bool BuildValidWrite(const ProfileFile& file, std::string_view section, std::string_view key,
                     std::string_view value, std::string& bytes, bool& unchanged)
{
    const std::string_view end = LineEndOf(file);
    const ProfileSection* found = FindSection(file, section);
    if (!found) {
        std::string text;
        if (!EncodeForFile(file, "[" + std::string(Trim(section)) + "]", text))
            return false;
        std::string line;
        if (!EncodeForFile(file, std::string(Trim(key)) + "=" + std::string(value), line))
            return false;
        bytes = file.raw;
        // Adding [B] with k=v to "[A]\nx=1" first completes the last line, then puts a blank line
        // before the header: "[A]\nx=1\n\n[B]\nk=v\n". A file that ends in a blank or comment line
        // gets no extra one.
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += end;
        if (!file.lines.empty() && !IsBlankOrComment(file, file.lines.size() - 1))
            bytes += end;
        bytes += text;
        bytes += end;
        bytes += line;
        bytes += end;
        return true;
    }
    if (const ProfileEntry* entry = FindEntry(*found, key)) {
        // Compared with quotes still in place, so writing a over "a" counts as a change.
        if (entry->value == value) {
            unchanged = true;
            return true;
        }
        // The key keeps the spelling found in the file, but blanks around it and '=' go: writing
        // de for LANG turns "  Lang = en" into "Lang=de".
        std::string line;
        if (!EncodeForFile(file, entry->key + "=" + std::string(value), line))
            return false;
        bytes = ReplaceLine(file, entry->line, line);
        return true;
    }
    // The new line goes behind the section's last line that is neither blank nor comment, or
    // behind the header if there is none. With "[A]", "x=1", "", "[B]" it follows "x=1", so the
    // blank line still separates the sections.
    std::size_t last = found->headerLine;
    for (std::size_t line = found->headerLine + 1; line < found->endLine; ++line) {
        if (!IsBlankOrComment(file, line))
            last = line;
    }
    std::string line;
    if (!EncodeForFile(file, std::string(Trim(key)) + "=" + std::string(value), line))
        return false;
    line += end;
    bytes = InsertAfterLine(file, last, line);
    return true;
}

// Names and values that are not UTF-8 are taken as Windows-1252: one invalid byte written into
// a UTF-8 file would make the whole file read back as Windows-1252.
bool BuildWrite(const ProfileFile& file, std::string_view section, std::string_view key,
                std::string_view value, std::string& bytes, bool& unchanged)
{
    return BuildValidWrite(file, ToValidUtf8(section), ToValidUtf8(key), ToValidUtf8(value), bytes,
                           unchanged);
}

} // namespace

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::string_view file)
{
    std::string value;
    if (!FindProfileString(section, key, file, value))
        return std::string(defaultValue);
    return value;
}

// Leaves `value` untouched when nothing is found, so a caller may preset it.
bool FindProfileString(std::string_view section, std::string_view key, std::string_view file,
                       std::string& value)
{
    const ProfileFilePtr profile = LoadProfile(file);
    if (!profile)
        return false;
    const ProfileSection* found = FindSection(*profile, section);
    if (!found)
        return false;
    const ProfileEntry* entry = FindEntry(*found, key);
    if (!entry)
        return false;
    std::string_view text = entry->value;
    // One matching pair of quotes is removed, which lets a value keep blanks at its ends. The size
    // test stops a single quote character from counting as both ends.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    value = std::string(text);
    return true;
}

int GetProfileInt(std::string_view section, std::string_view key, int defaultValue,
                  std::string_view file)
{
    std::string value;
    // A key with nothing after its '=', or just an empty pair of quotes, gives the default as a
    // missing key does.
    if (!FindProfileString(section, key, file, value) || value.empty())
        return defaultValue;
    return ParseInt(value);
}

// Unlike the single-key readers this keeps quotes and repeated keys. A section that exists without
// entries gives true and an empty list.
bool GetProfileSection(std::string_view section, std::string_view file,
                       std::vector<std::string>& entries)
{
    entries.clear();
    const ProfileFilePtr profile = LoadProfile(file);
    if (!profile)
        return false;
    const ProfileSection* found = FindSection(*profile, section);
    if (!found)
        return false;
    entries.reserve(found->entries.size());
    for (const ProfileEntry& entry : found->entries)
        entries.push_back(entry.hasEquals ? entry.key + "=" + entry.value : entry.value);
    return true;
}

// Arguments are checked before the file is touched, and a refusal is traced with its reason.
// Writing the value already present succeeds without replacing the file.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view file)
{
    if (const char* reason = WriteRefusal(section, key, value)) {
        TracePlatformMessage("WriteProfileString", "[" + std::string(section) + "] " +
                                                       std::string(key) + " not written to " +
                                                       std::string(file) + ": " + reason);
        return false;
    }
    return ModifyProfile(
        file, [&](std::shared_ptr<ProfileFile>& profile, std::string& bytes, bool& unchanged) {
            if (BuildWrite(*profile, section, key, value, bytes, unchanged))
                return true;
            // A legacy file that cannot hold the new text becomes UTF-8 as a whole.
            profile = Parse(Cp1252ToUtf8(profile->raw));
            // The converted text is valid UTF-8, so the new parse is no longer legacy and encoding
            // cannot fail this time.
            return BuildWrite(*profile, section, key, value, bytes, unchanged);
        });
}

// All or nothing: one refused key stops the call before anything is written. An empty list
// succeeds and leaves the file alone, and of two equal keys in the list the later value stays.
bool WriteProfileSection(std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& keys,
                         std::string_view file)
{
    for (const auto& [key, value] : keys) {
        if (const char* reason = WriteRefusal(section, key, value)) {
            TracePlatformMessage("WriteProfileSection", "[" + std::string(section) + "] " + key +
                                                            " not written to " + std::string(file) +
                                                            ": " + reason);
            return false;
        }
    }
    // Each key is set on the text the previous one left; the file is replaced once.
    const auto writeAll = [&](std::shared_ptr<ProfileFile> profile, std::string& bytes,
                              bool& unchanged) {
        bool changed = false;
        for (const auto& [key, value] : keys) {
            std::string next;
            bool same = false;
            if (!BuildWrite(*profile, section, key, value, next, same))
                return false;
            if (same)
                continue;
            // Only the lambda's own pointer moves on, so after a failure halfway the caller can
            // start over from the original text in the new encoding.
            profile = Parse(std::move(next));
            changed = true;
        }
        unchanged = !changed;
        if (changed)
            bytes = profile->raw;
        return true;
    };
    return ModifyProfile(
        file, [&](std::shared_ptr<ProfileFile>& profile, std::string& bytes, bool& unchanged) {
            if (writeAll(profile, bytes, unchanged))
                return true;
            // A legacy file that cannot hold the new texts becomes UTF-8 as a whole.
            return writeAll(Parse(Cp1252ToUtf8(profile->raw)), bytes, unchanged);
        });
}

// Removes the first line with that key, the one lookups use; if the key is repeated, the next
// occurrence becomes the one that is read. Deleting a key that is absent succeeds.
bool DeleteProfileKey(std::string_view section, std::string_view key, std::string_view file)
{
    return ModifyProfile(
        file, [&](std::shared_ptr<ProfileFile>& profile, std::string& bytes, bool& unchanged) {
            const ProfileSection* found = FindSection(*profile, section);
            const ProfileEntry* entry = found ? FindEntry(*found, key) : nullptr;
            if (!entry) {
                unchanged = true;
                return true;
            }
            bytes = RemoveLines(*profile, entry->line, entry->line + 1);
            return true;
        });
}

// The section runs to the next header, so comments standing directly above that header go with it.
bool DeleteProfileSection(std::string_view section, std::string_view file)
{
    return ModifyProfile(
        file, [&](std::shared_ptr<ProfileFile>& profile, std::string& bytes, bool& unchanged) {
            const ProfileSection* found = FindSection(*profile, section);
            if (!found) {
                unchanged = true;
                return true;
            }
            bytes = RemoveLines(*profile, found->headerLine, found->endLine);
            return true;
        });
}

// Empties the section but keeps its header, comments, blank lines and lines without '='. Repeated
// keys are removed as well, since this walks the entries and not the key index.
bool DeleteProfileSectionKeys(std::string_view section, std::string_view file)
{
    return ModifyProfile(
        file, [&](std::shared_ptr<ProfileFile>& profile, std::string& bytes, bool& unchanged) {
            const ProfileSection* found = FindSection(*profile, section);
            if (!found) {
                unchanged = true;
                return true;
            }
            // One mark per line of the file, so the copy below can run once from top to bottom.
            std::vector<bool> removed(profile->lines.size(), false);
            bool any = false;
            for (const ProfileEntry& entry : found->entries) {
                if (entry.hasEquals)
                    removed[entry.line] = any = true;
            }
            if (!any) {
                unchanged = true;
                return true;
            }
            bytes.clear();
            bytes.reserve(profile->raw.size());
            for (std::size_t line = 0; line < profile->lines.size(); ++line) {
                const LineSpan& span = profile->lines[line];
                if (!removed[line])
                    bytes.append(profile->raw, span.offset, span.length + span.endLength);
            }
            return true;
        });
}

// Text held by open batches is kept elsewhere and stays in force.
void ClearProfileCache()
{
    std::lock_guard lock(cacheMutex);
    cache.clear();
}

namespace {

// A line whose first non-blank character opens a section name that is closed on the line.
bool HoldsSectionHeader(std::string_view bytes)
{
    // Works on the undecoded bytes and is stricter than Parse, which accepts a header without its
    // ']'.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] == '[' &&
            line.find(']', first) != std::string_view::npos)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// Looks at the disk directly, past the cache and any open batch, to tell the cases apart that
// LoadProfile reports alike as null.
ProfileFileState CheckProfileFile(std::string_view file)
{
    std::string path(file);
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        path = FindPathNoCase(file);
        if (path.empty() || ::stat(path.c_str(), &status) != 0)
            return ProfileFileState::Missing;
    }
    std::string bytes;
    // A folder or device under that name counts as unreadable, not as missing.
    if (!S_ISREG(status.st_mode) || !ReadWholeFile(path, bytes))
        return ProfileFileState::Unreadable;
    // A zero byte marks the contents as binary, even if a line happens to look like a header.
    if (bytes.find('\0') != std::string::npos || !HoldsSectionHeader(bytes))
        return ProfileFileState::NotSettings;
    return ProfileFileState::Readable;
}

// The texts are worded to follow a file name in a sentence; Readable has nothing to report.
const char* ProfileFileProblem(ProfileFileState state)
{
    switch (state) {
    case ProfileFileState::Readable:
        return "";
    case ProfileFileState::Missing:
        return "is missing";
    case ProfileFileState::Unreadable:
        return "cannot be opened";
    case ProfileFileState::NotSettings:
        return "is no settings file (empty, binary or without a [section])";
    }
    return "";
}

// Loads the file into pendingFiles, from where ModifyProfile and LoadProfile pick it up until
// Commit. An empty m_target marks a batch that holds nothing; a missing file is held as empty
// text.
ProfileWriteBatch::ProfileWriteBatch(std::string_view file)
{
    std::lock_guard lock(writeMutex);
    m_target = WriteTarget(file);
    PendingFile pending;
    struct stat status
    {
    };
    if (::stat(m_target.c_str(), &status) == 0 && !ReadWholeFile(m_target, pending.bytes)) {
        m_target.clear(); // writes go to the file one by one, as without a batch
        return;
    }
    pending.parsed = Parse(pending.bytes);
    std::lock_guard pendingLock(pendingMutex);
    // emplace leaves an existing entry alone, so the inner batch does not disturb what the outer
    // one has gathered, and its end writes nothing.
    if (!pendingFiles.emplace(m_target, std::move(pending)).second) {
        m_target.clear(); // an outer batch of the same file holds the writes
        return;
    }
    ++pendingCount;
}

ProfileWriteBatch::~ProfileWriteBatch()
{
    // The result is lost here; a caller who needs to know whether the file was written has to call
    // Commit first.
    Commit();
}

// Writes the gathered changes in one go. A second call, such as the one from the destructor, finds
// m_target empty and just returns the stored result.
bool ProfileWriteBatch::Commit()
{
    if (m_target.empty())
        return m_written;
    // Held until the file is written, so that no single write of this process slips in between
    // taking the entry out and storing its bytes.
    std::lock_guard lock(writeMutex);
    PendingFile pending;
    {
        std::lock_guard pendingLock(pendingMutex);
        const auto found = pendingFiles.find(m_target);
        pending = std::move(found->second);
        pendingFiles.erase(found);
        --pendingCount;
    }
    // A batch without changes counts as written and leaves the file alone.
    m_written = !pending.changed || WriteFileDurably(m_target, pending.bytes);
    ForgetProfile(m_target);
    m_target.clear();
    return m_written;
}

} // namespace trv
