/*
 * Asks the update site which versions of the executable and the custom data it publishes, and
 * installs the packages of those that are newer than the installed ones. CheckLastVersion
 * downloads the version file, has CompruebaVersion compare one section of it per component and
 * stores the outcome in a TVersionCheck. InstallOutdatedComponents works from that structure alone
 * to pick packages, hashes and folder, so the check has to fill it first.
 */
#include "app/VersionCheck.h"

#include "KLV/Fetch.h"
#include "KLV/Folders.h"
#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/StartupUi.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <cstdlib>
#include <filesystem>

#ifndef TRV_UPDATE_SITE
// The build can define this and the two names below itself; each has to be a string literal.
#define TRV_UPDATE_SITE ""
#endif
#ifndef TRV_UPDATE_EDITION
#define TRV_UPDATE_EDITION "TREVANTOR"
#endif
#ifndef TRV_UPDATE_EDITION_VERSIONS
#define TRV_UPDATE_EDITION_VERSIONS "VERSIONS"
#endif

namespace {

constexpr unsigned kErrorRed = 0x0000FF; // 0x00BBGGRR

// One package of an outdated component, in the order they are installed.
struct TPackage
{
    const char* file;
    const char* section;
    const char* detail;
    int kind;
    // Pointer to member that ties a package to its component's texts, so one loop can serve both
    // through `check.*package.versions`.
    TComponentVersions TVersionCheck::*versions;
};
constexpr TPackage kPackages[] = {
    {"TrevantorConfigUpdatePack.zip", "CONFIG_VERSION", "Configuracion ", 0,
     &TVersionCheck::customData},
    {"TrevantorUpdatePack.zip", "VERSION", " Ejecutable ", CAutoUpdater::kKindExecutable,
     &TVersionCheck::executable},
};

} // namespace

std::string UpdateSiteAddress()
{
    // A variable that is set but empty still counts as given, so it switches the check off even in
    // a build that has an address.
    const char* site = std::getenv("TREVANTOR_UPDATE_SITE");
    return site != nullptr ? site : TRV_UPDATE_SITE;
}

bool CompruebaVersion(const std::string& name, const std::string& section,
                      const std::string& versionFile, const TFileVersion& installed,
                      std::string& published, std::string& installedText, std::string& updateText)
{
    installedText = installed.InstalledText();
    TRV_TRACE(2, "CompruebaVersion", "%s %s", name.c_str(), installedText.c_str());
    const TFileVersion latest = ReadFileVersion(versionFile, section);
    published = latest.Text();
    TRV_TRACE(2, "CompruebaVersion", "%s %s %s", Translate("LastVersion").c_str(), name.c_str(),
              published.c_str());
    // Nothing published: both texts are made equal, which is what IsOutdated() tests, and the
    // component gets no line in the update text.
    if (latest.IsZero()) {
        published = installedText;
        return false;
    }
    const bool newer = latest > installed;
    // A published version that is older must not look like an update. With 3.2 installed and 3.1
    // published, the text becomes the installed one, so IsOutdated() stays false and the line says
    // "OK".
    if (!newer)
        published = installedText;
    updateText += TranslateFormat("CambioVersion", newer ? "KO" : "OK", name.c_str(),
                                  installedText.c_str(), published.c_str()) +
                  "##";
    return newer;
}

TFileVersion InstalledCustomDataVersion()
{
    const auto majorMinor = [](const std::string& file) {
        TFileVersion version;
        version.parts[0] =
            static_cast<std::uint16_t>(ReadIniFloat("VERSION", "FILEVERSION1", file, 0));
        version.parts[1] =
            static_cast<std::uint16_t>(ReadIniFloat("VERSION", "FILEVERSION2", file, 0));
        return version;
    };
    const std::string file = CFetch::GetCustomDataIniPath();
    if (file.empty())
        return {};
    const TFileVersion version = majorMinor(file);
    // One nonzero part is enough to stop here: 0.5 counts as a version, and only 0.0 leads on to
    // the included file.
    if (!version.IsZero())
        return version;
    const std::string include = ReadIniString("FILE", "INCLUDE", file, "");
    if (include.empty())
        return {};
    // The include is followed one level deep; an "INCLUDE" inside that file is not read.
    return majorMinor(trv::ResolvePathCase(trv::JoinPath(trv::GetProgramFolder(), include)));
}

