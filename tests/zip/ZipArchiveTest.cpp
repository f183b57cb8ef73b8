/*
 * Tests CZipArchive by writing archives into a test folder, reading them back and comparing bytes,
 * names and header fields. Much of what it writes is also given to unzip and Python's zipfile, and
 * it in turn reads archives made by other tools or kept as damaged samples. The usual path is
 * open, add from disk, close, open again, extract; CreateArchive and ExtractAll wrap it, and
 * CauseOf turns an exception into its cause code for comparison. The external checks need zip,
 * unzip and /usr/bin/python3 on the machine. The last test covers CZipMemFile alone.
 */
#include "zip/ZipArchive.h"

#include "TestPaths.h"
#include "ZipTestSupport.h"
#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

class ZipArchiveTest : public ZipTestFolder
{
  protected:
    // Writes the files under `folder` and archives them with every default, as the plan's save
    // does.
    void CreateArchive(const std::string& archivePath,
                       const std::map<std::string, std::string>& files, const std::string& folder)
    {
        CZipArchive archive;
        archive.OpenArchive(archivePath, CZipArchive::zipCreate);
        for (const auto& [name, content] : files) {
            WriteFile(folder + "/" + name, content);
            // The default info keeps the folders in the entry's name, so each name starts with the
            // folder's path less its leading separator.
            CZipAddFileInfo info(folder + "/" + name);
            EXPECT_TRUE(archive.AddFileFromDisk(info)) << name;
        }
        archive.CloseArchive();
    }

    // Extracts every entry as the plan's load does and returns file name -> content.
    std::map<std::string, std::string> ExtractAll(const std::string& archivePath,
                                                  const std::string& folder,
                                                  const std::string& password = {})
    {
        CZipArchive archive;
        archive.OpenArchive(archivePath, CZipArchive::zipOpen);
        if (!password.empty()) {
            archive.SetPassword(password);
        }
        for (int i = 0; i < archive.GetCount(); ++i) {
            EXPECT_TRUE(archive.ExtractFileToDisk(i, folder)) << i;
        }
        archive.CloseArchive();
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                // The whole folder is listed, not just what was extracted now, so callers must
                // pass one that is new or emptied.
                files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
            }
        }
        return files;
    }

    // Returns 0 when nothing was thrown, so a call that wrongly succeeds fails the comparison with
    // the expected cause. Exceptions other than CZipException pass through.
    static int CauseOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const CZipException& error) {
            return error.GetCause();
        }
        return 0;
    }

    static bool PassesExternalChecks(const std::string& archivePath)
    {
        // unzip -t and zipfile -t both read the entries through and check their CRCs; each command
        // must exit with 0. The single quotes keep spaces in the path, but a quote in it would
        // break the command.
        return Run("unzip -t -qq '" + archivePath + "'") == 0 &&
               Run("/usr/bin/python3 -m zipfile -t '" + archivePath + "'") == 0;
    }
};

