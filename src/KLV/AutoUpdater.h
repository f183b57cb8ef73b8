#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>

// A component's version: major, minor, build, revision, compared part by part, major first.
struct TFileVersion
{
    std::array<std::uint16_t, 4> parts{};

    bool IsZero() const { return parts == std::array<std::uint16_t, 4>{}; }
    // "%u.%u.%u.%u".
    std::string Text() const;
    // The text, or " _ _ _ _ _ " for an all-zero version (nothing installed).
    std::string InstalledText() const;
    auto operator<=>(const TFileVersion&) const = default;
};

// "5.10.0.0"; missing or unreadable parts read 0.
TFileVersion ParseFileVersion(const std::string& text);
// "FILEVERSION1" to "FILEVERSION4" of the section; missing keys and words read 0.
TFileVersion ReadFileVersion(const std::string& file, const std::string& section);

// Fetches files from the update site and installs update packages. A package is a zip archive
// that is installed only when it verifies: its SHA-256 is the one the version file publishes and
// its detached Ed25519 signature ("<package>.sig") verifies against the installation's public
// key. Installing never leaves the running program half-replaced: the files are extracted into a
// staging folder with the modes the package stored and moved into place with a backup of each
// file they replace; the executable's package must bring a program that starts. Any failure
// puts the backups back.
class CAutoUpdater
{
  public:
    // Bytes received and the announced total (0 when unknown), after every piece read.
    using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

    static constexpr std::uint64_t kMaxPackageBytes = 512ull << 20;
    // Results of InstallUpdate.
    static constexpr int kInstalled = 0;
    static constexpr int kNotOpened = 2;
    static constexpr int kDownloadFailed = 4;
    static constexpr int kRenameFailed = 7;
    // Kinds of InstallUpdate; the executable's package backs the executable up first.
    static constexpr int kKindExecutable = 2;

    // What a package must match to be installed.
    struct TPackageCheck
    {
        std::string sha256;        // lower-case hex, as the version file publishes it
        std::string publicKeyFile; // PEM public key of the update site's signing key
    };

    // 1 downloaded, 0 the download failed (a status other than 200 included; nothing is kept),
    // -1 the address did not open.
    int DownloadFile(const std::string& url, const std::string& path, const Progress& progress);
    int DownloadVersionFile(const std::string& path, const std::string& url,
                            const Progress& progress = {});
    // Moves the file to `newName` in its own folder; false (traced) when that fails.
    static bool Switch(const std::string& path, const std::string& newName);

    // Downloads `folderUrl` + `package` (and its ".sig") into `downloadFolder`, verifies it and
    // installs its files under `targetFolder`. 0 installed, 2 the address did not open, 4 the
    // download or the verification or the installation failed (the new program not starting
    // included), 7 a backup rename failed.
    int InstallUpdate(const std::string& folderUrl, const std::string& package,
                      const std::string& downloadFolder, const std::string& targetFolder, int kind,
                      const TPackageCheck& check, const Progress& progress = {});

    // The executable the executable's package replaces; the running one unless set (tests).
    void SetExecutablePath(std::string path) { m_executable = std::move(path); }

  private:
    std::string ExecutablePath() const;

    std::string m_executable;
};

// Whether the program starts: it answers "--version" with success within 20 s. `reason`
// receives why not.
bool ProgramStarts(const std::string& executable, std::string& reason);
// Lower-case hex SHA-256 of the file; empty when it cannot be read.
std::string FileSha256(const std::string& path);
// Whether `signatureFile` holds an Ed25519 signature of the whole `file` by the key in the PEM
// `publicKeyFile`. `reason` receives why not.
bool VerifyFileSignature(const std::string& file, const std::string& signatureFile,
                         const std::string& publicKeyFile, std::string& reason);
// Extracts the zip archive into `folder` (created), keeping each entry's stored path. Refuses
// (false, with the reason) an archive it cannot read and any entry whose name is absolute or
// leaves the folder; what was extracted before a refusal stays for the caller to remove.
bool ExtractPackage(const std::string& archive, const std::string& folder, std::string& reason);
