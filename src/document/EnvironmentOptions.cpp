/*
 * Moves the environment settings between plain option structs and the two places that keep them:
 * the configuration file and the shared user parameters. Each load fills a struct, taking a
 * default where a file key is absent, and the matching store writes it back. The general and
 * navigation settings are split over both places, so their stores write file keys, assign
 * parameter fields and then call the parameters' save methods. The mail settings live in the file
 * alone and are compared key by key, so that only differences are written. The country and
 * language lists, the map view and the account test serve the same settings.
 */
#include "document/EnvironmentOptions.h"

#include "KLV/TomTomWork.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "model/LookupTables.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

#include <algorithm>

namespace {

// Section names are part of the stored format: with another spelling here, settings already in a
// file would no longer be found and the defaults would take their place.
constexpr const char* kEnvOptionsSection = "Enviroment options";
constexpr const char* kEnvNavigationSection = "TomTom options";
constexpr const char* kEnvMailSection = "SMTP options";
// The highest number the country table may hold a country under.
constexpr int kLastChoiceCountry = 978;

// An absent key counts as yes, because "YES" is also the default handed to the read. The
// comparison is exact, so "NO", "yes" and "1" all give false.
bool ReadEnvYes(const char* section, const char* key, const std::string& file)
{
    return trv::GetProfileString(section, key, "YES", file) == "YES";
}

// Writes the exact words ReadEnvYes compares with; the two must change together.
void WriteEnvYes(const char* section, const char* key, bool yes, const std::string& file)
{
    trv::WriteProfileString(section, key, yes ? "YES" : "NO", file);
}

// The country table's name wins, then the name the map gives, then the number as text, so a list
// row is never blank: an unnamed country 34 missing from the table shows as "34".
std::string ChoiceCountryName(const TMapCountry& country)
{
    const std::string_view name = trv::GetCountryEntry(country.id).name;
    if (!name.empty())
        return std::string(name);
    return country.name.empty() ? std::to_string(country.id) : country.name;
}

} // namespace

// ---- General ----------------------------------------------------------------------------------

TGeneralOptions LoadGeneralOptions()
{
    const std::string file = ConfigurationFile();
    const CUserParameters& parameters = UserParameters();
    TGeneralOptions options;
    options.startingDialog = ReadEnvYes(kEnvOptionsSection, "Starting dialog", file);
    options.schedulingParamsStep = ReadEnvYes(kEnvOptionsSection, "Scheduling Params Step", file);
    // The option is the inverse of the parameter: AutomaticLoad 0 gives true, any other value
    // gives false. StoreGeneralOptions inverts it again and writes back only 0 or 1.
    options.askFileNames = parameters.AutomaticLoad == 0;
    options.flatEditing = parameters.FlatEditing != 0;
    options.countryCode = parameters.CountryIDC;
    return options;
}

void StoreGeneralOptions(const TGeneralOptions& options)
{
    const std::string file = ConfigurationFile();
    WriteEnvYes(kEnvOptionsSection, "Starting dialog", options.startingDialog, file);
    WriteEnvYes(kEnvOptionsSection, "Scheduling Params Step", options.schedulingParamsStep, file);
    CUserParameters& parameters = UserParameters();
    // Each field is assigned before the save call that follows it; a save moved above its
    // assignments would run with the old values.
    parameters.CountryIDC = options.countryCode;
    parameters.SaveMainParameters();
    parameters.AutomaticLoad = options.askFileNames ? 0 : 1;
    parameters.FlatEditing = options.flatEditing ? 1 : 0;
    parameters.SaveDisplayOptions();
    // LoadGeneralOptions leaves the language empty, so storing a struct just loaded does not touch
    // the language.
    if (!options.language.empty())
        parameters.SetLanguage(options.language);
}

TChoiceList CountryChoices(const std::vector<TMapCountry>& countries, int currentCode)
{
    TChoiceList list;
    // Countries past the table's size are left out, whatever the map holds.
    const std::size_t count = std::min<std::size_t>(countries.size(), CountryCount);
    for (std::size_t index = 0; index < count; ++index) {
        const TMapCountry& country = countries[index];
        // The size before the push is the index this country is about to get. There is no break,
        // so a repeated id moves the selection on: ids 34, 33, 34 with current code 34 select
        // position 2.
        if (country.id == currentCode)
            list.selected = static_cast<int>(list.texts.size());
        list.texts.push_back(ChoiceCountryName(country));
        list.codes.push_back(country.id);
    }
    // Without map countries the current code becomes the only row, provided it is from 1 to 978.
    // Code 34 gives one selected row; 0 or 979 gives an empty list with nothing selected.
    if (list.texts.empty() && currentCode >= 1 && currentCode <= kLastChoiceCountry) {
        list.texts.push_back(ChoiceCountryName({std::string(), currentCode}));
        list.codes.push_back(currentCode);
        list.selected = 0;
    }
    return list;
}