TEST_F(ZipArchiveTest, FolderRoundTripPassesOtherReaders)
{
    // The sizes lie on both sides of the limit below which data is stored. four.bin gives its
    // length explicitly, since its first byte is zero and a plain literal would end there, leaving
    // it empty.
    const std::map<std::string, std::string> files = {
        {"plan.ord", Text(300000)}, {"matrix.dst", RandomBytes(150000, 1)},
        {"tiny.txt", "abc"},        {"empty.dat", ""},
        {"ñ.txt", "code page 850"}, {"four.bin", std::string("\0\1\2\3", 4)},
    };
    const std::string archivePath = Path("plan.opt");
    CreateArchive(archivePath, files, Path("temp"));
    EXPECT_TRUE(PassesExternalChecks(archivePath));
    EXPECT_EQ(ExtractAll(archivePath, Path("loaded")), files);

    CZipArchive archive;
    archive.OpenArchive(archivePath, CZipArchive::zipOpenReadOnly);
    ASSERT_EQ(archive.GetCount(), 6);
    for (int i = 0; i < archive.GetCount(); ++i) {
        CZipFileHeader header;
        ASSERT_TRUE(archive.GetEntryInfo(header, i));
        // fullPath keeps the folders but not the leading separator.
        EXPECT_EQ(header.GetFileName().rfind(Path("temp").substr(1) + "/", 0), 0u);
        // Entries under 5 bytes are stored (method 0), here abc, the empty file and the 4 bytes of
        // four.bin; the rest are deflated (8), the random matrix.dst among them.
        const bool small = header.m_uncompressedSize < 5;
        EXPECT_EQ(header.m_method, small ? 0 : 8) << header.GetFileName();
        EXPECT_EQ(header.m_versionMadeBy, 20);
        const std::string stored(header.m_storedName.GetBuffer(), header.m_storedName.GetSize());
        if (header.GetFileName().ends_with("ñ.txt")) {
            // Code page 850 holds "ñ" as 0xA4, so no UTF-8 flag.
            EXPECT_TRUE(stored.ends_with("\xA4.txt"));
            EXPECT_EQ(header.m_flags & CZipFileHeader::kFlagUtf8, 0);
        }
    }
    // Names are matched without regard to case: the entry is plan.ord.
    EXPECT_GE(archive.FindEntry(Path("temp").substr(1) + "/PLAN.ORD"), 0);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, NameOutsideCodePage850IsWrittenAsUtf8)
{
    WriteFile(Path("src/Ω.txt"), "omega");
    CZipArchive archive;
    archive.OpenArchive(Path("a.zip"), CZipArchive::zipCreate);
    CZipAddFileInfo info(Path("src/Ω.txt"));
    info.fullPath = false;
    ASSERT_TRUE(archive.AddFileFromDisk(info));
    archive.CloseArchive();
    archive.OpenArchive(Path("a.zip"), CZipArchive::zipOpen);
    CZipFileHeader header;
    ASSERT_TRUE(archive.GetEntryInfo(header, 0));
    EXPECT_EQ(header.GetFileName(), "Ω.txt");
    // Code page 850 has no omega; the flag tells other readers that the name bytes are UTF-8.
    EXPECT_NE(header.m_flags & CZipFileHeader::kFlagUtf8, 0);
    archive.CloseArchive();
    EXPECT_TRUE(PassesExternalChecks(Path("a.zip")));
}

TEST_F(ZipArchiveTest, ExtractsArchivesOfTheZipToolAndWithAStub)
{
    WriteFile(Path("src/top.txt"), Text(5000));
    WriteFile(Path("src/sub/deeper/data.bin"), RandomBytes(70000, 2));
    WriteFile(Path("src/sub/note.txt"), "note");
    ASSERT_EQ(Run("cd '" + Path("src") + "' && zip -q -r '" + Path("tool.zip") + "' ."), 0);
    // A self-extractor-style stub in front: every offset is off by its length.
    WriteFile(Path("stub.bin"), RandomBytes(1234, 3));
    // An entry recorded at offset 0 now really starts at 1234; the reader has to work out that
    // shift and allow for it wherever it uses a recorded offset.
    WriteFile(Path("sfx.zip"), ReadFile(Path("stub.bin")) + ReadFile(Path("tool.zip")));
    const std::map<std::string, std::string> expected = {
        {"top.txt", ReadFile(Path("src/top.txt"))},
        {"data.bin", ReadFile(Path("src/sub/deeper/data.bin"))},
        {"note.txt", "note"}};
    for (const char* name : {"tool.zip", "sfx.zip"}) {
        const std::string target = Path(std::string("out-") + name);
        const auto extracted = ExtractAll(Path(name), target);
        EXPECT_EQ(extracted, expected) << name;
        // Folder entries become folders; files land flat under their file names.
        EXPECT_TRUE(fs::is_directory(target + "/sub")) << name;
    }
}

TEST_F(ZipArchiveTest, EmptyArchiveAndLongestComment)
{
    {
        CZipArchive archive;
        archive.OpenArchive(Path("empty.zip"), CZipArchive::zipCreate);
        archive.CloseArchive();
    }
    // 22 bytes is the end-of-central-directory record alone, with no entry and no comment.
    EXPECT_EQ(fs::file_size(Path("empty.zip")), 22u);
    CZipArchive archive;
    archive.OpenArchive(Path("empty.zip"), CZipArchive::zipOpen);
    EXPECT_EQ(archive.GetCount(), 0);
    archive.CloseArchive();

    // The comment length is a 16-bit field, so 65535 is its maximum and puts the start of the end
    // record as far from the end of the file as the format allows, 65535 + 22 bytes.
    ASSERT_EQ(Run("/usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('" + Path("c.zip") +
                  "', 'w'); z.writestr('a.txt', 'hello'); z.comment = b'c' * 65535; z.close()\""),
              0);
    EXPECT_EQ(ExtractAll(Path("c.zip"), Path("out")).at("a.txt"), "hello");
    // One byte more after the record puts it beyond the search.
    WriteFile(Path("c.zip"), ReadFile(Path("c.zip")) + "x");
    EXPECT_EQ(CauseOf([&] { archive.OpenArchive(Path("c.zip"), CZipArchive::zipOpen); }),
              CZipException::centralDirNotFound);
    EXPECT_TRUE(archive.IsClosed());
}