int CheckLastVersion(StartupUi& ui, std::string& alias, bool editionMode,
                     const TFileVersion& executable, TVersionCheck& check)
{
    const std::string site = UpdateSiteAddress();
    const std::string configuration = trv::GetProgramFolder() + "Config.ini";
    // A missing "CheckUpdates" reads as 1, so the check is on by default. Leaving here keeps
    // `alias` in its own case and `check` untouched.
    if (site.empty() ||
        trv::GetProfileInt("Enviroment options", "CheckUpdates", 1, configuration) == 0)
        return 0;
    ui.SetSplashText(0, Translate("CheckingForUpdates"));
    TRV_TRACE(2, "CheckLastVersion", "Entro en la función CheckLastVersion");

    // Has to come before the addresses and file names are built from the alias: "demo" yields
    // "DEMO/DEMO_LastVersion.txt" below the site.
    alias = trv::ToUpper(alias);
    const std::string temp = CreateTempFolder();
    const std::string edition = TRV_UPDATE_EDITION;
    std::string versionUrl;
    if (editionMode) {
        versionUrl = site + "/" + TRV_UPDATE_EDITION_VERSIONS + "/" + edition + "_LastVersion.txt";
        check.versionFile = temp + edition + "_LastVersion.txt";
        check.packageFolder = site + "/" + edition + "/";
    } else {
        versionUrl =
            trv::FormatC("%s/%s/%s_LastVersion.txt", site.c_str(), alias.c_str(), alias.c_str());
        check.versionFile = trv::FormatC("%s%s_LastVersion.txt", temp.c_str(), alias.c_str());
        check.packageFolder = trv::FormatC("%s/%s/", site.c_str(), alias.c_str());
    }
    const std::string newsUrl = trv::FormatC("%s/%s/whatsnew.txt", site.c_str(), alias.c_str());
    const std::string newsFile = temp + "whatsnew.txt";

    CAutoUpdater updater;
    // 1 means the file arrived, 0 that there was none, and a negative result is a connection
    // error, the one case shown on the splash screen.
    const int downloaded = updater.DownloadVersionFile(check.versionFile, versionUrl);
    if (downloaded == 0)
        TRV_TRACE(2, "CheckLastVersion",
                  "No se ha descargado el fichero de configuración (No habia fichero)");
    if (downloaded < 0) {
        ui.SetSplashTextColor(3, kErrorRed);
        ui.SetSplashText(3, "Error conexión actualizaciones!");
    }
    if (updater.DownloadVersionFile(newsFile, newsUrl) != 1)
        TRV_TRACE(1, "CheckLastVersion", "No se ha descargado el fichero Whatsnew.txt");

    // A version file that did not come publishes nothing, whatever an older copy says.
    const std::string versionFile = downloaded == 1 ? check.versionFile : std::string();
    // CompruebaVersion only appends, so lines from an earlier check have to go first.
    check.updateText.clear();
    bool outdated =
        CompruebaVersion(Translate("VersionExecutable"), "VERSION", versionFile, executable,
                         check.executable.published, check.executable.installed, check.updateText);
    // The call stands left of `||` so that it runs even when the executable is already outdated.
    // The other way round, short-circuiting would skip it, leaving the custom data without texts
    // and without its line.
    outdated = CompruebaVersion(Translate("VersionCustomData"), "CONFIG_VERSION", versionFile,
                                InstalledCustomDataVersion(), check.customData.published,
                                check.customData.installed, check.updateText) ||
               outdated;
    if (!check.updateText.empty())
        check.updateText =
            TranslateFormat("UpdateLastVersionEmpresa", alias.c_str()) + "##" + check.updateText;
    if (outdated)
        check.newsFile = newsFile;
    TRV_TRACE(2, "CheckLastVersion", "Salgo de CheckLastVersion");
    return outdated ? 1 : 0;
}

std::string
InstallOutdatedComponents(const TVersionCheck& check, const std::string& executable,
                          const std::function<CAutoUpdater::Progress()>& progressForPackage,
                          CAutoUpdater& updater)
{
    const std::string downloadFolder = GetTempFolder(0) + "Trevantor/";
    // Two levels up from the file: "/opt/trv/bin/app" gives "/opt/trv".
    const std::string target =
        std::filesystem::path(executable).parent_path().parent_path().string();
    updater.SetExecutablePath(executable);
    const CAutoUpdater::TPackageCheck keys{{}, trv::GetProgramFolder() + "update-key.pem"};
    std::string details;
    bool failed = false;
    for (const TPackage& package : kPackages) {
        const TComponentVersions& versions = check.*package.versions;
        if (!versions.IsOutdated())
            continue;
        CAutoUpdater::TPackageCheck packageCheck = keys;
        // The hash comes from the same section as the version, so each package is checked against
        // its own entry, while the key file is common to both.
        packageCheck.sha256 = ReadIniString(package.section, "SHA256", check.versionFile, "");
        // Calling an empty std::function would throw, hence the test before asking for the
        // progress.
        const int result = updater.InstallUpdate(
            check.packageFolder, package.file, downloadFolder, target, package.kind, packageCheck,
            progressForPackage ? progressForPackage() : CAutoUpdater::Progress());
        if (result != CAutoUpdater::kInstalled) {
            trv::GetUserPrompt().ShowMessage("ErrorDownloadingFile",
                                             TranslateFormat("ErrorDownloadingFile", package.file),
                                             trv::MessageKind::Error);
            // A failure doesn't end the loop: the next package is still tried, but the details
            // collected are dropped at the end.
            failed = true;
            continue;
        }
        details += package.detail + versions.published + " |";
    }
    // An update that did not install whole is no update to announce or restart into.
    return failed ? std::string() : details;
}
