/*
 * Reads and writes ZIP archives, one entry at a time. Adding goes from AddFileFromDisk through
 * OpenNewEntry, WriteNewEntryData or WriteDeflatedPieces, to CloseNewEntry; extracting goes from
 * ExtractFileToDisk through OpenEntry and ReadEntry to CloseEntry. Both paths share m_info
 * (buffer, zlib stream, CRC) and m_entryState, which is 1 while writing, -1 while reading and 0
 * when idle, so an entry must be closed before another is opened. The central directory is written
 * on a flush or by CloseArchive, which has to be called for the archive to be complete.
 */
#include "zip/ZipArchive.h"

#include "platform/Memory.h"
#include "platform/Text.h"
#include "zip/ZipException.h"
#include "zip/ZipFile.h"
#include "zip/ZipPathComponent.h"
#include "zip/ZipPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The largest value a 32-bit ZIP size field holds, 4294967295. AddFileFromDisk refuses a source
// that reaches it, and the running counters stop an entry whose data or output goes past it.
const std::uint64_t kMaxZipSize = 0xFFFFFFFFull;
const int kFileNotTooLarge = 27; // errno EFBIG: "File too large"
// A piece of a file deflated on its own; fixed, so that the bytes do not depend on the threads.
// A quarter mebibyte: a window of one piece a thread and their outputs stand at a large plan's
// save, beside everything the save holds.
const std::size_t kDeflatePieceBytes = std::size_t(1) << 18;

// One piece of an entry's data and what deflating it gave.
struct TDeflatedPiece
{
    // Points into the window owned by WriteDeflatedPieces, which must stay unchanged until the
    // piece is deflated.
    const Bytef* input = nullptr;
    std::size_t inputSize = 0;
    std::vector<Bytef> output;
    uLong crc = 0;
    // Carries a failure back to the calling thread, since DeflatePiece is noexcept and cannot
    // throw it.
    int error = Z_OK;
};

