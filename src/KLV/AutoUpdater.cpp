/*
 * Downloads version files and update packages, checks a package and puts its files in place of the
 * installed ones. InstallUpdate drives the sequence: fetch package and signature, compare the
 * SHA-256, verify the Ed25519 signature, set the running executable aside if it is to be replaced,
 * unpack into a staging folder, then move the files over one by one with backups. The order
 * matters, since nothing is unpacked before both checks have passed. After a refusal the moves are
 * undone and the old executable gets its name back.
 */
#include "KLV/AutoUpdater.h"

#include "KLV/Folders.h"
#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "KLV/WinHttpClient.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "zip/ZipArchive.h"
#include "zip/ZipException.h"
#include "zip/ZipFileHeader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kAgent = "AutoUpdateAgent";
// The update site's receive time-out.
constexpr long kReceiveSeconds = 10;
// Name of the previous program beside the new one; after an executable update it stays until the
// next such update removes it.
constexpr const char* kExecutableBackup = "trevantor.bak";
// Added to the target folder's path: "/opt/app" is unpacked in "/opt/app.update-staging", a
// neighbour normally on the same file system, so that files can be renamed into place.
constexpr const char* kStagingSuffix = ".update-staging";
constexpr const char* kBackupSuffix = ".update-backup";
// What a package may unpack to in all: a small archive must not fill the disk.
constexpr std::uint64_t kMostExtractedBytes = 4 * CAutoUpdater::kMaxPackageBytes;

// libcurl codes for an address that never answered: bad or unsupported address, unknown host,
// refused connection. Anything else failed after the site was reached.
bool NeverOpened(std::uint32_t code)
{
    // Decides between DownloadFile's -1 and 0. A time-out, code 28, is not listed and so gives 0.
    return code == 1 || code == 3 || code == 5 || code == 6 || code == 7;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A stream that could not be opened ignores the write and keeps its fail flag, so the one test
    // after close covers opening, writing and the final flush.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

std::string Slashed(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A stored entry name that stays inside the extraction folder: relative, no "..", no drive.
bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string::npos)
        return false;
    // Backslashes count as separators, and the path is tested part by part: "data\..\x" is refused
    // for its ".." part, while "notes..txt" passes.
    const fs::path path(Slashed(name));
    for (const fs::path& part : path)
        if (part == "..")
            return false;
    return true;
}

// `extracted` runs on over all entries of a package, so the limit applies to their total and not
// to each file. A failed entry can leave a partial file behind; InstallUpdate removes it with the
// staging folder.
bool ExtractEntry(CZipArchive& zip, int index, const fs::path& target, std::uint64_t& extracted,
                  std::string& reason)
{
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out || !zip.OpenEntry(index)) {
        reason = "cannot write " + target.string();
        return false;
    }
    char buffer[65536];
    for (std::size_t read; (read = zip.ReadEntry(buffer, sizeof buffer)) > 0;) {
        // Counts the bytes really unpacked, not a size that the archive states, and does so before
        // they are written.
        extracted += read;
        if (extracted > kMostExtractedBytes) {
            zip.CloseEntry({}, true);
            reason = "the package unpacks to more than " + std::to_string(kMostExtractedBytes) +
                     " bytes";
            return false;
        }
        out.write(buffer, static_cast<std::streamsize>(read));
    }
    const bool complete = zip.CloseEntry() == 1;
    // Closing flushes the last bytes, so a full disk may show only here.
    out.close();
    if (!complete || out.fail()) {
        reason = "damaged entry " + target.string();
        return false;
    }
    return true;
}

