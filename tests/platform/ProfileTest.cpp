/*
 * Checks reading and writing settings files of sections and key=value lines, mostly by comparing
 * the exact bytes left on disk. A test writes a file, calls the profile functions on its path,
 * then reads values back or compares the whole file. Beyond lookup rules, the tests cover what a
 * write must not disturb: comments, line ends, order and the file's encoding. The last ones cover
 * changes behind the cache, concurrent writers, batches that delay the write, and telling a
 * settings file from other content.
 */
#include "platform/Profile.h"

#include "TempFolder.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so the folder member is also made anew and files
// of one test do not reach another.
class ProfileTest : public ::testing::Test
{
  protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        return folder_.Write(name, bytes);
    }

    // Returns the raw bytes, so that line ends and encoding can be compared; the profile functions
    // would hand out decoded values.
    static std::string Read(const std::string& path) { return trv::test::ReadFileBytes(path); }

    trv::test::TempFolder folder_{"trv_profile"};
};

TEST_F(ProfileTest, ReadsWithTheSemanticsCallersRelyOn)
{
    // The file mixes plain and CR LF line ends, repeats a key and a section in another case, and
    // starts with a line outside any section. The table below looks for each of these.
    const std::string file = Write("a.ini", "top=ignored\n"
                                            "[General]\n"
                                            "  Name  =  Value with blanks  \n"
                                            "Quoted=\"  kept blanks \"\n"
                                            "Single='x'\n"
                                            "Half=\"open\n"
                                            "; Comment=no\n"
                                            "Empty=\n"
                                            "name=second\n"
                                            "Área=ñ\n"
                                            "[general]\n"
                                            "Other=in duplicate section\n"
                                            "[Numbers]\r\n"
                                            "Int=  -42abc\r\n"
                                            "Blank=\r\n"
                                            "Word=abc\r\n");
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    // A matching pair of quotes, double or single, is removed and protects the blanks inside,
    // while a lone quote stays part of the value. A key with an empty value counts as found, so
    // the default is not used for it.
    const Case cases[] = {
        {"General", "name", "Value with blanks"}, // case-insensitive, trimmed, first wins
        {"GENERAL", "NAME", "Value with blanks"},
        {" general ", " name ", "Value with blanks"},
        {"General", "Quoted", "  kept blanks "},
        {"General", "Single", "x"},
        {"General", "Half", "\"open"},
        {"General", "; Comment", "default"},
        {"General", "Empty", ""},
        {"General", "área", "ñ"},        // Latin-1 letters fold too
        {"General", "Other", "default"}, // only the first section of a name counts
        {"General", "top", "default"},   // lines before any section belong to none
        {"Missing", "Name", "default"},
        {"Numbers", "Int", "-42abc"}, // CR LF line ends
    };
    for (const Case& test : cases)
        EXPECT_EQ(trv::GetProfileString(test.section, test.key, "default", file), test.expected)
            << test.section << "/" << test.key;
    EXPECT_EQ(trv::GetProfileString("General", "Name", "default", file + ".missing"), "default");

    // Digits are read up to the first other character, so "-42abc" gives -42. A blank value gives
    // the default like a missing key, but a word without digits gives 0.
    EXPECT_EQ(trv::GetProfileInt("Numbers", "Int", 7, file), -42);
    EXPECT_EQ(trv::GetProfileInt("Numbers", "Blank", 7, file), 7);
    EXPECT_EQ(trv::GetProfileInt("Numbers", "Word", 7, file), 0);
    EXPECT_EQ(trv::GetProfileInt("Numbers", "Missing", 7, file), 7);
}

TEST_F(ProfileTest, FindsTheFileWhateverItsLetterCase)
{
    Write("Config.ini", "[LOG]\nLevel=3\n");
    // The default -1 would show that the file was not found.
    EXPECT_EQ(trv::GetProfileInt("LOG", "Level", -1, folder_.File("config.ini")), 3);
    // A write has to find the existing file too; otherwise a second file differing only in case
    // would appear beside it and the two would drift apart.
    ASSERT_TRUE(trv::WriteProfileString("LOG", "Level", "2", folder_.File("CONFIG.INI")));
    EXPECT_EQ(Read(folder_.File("Config.ini")), "[LOG]\nLevel=2\n");
    EXPECT_FALSE(fs::exists(folder_.Path() / "CONFIG.INI"));
}