TChoiceList LanguageChoices()
{
    TChoiceList list;
    // One call both fills the texts and returns the current language's description, which is then
    // looked up among them. With no equal text the selection stays -1.
    const std::string current = GetLanguageDescriptions(list.texts);
    for (std::size_t index = 0; index < list.texts.size(); ++index)
        if (list.texts[index] == current)
            list.selected = static_cast<int>(index);
    return list;
}

void WriteMapView(const TMapExtent& extent)
{
    // The key names are shared by both files, so the two copies of the view stay alike.
    const std::pair<const char*, int> keys[] = {{"Left", extent.left},
                                                {"Top", extent.top},
                                                {"Right", extent.right},
                                                {"Bottom", extent.bottom}};
    for (const std::string& file : {ConfigurationFile(), ParamsFilePath}) {
        // A path that is not set is skipped and the other file is still written.
        if (file.empty())
            continue;
        for (const auto& [key, value] : keys)
            trv::WriteProfileString("MapView", key, std::to_string(value), file);
    }
}

// ---- Navigation files and the fleet service ---------------------------------------------------

bool TFleetAccount::IsComplete() const
{
    // All five fields are needed; a single empty one makes the account incomplete.
    return !url.empty() && !account.empty() && !user.empty() && !password.empty() &&
           !apiKey.empty();
}

TNavigationOptions LoadNavigationOptions()
{
    const std::string file = ConfigurationFile();
    const CUserParameters& parameters = UserParameters();
    TNavigationOptions options;
    options.tomTomFiles = parameters.TomTomFiles != 0;
    options.oneTripOneFile = ReadEnvYes(kEnvNavigationSection, "OneTripOneFile", file);
    // The struct's own initial folder, "./TomTom", serves as the default when the key is absent,
    // so it is defined in one place only.
    options.outputFolder =
        trv::GetProfileString(kEnvNavigationSection, "OutputFolder", options.outputFolder, file);
    // The values must follow the member order of TFleetAccount: url, account, user, password,
    // apiKey. All are strings, so two swapped ones would still compile.
    options.account = {parameters.UrlTomTomWork, parameters.CuentaTomTomWork,
                       parameters.UserTomTomWork, parameters.PassTomTomWork,
                       parameters.APIKEYTomTomWork};
    options.statusPoll = parameters.CompruebaEstadoServiciosWebfleet != 0;
    return options;
}

void StoreNavigationOptions(const TNavigationOptions& options)
{
    const std::string file = ConfigurationFile();
    CUserParameters& parameters = UserParameters();
    parameters.TomTomFiles = options.tomTomFiles ? 1 : 0;
    WriteEnvYes(kEnvNavigationSection, "OneTripOneFile", options.oneTripOneFile, file);
    trv::WriteProfileString(kEnvNavigationSection, "OutputFolder", options.outputFolder, file);
    // The account goes to the parameters, not to the navigation section, and must be assigned
    // before SaveDisplayOptions runs below.
    parameters.UrlTomTomWork = options.account.url;
    parameters.CuentaTomTomWork = options.account.account;
    parameters.UserTomTomWork = options.account.user;
    parameters.PassTomTomWork = options.account.password;
    parameters.APIKEYTomTomWork = options.account.apiKey;
    parameters.SaveDisplayOptions();
}

int TestFleetAccount(const TFleetAccount& account)
{
    // Tests the account passed in, not the one in the parameters, so typed values can be tried
    // before they are stored.
    return CTomTomWork::TestAccount(account.url, account.account, account.user, account.password,
                                    account.apiKey);
}

// ---- Mail --------------------------------------------------------------------------------------