TEST_F(ZipArchiveTest, FailuresGiveTheirCauses)
{
    WriteFile(Path("not.zip"), RandomBytes(5000, 4));
    CZipArchive archive;
    EXPECT_EQ(CauseOf([&] { archive.OpenArchive(Path("not.zip"), CZipArchive::zipOpen); }),
              CZipException::centralDirNotFound);
    // System errors come through as their errno value, in the same cause number as the class's own
    // codes.
    EXPECT_EQ(CauseOf([&] { archive.OpenArchive(Path("missing.zip"), CZipArchive::zipOpen); }),
              ENOENT);
    EXPECT_TRUE(archive.IsClosed());

    // A stored entry with one data byte changed: the CRC no longer matches.
    WriteFile(Path("src/a.txt"), "hello world, hello world");
    {
        CZipArchive writer;
        writer.OpenArchive(Path("crc.zip"), CZipArchive::zipCreate);
        CZipAddFileInfo info(Path("src/a.txt"));
        // Level 0 stores the data, so the byte changed below is file content. In a deflated entry
        // it could upset the inflater before the CRC is compared.
        info.level = 0;
        ASSERT_TRUE(writer.AddFileFromDisk(info));
        CZipFileHeader header;
        writer.GetEntryInfo(header, 0);
        writer.CloseArchive();
        std::string bytes = ReadFile(Path("crc.zip"));
        // The entry's data begins after its local header, at m_offset plus GetSize(true); 2 more
        // is its third byte. XOR with a nonzero value is sure to change it.
        bytes[header.m_offset + header.GetSize(true) + 2] ^= 0x55;
        WriteFile(Path("crc.zip"), bytes);
    }
    archive.OpenArchive(Path("crc.zip"), CZipArchive::zipOpen);
    try {
        archive.ExtractFileToDisk(0, Path("out"));
        ADD_FAILURE() << "no exception";
    } catch (const CZipException& error) {
        EXPECT_EQ(error.GetCause(), CZipException::badCrc);
        char message[64];
        ASSERT_TRUE(error.GetErrorMessage(message, sizeof(message)));
        EXPECT_STREQ(message, "Crc mismatched");
    }
    // The damaged file is not left behind.
    EXPECT_FALSE(fs::exists(Path("out/a.txt")));
    archive.m_ignoreCrc = true;
    EXPECT_TRUE(archive.ExtractFileToDisk(0, Path("out")));
    EXPECT_TRUE(fs::exists(Path("out/a.txt")));
    // An index past the last entry returns false and throws nothing.
    EXPECT_FALSE(archive.ExtractFileToDisk(5, Path("out")));
    archive.CloseArchive();

    // Adding what does not exist changes nothing.
    const auto before = ReadFile(Path("crc.zip"));
    archive.OpenArchive(Path("crc.zip"), CZipArchive::zipOpen);
    EXPECT_FALSE(archive.AddFileFromDisk(Path("src/nothing.here")));
    archive.CloseArchive();
    EXPECT_EQ(ReadFile(Path("crc.zip")), before);
}

// Without ZIP64 an entry of 4 GiB cannot be described: it is refused from its size, before a
// byte of it is read (the file is sparse), and the archive keeps what it had.
TEST_F(ZipArchiveTest, AnEntryOf4GiBIsRefusedAsTooLarge)
{
    WriteFile(Path("src/small.txt"), "kept");
    WriteFile(Path("src/big.dst"), "");
    // 2^32 is one more than a 32-bit size field can hold.
    fs::resize_file(Path("src/big.dst"), std::uint64_t(1) << 32);
    CZipArchive archive;
    archive.OpenArchive(Path("big.zip"), CZipArchive::zipCreate);
    ASSERT_TRUE(archive.AddFileFromDisk(Path("src/small.txt")));
    try {
        archive.AddFileFromDisk(Path("src/big.dst"));
        ADD_FAILURE() << "no exception";
    } catch (const CZipException& error) {
        EXPECT_EQ(error.GetCause(), EFBIG);
        EXPECT_EQ(error.GetErrorDescription(), "File too large");
    }
    // The refused entry leaves no trace: the count is still 1 and the file holds just small.txt.
    EXPECT_EQ(archive.GetCount(), 1);
    archive.CloseArchive();
    EXPECT_LT(fs::file_size(Path("big.zip")), 1024u);
    EXPECT_EQ(ExtractAll(Path("big.zip"), Path("out")).size(), 1u);
}