// Deflates a piece into raw blocks that end on a byte boundary (a sync flush) with no final
// block, so that pieces written one after another and then a final block make one stream that
// any reader inflates. The piece starts with an empty window: it needs nothing of the one before.
void DeflatePiece(TDeflatedPiece& piece, int level) noexcept
{
    // Taken over the plain data of this piece alone; WriteDeflatedPieces joins the piece values
    // into the CRC of the whole entry.
    piece.crc = crc32(0, piece.input, uInt(piece.inputSize));
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate data without its own header and checksum,
    // which is the form a ZIP entry stores.
    piece.error = deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (piece.error != Z_OK) {
        return;
    }
    try {
        // The bound plus some spare room normally lets one call finish; the loop below still copes
        // when it does not.
        piece.output.resize(deflateBound(&stream, uLong(piece.inputSize)) + 64);
        stream.next_in = const_cast<Bytef*>(piece.input);
        stream.avail_in = uInt(piece.inputSize);
        for (;;) {
            // Computed afresh on each pass from total_out, because the resize below may move the
            // output to another address.
            stream.next_out = piece.output.data() + stream.total_out;
            stream.avail_out = uInt(piece.output.size() - stream.total_out);
            const int error = deflate(&stream, Z_SYNC_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible. It comes when the previous
            // call filled the output exactly and nothing was left to flush; the room left over
            // then ends the loop.
            if (error != Z_OK && error != Z_BUF_ERROR) {
                piece.error = error;
                break;
            }
            // Room left over means the flush is complete.
            if (stream.avail_out > 0) {
                break;
            }
            piece.output.resize(piece.output.size() * 2);
        }
        piece.output.resize(stream.total_out);
    } catch (const std::bad_alloc&) {
        // An exception leaving a noexcept function would end the program, so a failed allocation
        // becomes a zlib code that the caller turns into a CZipException.
        piece.error = Z_MEM_ERROR;
    }
    deflateEnd(&stream);
}

// "data//" gives "data", and a path made only of separators gives an empty string.
std::string WithoutTrailingSeparators(std::string path)
{
    while (!path.empty() && IsZipSeparator(path.back())) {
        path.pop_back();
    }
    return path;
}

// Absolute names, drive names and names with a ".." component would land outside the target
// folder.
bool IsSafeEntryName(const std::string& name)
{
    if (!name.empty() && IsZipSeparator(name.front())) {
        return false;
    }
    // Any colon in second place counts as a drive, so both "C:/x" and "C:x" are refused.
    if (name.size() >= 2 && name[1] == ':') {
        return false;
    }
    // Compares whole components, split at either kind of slash: "a/../b" is refused while "a..b/c"
    // passes. Allowing start to equal the size lets an empty last component run through once;
    // start then becomes size + 1 and ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Writes the central directory, reporting to the save callback when there is one.
void WriteCentralDirectory(CZipCentralDir& directory, CZipActionCallback* callback,
                           const std::string& archivePath)
{
    if (callback != nullptr) {
        callback->Init({}, archivePath);
    }
    directory.Write(callback);
    if (callback != nullptr) {
        callback->CallbackEnd();
    }
}

// "out/a/b.txt" gives "out/a". A bare name gives an empty string, which the caller takes as no
// folder to create.
std::string ParentFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

CZipArchive::CZipArchive()
{
    m_centralDir.Init(&m_storage);
}

// Closes with 1, as after an exception, so no central directory is written here: new entries are
// kept only if the caller closed the archive before. Exceptions are swallowed because a destructor
// must not let them out, and the zlib blocks are freed again in case the close stopped before
// reaching them.
CZipArchive::~CZipArchive()
{
    try {
        CloseArchive(1);
    } catch (...) {
    }
    FreeZlibBlocks();
}

// ---- zlib memory -------------------------------------------------------------------------

voidpf CZipArchive::ZlibAlloc(voidpf opaque, uInt items, uInt size)
{
    // The opaque pointer is the archive itself, set when a stream is prepared. Blocks are listed
    // only while m_trackLeaks is on, and a null result makes zlib report that memory ran out.
    auto* archive = static_cast<CZipArchive*>(opaque);
    void* block = std::malloc(std::size_t(items) * size);
    if (block != nullptr && archive->m_trackLeaks) {
        archive->m_zlibBlocks.push_back(block);
    }
    return block;
}

// The block leaves the list before it is freed, or FreeZlibBlocks would free it a second time. An
// address that is not listed is freed all the same, as it may have been allocated with tracking
// off.
void CZipArchive::ZlibFree(voidpf opaque, voidpf address)
{
    auto* archive = static_cast<CZipArchive*>(opaque);
    auto& blocks = archive->m_zlibBlocks;
    const auto found = std::find(blocks.begin(), blocks.end(), address);
    if (found != blocks.end()) {
        blocks.erase(found);
    }
    std::free(address);
}

// Frees what zlib never gave back. A stream that still uses these blocks is unusable afterwards,
// so deflateEnd or inflateEnd has to run first.
void CZipArchive::FreeZlibBlocks()
{
    for (void* block : m_zlibBlocks) {
        std::free(block);
    }
    m_zlibBlocks.clear();
}

// Returns to idle after either direction. The stream is zeroed after its blocks are freed, so that
// no pointer to them remains in it.
void CZipArchive::EndEntryState()
{
    m_entryState = 0;
    m_info.buffer.Release();
    FreeZlibBlocks();
    m_info.stream = z_stream{};
}

// ---- Opening and closing -----------------------------------------------------------------

void CZipArchive::OpenArchive(const std::string& path, int mode, std::uint64_t volumeSize)
{
    // An archive that is already open stays as it is and the call is ignored without an error.
    if (!IsClosed()) {
        return;
    }
    m_storage.Open(path, mode, volumeSize);
    try {
        ResetState(mode);
    } catch (...) {
        // An archive whose directory cannot be read is not left half open.
        m_centralDir.Clear();
        m_storage.Close(true);
        throw;
    }
}

// The mode is always zipCreate, so no directory is read from the file: the archive starts with no
// entries.
void CZipArchive::OpenArchiveOnFile(CZipAbstractFile& file)
{
    if (!IsClosed()) {
        return;
    }
    m_storage.OpenOnFile(file);
    ResetState(zipCreate);
}

// Forgets the password, the root path and the names extracted so far, so a password or root path
// has to be set after opening, not before.
void CZipArchive::ResetState(int mode)
{
    m_password.Release();
    m_entryState = 0;
    m_centralDir.Clear();
    m_extractedFiles.clear();
    m_systemCompatibility = 0;
    m_rootPath.clear();
    // Only the two open modes have an existing directory to read; every other mode starts empty.
    if (mode != zipOpen && mode != zipOpenReadOnly) {
        return;
    }
    m_centralDir.Read();
    if (m_centralDir.GetCount() > 0) {
        // The first entry's system stands for the whole archive, so entries added later are marked
        // alike. An unsupported one leaves the value at 0.
        const int system = m_centralDir.GetHeader(0)->GetSystemCompatibility();
        if (IsSupportedZipSystem(system)) {
            m_systemCompatibility = system;
        }
    }
}

// With 0 the open entry is finished and the directory written. With 1 the open entry is dropped
// and no directory is written. Any other value drops the open entry but still writes the directory
// for the rest.
void CZipArchive::CloseArchive(int afterException)
{
    // A closed archive is normally left alone, but after an exception the clean-up still runs if
    // the storage holds its file open.
    if (IsClosed()) {
        if (afterException == 0 || m_storage.IsClosedFile()) {
            return;
        }
    }
    // The entry has to be closed before the directory is written, because only then do its CRC and
    // sizes reach its header.
    if (m_entryState == -1) {
        CloseEntry({}, afterException != 0);
    } else if (m_entryState == 1) {
        CloseNewEntry(afterException != 0);
    }
    if (afterException != 1 && !IsClosed()) {
        WriteCentralDirectory(m_centralDir, GetCallback(callbackSave), GetArchivePath());
    }
    m_centralDir.Clear();
    m_storage.Close(afterException == 1);
    EndEntryState();
    m_readBuffer.Release();
}

void CZipArchive::FlushArchive()
{
    // A value of -1 marks an archive that OpenNewEntry refuses to add to, so there is nothing new
    // to flush.
    if (IsClosed() || m_storage.IsSplit() == -1) {
        return;
    }
    WriteCentralDirectory(m_centralDir, GetCallback(callbackSave), GetArchivePath());
    // An unsplit archive first empties the storage's buffer into the file and then flushes the
    // file; the other order would leave the buffered bytes out.
    if (m_storage.IsSplit() == 0) {
        m_storage.FlushBuffer();
        m_storage.GetFile()->Flush();
    } else {
        m_storage.FinalizeSpan();
    }
}

// Ignored while an entry is open. Trailing separators are removed because TrimRootPath expects the
// separator right after the root's last character.
void CZipArchive::SetRootPath(const std::string& path)
{
    if (IsClosed() || m_entryState != 0) {
        return;
    }
    m_rootPath = WithoutTrailingSeparators(path);
}

bool CZipArchive::SetSystemCompatibility(int system)
{
    // Refused while an entry is being written, whose header already carries the old system.
    if (IsClosed() || m_entryState == 1 || !IsSupportedZipSystem(system)) {
        return false;
    }
    m_systemCompatibility = system;
    return true;
}

// ---- Entries in the archive --------------------------------------------------------------

bool CZipArchive::GetEntryInfo(CZipFileHeader& header, int index) const
{
    if (IsClosed() || index < 0 || index >= m_centralDir.GetCount()) {
        return false;
    }
    header = *m_centralDir.GetHeader(index);
    return true;
}

int CZipArchive::FindEntry(const std::string& name)
{
    if (IsClosed()) {
        return -1;
    }
    // OpenNewEntry stores names with forward slashes, so the wanted name is brought to the same
    // form. A closed archive answers -1.
    std::string wanted = name;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    return m_centralDir.FindEntry(wanted, m_caseSensitive, false);
}

// Gives the part of a path below the root, or the bare file name when the path is not under it.
// With the root "data/plans", "data/plans/a/b.txt" gives "a/b.txt" and the root itself gives an
// empty string.
std::string CZipArchive::TrimRootPath(const std::string& path) const
{
    const CZipPathComponent component(path);
    if (m_rootPath.empty()) {
        return component.GetFileName();
    }
    const std::size_t rootLength = m_rootPath.size();
    if (path.size() < rootLength) {
        return component.GetFileName();
    }
    const std::string head = path.substr(0, rootLength);
    const bool matches =
        m_caseSensitive ? head == m_rootPath : trv::CompareNoCase(head, m_rootPath) == 0;
    if (!matches) {
        return component.GetFileName();
    }
    if (path.size() == rootLength) {
        return {};
    }
    // The match must end at a component: "data/plans2/b.txt" begins with "data/plans" but is not
    // under it, and gives "b.txt".
    if (!IsZipSeparator(path[rootLength])) {
        return component.GetFileName();
    }
    std::size_t start = rootLength;
    while (start < path.size() && IsZipSeparator(path[start])) {
        ++start;
    }
    std::string rest = path.substr(start);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest;
}

// Without a root path, "docs/a.txt" extracted to "out/" becomes "out/a.txt". An empty stored name
// means the folder itself, or "." when that is empty too.
std::string CZipArchive::MakeExtractPath(const std::string& folder, const std::string& name) const
{
    std::string target = WithoutTrailingSeparators(folder);
    const std::string stored = WithoutTrailingSeparators(name);
    if (stored.empty()) {
        return target.empty() ? std::string(".") : target;
    }
    if (!target.empty()) {
        target += "/";
    }
    return target + TrimRootPath(stored);
}

// ---- Adding ------------------------------------------------------------------------------

bool CZipArchive::AddFileFromDisk(const std::string& path)
{
    return AddFileFromDisk(CZipAddFileInfo(path));
}

// Settles the name, attributes, level and size of the entry, then adds it through a temporary file
// or directly. Returns false when the call cannot be carried out, and throws on a size over the
// limit, an abort or a failed write.
bool CZipArchive::AddFileFromDisk(const CZipAddFileInfo& info)
{
    if (IsClosed() || m_info.bufferSize == 0 || m_entryState != 0) {
        return false;
    }
    const std::string path = WithoutTrailingSeparators(info.path);
    if (path.empty() && info.sourceFile == nullptr) {
        return false;
    }
    std::string name = info.nameInArchive;
    if (name.empty()) {
        // Used when the caller gave no name: either the full path without its drive, or the path
        // relative to the root.
        name = info.fullPath ? CZipPathComponent(path).GetNoDrive() : TrimRootPath(path);
    }
    int replaceIndex = info.replaceIndex;
    if (!ResolveReplaceIndex(name, replaceIndex)) {
        return false;
    }

    std::uint32_t attributes = ZipPlatform::kDefaultFileAttributes;
    std::time_t modified = std::time(nullptr);
    // A source given as a file object gets default attributes and the current time. For a path on
    // disk, unreadable attributes refuse the file, while an unreadable time only falls back to
    // now.
    if (info.sourceFile == nullptr) {
        std::uint32_t windows = 0;
        if (!ZipPlatform::GetFileAttr(path, windows)) {
            return false;
        }
        attributes = ZipPlatform::WindowsToUnixAttributes(windows);
        if (!ZipPlatform::GetFileModTime(path, modified)) {
            modified = std::time(nullptr);
        }
    }
    CZipFileHeader header;
    header.SetFileName(name);
    // The high byte holds the system and the low byte 20, which stands for version 2.0 of the
    // format: system 3 gives 3 * 256 + 20 = 788.
    header.m_versionMadeBy = std::uint16_t((m_systemCompatibility << 8) | 20);
    header.SetSystemAttributes(attributes);
    header.SetModificationTime(modified);

    // Marks the second, stored attempt made further down. AddDirect reports that one through the
    // callbackAddStore callback, so callbackAdd is not started again.
    const bool nested = (info.smartFlags & smartNested) == smartNested;
    CZipActionCallback* callback = nested ? nullptr : GetCallback(callbackAdd);
    if (callback != nullptr) {
        callback->Init(name, path);
    }

    if (attributes & ZipPlatform::kAttributeFolder) {
        // Kept so that a folder can be written unencrypted without losing the password for later
        // entries; both the normal and the failing way out put it back.
        const CZipAutoBuffer password = m_password;
        if (info.smartFlags & smartFolderUnencrypted) {
            m_password.Release();
        }
        bool added = false;
        try {
            added = OpenNewEntry(header, 0, 0, replaceIndex);
            if (added) {
                CloseNewEntry(false);
            }
        } catch (...) {
            m_password = password;
            throw;
        }
        m_password = password;
        if (callback != nullptr) {
            callback->CallbackEnd();
        }
        return added;
    }

    // A level outside -1 to 9 becomes -1, which is zlib's default. Level 0 already means stored,
    // so the small-file rule and the efficiency check below are switched off for it.
    int level = info.level < -1 || info.level > 9 ? -1 : info.level;
    const bool smallStore = (info.smartFlags & smartStoreSmall) && level != 0;
    const bool emptyUnencrypted =
        (info.smartFlags & smartEmptyUnencrypted) && m_password.GetSize() > 0;
    bool compressCheck = (info.smartFlags & smartCheckEfficiency) && level != 0;
    std::uint64_t size = 0;
    bool sizeKnown = false;
    if (info.sourceFile != nullptr) {
        size = info.sourceFile->GetLength();
        sizeKnown = true;
    } else {
        sizeKnown = ZipPlatform::GetFileSize(path, size);
    }
    // The efficiency check is dropped when the size is unknown.
    if (!sizeKnown) {
        compressCheck = false;
    }
    // No ZIP64: an entry that cannot be described in 32 bits is refused before anything is
    // written.
    if (sizeKnown && size >= kMaxZipSize) {
        throw CZipException(kFileNotTooLarge, path);
    }

    const CZipAutoBuffer password = m_password;
    if (emptyUnencrypted && sizeKnown && size == 0) {
        m_password.Release();
    }
    // Files of 0 to 4 bytes are stored, since deflate cannot make so few bytes smaller.
    if (smallStore && sizeKnown && size < 5) {
        level = 0;
    }
    bool result = false;
    try {
        // A temporary file is used in two cases: an efficiency check in a split archive, and a
        // replacement that is to be compressed, because AddDirect can only store a replacement.
        const bool useTemporary =
            (compressCheck && m_storage.IsSplit() != 0) || (replaceIndex >= 0 && level != 0);
        int temporaryResult = -1;
        if (useTemporary) {
            temporaryResult =
                AddThroughTemporary(info, name, level, size, replaceIndex, compressCheck);
        }
        // A negative result means the temporary way gave no answer and the direct one is taken;
        // otherwise 1 is success and anything else failure.
        if (temporaryResult >= 0) {
            result = temporaryResult == 1;
        } else {
            result = AddDirect(info, header, level, size, replaceIndex, nested);
            // If RemoveLastEntry takes the new entry out again, the file is added a second time
            // with level 0. Its flags are replaced by smartNested alone, so the second call makes
            // no further check and cannot repeat itself.
            if (result && compressCheck && replaceIndex < 0 && RemoveLastEntry(false)) {
                CZipAddFileInfo again = info;
                again.path = path;
                again.nameInArchive = name;
                again.level = 0;
                again.smartFlags = smartNested;
                again.replaceIndex = -1;
                result = AddFileFromDisk(again);
            }
        }
    } catch (...) {
        m_password = password;
        throw;
    }
    m_password = password;
    return result;
}

bool CZipArchive::AddDirect(const CZipAddFileInfo& info, CZipFileHeader& header, int level,
                            std::uint64_t size, int replaceIndex, bool nested)
{
    CZipFile diskFile;
    CZipAbstractFile* source = info.sourceFile;
    if (source == nullptr) {
        if (!diskFile.Open(WithoutTrailingSeparators(info.path),
                           CZipFile::modeRead | CZipFile::shareDenyNone, false)) {
            return false;
        }
        source = &diskFile;
    } else {
        source->SeekToBegin();
    }
    // The place for a replacement is measured before writing, and only stored data has a size that
    // is known then.
    if (replaceIndex >= 0) {
        level = 0;
    }
    if (!OpenNewEntry(header, level, std::uint32_t(size), replaceIndex)) {
        return false;
    }
    CZipActionCallback* callback = GetCallback(nested ? callbackAddStore : callbackAdd);
    if (nested && callback != nullptr) {
        callback->Init(header.GetFileName(), info.path);
    }
    if (callback != nullptr) {
        callback->SetTotal(size);
    }
    // The threaded way needs all of this: it makes no progress calls, its pieces skip the buffer
    // where encryption is done, and their total size is not known ahead for a reserved place. The
    // entry must also really be deflated, which OpenNewEntry has decided by now.
    if (info.threads > 0 && callback == nullptr && m_password.GetSize() == 0 &&
        m_reservedEnd == 0 && m_centralDir.GetOpenedHeader()->m_method == 8) {
        WriteDeflatedPieces(*source, info.threads, level, size);
        CloseNewEntry(false);
        return true;
    }
    const unsigned chunk = info.bufferSize == 0 ? 65536u : info.bufferSize;
    m_readBuffer.Allocate(chunk);
    // A read shorter than the chunk ends the loop. A source of exactly two chunks therefore takes
    // a third read of 0 bytes, which is also reported to the callback.
    for (;;) {
        const std::size_t read = source->Read(m_readBuffer.GetBuffer(), chunk);
        if (read > 0) {
            WriteNewEntryData(m_readBuffer.GetBuffer(), read);
        }
        if (callback != nullptr && !callback->Callback(read)) {
            char probe = 0;
            // A full chunk does not tell whether more data follows, so one more byte is tried. If
            // none comes, the entry is complete and is closed normally although the caller
            // aborted.
            const bool unfinished = read == chunk && source->Read(&probe, 1) == 1;
            int cause = CZipException::actionAbortedSafely;
            if (unfinished) {
                // An unfinished entry at the end of an unsplit archive can be taken out again, so
                // the abort still counts as safe. A replacement or a split archive has already
                // been changed, so the entry is dropped and the abort reported as such.
                if (m_storage.IsSplit() == 0 && replaceIndex < 0) {
                    AbandonNewEntry();
                } else {
                    CloseNewEntry(true);
                    cause = CZipException::actionAborted;
                }
            } else {
                CloseNewEntry(false);
            }
            callback->CallbackEnd();
            throw CZipException(cause, GetArchivePath());
        }
        if (read < chunk) {
            break;
        }
    }
    CloseNewEntry(false);
    if (callback != nullptr) {
        callback->CallbackEnd();
    }
    return true;
}

// Prepares the header, makes room if an entry is replaced, writes the local header and sets up the
// deflate stream. An index outside the directory is treated as an addition at the end.
bool CZipArchive::OpenNewEntry(CZipFileHeader& header, int level, std::uint32_t sourceSize,
                               int replaceIndex)
{
    if (IsClosed() || m_entryState != 0 || m_storage.IsSplit() == -1) {
        return false;
    }
    const bool replacing = replaceIndex >= 0 && replaceIndex < m_centralDir.GetCount();
    // The end record of a ZIP file counts entries in 16 bits, so 65535 is the most it can hold. A
    // replacement adds none and is let through.
    if (!replacing && m_centralDir.GetCount() >= 0xFFFF) {
        return false;
    }
    m_info.buffer.Allocate(unsigned(m_info.bufferSize));
    header.m_versionMadeBy = std::uint16_t((m_systemCompatibility << 8) | 20);

    std::string name = header.GetFileName();
    std::replace(name.begin(), name.end(), '\\', '/');
    // An unnamed entry is named after its position: the eighth one added becomes "file7".
    if (name.empty()) {
        char generated[32];
        std::snprintf(generated, sizeof(generated), "file%i",
                      replacing ? replaceIndex : m_centralDir.GetCount());
        name = generated;
    }
    header.SetFileName(name);
    // Readers recognise a folder by the slash at the end of its name.
    if (header.IsDirectory() && !IsZipSeparator(name.back())) {
        name += "/";
        header.SetFileName(name);
    }
    if (replacing) {
        level = 0;
    }
    if (level < -1 || level > 9) {
        level = -1;
    }
    if (header.IsDirectory()) {
        level = 0;
    }
    const bool encrypted = m_password.GetSize() > 0;
    header.ConvertNameToArchive();
    if (!header.PrepareData(level, m_storage.IsSplit() == 1, encrypted)) {
        throw CZipException(CZipException::fileNameTooLong, GetArchivePath());
    }

    // From here on the directory's own header is used, not the caller's, because CloseNewEntry
    // writes the CRC and sizes into that one.
    CZipFileHeader* opened = m_centralDir.AddNewEntry(header, replacing ? replaceIndex : -1);
    m_reservedEnd = 0;
    if (replacing) {
        // The exact space the new entry takes: its local header, the encryption header if there is
        // a password, the data as stored, and the data descriptor if it has one.
        const std::uint64_t needed =
            std::uint64_t(opened->GetSize(true)) +
            (encrypted ? CZipFileHeader::kEncryptionHeaderSize : 0) + sourceSize +
            (opened->IsDataDescriptor() ? CZipFileHeader::kDescriptorSize : 0);
        MakeSpaceForReplace(replaceIndex, needed, name);
    }
    // The CRC and final sizes are not known yet; they reach the header when the entry closes.
    opened->WriteLocal(m_storage);
    if (encrypted) {
        CryptInitKeys();
        WriteEncryptionHeader(*opened);
    }

    m_entryInput = 0;
    m_entryOutput = 0;
    m_info.crc = 0;
    m_info.stream = z_stream{};
    if (opened->m_method == 8) {
        m_info.stream.zalloc = &CZipArchive::ZlibAlloc;
        m_info.stream.zfree = &CZipArchive::ZlibFree;
        m_info.stream.opaque = this;
        const int error =
            deflateInit2(&m_info.stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (error != Z_OK) {
            throw CZipException(CZipException::ZlibErrorToCause(error), GetArchivePath());
        }
        // The buffer stays with zlib between calls. It is written out only when full, and what
        // remains goes out in CloseNewEntry.
        m_info.stream.next_out = reinterpret_cast<Bytef*>(m_info.buffer.GetBuffer());
        m_info.stream.avail_out = uInt(m_info.buffer.GetSize());
    }
    // Set last: until then WriteNewEntryData and CloseNewEntry refuse to work on the entry.
    m_entryState = 1;
    return true;
}

// Encrypts the bytes in place, so the buffer's content must not be used as plain data afterwards.
void CZipArchive::FlushEntryBuffer(std::size_t count)
{
    if (count == 0) {
        return;
    }
    if (m_password.GetSize() > 0) {
        CryptEncode(m_info.buffer.GetBuffer(), count);
    }
    WriteEntryOutput(m_info.buffer.GetBuffer(), count);
}

// Counts the bytes before writing them, so an entry that would pass the size limit is stopped
// before the excess reaches the archive.
void CZipArchive::WriteEntryOutput(const void* bytes, std::size_t count)
{
    m_entryOutput += count;
    if (m_entryOutput > kMaxZipSize) {
        AbandonNewEntry();
        throw CZipException(kFileNotTooLarge, GetArchivePath());
    }
    // A nonzero m_reservedEnd is where the place of a replaced entry ends. Writing past it would
    // overwrite what follows in the archive.
    if (m_reservedEnd != 0 && m_storage.GetPosition() + count > m_reservedEnd) {
        // The source grew after its size was measured: it no longer fits its place.
        throw CZipException(CZipException::internalError, GetArchivePath());
    }
    m_storage.Write(bytes, count, false);
}

void CZipArchive::WriteDeflatedPieces(CZipAbstractFile& source, int threads, int level,
                                      std::uint64_t size)
{
    // A window of one piece a thread (no more than the size needs) is read, deflated and written
    // in order; the entry's own stream, fed nothing, then adds the final block as the entry
    // closes.
    const std::uint64_t needed =
        std::max<std::uint64_t>(1, (size + kDeflatePieceBytes - 1) / kDeflatePieceBytes);
    // With 8 threads and 600000 bytes, three pieces of 262144 cover the size, so the window is
    // 786432 bytes and one read takes it all. With 2 threads the window is 524288 bytes and a
    // second read brings the remaining 75712 as one piece.
    const auto pieceCount =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t(threads), needed));
    const std::size_t windowBytes = pieceCount * kDeflatePieceBytes;
    const std::unique_ptr<Bytef[]> window(new Bytef[windowBytes]);
    std::vector<TDeflatedPiece> pieces(pieceCount);
    for (;;) {
        const std::size_t read = source.Read(window.get(), windowBytes);
        const std::size_t count = (read + kDeflatePieceBytes - 1) / kDeflatePieceBytes;
        for (std::size_t i = 0; i < count; ++i) {
            pieces[i].input = window.get() + i * kDeflatePieceBytes;
            pieces[i].inputSize = std::min(kDeflatePieceBytes, read - i * kDeflatePieceBytes);
        }
        {
            // The inner block matters: the threads are joined when it ends, so every piece is
            // finished before the loop below reads its result and before the window is filled
            // again.
            std::vector<std::jthread> helpers;
            for (std::size_t i = 1; i < count; ++i) {
                helpers.emplace_back(DeflatePiece, std::ref(pieces[i]), level);
            }
            // The calling thread takes the first piece itself, so no more threads work at once
            // than there are pieces.
            if (count > 0) {
                DeflatePiece(pieces[0], level);
            }
        }
        // The pieces must be written in source order whatever order they finished in, as together
        // they form one stream.
        for (std::size_t i = 0; i < count; ++i) {
            const TDeflatedPiece& piece = pieces[i];
            if (piece.error != Z_OK) {
                throw CZipException(CZipException::ZlibErrorToCause(piece.error), GetArchivePath());
            }
            m_entryInput += piece.inputSize;
            if (m_entryInput > kMaxZipSize) {
                AbandonNewEntry();
                throw CZipException(kFileNotTooLarge, GetArchivePath());
            }
            // Joins the CRC so far with that of the next piece, without reading the data again. It
            // needs the plain length of the second part, not its deflated length.
            m_info.crc =
                std::uint32_t(crc32_combine(m_info.crc, piece.crc, z_off_t(piece.inputSize)));
            WriteEntryOutput(piece.output.data(), piece.output.size());
        }
        // The pieces were deflated on threads of their own, whose arenas keep the freed pages:
        // given back each window, or a large entry grew the resident size as it was written.
        trv::ReleaseFreeMemory();
        // A window that is not filled marks the end of the source. If the last read filled it
        // exactly, one more pass reads 0 bytes and writes nothing.
        if (read < windowBytes) {
            return;
        }
    }
}

// Takes the next part of the entry's plain data; it may be called many times, and returns false
// when no entry is open for writing.
bool CZipArchive::WriteNewEntryData(const void* data, std::size_t count)
{
    if (m_entryState != 1) {
        return false;
    }
    m_entryInput += count;
    if (m_entryInput > kMaxZipSize) {
        AbandonNewEntry();
        throw CZipException(kFileNotTooLarge, GetArchivePath());
    }
    const auto* bytes = static_cast<const Bytef*>(data);
    // The CRC covers the plain data, before compression and encryption, so that a reader can check
    // what it unpacked.
    m_info.crc = std::uint32_t(crc32(m_info.crc, bytes, uInt(count)));
    const CZipFileHeader* opened = m_centralDir.GetOpenedHeader();
    if (opened->m_method != 8) {
        // Plain stored data at the end of the archive goes straight to the storage without a copy.
        // Its output equals its input, so the size check above covers both.
        if (m_password.GetSize() == 0 && m_reservedEnd == 0) {
            m_entryOutput += count;
            m_storage.Write(bytes, count, false);
            return true;
        }
        // Otherwise the data is copied piece by piece into the entry buffer, since encryption
        // works in place and the caller's data is const, and so that WriteEntryOutput can watch a
        // reserved place.
        while (count > 0) {
            const std::size_t piece = std::min<std::size_t>(count, m_info.buffer.GetSize());
            std::memcpy(m_info.buffer.GetBuffer(), bytes, piece);
            FlushEntryBuffer(piece);
            bytes += piece;
            count -= piece;
        }
        return true;
    }
    z_stream& stream = m_info.stream;
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = uInt(count);
    // Runs until zlib has taken all the input. Part of the compressed data may stay inside zlib or
    // in the buffer until a later call.
    while (stream.avail_in > 0) {
        if (stream.avail_out == 0) {
            FlushEntryBuffer(m_info.buffer.GetSize());
            stream.next_out = reinterpret_cast<Bytef*>(m_info.buffer.GetBuffer());
            stream.avail_out = uInt(m_info.buffer.GetSize());
        }
        const int error = deflate(&stream, Z_NO_FLUSH);
        if (error != Z_OK && error != Z_NEED_DICT) {
            throw CZipException(CZipException::ZlibErrorToCause(error), GetArchivePath());
        }
    }
    return true;
}

bool CZipArchive::CloseNewEntry(bool afterException)
{
    if (m_entryState != 1) {
        return false;
    }
    CZipFileHeader* opened = m_centralDir.GetOpenedHeader();
    // Gives up the entry: the stream is ended without a final block and the header leaves the
    // directory. Bytes already written to the storage are not taken back here.
    if (afterException) {
        if (opened != nullptr && opened->m_method == 8) {
            deflateEnd(&m_info.stream);
        }
        m_centralDir.DropOpenedHeader();
        EndEntryState();
        return true;
    }
    // Brings out what zlib still holds and the final block. After WriteDeflatedPieces this stream
    // has had no input, so it adds just the empty final block that ends the joined pieces.
    if (opened->m_method == 8) {
        z_stream& stream = m_info.stream;
        stream.avail_in = 0;
        for (;;) {
            if (stream.avail_out == 0) {
                FlushEntryBuffer(m_info.buffer.GetSize());
                stream.next_out = reinterpret_cast<Bytef*>(m_info.buffer.GetBuffer());
                stream.avail_out = uInt(m_info.buffer.GetSize());
            }
            const int error = deflate(&stream, Z_FINISH);
            if (error == Z_STREAM_END) {
                break;
            }
            if (error != Z_OK && error != Z_BUF_ERROR) {
                throw CZipException(CZipException::ZlibErrorToCause(error), GetArchivePath());
            }
        }
        // Writes the part of the buffer in use: its size less the room zlib left.
        FlushEntryBuffer(m_info.buffer.GetSize() - stream.avail_out);
        deflateEnd(&stream);
    }
    opened->m_crc32 = m_info.crc;
    // The encryption header counts as compressed data in the ZIP format but is not in
    // m_entryOutput, so it is added here.
    opened->m_compressedSize = std::uint32_t(
        m_entryOutput + (opened->IsEncrypted() ? CZipFileHeader::kEncryptionHeaderSize : 0));
    opened->m_uncompressedSize = std::uint32_t(m_entryInput);
    m_centralDir.CloseNewEntry();
    m_reservedEnd = 0;
    EndEntryState();
    // The entry state has to be cleared first, as the flush writes the directory with this entry
    // finished in it.
    if (m_autoFlush) {
        FlushArchive();
    }
    return true;
}

void CZipArchive::AbandonNewEntry()
{
    // Decided before the entry is closed. Only an entry added at the end of an unsplit archive is
    // removed as well; a replacement or an entry in a split archive is just dropped.
    const bool appended = m_reservedEnd == 0 && m_storage.IsSplit() == 0;
    CloseNewEntry(true);
    if (appended) {
        m_centralDir.RemoveEntry(-1);
    }
}

// ---- Extracting --------------------------------------------------------------------------

bool CZipArchive::ExtractFileToDisk(int index, const std::string& folder)
{
    CZipFileHeader header;
    if (!GetEntryInfo(header, index)) {
        return false;
    }
    const std::string& name = header.GetFileName();
    // Checked on the stored name, before any path is built from it or any folder created.
    if (!IsSafeEntryName(name)) {
        throw CZipException(CZipException::badZipFile, name);
    }
    const std::string target = MakeExtractPath(folder, name);
    CZipActionCallback* callback = GetCallback(callbackExtract);
    if (callback != nullptr) {
        callback->Init(name, target);
    }
    if (header.IsDirectory()) {
        if (!ZipPlatform::ForceDirectory(target)) {
            // The system's error code may be 0 although the call failed; EACCES then stands in, so
            // that the exception carries a real cause.
            throw CZipException(errno == 0 ? EACCES : errno, target);
        }
        ZipPlatform::SetFileAttr(target, header.GetSystemAttributes());
        if (callback != nullptr) {
            callback->CallbackEnd();
        }
        return true;
    }
    // Names are extracted bare, so two entries of different folders can meet in one file:
    // the second would silently replace what the first wrote.
    const auto earlier = m_extractedFiles.find(target);
    // Extracting the same entry to the same place again is allowed; only a different entry name is
    // refused.
    if (earlier != m_extractedFiles.end() && earlier->second != name) {
        throw CZipException(CZipException::sameExtractTarget, earlier->second + " and " + name);
    }
    if (callback != nullptr) {
        callback->SetTotal(header.m_uncompressedSize);
    }
    if (!OpenEntry(index)) {
        return false;
    }
    CZipFile output;
    // Tells the handler below whether this call created the file. If opening it failed, whatever
    // stands at that path is not removed.
    bool created = false;
    int result = 0;
    try {
        const std::string parent = ParentFolder(target);
        if (!parent.empty()) {
            ZipPlatform::ForceDirectory(parent);
        }
        // A link in the target's place would carry the data elsewhere: the link itself goes.
        struct stat status
        {
        };
        // lstat looks at the link itself; stat would follow it and describe its target.
        if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            ::unlink(target.c_str());
        }
        output.Open(target, CZipFile::modeCreate | CZipFile::modeWrite | CZipFile::shareDenyNone,
                    true);
        created = true;
        ZipPlatform::SetFileAttr(target, ZipPlatform::kAttributeArchive);
        const std::size_t chunk = 65536;
        m_readBuffer.Allocate(unsigned(chunk));
        int abortCause = 0;
        for (;;) {
            const std::size_t read = ReadEntry(m_readBuffer.GetBuffer(), chunk);
            if (read > 0) {
                output.Write(m_readBuffer.GetBuffer(), read);
            }
            if (callback != nullptr && !callback->Callback(read)) {
                char probe = 0;
                // The probe works as in AddDirect: an abort after the last byte leaves a complete
                // file, and one in the middle does not.
                abortCause = read == chunk && ReadEntry(&probe, 1) == 1
                                 ? CZipException::actionAborted
                                 : CZipException::actionAbortedSafely;
                break;
            }
            if (read < chunk) {
                break;
            }
        }
        output.Close();
        if (abortCause != 0) {
            const int closed = CloseEntry(target, abortCause == CZipException::actionAborted);
            // A file that did not close with 1, for example because its time could not be set, no
            // longer counts as complete.
            if (closed != 1) {
                abortCause = CZipException::actionAborted;
            }
            callback->CallbackEnd();
            // This is caught just below, where the file is kept only if the cause is
            // actionAbortedSafely.
            throw CZipException(abortCause, target);
        }
        result = CloseEntry(target);
    } catch (const CZipException& error) {
        try {
            output.Close();
        } catch (...) {
        }
        // The entry is still open if reading or writing failed. If CloseEntry itself threw, it had
        // already ended the entry.
        if (m_entryState == -1) {
            CloseEntry({}, true);
        }
        // A damaged or unfinished file is not left behind as if it were good.
        if (created && error.GetCause() != CZipException::actionAbortedSafely) {
            ::unlink(target.c_str());
        }
        // ReadEntry names the archive in its exceptions; these two are thrown anew with the
        // extracted file's path.
        if (error.GetCause() == CZipException::badCrc ||
            error.GetCause() == CZipException::badZipFile) {
            throw CZipException(error.GetCause(), target);
        }
        throw;
    }
    // Recorded only after the file is complete, so a failed extraction does not block another
    // entry from the same target.
    m_extractedFiles.emplace(target, name);
    if (callback != nullptr) {
        callback->CallbackEnd();
    }
    return result == 1;
}