TEST_F(ProfileTest, ReadsASectionAsItsLines)
{
    const std::string file =
        Write("s.ini", "[S]\n a = 1 \n\n; note\nbare line\nb=\"q\"\n[T]\nc=3\n");
    std::vector<std::string> entries;
    ASSERT_TRUE(trv::GetProfileSection("s", file, entries));
    // Blanks round key and value go, and empty lines and comments are left out, but a line without
    // "=" is kept. Quotes stay here, unlike in a single value read with GetProfileString.
    EXPECT_EQ(entries, (std::vector<std::string>{"a=1", "bare line", "b=\"q\""}));
    // The vector still holds three entries from the call above; a missing section must empty it,
    // so that a caller ignoring the result sees no stale lines.
    EXPECT_FALSE(trv::GetProfileSection("U", file, entries));
    EXPECT_TRUE(entries.empty());

    // This section takes about 144 KB. Checking the last entry as well as the count shows that no
    // fixed buffer cuts it short.
    std::string big = "[Big]\n";
    for (int index = 0; index < 5000; ++index)
        big += "Key" + std::to_string(index) + "=" + std::string(20, 'v') + "\n";
    const std::string bigFile = Write("big.ini", big);
    ASSERT_TRUE(trv::GetProfileSection("Big", bigFile, entries));
    EXPECT_EQ(entries.size(), 5000u);
    EXPECT_EQ(entries.back(), "Key4999=" + std::string(20, 'v'));
}

TEST_F(ProfileTest, WritesKeepEveryOtherByte)
{
    // The text has what a careless rewrite would lose: CR LF ends, blank lines, comments, and a
    // last line without a line end.
    const std::string original = "; header comment\r\n"
                                 "[One]\r\n"
                                 "  A = 1   ; not a comment\r\n"
                                 "B=2\r\n"
                                 "\r\n"
                                 "; belongs to Two\r\n"
                                 "[Two]\r\n"
                                 "C=3";
    const std::string file = Write("w.ini", original);

    // The key keeps the spelling of the file, A, although "a" was asked for. The old value is
    // replaced up to the end of its line, because a semicolon after a value starts no comment.
    ASSERT_TRUE(trv::WriteProfileString("one", "a", "10", file));
    EXPECT_EQ(Read(file), "; header comment\r\n"
                          "[One]\r\n"
                          "A=10\r\n"
                          "B=2\r\n"
                          "\r\n"
                          "; belongs to Two\r\n"
                          "[Two]\r\n"
                          "C=3");

    // A new key goes after the last key of its section, ahead of the blank line and the comment
    // that lead to the next one.
    ASSERT_TRUE(trv::WriteProfileString("One", "New", "n", file));
    // The last line, C=3, has no line end, so one must be added first or the result would be
    // "C=3D=4".
    ASSERT_TRUE(trv::WriteProfileString("Two", "D", "4", file));
    // A new section is set off by a blank line and takes over the CR LF ends of the file.
    ASSERT_TRUE(trv::WriteProfileString("Three", "E", "5", file));
    EXPECT_EQ(Read(file), "; header comment\r\n"
                          "[One]\r\n"
                          "A=10\r\n"
                          "B=2\r\n"
                          "New=n\r\n"
                          "\r\n"
                          "; belongs to Two\r\n"
                          "[Two]\r\n"
                          "C=3\r\n"
                          "D=4\r\n"
                          "\r\n"
                          "[Three]\r\n"
                          "E=5\r\n");
    EXPECT_EQ(trv::GetProfileString("One", "New", "", file), "n");

    ASSERT_TRUE(trv::DeleteProfileKey("ONE", "b", file));
    // Deleting a key that is not there counts as success, since the wanted state already holds.
    ASSERT_TRUE(trv::DeleteProfileKey("One", "Missing", file));
    // The section goes from its header up to the next header, including the blank line before
    // [Three]. The comment above the header stays, because it lies within [One].
    ASSERT_TRUE(trv::DeleteProfileSection("two", file));
    EXPECT_EQ(Read(file), "; header comment\r\n"
                          "[One]\r\n"
                          "A=10\r\n"
                          "New=n\r\n"
                          "\r\n"
                          "; belongs to Two\r\n"
                          "[Three]\r\n"
                          "E=5\r\n");
    EXPECT_EQ(trv::GetProfileString("One", "B", "gone", file), "gone");
}