TEST_F(ZipArchiveTest, CompressionLevelsSetOptionBits)
{
    // Bits 1 and 2 of an entry's flags, mask 6, record how hard deflate worked: 6 for level 1, 4
    // for level 2, 2 for levels 8 and 9, 0 for the default. Levels 10 and -2 lie outside zlib's
    // range; they are not refused and give 0 as well.
    const struct
    {
        int level;
        int bits;
    } cases[] = {{1, 6}, {2, 4}, {8, 2}, {9, 2}, {6, 0}, {-1, 0}, {10, 0}, {-2, 0}};
    WriteFile(Path("src/data.txt"), Text(20000));
    CZipArchive archive;
    archive.OpenArchive(Path("levels.zip"), CZipArchive::zipCreate);
    for (const auto& item : cases) {
        CZipAddFileInfo info(Path("src/data.txt"));
        // One source file goes in under a name per level; the entries keep the order of adding,
        // which lets cases[i] be matched to entry i.
        info.nameInArchive = "level" + std::to_string(item.level);
        info.level = item.level;
        ASSERT_TRUE(archive.AddFileFromDisk(info));
    }
    archive.CloseArchive();
    EXPECT_TRUE(PassesExternalChecks(Path("levels.zip")));
    archive.OpenArchive(Path("levels.zip"), CZipArchive::zipOpen);
    for (int i = 0; i < archive.GetCount(); ++i) {
        CZipFileHeader header;
        archive.GetEntryInfo(header, i);
        EXPECT_EQ(header.m_flags & 6, cases[i].bits) << "level " << cases[i].level;
        EXPECT_EQ(header.m_method, 8);
    }
    archive.CloseArchive();
}

// Files deflated in pieces on threads, at the fastest and the default level, read back whole
// and pass other readers; the archive is the same for any count of threads, and not the one of
// a single stream (the pieces were taken).
TEST_F(ZipArchiveTest, PiecesDeflatedOnThreadsMakeOneStream)
{
    // The writer's piece: files of exactly one, one less and several pieces and a tail.
    constexpr std::size_t kPiece = std::size_t(1) << 18;
    const std::map<std::string, std::string> files = {{"empty.dat", ""},
                                                      {"small.txt", Text(1000)},
                                                      {"piece.txt", Text(kPiece)},
                                                      {"noise.bin", RandomBytes(kPiece - 1, 4)},
                                                      {"long.txt", Text(3 * kPiece + 17)}};
    for (const auto& [name, content] : files) {
        WriteFile(Path("src/" + name), content);
    }
    const auto archiveWith = [&](int threads, int level) {
        const std::string archivePath =
            Path("t" + std::to_string(threads) + "l" + std::to_string(level) + ".zip");
        CZipArchive archive;
        archive.OpenArchive(archivePath, CZipArchive::zipCreate);
        for (const auto& entry : files) {
            CZipAddFileInfo info(Path("src/" + entry.first));
            info.fullPath = false;
            info.level = level;
            info.threads = threads;
            EXPECT_TRUE(archive.AddFileFromDisk(info)) << entry.first;
        }
        archive.CloseArchive();
        return archivePath;
    };
    for (int level : {1, -1}) {
        const std::string single = archiveWith(0, level);
        const std::string oneThread = archiveWith(1, level);
        const std::string threeThreads = archiveWith(3, level);
        for (const std::string& archivePath : {oneThread, threeThreads}) {
            EXPECT_TRUE(PassesExternalChecks(archivePath)) << archivePath;
            EXPECT_EQ(ExtractAll(archivePath, archivePath + ".out"), files) << archivePath;
        }
        // The split must depend on the piece size and not on the thread count, so one and three
        // threads give identical bytes.
        EXPECT_EQ(ReadFile(oneThread), ReadFile(threeThreads)) << "level " << level;
        // Were the two equal, the files would have gone through the single stream and the checks
        // above would prove nothing about pieces.
        EXPECT_NE(ReadFile(oneThread), ReadFile(single)) << "level " << level;
    }
}