namespace {

// Ties a file key to the member that holds its text, so that loading and storing walk the same
// tables. A further text setting needs a member and one row.
struct TMailTextKey
{
    const char* key;
    std::string TMailOptions::*field;
};

// The text keys in the order they are written; the security goes after the server.
constexpr TMailTextKey kMailTextsBeforeSecurity[] = {
    {"UserName", &TMailOptions::userName},
    {"UserEmail", &TMailOptions::userEmail},
    {"SMTPServer", &TMailOptions::smtpServer},
};
constexpr TMailTextKey kMailTextsAfterSecurity[] = {
    {"SMTPServerPort", &TMailOptions::port},
    {"UserLoging", &TMailOptions::login},
    {"UserPassword", &TMailOptions::password},
    {"ReceiverEmail", &TMailOptions::receiverEmail},
    {"CCSupportEmail", &TMailOptions::ccSupportEmail},
};

// Compares the characters through string_view; == on two const char pointers would compare
// addresses.
bool IsMailPasswordKey(const char* key)
{
    return std::string_view(key) == "UserPassword";
}

// Works in place on its own copy, so the caller's text keeps its form and the length does not
// change.
std::string MailScrambled(std::string text, bool scramble)
{
    if (scramble)
        ScrambleText(text.data(), static_cast<int>(text.size()));
    else
        UnscrambleText(text.data(), static_cast<int>(text.size()));
    return text;
}

void LoadMailTexts(const std::vector<TMailTextKey>& keys, TMailOptions& options,
                   const std::string& file)
{
    for (const TMailTextKey& entry : keys) {
        std::string value = trv::GetProfileString(kEnvMailSection, entry.key, "", file);
        // Only the password is unscrambled; the other texts are taken as the file holds them,
        // empty when the key is absent.
        options.*entry.field = IsMailPasswordKey(entry.key) ? MailScrambled(value, false) : value;
    }
}

void StoreMailText(const TMailTextKey& entry, const TMailOptions& options, const std::string& file)
{
    const std::string& typed = options.*entry.field;
    // The password is scrambled before the comparison below, because the stored text is in that
    // form too.
    const std::string value = IsMailPasswordKey(entry.key) ? MailScrambled(typed, true) : typed;
    const std::string stored = trv::GetProfileString(kEnvMailSection, entry.key, "", file);
    // A cleared field gives the key back to the senders' defaults.
    if (value.empty()) {
        // An absent key and a key with an empty value both read as empty, and neither needs a
        // deletion.
        if (!stored.empty())
            trv::DeleteProfileKey(kEnvMailSection, entry.key, file);
        return;
    }
    if (value != stored)
        trv::WriteProfileString(kEnvMailSection, entry.key, value, file);
}

} // namespace

TMailOptions LoadMailOptions(const std::string& configurationFile)
{
    TMailOptions options;
    LoadMailTexts({std::begin(kMailTextsBeforeSecurity), std::end(kMailTextsBeforeSecurity)},
                  options, configurationFile);
    // -1 marks an absent key, and StoreMailOptions does not write a negative value, so an unset
    // security stays unset after a load and a store.
    options.security = trv::GetProfileInt(kEnvMailSection, "Security", -1, configurationFile);
    LoadMailTexts({std::begin(kMailTextsAfterSecurity), std::end(kMailTextsAfterSecurity)}, options,
                  configurationFile);
    return options;
}

std::string MailOptionsError(const TMailOptions& options)
{
    // The scrambling maps printable ASCII only: anything else would not come back.
    const bool printable =
        std::all_of(options.password.begin(), options.password.end(), [](char c) {
            // Both bounds are included: space (32) and tilde (126) pass, a tab (9) does not, nor
            // does any byte of a non-ASCII UTF-8 letter. An empty password passes.
            // StoreMailOptions does not make this check itself, so callers run it first.
            return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126;
        });
    return printable ? std::string() : std::string("PasswordCharactersNotAllowed");
}

void StoreMailOptions(const TMailOptions& options, const std::string& configurationFile)
{
    for (const TMailTextKey& entry : kMailTextsBeforeSecurity)
        StoreMailText(entry, options, configurationFile);
    // Security is a number and has no row in the text tables, so its write-if-changed rule is
    // repeated here. Unlike an emptied text, -1 leaves the stored key in place.
    if (options.security >= 0 &&
        options.security != trv::GetProfileInt(kEnvMailSection, "Security", -1, configurationFile))
        trv::WriteProfileString(kEnvMailSection, "Security", std::to_string(options.security),
                                configurationFile);
    for (const TMailTextKey& entry : kMailTextsAfterSecurity)
        StoreMailText(entry, options, configurationFile);
}
