#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The profile files as the planner manages them: listed from the system folder (read-only in the
// windows) and the user folder, created as copies, deleted, and edited through the three stores
// of the profile editor. Profiles.h reads and writes the keys of one profile file.

// One listed profile.
struct ProfileItem
{
    std::string name;        // [Names] for the language, else for language 1
    std::string description; // [Descriptions] likewise
    std::string filePath;
    int system = 0; // 1 for the system folder, 0 for the user folder
};

// The part of the path after its last separator and before its last '.'.
std::string ProfileNameFromPath(std::string_view path);
// The profile's file in the folder of its kind; an existing file of the name in another letter
// case is that file.
std::string GetProfileFilePath(const std::string& name, bool system);
// "Profiles/Profile.def" beside the program: the dictionary keys a profile may rename.
std::string ProfileDefinitionFile();

// The system profiles, then the user ones, each folder in file-name order ignoring case; the
// definition file is no profile.
std::vector<ProfileItem> ReadProfiles(int languageId);
// The last row whose file base name is `name` (ignoring case); -1 for none or an empty name.
int FindProfileRow(const std::vector<ProfileItem>& items, const std::string& name);

// Copies the source profile into the user folder (created when missing) under the new name,
// writable, its names and descriptions replaced by the new name for the language. False, with
// nothing created, when the name cannot be a file name, the target exists or a write fails.
bool CreateProfile(const std::string& newName, const std::string& sourceName, bool sourceSystem,
                   int languageId);
// Removes the user profile's file; false when it could not be removed.
bool DeleteProfile(const std::string& name);

// A text as one line: each line break becomes one blank.
std::string ProfileOneLine(std::string_view text);

// ---- The editor's distribution page ------------------------------------------------------------

struct TProfileDistribution
{
    int loadingProblem = 0;  // "LoadingProblem"; 5 has no radio of its own
    int deliveryProblem = 0; // "DeliveryProblem"
    std::string description; // for the language
};

TProfileDistribution ReadProfileDistribution(const std::string& file, int languageId);
bool WriteProfileDistribution(const std::string& file, int languageId,
                              const TProfileDistribution& distribution);
// The translated explanation of the kind of problem: the loading problem's text, then (unless
// it is 0) the delivery problem's.
std::string ProfileExplanation(int loadingProblem, int deliveryProblem);

// ---- The editor's flags page -------------------------------------------------------------------

struct TProfileFlagField
{
    const char* key;
    int absent;
    bool editableWhenReadOnly;
};
// The flags in the order they are written.
inline constexpr std::array<TProfileFlagField, 13> kProfileFlagFields = {{
    {"QuantitiesControl", 0, false},
    {"PointToPoint", 0, false},
    {"Teletransporting", 0, false},
    {"Tanks", 0, false},
    {"ResourcesReturnToBase", 1, false},
    {"TimesInOrderLines", 0, false},
    {"UsingMultiplicativeFactors", 0, false},
    {"CustomerInOrderLines", 0, false},
    {"SortingOrderLines", 0, false},
    {"TransportCard", 0, true},
    {"AllowToNoServeNonTodayOrders", 0, true},
    {"TimeWindowsIsArrivalAndLeave", 0, true},
    {"VehicleType", 0, true}, // absent: the caller's value
}};
using TProfileFlags = std::array<int, kProfileFlagFields.size()>;
// The position of the key in kProfileFlagFields.
int ProfileFlagIndex(std::string_view key);

TProfileFlags ReadProfileFlags(const std::string& file, int vehicleTypeAbsent);
// Every flag; for a read-only profile only the flags left editable on it that differ from
// `loaded`.
bool WriteProfileFlags(const std::string& file, const TProfileFlags& loaded,
                       const TProfileFlags& values, bool readOnly);

// ---- The editor's captions page ----------------------------------------------------------------

struct TProfileCaption
{
    std::string key;          // the dictionary key
    std::string standardWord; // the text the dictionary has for it without the profile
    std::string newWord;      // the profile's text for the language
};

// One row per key of the definition file's [Captions], sorted by standard word.
std::vector<TProfileCaption> ReadProfileCaptions(const std::string& file, int languageId,
                                                 const std::string& definitionFile);
// Writes every row under its key; `changed` tells whether a new word differs from the stored one.
bool WriteProfileCaptions(const std::string& file, int languageId,
                          const std::vector<TProfileCaption>& rows, bool& changed);