TEST_F(ProfileTest, WritesASectionsKeysAtOnce)
{
    const std::string original = "; layouts\r\n"
                                 "[Lists]\r\n"
                                 "0=A,B ; kept as a value\r\n"
                                 "; a note\r\n"
                                 "Other=x\r\n"
                                 "\r\n"
                                 "[Next]\r\n"
                                 "K=1\r\n";
    const std::string file = Write("s.ini", original);
    using Keys = std::vector<std::pair<std::string, std::string>>;

    // Key 0 is replaced where it stands, and the two new keys follow Other, the last key. Keys not
    // named in the call stay, and an empty value is written as "1=" instead of removing the key.
    ASSERT_TRUE(trv::WriteProfileSection("lists", Keys{{"0", "C"}, {"0_B", "T"}, {"1", ""}}, file));
    EXPECT_EQ(Read(file), "; layouts\r\n"
                          "[Lists]\r\n"
                          "0=C\r\n"
                          "; a note\r\n"
                          "Other=x\r\n"
                          "0_B=T\r\n"
                          "1=\r\n"
                          "\r\n"
                          "[Next]\r\n"
                          "K=1\r\n");

    // One key that cannot be written stops them all; the same values again leave the file's
    // bytes as they are.
    const std::string written = Read(file);
    // The valid pair comes first, so writing the pairs one after the other would already have
    // changed 0 to D before the second one failed.
    EXPECT_FALSE(trv::WriteProfileSection("Lists", Keys{{"0", "D"}, {"2", "a\nb"}}, file));
    ASSERT_TRUE(trv::WriteProfileSection("Lists", Keys{{"0", "C"}, {"1", ""}}, file));
    EXPECT_EQ(Read(file), written);

    // A missing section is added at the end, a missing file is created.
    ASSERT_TRUE(trv::WriteProfileSection("New", Keys{{"A", "1"}, {"B", "2"}}, file));
    EXPECT_EQ(Read(file), written + "\r\n[New]\r\nA=1\r\nB=2\r\n");
    const std::string created = folder_.File("created.ini");
    // When one call names a key twice, the last value wins and a single line is written. A new
    // file has plain line ends and no blank line before its first section.
    ASSERT_TRUE(trv::WriteProfileSection("S", Keys{{"A", "1"}, {"A", "2"}}, created));
    EXPECT_EQ(Read(created), "[S]\nA=2\n");
}