TEST_F(ZipArchiveTest, NamesThatLeaveTheFolderAreRefused)
{
    ASSERT_EQ(Run("/usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('" + Path("evil.zip") +
                  "', 'w'); z.writestr(zipfile.ZipInfo('../x'), 'up'); "
                  "z.writestr(zipfile.ZipInfo('/etc/x'), 'abs'); "
                  "z.writestr(zipfile.ZipInfo('a/../../x'), 'mid'); "
                  "z.writestr(zipfile.ZipInfo('fine.txt'), 'ok'); z.close()\""),
              0);
    fs::create_directories(Path("target"));
    CZipArchive archive;
    archive.OpenArchive(Path("evil.zip"), CZipArchive::zipOpen);
    // Opening does not reject such names, so the refusal is per entry and fine.txt can still be
    // extracted.
    ASSERT_EQ(archive.GetCount(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CauseOf([&] { archive.ExtractFileToDisk(i, Path("target")); }),
                  CZipException::badZipFile)
            << i;
    }
    EXPECT_TRUE(archive.ExtractFileToDisk(3, Path("target")));
    archive.CloseArchive();
    std::vector<std::string> written;
    // The walk starts at the test's root, one level above target, so that a file escaping through
    // ../ would be found; /etc/x lies outside it and rests on the exception alone.
    for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
        written.push_back(fs::relative(entry.path(), m_root).string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"evil.zip", "target", "target/fine.txt"}));
}

TEST_F(ZipArchiveTest, ReplacingAMiddleEntryKeepsTheOthers)
{
    std::map<std::string, std::string> files = {
        {"a.txt", Text(40000)}, {"b.txt", Text(30000)}, {"c.bin", RandomBytes(50000, 5)}};
    CreateArchive(Path("r.zip"), files, Path("src"));
    struct Step
    {
        std::string content;
        int level;
    };
    // The new data is first larger than the old (random bytes do not compress), then far smaller,
    // then larger again, so the middle entry's space has to grow, shrink and grow while a.txt and
    // c.bin stay readable.
    for (const Step& step :
         {Step{RandomBytes(90000, 6), -1}, Step{"short", 0}, Step{Text(120000), 9}}) {
        WriteFile(Path("new/b.txt"), step.content);
        const auto sizeBefore = fs::file_size(Path("r.zip"));
        CZipArchive archive;
        archive.OpenArchive(Path("r.zip"), CZipArchive::zipOpen);
        CZipAddFileInfo info(Path("new/b.txt"));
        // The stored name has the folders but no leading slash, so the new file from another
        // folder must be given exactly that name to match.
        info.nameInArchive = Path("src/b.txt").substr(1);
        // Here -2 replaces the entry with the same name: the count stays 3 and no second b.txt
        // appears.
        info.replaceIndex = -2;
        info.level = step.level;
        ASSERT_TRUE(archive.AddFileFromDisk(info));
        EXPECT_EQ(archive.GetCount(), 3);
        archive.CloseArchive();
        files["b.txt"] = step.content;
        EXPECT_TRUE(PassesExternalChecks(Path("r.zip")));
        fs::remove_all(Path("out"));
        EXPECT_EQ(ExtractAll(Path("r.zip"), Path("out")), files);
        // Replacing 90000 random bytes with 5 must shorten the file, not leave a gap in it.
        if (step.content.size() < 10) {
            EXPECT_LT(fs::file_size(Path("r.zip")), sizeBefore);
        }
    }
}

