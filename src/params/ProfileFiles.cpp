/*
 * Lists, copies, deletes and edits profile INI files kept in two folders, one for the system and
 * one for the user. Paths are built from a profile name and a system flag; the functions that read
 * and write distribution, flags and captions take the finished path instead. Creating and deleting
 * work on the user folder alone, and both clear the profile cache because they change files
 * without going through the key functions. Writers gather key and value pairs and pass them on as
 * one section, folding free text to a single line first.
 */
#include "params/ProfileFiles.h"

#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "params/DictionaryBridge.h"
#include "params/ParameterFiles.h"
#include "params/Profiles.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefinitionFileName = "Profile.def";

const std::string& ProfilesFolder(bool system)
{
    return system ? SystemProfilesDir : UserProfilesDir;
}

std::string LanguageKey(int languageId)
{
    return trv::FormatC("%d", languageId);
}

// The profile files of one folder in file-name order, ignoring case.
std::vector<std::string> ProfileFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return names;
    // A folder that cannot be opened gives an end iterator through the error code, so the list is
    // simply empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) || trv::EqualsNoCase(name, kDefinitionFileName))
            continue;
        if (trv::EqualsNoCase(entry.path().extension().string(), ".INI"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        const int order = trv::CompareNoCase(left, right);
        // Names that differ only in case, such as "a.ini" and "A.INI", can coexist on some file
        // systems; the exact comparison gives them a fixed order, as directory iteration promises
        // none.
        return order != 0 ? order < 0 : left < right;
    });
    return names;
}

// A name that stays one file inside the user folder.
bool IsProfileFileName(const std::string& name)
{
    // The explicit length 3 brings the NUL into the set of refused characters; a plain literal
    // would end before it. "a/b" is refused because it would lead into another folder.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

void RemoveFile(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    trv::ClearProfileCache();
}

bool WriteKeys(const char* section, const std::vector<std::pair<std::string, std::string>>& keys,
               const std::string& file)
{
    // No keys means nothing to store, which counts as success and leaves the file alone.
    return keys.empty() || trv::WriteProfileSection(section, keys, file);
}

// The explanation key of the loading problem; empty for a value without one.
std::string LoadingExplanationKey(int loadingProblem, int deliveryProblem)
{
    switch (loadingProblem) {
    case 0:
        return "NoLoadingDescription";
    // Only this loading value words its text by the delivery value: 0 and 1 have their own keys,
    // anything else takes the general one.
    case 1:
        if (deliveryProblem == 0)
            return "VehicleDepotAsWarehouseDescriptionDeliveries";
        if (deliveryProblem == 1)
            return "VehicleDepotAsWarehouseDescriptionCollections";
        return "VehicleDepotAsWarehouseDescription";
    case 2:
        return "LoadingPointDefinedInEachOrderDescription";
    case 3:
        return "LoadingPointSelectedFromAListDescription";
    case 4:
        return "MixNoLoadingAndLoadingPointDefinedInEachOrder";
    case 5:
        return "LoadingPointDefinedInEachOrderAndNoLoadDescription";
    default:
        return {};
    }
}

std::string DeliveryExplanationKey(int deliveryProblem)
{
    // The order is the numbering of the delivery values, so 2 gives
    // "DeliveriesOrCollectionsExplanation"; a number outside 0 to 3 gives an empty key.
    constexpr const char* keys[] = {"OnlyDeliveriesExplanation", "OnlyCollectionsExplanation",
                                    "DeliveriesOrCollectionsExplanation",
                                    "DeliveriesAndCollectionsExplanation"};
    return deliveryProblem >= 0 && deliveryProblem < 4 ? keys[deliveryProblem] : "";
}

// The language id is part of the section name: id 3 reads and writes "Captions 3", while the
// definition file has a plain "Captions".
std::string ProfileCaptionsSection(int languageId)
{
    return trv::FormatC("Captions %d", languageId);
}

} // namespace

// ---- Files -----------------------------------------------------------------------------------

std::string ProfileNameFromPath(std::string_view path)
{
    // The folder goes first so that a dot in a folder name cannot cut the result. Only the last
    // dot then counts: "x.y/My.plan.INI" gives "My.plan".
    const std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string_view::npos)
        path.remove_prefix(separator + 1);
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos)
        path = path.substr(0, dot);
    return std::string(path);
}

std::string GetProfileFilePath(const std::string& name, bool system)
{
    return trv::ResolvePathCase(trv::JoinPath(ProfilesFolder(system), name + ".INI"));
}

