#pragma once

// The start-up's look for a newer version: the versions the update site publishes for this
// installation, compared with the installed ones, and the packages installed when the planner
// agrees. Components without a counterpart here (the map data and the map server libraries)
// publish nothing.

#include "KLV/AutoUpdater.h"

#include <functional>
#include <string>

class StartupUi;

// Published and installed version texts of one component; equal unless it is outdated.
struct TComponentVersions
{
    std::string published;
    std::string installed;

    bool IsOutdated() const { return published != installed; }
};

struct TVersionCheck
{
    TComponentVersions executable;
    TComponentVersions customData;
    // Heading and one line per publishing component, "##" after each; empty: nothing published.
    std::string updateText;
    // The local news file; set only when something is outdated.
    std::string newsFile;
    // The local version file; set whenever the check is switched on.
    std::string versionFile;
    // The company folder of the update site, with its final '/'.
    std::string packageFolder;
};

// The update site's base address: the build's (empty in our builds, which switches the check
// off) unless TREVANTOR_UPDATE_SITE gives one.
std::string UpdateSiteAddress();

// Compares the section's published version with `installed`, writes both texts and appends
// the component's line to the update text; true when the published one is newer.
bool CompruebaVersion(const std::string& name, const std::string& section,
                      const std::string& versionFile, const TFileVersion& installed,
                      std::string& published, std::string& installedText, std::string& updateText);

// The custom data's version: "VERSION" "FILEVERSION1/2" of the company's CustomData.ini as the
// data exchange engine finds it, or of the file its [FILE] "INCLUDE" names (relative to the
// program folder) when both read 0.
TFileVersion InstalledCustomDataVersion();

// The whole check. `alias` is turned to upper case for the rest of the run, as the site's
// folders are; `editionMode` is an installation without a company file. Nonzero when a
// component is outdated.
int CheckLastVersion(StartupUi& ui, std::string& alias, bool editionMode,
                     const TFileVersion& executable, TVersionCheck& check);

// The packages of the outdated components, verified against the version file and the key
// "update-key.pem" of the program folder, installed into the parent of `executable`'s folder.
// Returns the update details of the notice mail ("Configuracion 1.2.0.0 | ..."), empty when a
// package failed; each failure is shown to the planner with its package name.
// `progressForPackage` is asked once per package for the progress of its download.
std::string
InstallOutdatedComponents(const TVersionCheck& check, const std::string& executable,
                          const std::function<CAutoUpdater::Progress()>& progressForPackage,
                          CAutoUpdater& updater);