// Makes an entry ready for ReadEntry and returns false if another is open. Each failure after the
// directory has opened the entry closes it there again before throwing, so that a later entry can
// be opened.
bool CZipArchive::OpenEntry(int index)
{
    if (IsClosed() || index < 0 || index >= m_centralDir.GetCount() || m_storage.IsSplit() == 1 ||
        m_entryState != 0) {
        return false;
    }
    m_centralDir.OpenEntry(index);
    CZipFileHeader& header = *m_centralDir.GetOpenedHeader();
    // Only stored data (0) and deflate (8) can be read.
    if (header.m_method != 0 && header.m_method != 8) {
        m_centralDir.CloseEntry(true);
        throw CZipException(CZipException::badZipFile, GetArchivePath());
    }
    if (header.IsEncrypted()) {
        if (m_password.GetSize() == 0 || !CheckEncryptionHeader(header)) {
            m_centralDir.CloseEntry(true);
            throw CZipException(CZipException::badPassword, GetArchivePath());
        }
    }
    m_info.buffer.Allocate(unsigned(m_info.bufferSize));
    m_info.stream = z_stream{};
    if (header.m_method == 8) {
        m_info.stream.zalloc = &CZipArchive::ZlibAlloc;
        m_info.stream.zfree = &CZipArchive::ZlibFree;
        m_info.stream.opaque = this;
        const int error = inflateInit2(&m_info.stream, -MAX_WBITS);
        if (error != Z_OK) {
            m_centralDir.CloseEntry(true);
            throw CZipException(CZipException::ZlibErrorToCause(error), GetArchivePath());
        }
    }
    // Counts the compressed bytes still to fetch, so that reading stops at the end of this entry's
    // data.
    m_info.compressedLeft = header.GetDataSize();
    m_info.uncompressedLeft = header.m_uncompressedSize;
    m_info.crc = 0;
    m_entryProduced = 0;
    m_entryState = -1;
    return true;
}

