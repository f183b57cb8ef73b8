#pragma once

#include "document/DocumentRunViews.h"
#include "model/MapCountries.h"

#include <functional>
#include <string>
#include <vector>

// What the environment options edit, without widgets: the general settings, the navigation
// files and fleet-service account, and the mail account, each loaded from and stored to the
// configuration file and the parameters as the pages show them.

// ---- General ----------------------------------------------------------------------------------

struct TGeneralOptions
{
    bool startingDialog = true;       // [Enviroment options] "Starting dialog"
    bool schedulingParamsStep = true; // [Enviroment options] "Scheduling Params Step"
    bool askFileNames = false;        // the opposite of the parameter "AutomaticLoad"
    bool flatEditing = false;         // the parameter "FlatEditing"
    int countryCode = 34;             // the parameter "CountryIDC"
    std::string language;             // the language key; empty leaves the language as it is
};

TGeneralOptions LoadGeneralOptions();
// The keys of the configuration file, then the main and display parameters, then the language.
void StoreGeneralOptions(const TGeneralOptions& options);

// A choice list: the texts shown, and the position chosen (-1 none).
struct TChoiceList
{
    std::vector<std::string> texts;
    std::vector<int> codes; // parallel to texts; empty for the languages
    int selected = -1;
};

// The map's countries named by the country table, the current one selected (the last equal
// entry); without countries the current one alone when it is a country number.
TChoiceList CountryChoices(const std::vector<TMapCountry>& countries, int currentCode);
// The installed languages' descriptions, the selected language's chosen (the last equal one).
TChoiceList LanguageChoices();

// The extent the default-view button stores.
inline constexpr TMapExtent kDefaultMapView{-1130419, 5459356, 444813, 4191195};
// Writes [MapView] of the configuration file, then of the parameters file.
void WriteMapView(const TMapExtent& extent);

// ---- Navigation files and the fleet service ---------------------------------------------------

struct TFleetAccount
{
    std::string url;
    std::string account;
    std::string user;
    std::string password;
    std::string apiKey;

    bool IsComplete() const;
    bool operator==(const TFleetAccount&) const = default;
};

struct TNavigationOptions
{
    bool tomTomFiles = false;              // the parameter "TomTomFiles"
    bool oneTripOneFile = true;            // [TomTom options] "OneTripOneFile"
    std::string outputFolder = "./TomTom"; // [TomTom options] "OutputFolder"
    TFleetAccount account;                 // the parameters "...TomTomWork"
    bool statusPoll = false;               // the parameter "CompruebaEstadoServiciosWebfleet"
};

TNavigationOptions LoadNavigationOptions();
// Everything but the status poll, which takes effect when it is clicked.
void StoreNavigationOptions(const TNavigationOptions& options);

// 0 when the account answers; replaced by tests.
using FleetAccountTest = std::function<int(const TFleetAccount&)>;
int TestFleetAccount(const TFleetAccount& account);

// ---- Mail --------------------------------------------------------------------------------------

// The security positions, as the file stores them.
enum TMailSecurityPosition : int
{
    kMailSecurityNone = 0,
    kMailSecurityTls = 1,
    kMailSecuritySsl = 2,
    kMailSecurityAuto = 3,
};

struct TMailOptions
{
    std::string userName;
    std::string userEmail;
    std::string smtpServer;
    int security = -1; // -1 none chosen
    std::string port;
    std::string login;
    std::string password; // as typed; the file holds it scrambled
    std::string receiverEmail;
    std::string ccSupportEmail;
};

TMailOptions LoadMailOptions(const std::string& configurationFile);
// The dictionary key of what keeps the options from being stored; empty when they can be.
std::string MailOptionsError(const TMailOptions& options);
// Writes what changed: an emptied field removes its key, an unchanged one is not rewritten.
void StoreMailOptions(const TMailOptions& options, const std::string& configurationFile);