std::string ProfileDefinitionFile()
{
    return trv::ResolvePathCase(trv::GetProgramFolder() + "Profiles/" +
                                std::string(kDefinitionFileName));
}

std::vector<ProfileItem> ReadProfiles(int languageId)
{
    std::vector<ProfileItem> items;
    // System profiles come before user ones; FindProfileRow relies on this order.
    for (const bool system : {true, false}) {
        const std::string& folder = ProfilesFolder(system);
        for (const std::string& name : ProfileFileNames(folder)) {
            ProfileItem item;
            item.filePath = trv::JoinPath(folder, name);
            item.name = GetProfileName(languageId, item.filePath);
            item.description = GetProfileDescription(languageId, item.filePath);
            item.system = system ? 1 : 0;
            items.push_back(std::move(item));
        }
    }
    return items;
}

int FindProfileRow(const std::vector<ProfileItem>& items, const std::string& name)
{
    int found = -1;
    if (name.empty())
        return found;
    // The search runs on after a match, so the last one wins: if a system and a user profile share
    // a name, the user's row is returned. No match leaves -1.
    for (std::size_t row = 0; row < items.size(); ++row)
        if (trv::EqualsNoCase(ProfileNameFromPath(items[row].filePath), name))
            found = static_cast<int>(row);
    return found;
}

// Copies a source profile into the user folder under a new name, then replaces its names and
// descriptions. Returns false for an unusable name, an existing target or a failed step.
bool CreateProfile(const std::string& newName, const std::string& sourceName, bool sourceSystem,
                   int languageId)
{
    if (!IsProfileFileName(newName) || UserProfilesDir.empty())
        return false;
    std::error_code error;
    fs::create_directories(UserProfilesDir, error); // an existing folder is no error
    const std::string source = GetProfileFilePath(sourceName, sourceSystem);
    const std::string target = trv::JoinPath(UserProfilesDir, newName + ".INI");
    // Another letter case of the name is the same profile for the parameters.
    if (!trv::FindPathNoCase(target).empty())
        return false;
    if (!fs::copy_file(source, target, fs::copy_options::none, error)) {
        TRV_TRACE(1, "CreateProfile", "No se ha podido copiar %s en %s: %s", source.c_str(),
                  target.c_str(), error.message().c_str());
        return false;
    }
    // The copy can take over a read-only mode from its source, which would block the edits below.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, error);
    trv::ClearProfileCache();
    // The copy still carries the source's names and descriptions in every language; they are
    // emptied before the new name is set for the one language given.
    ClearIniSection("Names", target);
    ClearIniSection("Descriptions", target);
    if (!SetProfileName(languageId, target, newName)) {
        // A copy without its own name is not kept, so a failure here leaves no half-made profile
        // in the list.
        RemoveFile(target);
        return false;
    }
    return true;
}

bool DeleteProfile(const std::string& name)
{
    std::error_code error;
    // The false selects the user folder, so a system profile of the same name stays. A file that
    // does not exist also gives false.
    const bool removed = fs::remove(GetProfileFilePath(name, false), error);
    trv::ClearProfileCache();
    return removed;
}

// Makes text fit an INI value, which ends at the line break. Each break becomes one blank:
// "a\r\nb" gives "a b", and "a\n\nb" keeps two blanks.
std::string ProfileOneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '\r' && index + 1 < text.size() && text[index + 1] == '\n')
            continue; // the '\n' makes the blank
        line += c == '\r' || c == '\n' ? ' ' : c;
    }
    return line;
}

// ---- Distribution ----------------------------------------------------------------------------

TProfileDistribution ReadProfileDistribution(const std::string& file, int languageId)
{
    TProfileDistribution distribution;
    distribution.loadingProblem = trv::GetProfileInt("Parameters", "LoadingProblem", 0, file);
    distribution.deliveryProblem = trv::GetProfileInt("Parameters", "DeliveryProblem", 0, file);
    distribution.description = GetProfileDescription(languageId, file);
    return distribution;
}

bool WriteProfileDistribution(const std::string& file, int languageId,
                              const TProfileDistribution& distribution)
{
    const bool problems =
        WriteKeys("Parameters",
                  {{"LoadingProblem", trv::FormatInt(distribution.loadingProblem)},
                   {"DeliveryProblem", trv::FormatInt(distribution.deliveryProblem)}},
                  file);
    // The description is written only once both numbers are stored, so false can also mean that
    // the numbers changed and the description did not.
    return problems && trv::WriteProfileString("Descriptions", LanguageKey(languageId),
                                               ProfileOneLine(distribution.description), file);
}