// Returns fewer bytes than asked only when the entry's data ends, which is how ExtractFileToDisk
// finds the end. It returns 0 when no entry is open for reading.
std::size_t CZipArchive::ReadEntry(void* buffer, std::size_t count)
{
    if (m_entryState != -1 || count == 0) {
        return 0;
    }
    const CZipFileHeader& header = *m_centralDir.GetOpenedHeader();
    const bool encrypted = header.IsEncrypted();
    auto* out = static_cast<Bytef*>(buffer);
    std::size_t produced = 0;
    if (header.m_method == 0) {
        const std::size_t piece =
            std::size_t(std::min<std::uint64_t>(count, m_info.compressedLeft));
        if (piece > 0) {
            m_storage.Read(out, piece, false);
            if (encrypted) {
                // Stored data is decrypted where it lies, in the caller's buffer.
                CryptDecode(reinterpret_cast<char*>(out), piece);
            }
            m_info.compressedLeft -= piece;
        }
        produced = piece;
    } else {
        z_stream& stream = m_info.stream;
        stream.next_out = out;
        stream.avail_out = uInt(count);
        while (stream.avail_out > 0) {
            // The buffer is filled again only once zlib has used up all of it, since next_in still
            // points into it until then.
            if (stream.avail_in == 0 && m_info.compressedLeft > 0) {
                const std::size_t piece = std::size_t(
                    std::min<std::uint64_t>(m_info.buffer.GetSize(), m_info.compressedLeft));
                m_storage.Read(m_info.buffer.GetBuffer(), piece, false);
                if (encrypted) {
                    CryptDecode(m_info.buffer.GetBuffer(), piece);
                }
                m_info.compressedLeft -= piece;
                stream.next_in = reinterpret_cast<Bytef*>(m_info.buffer.GetBuffer());
                stream.avail_in = uInt(piece);
            }
            const int error = inflate(&stream, Z_SYNC_FLUSH);
            if (error == Z_STREAM_END) {
                break;
            }
            if (error == Z_BUF_ERROR && stream.avail_in == 0 && m_info.compressedLeft == 0) {
                break; // the data end before the stream does: reported as data left unread
            }
            if (error != Z_OK) {
                throw CZipException(CZipException::ZlibErrorToCause(error), GetArchivePath());
            }
        }
        produced = count - stream.avail_out;
    }
    m_info.crc = std::uint32_t(crc32(m_info.crc, out, uInt(produced)));
    m_entryProduced += produced;
    // Held at zero, because the unsigned value would wrap if the entry gave more than its header
    // says. m_entryProduced keeps the real total, and CloseEntry uses it to catch such an entry.
    m_info.uncompressedLeft -= std::min<std::uint64_t>(produced, m_info.uncompressedLeft);
    return produced;
}