TEST_F(ZipArchiveTest, TraditionalEncryptionRoundTrip)
{
    const std::string content = Text(50000);
    WriteFile(Path("src/secret.txt"), content);
    WriteFile(Path("src/nothing.txt"), "");
    {
        CZipArchive archive;
        archive.OpenArchive(Path("e.zip"), CZipArchive::zipCreate);
        // The bytes C3 A9 are outside ASCII; such a password is refused with false, and the
        // archive is left with none.
        EXPECT_FALSE(archive.SetPassword("caf\xC3\xA9"));
        EXPECT_EQ(archive.GetPassword(), "");
        ASSERT_TRUE(archive.SetPassword("s3cret"));
        ASSERT_TRUE(archive.AddFileFromDisk(Path("src/secret.txt")));
        ASSERT_TRUE(archive.AddFileFromDisk(Path("src/nothing.txt")));
        archive.CloseArchive();
    }
    EXPECT_EQ(Run("unzip -t -qq -P s3cret '" + Path("e.zip") + "'"), 0);
    CZipArchive archive;
    archive.OpenArchive(Path("e.zip"), CZipArchive::zipOpen);
    CZipFileHeader header;
    archive.GetEntryInfo(header, 0);
    EXPECT_TRUE(header.IsEncrypted());
    archive.GetEntryInfo(header, 1);
    EXPECT_FALSE(header.IsEncrypted()) << "an empty file is written without encryption";
    EXPECT_EQ(CauseOf([&] { archive.ExtractFileToDisk(0, Path("out")); }),
              CZipException::badPassword);
    archive.SetPassword("wrong");
    // The header checks one byte of the key: once in 256 archives a wrong password passes it, and
    // the data it decrypts is refused by the inflater or the CRC instead.
    EXPECT_THAT(CauseOf([&] { archive.ExtractFileToDisk(0, Path("out")); }),
                testing::AnyOf(CZipException::badPassword, CZipException::zlibDataError,
                               CZipException::badCrc));
    EXPECT_FALSE(fs::exists(Path("out/secret.txt")));
    archive.SetPassword("s3cret");
    EXPECT_TRUE(archive.ExtractFileToDisk(0, Path("out")));
    EXPECT_EQ(ReadFile(Path("out/secret.txt")), content);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, EfficiencyCheckStoresIncompressibleData)
{
    const std::string noise = RandomBytes(40000, 7);
    WriteFile(Path("src/noise.bin"), noise);
    // Under either flag value the deflated noise gains nothing, so the entry is stored and both
    // sizes agree. With default flags, as in the first round trip, random data is deflated all the
    // same.
    for (int smartFlags : {0x0F, 0x1F}) {
        CZipArchive archive;
        archive.OpenArchive(Path("eff.zip"), CZipArchive::zipCreate);
        CZipAddFileInfo info(Path("src/noise.bin"));
        info.smartFlags = smartFlags;
        ASSERT_TRUE(archive.AddFileFromDisk(info));
        CZipFileHeader header;
        archive.GetEntryInfo(header, 0);
        EXPECT_EQ(header.m_method, 0);
        EXPECT_EQ(header.m_compressedSize, header.m_uncompressedSize);
        archive.CloseArchive();
        EXPECT_TRUE(PassesExternalChecks(Path("eff.zip")));
    }
}

TEST_F(ZipArchiveTest, NumberedSplitVolumes)
{
    const std::map<std::string, std::string> files = {
        {"big.bin", RandomBytes(250000, 8)}, {"small.txt", Text(3000)}, {"x.txt", "x"}};
    {
        CZipArchive archive;
        // 100000 is the most bytes per volume. The random 250000 cannot be compressed, so at least
        // three volumes are needed; the numbering starts at .000 in place of .zip.
        archive.OpenArchive(Path("s.zip"), CZipArchive::zipCreateSpan, 100000);
        for (const auto& [name, content] : files) {
            WriteFile(Path("src/" + name), content);
            ASSERT_TRUE(archive.AddFileFromDisk(Path("src/" + name)));
        }
        archive.CloseArchive();
    }
    EXPECT_TRUE(fs::exists(Path("s.000")));
    EXPECT_TRUE(fs::exists(Path("s.001")));
    EXPECT_LE(fs::file_size(Path("s.000")), 100000u);
    EXPECT_EQ(ExtractAll(Path("s.zip"), Path("out")), files);

    CZipArchive removable;
    // With no volume size the next disk must be asked for through a callback; none is set, so
    // opening fails at once.
    EXPECT_EQ(CauseOf([&] { removable.OpenArchive(Path("r.zip"), CZipArchive::zipCreateSpan); }),
              CZipException::noDiskSpanningCallback);
}

// Archives other programs wrote, or damaged ones (tests/data/fuzz/zip).
std::string FuzzFixture(const std::string& name)
{
    return trv::test::TestDataDir() + "/fuzz/zip/" + name;
}