std::string ProfileExplanation(int loadingProblem, int deliveryProblem)
{
    const std::string loadingKey = LoadingExplanationKey(loadingProblem, deliveryProblem);
    std::string text = loadingKey.empty() ? std::string() : Translate(loadingKey);
    const std::string deliveryKey = DeliveryExplanationKey(deliveryProblem);
    // Loading value 0 shows its own text alone, whatever the delivery value. An unknown loading
    // value such as 7 adds no text, and the delivery text then stands without a leading blank.
    if (loadingProblem == 0 || deliveryKey.empty())
        return text;
    if (!text.empty())
        text += ' ';
    return text + Translate(deliveryKey);
}

// ---- Flags -----------------------------------------------------------------------------------

int ProfileFlagIndex(std::string_view key)
{
    for (std::size_t index = 0; index < kProfileFlagFields.size(); ++index)
        if (key == kProfileFlagFields[index].key)
            return static_cast<int>(index);
    return -1;
}

TProfileFlags ReadProfileFlags(const std::string& file, int vehicleTypeAbsent)
{
    TProfileFlags flags{};
    const int vehicleType = ProfileFlagIndex("VehicleType");
    for (std::size_t index = 0; index < flags.size(); ++index) {
        const TProfileFlagField& field = kProfileFlagFields[index];
        // The default for a missing "VehicleType" comes from the caller, the others from the field
        // table. Were the key not in the table, the index -1 would match no flag.
        const int absent =
            static_cast<int>(index) == vehicleType ? vehicleTypeAbsent : field.absent;
        flags[index] = trv::GetProfileInt("Parameters", field.key, absent, file);
    }
    return flags;
}

bool WriteProfileFlags(const std::string& file, const TProfileFlags& loaded,
                       const TProfileFlags& values, bool readOnly)
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (std::size_t index = 0; index < values.size(); ++index) {
        const TProfileFlagField& field = kProfileFlagFields[index];
        // A read-only profile stores just the flags that may still be edited and differ from the
        // loaded ones; otherwise all flags are written, changed or not.
        if (readOnly && (!field.editableWhenReadOnly || values[index] == loaded[index]))
            continue;
        keys.emplace_back(field.key, trv::FormatInt(values[index]));
    }
    return WriteKeys("Parameters", keys, file);
}

// ---- Captions --------------------------------------------------------------------------------

std::vector<TProfileCaption> ReadProfileCaptions(const std::string& file, int languageId,
                                                 const std::string& definitionFile)
{
    std::vector<std::string> lines;
    trv::GetProfileSection("Captions", definitionFile, lines);
    const std::string section = ProfileCaptionsSection(languageId);
    std::vector<TProfileCaption> rows;
    rows.reserve(lines.size());
    for (const std::string& line : lines) {
        TProfileCaption row;
        // The definition file supplies the keys: "Key = text" gives "Key", and a line without '='
        // is taken whole because find then returns npos.
        row.key = std::string(trv::Trim(std::string_view(line).substr(0, line.find('='))));
        if (row.key.empty())
            continue;
        // A key the profile lacks still gets a row, with an empty new word.
        row.newWord = trv::GetProfileString(section, row.key, "", file);
        row.standardWord = GetReplacedTranslation(row.key);
        rows.push_back(std::move(row));
    }
    // Rows with the same standard word keep the order of the definition file. The comparison is by
    // character code, so "Z" comes before "a".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TProfileCaption& left, const TProfileCaption& right) {
                         return left.standardWord < right.standardWord;
                     });
    return rows;
}

bool WriteProfileCaptions(const std::string& file, int languageId,
                          const std::vector<TProfileCaption>& rows, bool& changed)
{
    const std::string section = ProfileCaptionsSection(languageId);
    std::vector<std::pair<std::string, std::string>> keys;
    changed = false;
    for (const TProfileCaption& row : rows) {
        const std::string newWord = ProfileOneLine(row.newWord);
        // The stored word must be read before the write below, or nothing would ever differ.
        // Folded text is compared, so a line break in place of a stored blank is no change, nor is
        // an empty word for a missing key.
        changed = changed || newWord != trv::GetProfileString(section, row.key, "", file);
        keys.emplace_back(row.key, newWord);
    }
    // The rows are written even when none changed, and `changed` is set whether or not this write
    // succeeds.
    return WriteKeys(section.c_str(), keys, file);
}