// Returns 1 when all is well, 0 when no entry is open, -1 when data was left unread and -2 when
// the time or attributes could not be set on the file. Wrong data throws instead.
int CZipArchive::CloseEntry(const std::string& diskPath, bool afterException)
{
    if (m_entryState != -1) {
        return 0;
    }
    // A copy, because the checks and the file's time and attributes need the header after the
    // directory has closed the entry.
    const CZipFileHeader header = *m_centralDir.GetOpenedHeader();
    const bool inflating = header.m_method == 8;
    // inflateEnd must come first, as EndEntryState frees the listed zlib blocks and zeroes the
    // stream.
    const auto release = [&]() {
        if (inflating) {
            inflateEnd(&m_info.stream);
        }
        EndEntryState();
    };
    if (afterException) {
        m_centralDir.CloseEntry(true);
        release();
        return 1;
    }
    int result = 1;
    // The CRC of a partly read entry cannot match, so it is not compared: stopping early is
    // reported by the result and not as damage.
    if (m_info.uncompressedLeft > 0) {
        // Too much data is an error even when m_ignoreCrc turns the CRC comparison off.
        result = -1;
    } else if (m_entryProduced > header.m_uncompressedSize ||
               (!m_ignoreCrc && m_info.crc != header.m_crc32)) {
        m_centralDir.CloseEntry(true);
        release();
        throw CZipException(m_entryProduced > header.m_uncompressedSize
                                ? int(CZipException::badZipFile)
                                : int(CZipException::badCrc),
                            diskPath.empty() ? GetArchivePath() : diskPath);
    }
    release();
    if (result == 1) {
        // Stored bytes the stream did not need sit before the data descriptor.
        if (m_info.compressedLeft > 0) {
            m_storage.GetFile()->Seek(std::int64_t(m_info.compressedLeft),
                                      CZipAbstractFile::current);
        }
        m_centralDir.CloseEntry(false);
    } else {
        m_centralDir.CloseEntry(true);
    }
    if (!diskPath.empty()) {
        const bool timeSet = ZipPlatform::SetFileModTime(diskPath, header.GetModificationTime());
        const bool attributesSet = ZipPlatform::SetFileAttr(diskPath, header.GetSystemAttributes());
        // An earlier -1 is kept, since unread data matters more than a wrong time or attribute.
        if ((!timeSet || !attributesSet) && result == 1) {
            result = -2;
        }
    }
    return result;
}