TEST_F(ProfileTest, CreatesMissingFilesAndRefusesTextThatBreaksLines)
{
    const std::string file = folder_.File("new.ini");
    ASSERT_TRUE(trv::WriteProfileString("S", "K", "v", file));
    EXPECT_EQ(Read(file), "[S]\nK=v\n");
    // None of these could be read back as given: a line break would split the value over two
    // lines, an "=" would blur where the key ends, and a "]" would close the section name early.
    EXPECT_FALSE(trv::WriteProfileString("S", "K", "two\nlines", file));
    EXPECT_FALSE(trv::WriteProfileString("S", "K=", "v", file));
    EXPECT_FALSE(trv::WriteProfileString("S]", "K", "v", file));
    // Keys that would come back as a comment or a section header are never written, and the
    // refusal is traced.
    static std::vector<std::string> traced;
    // The vector is static because the lambda below captures nothing. It therefore outlives the
    // test and must be emptied in case the test is repeated in one run.
    traced.clear();
    trv::SetPromptTracer([](const char*, const std::string& text) { traced.push_back(text); });
    // " ;K" is refused as well, since blanks before a key are trimmed on reading and would leave a
    // comment.
    for (const char* key : {";K", " ;K", "[K", "[T]"})
        EXPECT_FALSE(trv::WriteProfileString("S", key, "v", file)) << key;
    // The tracer is taken out again so that prompts of later tests do not end up in this list.
    trv::SetPromptTracer(nullptr);
    ASSERT_EQ(traced.size(), 4u);
    EXPECT_NE(traced[0].find("comment"), std::string::npos) << traced[0];
    // A missing parent folder is not created; the write fails.
    EXPECT_FALSE(trv::WriteProfileString("S", "K", "v", folder_.File("no/such/folder.ini")));
    EXPECT_EQ(Read(file), "[S]\nK=v\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, KeepsWindowsCodePageFilesInTheirCodePage)
{
    // "Ciudad=Málaga" in Windows-1252.
    const std::string file = Write("legacy.ini", "[Datos]\nCiudad=M\xE1laga\n");
    // The lone byte E1 is not valid UTF-8, so the file is read as Windows-1252. Callers still get
    // UTF-8.
    EXPECT_EQ(trv::GetProfileString("Datos", "Ciudad", "", file), "Málaga");
    ASSERT_TRUE(trv::WriteProfileString("Datos", "País", "España", file));
    // The added UTF-8 text is converted to the file's code page: í becomes ED and ñ becomes F1.
    // The literal is split because a hex escape would take the following "a" as another digit.
    EXPECT_EQ(Read(file), "[Datos]\nCiudad=M\xE1laga\nPa\xEDs=Espa\xF1"
                          "a\n");
    // A character the code page lacks turns the whole file into UTF-8, losing nothing.
    ASSERT_TRUE(trv::WriteProfileString("Datos", "Moneda", "€ ₺", file));
    // The code page has the euro sign but not ₺. One such character is enough to convert the old
    // lines too, so the E1 of Málaga becomes the two bytes of á in UTF-8.
    EXPECT_EQ(Read(file), "[Datos]\nCiudad=Málaga\nPaís=España\nMoneda=€ ₺\n");
}

TEST_F(ProfileTest, TextThatIsNotUtf8IsWrittenAsUtf8)
{
    // Windows-1252 bytes handed in by a caller: alone they would turn the UTF-8 file into one
    // read as Windows-1252, changing "Málaga" into "MÃ¡laga".
    const std::string file = Write("utf8.ini", "[Datos]\nCiudad=Málaga\n");
    // These stand in variables because "\xEDa" or "\xF1a" in one literal would be read as a single
    // longer hex escape.
    const std::string iAcute = "\xED"; // in Windows-1252
    const std::string nTilde = "\xF1";
    ASSERT_TRUE(trv::WriteProfileString("Datos", "Pa" + iAcute + "s", "Espa" + nTilde + "a", file));
    // Section names, keys and values need the same conversion; one raw byte left in any of them
    // would make the file invalid as UTF-8.
    ASSERT_TRUE(trv::WriteProfileSection("D" + iAcute + "as", {{"Lunes", "S" + iAcute}}, file));
    EXPECT_EQ(Read(file), "[Datos]\nCiudad=Málaga\nPaís=España\n\n[Días]\nLunes=Sí\n");
    EXPECT_EQ(trv::GetProfileString("Datos", "Ciudad", "", file), "Málaga");
    EXPECT_EQ(trv::GetProfileString("Datos", "País", "", file), "España");
}

TEST_F(ProfileTest, SeesChangesMadeOnDiskAfterCaching)
{
    const std::string file = Write("c.ini", "[S]\nK=1\n");
    EXPECT_EQ(trv::GetProfileString("S", "K", "", file), "1");
    // Same size, rewritten in place at once: the time stamp may not even move.
    Write("c.ini", "[S]\nK=2\n");
    // A cache that went by size and time stamp alone could still answer 1 here.
    EXPECT_EQ(trv::GetProfileString("S", "K", "", file), "2");
    fs::remove(file);
    // A cached copy must not outlive its file: once the file is gone the default is returned, and
    // a new file under the same name is read afresh.
    EXPECT_EQ(trv::GetProfileString("S", "K", "gone", file), "gone");
    Write("c.ini", "[S]\nK=3\n");
    EXPECT_EQ(trv::GetProfileString("S", "K", "", file), "3");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey)
{
    // Adding a key means reading the file, changing it and writing it back. If two threads started
    // from the same content, the later write would drop the other's key. Four threads with 25
    // distinct keys must therefore leave exactly 100.
    const std::string file = folder_.File("t.ini");
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // are running. The path is captured by reference, which holds because the threads are
        // joined before it goes out of scope.
        threads.emplace_back([&, thread] {
            for (int index = 0; index < 25; ++index) {
                const std::string key = "K" + std::to_string(thread) + "_" + std::to_string(index);
                trv::WriteProfileString("S", key, std::to_string(index), file);
                // The read between the writes lets readers and writers overlap; its result is not
                // checked.
                trv::GetProfileString("S", key, "", file);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> entries;
    ASSERT_TRUE(trv::GetProfileSection("S", file, entries));
    EXPECT_EQ(entries.size(), 100u);
}

} // namespace

// A batch holds the writes to its file, shows them to readers and replaces the file once.
TEST(ProfileWriteBatchTest, HoldsTheWritesUntilItEnds)
{
    trv::test::TempFolder folder;
    const std::string file = folder.Write("batch.ini", "[A]\nkept=1\n");
    // This second file is not part of the batch, and writes to it must keep working while the
    // batch is open.
    const std::string other = folder.File("other.ini");
    {
        trv::ProfileWriteBatch batch(file);
        ASSERT_TRUE(trv::WriteProfileString("A", "one", "1", file));
        ASSERT_TRUE(trv::WriteProfileString("B", "two", "2", file));
        ASSERT_TRUE(trv::WriteProfileString("A", "other", "3", other));
        EXPECT_EQ(trv::GetProfileString("B", "two", "", file), "2");
        // Readers already see the new value through the batch, while the bytes on disk are still
        // the old ones.
        EXPECT_EQ(trv::test::ReadFileBytes(file), "[A]\nkept=1\n");
        EXPECT_EQ(trv::GetProfileString("A", "other", "", other), "3");
        {
            // Batches on the same file may nest. The end of the inner one must not write the file,
            // because the outer one is still collecting.
            trv::ProfileWriteBatch inner(file);
            ASSERT_TRUE(trv::WriteProfileString("A", "inner", "4", file));
        }
        EXPECT_EQ(trv::test::ReadFileBytes(file), "[A]\nkept=1\n");
        // Commit returns whether the write succeeded, which the end of the scope could not report.
        EXPECT_TRUE(batch.Commit());
    }
    // The keys of [A] appear in the order of the calls, inner batch included, and the new section
    // follows after a blank line.
    EXPECT_EQ(trv::test::ReadFileBytes(file), "[A]\nkept=1\none=1\ninner=4\n\n[B]\ntwo=2\n");
    // A batch that wrote nothing writes nothing, not even a missing file.
    {
        trv::ProfileWriteBatch batch(folder.File("absent.ini"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("absent.ini")));
}

namespace {

// What would read as all defaults without a word: told apart from a missing file.
TEST_F(ProfileTest, TellsASettingsFileFromWhatOnlyReadsAsDefaults)
{
    using State = trv::ProfileFileState;
    fs::create_directories(folder_.File("folder.ini"));
    // All files are written while the table is built, so A.INI can already be matched to a.ini
    // when the loop runs. The binary row passes a length of 7 because a plain literal would end at
    // its zero byte; the seven bytes are "[S]", a line end, "K=" and the zero.
    const struct
    {
        const char* name;
        std::string path;
        State state;
    } cases[] = {
        {"settings", Write("a.ini", "; comment\n  [Section]\nKey=1\n"), State::Readable},
        {"letter case", folder_.File("A.INI"), State::Readable},
        {"missing", folder_.File("none.ini"), State::Missing},
        {"folder", folder_.File("folder.ini"), State::Unreadable},
        {"empty", Write("empty.ini", ""), State::NotSettings},
        {"no section", Write("keys.ini", "Key=1\n"), State::NotSettings},
        {"zero byte", Write("binary.ini", std::string("[S]\nK=\0\1", 7)), State::NotSettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trv::CheckProfileFile(c.path), c.state);
        // Every state but Readable must have a text to show, the missing file included.
        EXPECT_EQ(std::string(trv::ProfileFileProblem(c.state)).empty(),
                  c.state == State::Readable);
    }
}

} // namespace