// Highest resident memory of the process so far; on Linux ru_maxrss is in kilobytes. It never
// falls, so a difference of two readings shows growth past any earlier peak, and memory used below
// that peak goes unseen.
long PeakResidentKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(ZipArchiveTest, DamagedOrUnsupportedArchivesFailBeforeAllocatingTheirClaims)
{
    struct Case
    {
        const char* file;
        int cause;
        const char* message;
    };
    const Case cases[] = {
        // 22 bytes whose end record, on disk 1, claims a directory of 4 GiB.
        {"split-end-record.zip", CZipException::badZipFile, "Damaged or not a zip file"},
        {"zip64.zip", CZipException::zip64NotSupported, "ZIP64 archives are not supported"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.file);
        const long peakBefore = PeakResidentKb();
        CZipArchive archive;
        try {
            archive.OpenArchive(FuzzFixture(item.file), CZipArchive::zipOpenReadOnly);
            ADD_FAILURE() << "opened";
        } catch (const CZipException& error) {
            EXPECT_EQ(error.GetCause(), item.cause);
            EXPECT_NE(std::string(error.what()).find(item.message), std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(archive.IsClosed());
        // 256 MiB lies far below the claimed 4 GiB: a buffer allocated and filled from the claim
        // would show, a claim refused first does not.
        EXPECT_LT(PeakResidentKb() - peakBefore, 256 * 1024) << "KB more at the peak";
    }
}

TEST_F(ZipArchiveTest, NamesEndingInABackslashAreFolders)
{
    // "d\e\" stored with the attributes of a plain file, then "d/f.txt".
    EXPECT_EQ(ExtractAll(FuzzFixture("backslash-folder.zip"), Path("out")),
              (std::map<std::string, std::string>{{"f.txt", "kept"}}));
    // Of the folder's name only the last part is kept, as with files, so it becomes out/e and not
    // out/d/e.
    EXPECT_TRUE(fs::is_directory(Path("out/e")));
}

TEST_F(ZipArchiveTest, EntriesMeetingInOneFileAreRefusedNamingBoth)
{
    // "a/x.txt" and "b/x.txt" both extract to x.txt.
    CZipArchive archive;
    archive.OpenArchive(FuzzFixture("same-bare-name.zip"), CZipArchive::zipOpenReadOnly);
    ASSERT_EQ(archive.GetCount(), 2);
    EXPECT_TRUE(archive.ExtractFileToDisk(0, Path("out")));
    // The archive remembers which entry wrote which file; the same entry may write it again,
    // another may not.
    EXPECT_TRUE(archive.ExtractFileToDisk(0, Path("out"))) << "the same entry again";
    try {
        archive.ExtractFileToDisk(1, Path("out"));
        ADD_FAILURE() << "the second entry overwrote the first";
    } catch (const CZipException& error) {
        EXPECT_EQ(error.GetCause(), CZipException::sameExtractTarget);
        EXPECT_EQ(error.GetFileName(), "a/x.txt and b/x.txt");
    }
    // The refusal must come before the file is opened for writing, or the first content would be
    // lost.
    EXPECT_EQ(ReadFile(Path("out/x.txt")), "first");
    // Another folder is another file; a new opening starts afresh.
    EXPECT_TRUE(archive.ExtractFileToDisk(1, Path("other")));
    archive.CloseArchive();
    archive.OpenArchive(FuzzFixture("same-bare-name.zip"), CZipArchive::zipOpenReadOnly);
    // The record of targets was dropped with the reopening, so the second entry may now overwrite
    // the file the first one left.
    EXPECT_TRUE(archive.ExtractFileToDisk(1, Path("out")));
    EXPECT_EQ(ReadFile(Path("out/x.txt")), "second");
}

TEST(ZipMemFileTest, GrowsAndRefusesWithoutStep)
{
    // With a growth step of 16 the buffer can extend; lengthening leaves the position at 6, while
    // cutting to 3 pulls it back to the new end.
    CZipMemFile file(16);
    file.Write("abcdef", 6);
    file.SetLength(100);
    EXPECT_EQ(file.GetPosition(), 6u);
    file.SetLength(3);
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_EQ(file.GetLength(), 3u);
    file.SeekToBegin();
    // Zeroed so that the 3 bytes read end in a terminator for the string comparison; asking for 8
    // returns what is left.
    char read[8] = {};
    EXPECT_EQ(file.Read(read, 8), 3u);
    EXPECT_STREQ(read, "abc");

    // A step of 0 forbids growth, so from an empty buffer even the first byte fails.
    CZipMemFile fixed(0);
    try {
        fixed.Write("a", 1);
        ADD_FAILURE() << "no exception";
    } catch (const CZipException& error) {
        EXPECT_EQ(error.GetCause(), CZipException::notEnoughMemory);
    }
}

} // namespace