// ---- Password ----------------------------------------------------------------------------

bool CZipArchive::SetPassword(const std::string& password)
{
    if (m_entryState != 0) {
        return false;
    }
    // The old password goes before the new one is checked, so a refused password leaves the
    // archive without any. Only characters 1 to 127 are accepted.
    m_password.Release();
    for (char c : password) {
        const auto value = static_cast<unsigned char>(c);
        if (value < 1 || value > 127) {
            return false;
        }
    }
    m_password.Assign(password.data(), unsigned(password.size()));
    return true;
}

std::string CZipArchive::GetPassword() const
{
    return std::string(m_password.GetBuffer(), m_password.GetSize());
}

void CZipArchive::SetCallback(CZipActionCallback* callback, int kinds)
{
    // The kinds are bits, and the object is registered under each one set: 5 registers it for 1
    // and 4. A null callback removes those entries. The archive keeps only the pointer, so the
    // object must live as long as it is registered.
    for (int bit = 1; bit <= 0x400; bit <<= 1) {
        if (!(kinds & bit)) {
            continue;
        }
        if (callback == nullptr) {
            m_callbacks.erase(bit);
        } else {
            m_callbacks[bit] = callback;
        }
    }
}

CZipActionCallback* CZipArchive::GetCallback(int kind) const
{
    const auto found = m_callbacks.find(kind);
    if (found == m_callbacks.end()) {
        return nullptr;
    }
    // One object may serve several kinds, so it is told on each lookup which one it is about to
    // serve.
    found->second->m_kind = kind;
    return found->second;
}