// The permissions a Unix-made entry stored (an executable stays runnable); others keep the
// default ones.
void KeepEntryMode(const CZipFileHeader& header, const fs::path& target)
{
    constexpr int kUnix = 3;
    // Unix-made entries keep the file mode in the upper 16 bits: 0x81ED0000 gives 0x81ED, octal
    // 100755, and the mask 0777 leaves 0755. The mask also drops the set-user and set-group bits.
    // An entry without permission bits is skipped, as a mode of 0 would lock out the file's own
    // owner.
    const unsigned mode = header.m_externalAttributes >> 16;
    if (header.GetSystemCompatibility() != kUnix || (mode & 0777) == 0)
        return;
    std::error_code error;
    fs::permissions(target, static_cast<fs::perms>(mode & 0777), error);
    if (error)
        TRV_TRACE(1, "ExtractPackage", "No se pueden poner los permisos de %s: %s", target.c_str(),
                  error.message().c_str());
}

// A file replaced during an installation, and where its old content waits.
struct TReplacedFile
{
    fs::path target;
    fs::path backup; // empty: the file is new
};

// Works from the last replacement back to the first and goes on past errors, to restore as much as
// it can. The new file has to go before the backup takes its name again.
void RollBack(const std::vector<TReplacedFile>& replaced)
{
    std::error_code error;
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        fs::remove(it->target, error);
        if (!it->backup.empty())
            fs::rename(it->backup, it->target, error);
    }
}

// Moves every file of the staging folder to the same place under the target, backing up what
// it replaces, then asks `accepted`; on a failure or a refusal everything moved is put back.
bool MoveIntoPlace(const fs::path& staging, const fs::path& target,
                   const std::function<bool(std::string&)>& accepted, std::string& reason)
{
    // `accepted` is asked when the files are in their final places and the backups still exist;
    // these are deleted only after it has agreed. An empty `accepted` skips the question.
    std::vector<TReplacedFile> replaced;
    std::error_code error;
    for (fs::recursive_directory_iterator it(staging, error), end; it != end; it.increment(error)) {
        if (error || !it->is_regular_file())
            continue;
        TReplacedFile file{target / fs::relative(it->path(), staging), {}};
        // Only files are moved, and their folders are made on demand, so an empty folder of the
        // package is not carried over.
        fs::create_directories(file.target.parent_path(), error);
        if (fs::exists(file.target)) {
            file.backup = file.target.string() + kBackupSuffix;
            fs::remove(file.backup, error);
            fs::rename(file.target, file.backup, error);
            if (error) {
                reason = "cannot set aside " + file.target.string();
                RollBack(replaced);
                return false;
            }
        }
        // Listed before the move: if the rename below fails, RollBack must already know the file
        // that was just set aside.
        replaced.push_back(file);
        fs::rename(it->path(), file.target, error);
        if (error) {
            reason = "cannot put in place " + file.target.string();
            RollBack(replaced);
            return false;
        }
    }
    if (accepted && !accepted(reason)) {
        RollBack(replaced);
        return false;
    }
    for (const TReplacedFile& file : replaced)
        if (!file.backup.empty())
            fs::remove(file.backup, error);
    return true;
}

// The program a package brought must start before it replaces the running one; one the package
// did not bring is the running one, put back afterwards.
bool NewProgramStarts(const std::string& executable, std::string& reason)
{
    std::error_code error;
    if (!fs::exists(executable, error))
        return true;
    // A package made where no modes are kept still installs a program that can run: whoever
    // may read it may run it.
    const fs::perms mode = fs::status(executable, error).permissions();
    // Each read bit brings its run bit: 0644 gains 0111 and becomes 0755, 0640 becomes 0750. Bits
    // are added and none is taken away.
    fs::perms runnable = fs::perms::none;
    for (const auto& [read, run] : {std::pair{fs::perms::owner_read, fs::perms::owner_exec},
                                    std::pair{fs::perms::group_read, fs::perms::group_exec},
                                    std::pair{fs::perms::others_read, fs::perms::others_exec}})
        if ((mode & read) != fs::perms::none)
            runnable |= run;
    fs::permissions(executable, runnable, fs::perm_options::add, error);
    return ProgramStarts(executable, reason);
}

void Refuse(const std::string& package, const std::string& reason)
{
    TRV_TRACE(1, "CAutoUpdater::InstallUpdate", "Paquete %s rechazado: %s", package.c_str(),
              reason.c_str());
}

} // namespace

