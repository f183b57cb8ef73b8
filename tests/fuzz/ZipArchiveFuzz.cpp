// Zip archives: opened, listed, every entry read through ("tested") and extracted into a fresh
// folder. Nothing may be written anywhere else.

#include "FuzzSupport.h"
#include "zip/ZipArchive.h"
#include "zip/ZipException.h"

#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These two caps bound the time for one input, since a small archive can list many entries or
// unpack to a huge size. 8 << 20 is 8 MiB.
constexpr int kMaxEntries = 64;
constexpr std::size_t kMaxEntryBytes = 8 << 20;

void ReadThrough(CZipArchive& archive, int index, std::vector<char>& buffer)
{
    // An entry that did not open must not be closed, so this returns before CloseEntry.
    if (!archive.OpenEntry(index))
        return;
    std::size_t total = 0;
    std::size_t read = 0;
    // The cap is tested before a read, so the total can pass it by less than one buffer.
    while (total < kMaxEntryBytes && (read = archive.ReadEntry(buffer.data(), buffer.size())) > 0)
        total += read;
    // The flag is true when the cap ended the loop, as the entry may then have data left unread.
    archive.CloseEntry({}, total >= kMaxEntryBytes);
}

} // namespace

TRV_FUZZ_TARGET(zip_archive)
{
    const std::string path = trv::fuzz::WriteFile("fuzz.zip", trv::fuzz::AsText(data, size));
    // Two levels down, so a name that climbs out lands where the listing sees it.
    const fs::path target = trv::fuzz::Folder() / "deep" / "down" / "extracted";
    std::error_code ignored;
    fs::remove_all(trv::fuzz::Folder() / "deep", ignored);
    fs::create_directories(target);
    // Listed after the target is made, so that the new folders above it are not taken for a
    // change.
    const std::set<std::string> before = trv::fuzz::Listing(trv::fuzz::Folder(), target);

    std::vector<char> buffer(65536);
    CZipArchive archive;
    try {
        archive.OpenArchive(path, CZipArchive::zipOpenReadOnly);
        const int count = std::min(archive.GetCount(), kMaxEntries);
        trv::fuzz::Outcome("opened, " + std::to_string(archive.GetCount()) + " entries");
        CZipFileHeader header;
        for (int index = 0; index < count; ++index)
            archive.GetEntryInfo(header, index);
        for (int index = 0; index < count; ++index) {
            // One try for each entry, so a damaged one does not keep the later ones from being
            // read.
            try {
                ReadThrough(archive, index, buffer);
            } catch (const CZipException&) {
            }
        }
        for (int index = 0; index < count; ++index) {
            try {
                archive.ExtractFileToDisk(index, target.string());
            } catch (const CZipException&) {
            }
        }
        archive.CloseArchive();
    } catch (const CZipException& exception) {
        trv::fuzz::Outcome(std::string("refused: ") + exception.what());
        // The archive may still be open after an exception; the 1 marks a close that follows one.
        archive.CloseArchive(1);
    }

    // Only the fresh folder changed.
    TRV_FUZZ_CHECK(trv::fuzz::Listing(trv::fuzz::Folder(), target) == before);
    // A link would let the path of a later entry lead out of the folder, so none may be left
    // there.
    for (const auto& entry : fs::recursive_directory_iterator(target, ignored))
        TRV_FUZZ_CHECK(!entry.is_symlink());
    return 0;
}