std::string TFileVersion::Text() const
{
    return trv::FormatC("%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
}

std::string TFileVersion::InstalledText() const
{
    return IsZero() ? " _ _ _ _ _ " : Text();
}

// sscanf stops at the first mismatch and the parts after it stay 0: "2.5" gives 2.5.0.0. Parts are
// meant to fit 16 bits; the cast keeps the low ones, so 65537 becomes 1.
TFileVersion ParseFileVersion(const std::string& text)
{
    TFileVersion version;
    unsigned values[4] = {};
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &values[0], &values[1], &values[2], &values[3]);
    for (int part = 0; part < 4; ++part)
        version.parts[part] = static_cast<std::uint16_t>(values[part]);
    return version;
}

// Reads the keys FILEVERSION1 to FILEVERSION4 of the section with "0" as their default; a value
// that does not start with a number counts as 0 too.
TFileVersion ReadFileVersion(const std::string& file, const std::string& section)
{
    TFileVersion version;
    for (int part = 0; part < 4; ++part) {
        const std::string value =
            ReadIniString(section, "FILEVERSION" + std::to_string(part + 1), file, "0");
        version.parts[part] = static_cast<std::uint16_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
    return version;
}

// Returns 1 when the file was written, -1 when the address never answered and 0 for other
// failures. The body is held in memory, with kMaxPackageBytes given to the client as its limit,
// and is written only after a 200 answer, so a failed request leaves a file already at `path` as
// it was.
int CAutoUpdater::DownloadFile(const std::string& url, const std::string& path,
                               const Progress& progress)
{
    WinHttpClient client(url);
    client.m_strUserAgent = kAgent;
    client.m_nStallSeconds = kReceiveSeconds;
    client.m_nMaxResponseBytes = kMaxPackageBytes;
    bool reported = false;
    if (progress)
        client.m_progressBytes = [&](std::uint64_t received, std::uint64_t total) {
            reported = true;
            progress(received, total);
        };
    std::string errorText;
    if (!client.SendHttpRequest(errorText, "GET")) {
        TRV_TRACE(1, "CAutoUpdater::DownloadFile", "%s: %s", url.c_str(), errorText.c_str());
        return NeverOpened(client.m_dwLastError) ? -1 : 0;
    }
    if (client.m_nStatusCode != 200) {
        // An error page is never kept in place of the file.
        TRV_TRACE(1, "CAutoUpdater::DownloadFile", "%s: HTTP %ld", url.c_str(),
                  client.m_nStatusCode);
        return 0;
    }
    // A caller that passed a callback hears from a successful request at least once, even if the
    // client reported no bytes.
    if (progress && !reported)
        progress(0, 0);
    if (!WriteWholeFile(path, client.m_pResponseBytes)) {
        TRV_TRACE(1, "CAutoUpdater::DownloadFile", "CreateFile Error: %s", path.c_str());
        return 0;
    }
    return 1;
}

// Takes the path before the address, the reverse of DownloadFile, and passes that method's result
// on unchanged.
int CAutoUpdater::DownloadVersionFile(const std::string& path, const std::string& url,
                                      const Progress& progress)
{
    TRV_TRACE(2, "CAutoUpdater::DownloadVersionFile", "Parametros de DownloadVersionFile %s %s",
              url.c_str(), path.c_str());
    const int result = DownloadFile(url, path, progress);
    if (result < 0)
        TRV_TRACE(1, "CAutoUpdater::DownloadVersionFile",
                  "DownloadVersionFile ha fallado el GetSession");
    return result;
}

bool CAutoUpdater::Switch(const std::string& path, const std::string& newName)
{
    // `newName` is a bare name: the file stays in its folder.
    const fs::path target = fs::path(path).parent_path() / newName;
    std::error_code error;
    // Never over an existing file: callers delete the target first.
    if (fs::exists(target, error)) {
        TRV_TRACE(1, "CAutoUpdater::Switch", "MoveFileEx Error: %s exists", target.c_str());
        return false;
    }
    fs::rename(path, target, error);
    // A rename cannot cross file systems, so the content is copied instead, and the source goes
    // only after the copy has succeeded.
    if (error == std::errc::cross_device_link) {
        error.clear();
        fs::copy_file(path, target, error);
        if (!error)
            fs::remove(path, error);
    }
    if (error) {
        TRV_TRACE(1, "CAutoUpdater::Switch", "MoveFileEx Error: %s -> %s: %s", path.c_str(),
                  target.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

std::string CAutoUpdater::ExecutablePath() const
{
    return m_executable.empty() ? trv::GetExecutablePath() : m_executable;
}

// folderUrl and the package name are joined as they stand, so the address must end with its
// separator. kDownloadFailed also covers a failed check, a damaged archive and a new program that
// does not start; kRenameFailed means that the executable could not be set aside or put back.
int CAutoUpdater::InstallUpdate(const std::string& folderUrl, const std::string& package,
                                const std::string& downloadFolder, const std::string& targetFolder,
                                int kind, const TPackageCheck& check, const Progress& progress)
{
    const std::string packagePath = trv::JoinPath(downloadFolder, package);
    const std::string signaturePath = packagePath + ".sig";
    const int downloaded = DownloadFile(folderUrl + package, packagePath, progress);
    if (downloaded < 0)
        return kNotOpened;
    const auto discard = [&] {
        std::error_code ignored;
        fs::remove(packagePath, ignored);
        fs::remove(signaturePath, ignored);
    };
    // The signature is fetched only once the package has arrived, and without a callback, so the
    // progress shown is that of the package alone.
    if (downloaded == 0 || DownloadFile(folderUrl + package + ".sig", signaturePath, {}) != 1) {
        Refuse(package, "download failed");
        discard();
        return kDownloadFailed;
    }
    std::string reason;
    // The hash and the signature must both pass. An empty published hash is refused explicitly:
    // FileSha256 returns an empty text for an unreadable file, and the two would otherwise compare
    // equal.
    if (trv::ToLower(FileSha256(packagePath)) != trv::ToLower(check.sha256) || check.sha256.empty())
        reason = "SHA-256 differs from the published one";
    else if (!VerifyFileSignature(packagePath, signaturePath, check.publicKeyFile, reason))
        reason = "signature: " + reason;
    if (!reason.empty()) {
        Refuse(package, reason);
        discard();
        return kDownloadFailed;
    }

    const std::string executable = ExecutablePath();
    const std::string backup = trv::JoinPath(trv::GetPathFolder(executable), kExecutableBackup);
    // Only an executable update touches the running program. The backup of the update before has
    // to go first, because Switch refuses a name that is taken.
    if (kind == kKindExecutable) {
        std::error_code ignored;
        fs::remove(backup, ignored);
        if (!Switch(executable, kExecutableBackup)) {
            discard();
            return kRenameFailed;
        }
    }

    const fs::path target(targetFolder);
    const fs::path staging = fs::path(target.string() + kStagingSuffix);
    std::error_code error;
    // Files left by an interrupted run would otherwise be moved into place along with the new
    // ones.
    fs::remove_all(staging, error);
    const auto startCheck = [&executable](std::string& why) {
        return NewProgramStarts(executable, why);
    };
    // Moving starts only when the whole archive has been unpacked, so a package damaged halfway
    // replaces nothing. The start check is passed for executable updates only.
    const bool installed =
        ExtractPackage(packagePath, staging.string(), reason) &&
        MoveIntoPlace(staging, target,
                      kind == kKindExecutable ? std::function<bool(std::string&)>(startCheck)
                                              : nullptr,
                      reason);
    fs::remove_all(staging, error);
    discard();
    if (!installed)
        Refuse(package, reason);

    // The executable comes back when the package did not bring one (or was refused).
    if (kind == kKindExecutable && !fs::exists(executable, error) &&
        !Switch(backup, trv::GetPathFileName(executable)))
        return kRenameFailed;
    return installed ? kInstalled : kDownloadFailed;
}

bool ProgramStarts(const std::string& executable, std::string& reason)
{
    // The exit code alone decides, as the standard streams are nulled. A program that has not
    // ended after 20 seconds is terminated and waited for before the failure is reported.
    constexpr int kStartMilliseconds = 20000;
    trv::SpawnOptions options;
    options.nullStandardStreams = true;
    const int process = trv::SpawnProcess({executable, "--version"}, options);
    if (process < 0) {
        reason = "the new program cannot be started: " + executable;
        return false;
    }
    int exitCode = -1;
    if (!trv::WaitForProcess(process, kStartMilliseconds, &exitCode)) {
        trv::TerminateProcess(process);
        trv::WaitForProcess(process, -1);
        reason = "the new program did not answer --version";
        return false;
    }
    if (exitCode != 0) {
        reason = "the new program ended with " + std::to_string(exitCode) + " on --version";
        return false;
    }
    return true;
}

// Gives 64 lowercase hex digits, or an empty text when the file cannot be read or hashed; an empty
// file still has a digest. The whole file is held in memory meanwhile.
std::string FileSha256(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
        hex += trv::FormatC("%02x", digest[i]);
    return hex;
}

// Accepts only a PEM public key of type Ed25519, and takes the signature file as raw bytes without
// any text encoding. The failing paths set `reason`, which InstallUpdate needs: it takes a
// non-empty reason as the refusal.
bool VerifyFileSignature(const std::string& file, const std::string& signatureFile,
                         const std::string& publicKeyFile, std::string& reason)
{
    std::unique_ptr<FILE, int (*)(FILE*)> keyFile(std::fopen(publicKeyFile.c_str(), "rb"),
                                                  &std::fclose);
    if (!keyFile) {
        reason = "no public key " + publicKeyFile;
        return false;
    }
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        PEM_read_PUBKEY(keyFile.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        reason = "not an Ed25519 public key: " + publicKeyFile;
        return false;
    }
    std::string data;
    std::string signature;
    if (!ReadWholeFile(file, data) || !ReadWholeFile(signatureFile, signature)) {
        reason = "unreadable package or signature";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named, and OpenSSL wants the data in a single
    // call, which is why the package is read whole. Results are compared with 1 because a failure
    // can be 0 or negative.
    const bool verified =
        context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                         data.size()) == 1;
    if (!verified)
        reason = "the signature does not verify";
    return verified;
}

// Stops at the first entry that is refused or cannot be unpacked and leaves what is already there
// for the caller to remove. The archive class and the fs calls made here without an error code
// throw; both kinds of exception end as false with their text in `reason`.
bool ExtractPackage(const std::string& archive, const std::string& folder, std::string& reason)
{
    try {
        CZipArchive zip;
        zip.OpenArchive(archive, CZipArchive::zipOpenReadOnly);
        fs::create_directories(folder);
        std::uint64_t extracted = 0;
        for (int index = 0; index < zip.GetCount(); ++index) {
            CZipFileHeader header;
            if (!zip.GetEntryInfo(header, index)) {
                reason = "unreadable entry " + std::to_string(index);
                return false;
            }
            const std::string& name = header.GetFileName();
            if (!IsSafeEntryName(name)) {
                reason = "entry outside the target: " + name;
                return false;
            }
            const fs::path target = fs::path(folder) / Slashed(name);
            if (header.IsDirectory()) {
                fs::create_directories(target);
                continue;
            }
            if (!ExtractEntry(zip, index, target, extracted, reason))
                return false;
            // Set after the content is written and the file closed, since the stored mode may lack
            // the write bit.
            KeepEntryMode(header, target);
        }
        zip.CloseArchive();
        return true;
    } catch (const CZipException& error) {
        reason = std::string("unreadable archive: ") + error.what();
    } catch (const fs::filesystem_error& error) {
        reason = error.what();
    }
    return false;
}
