/*
 * Tests the registry values and the file associations that the program keeps in the user's
 * folders. Registry values are written and read back, and end up in an ini file below the
 * configuration folder. A registration is judged by its traces: the desktop entry and MIME package
 * it leaves, the default it sets or leaves alone, and the command line that GetAssociatedProgram
 * then returns. The fixture points the XDG variables at a temporary folder, and tests that need
 * the desktop's MIME tools are skipped where these are not installed.
 */
#include "KLV/FileTypes.h"

#include "TempFolder.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Redirects the user's configuration and data folders into a per-test folder.
class FileTypesTest : public ::testing::Test
{
  protected:
    // The system-wide data folders are replaced as well as the user's own. Otherwise programs and
    // types installed on the machine could answer the queries, and the results would differ from
    // one machine to the next.
    void SetUp() override
    {
        environment_.Set("XDG_CONFIG_HOME", folder_.File("config"));
        environment_.Set("XDG_DATA_HOME", folder_.File("data"));
        environment_.Set("XDG_DATA_DIRS", folder_.File("system"));
    }

    // Asks the shell whether the command can be found, without running it. Status 0 means found.
    // The name goes into the shell line as it stands, so it must be a plain command name.
    static bool HasTool(const char* name)
    {
        return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Declared before environment_ and so destroyed after it: as long as the override object
    // lives, the folder its variables point to exists.
    trv::test::TempFolder folder_{"trv_filetypes"};
    trv::test::EnvironmentOverride environment_;
};

TEST_F(FileTypesTest, RegistryValuesRoundTrip)
{
    // The blanks around the path are part of the value and must survive being stored in an ini
    // file, where they are easily trimmed.
    ASSERT_TRUE(WriteRegistryValue("Corvane Labs\\Trevantor", "PathParams", "  /data/Params.ini "));
    ASSERT_TRUE(WriteRegistryInt("Corvane Labs\\Trevantor", "Runs", -3));
    // The length is given explicitly because the value holds zero bytes. Built from the literal
    // alone, the string would end at the first of them.
    ASSERT_TRUE(WriteRegistryValue("Corvane Labs\\Trevantor", "Number",
                                   std::string("\x2A\0\0\0", 4), false, trv::kRegistryNumber));
    ASSERT_TRUE(WriteRegistryValue("software\\Other", "", "default value", true));

    std::string value;
    // Key and value name are written in another case than they were stored with, so the lookup
    // must ignore case.
    ASSERT_TRUE(ReadRegistryValue(trv::RegistryRoot::CurrentUser, "corvane labs\\TREVANTOR",
                                  "pathparams", value));
    EXPECT_EQ(value, "  /data/Params.ini ");
    ASSERT_TRUE(ReadRegistryValue(trv::RegistryRoot::CurrentUser, "Corvane Labs\\Trevantor", "Runs",
                                  value));
    // An integer is read back through the text function as its decimal form, sign included.
    EXPECT_EQ(value, "-3");
    unsigned type = 0;
    ASSERT_TRUE(QueryRegistryValue(trv::RegistryRoot::CurrentUser, "Corvane Labs\\Trevantor",
                                   "Number", type, value));
    EXPECT_EQ(type, trv::kRegistryNumber);
    EXPECT_EQ(value, std::string("\x2A\0\0\0", 4));
    // Stored under software\Other and found under Other: the leading software part does not count
    // in the key.
    ASSERT_TRUE(ReadRegistryValue(trv::RegistryRoot::CurrentUser, "Other", "", value));
    EXPECT_EQ(value, "default value");

    EXPECT_FALSE(ReadRegistryValue(trv::RegistryRoot::CurrentUser, "Corvane Labs\\Trevantor",
                                   "Missing", value));
    // The same key and value name exist for the current user, so finding them here would mean that
    // the two roots are mixed up.
    EXPECT_FALSE(ReadRegistryValue(trv::RegistryRoot::LocalMachine, "Corvane Labs\\Trevantor",
                                   "Runs", value));
    // Shows that the values went below the redirected configuration folder and not into the user's
    // real one.
    EXPECT_TRUE(fs::exists(folder_.Path() / "config" / "Trevantor" / "registry.ini"));
}

TEST_F(FileTypesTest, RegisteredPlanTypeOpensWithThisProgram)
{
    if (!HasTool("xdg-mime") || !HasTool("update-mime-database"))
        GTEST_SKIP() << "xdg-utils and shared-mime-info are needed (tools/install-deps.sh)";
    // The file names checked below come from the type's id, in lower case and with a hyphen for
    // the dot: Trevantor.Document gives trevantor-document.
    ASSERT_TRUE(RegisterDocumentFileType("Trevantor.Document", "Trevantor plan", ".opt", "", 0));
    EXPECT_TRUE(
        fs::exists(folder_.Path() / "data" / "applications" / "trevantor-document.desktop"));
    EXPECT_TRUE(
        fs::exists(folder_.Path() / "data" / "mime" / "packages" / "trevantor-document.xml"));

    const std::string executable = trv::GetExecutablePath();
    // The type was registered for .opt, and the extension in capitals must match too. The plan
    // itself does not exist, since the answer depends on its name. Program and file are each
    // quoted, so paths with blanks stay whole.
    EXPECT_EQ(GetAssociatedProgram("/plans/Monday.OPT"),
              "\"" + executable + "\" \"/plans/Monday.OPT\"");
    EXPECT_EQ(GetAssociatedProgram("/plans/notes.unknownextension"), "");

    // A second extension of the same type keeps the first one: both open with the program.
    ASSERT_TRUE(RegisterDocumentFileType("Trevantor.Document", "Trevantor plan", ".gen", "", 0));
    for (const char* plan : {"/plans/Monday.opt", "/plans/Monday.gen"})
        EXPECT_EQ(GetAssociatedProgram(plan), "\"" + executable + "\" \"" + plan + "\"") << plan;
}

// A start that finds the type registered just so leaves the database alone (its update and the
// default's query take seconds); a changed description, extension or missing database entry
// registers anew. The database update rewrites "types", dropping the marker put into it.
TEST_F(FileTypesTest, AnUnchangedRegistrationIsNotRepeated)
{
    if (!HasTool("xdg-mime") || !HasTool("update-mime-database"))
        GTEST_SKIP() << "xdg-utils and shared-mime-info are needed (tools/install-deps.sh)";
    // The list of known types that update-mime-database generates. As the tool writes it from
    // scratch, a foreign line in it lasts until the next update.
    const fs::path types = folder_.Path() / "data" / "mime" / "types";
    // A missing file yields no lines and so counts as not marked.
    const auto marked = [&] {
        std::ifstream in(types);
        for (std::string line; std::getline(in, line);) {
            if (line == "x-marker/unchanged")
                return true;
        }
        return false;
    };
    ASSERT_TRUE(RegisterDocumentFileType("Trevantor.Order", "Orders", ".ord", "", 0));
    struct Case
    {
        const char* description;
        const char* extension;
        bool keepsTheDatabase;
    };
    // Each step is compared with the registration before it, so the order matters: the same again,
    // a new description, a new extension, and then the same again.
    for (const Case& step :
         {Case{"Orders", ".ord", true}, Case{"Order list", ".ord", false},
          Case{"Order list", ".ord2", false}, Case{"Order list", ".ord2", true}}) {
        SCOPED_TRACE(std::string(step.description) + step.extension);
        // The stream is a temporary that closes at the end of this statement, so the marker is on
        // disk before the registration starts.
        std::ofstream(types, std::ios::app) << "x-marker/unchanged\n";
        ASSERT_TRUE(
            RegisterDocumentFileType("Trevantor.Order", step.description, step.extension, "", 0));
        // A marker still present means no update ran. A marker gone means the list was generated
        // anew.
        EXPECT_EQ(marked(), step.keepsTheDatabase);
    }
    const std::string xml = trv::test::ReadFileBytes(folder_.Path() / "data" / "mime" / "packages" /
                                                     "trevantor-order.xml");
    EXPECT_NE(xml.find("*.ord2"), std::string::npos);

    // A database that lost the type (removed by hand, or its update failed) is updated again.
    fs::remove(types);
    // The arguments equal those of the last step, which left the database alone, so the missing
    // file is the sole reason to update now.
    ASSERT_TRUE(RegisterDocumentFileType("Trevantor.Order", "Order list", ".ord2", "", 0));
    EXPECT_TRUE(fs::exists(types));
}

// The program becomes the type's default only when no other program opens it: none named in the
// association lists, no other installed entry listing the type.
TEST_F(FileTypesTest, ATypeAnotherProgramOpensStaysWithIt)
{
    if (!HasTool("xdg-mime") || !HasTool("update-mime-database"))
        GTEST_SKIP() << "xdg-utils and shared-mime-info are needed (tools/install-deps.sh)";
    const fs::path config = folder_.Path() / "config";
    const fs::path system = folder_.Path() / "system" / "applications";
    fs::create_directories(config);
    // The entry lies in a subfolder of applications, so the search for other programs has to
    // descend into it.
    fs::create_directories(system / "office");
    // The first line gives a type to another program. The second names the entry that registering
    // Trevantor.Own itself creates, which must not be taken for a rival.
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\napplication/x-trevantor-named=viewer.desktop\n"
           "application/x-trevantor-own=trevantor-own.desktop\n";
    std::ofstream(system / "office" / "sheet.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sheet\nExec=sheet %f\n"
           "MimeType=text/plain;application/x-trevantor-listed;\n";
    // Names a program for the type although no reader.desktop is installed here, so the cache
    // alone is enough to count as taken.
    std::ofstream(system / "mimeinfo.cache")
        << "[MIME Cache]\napplication/x-trevantor-cached=reader.desktop;\n";
    struct Case
    {
        const char* id;
        const char* mimeType;
        const char* defaultAfter;
    };
    // An empty defaultAfter means that no default was entered: for the listed and the cached type
    // the association list stays without a line. Only the free type gains a new one,
    // trevantor-free.desktop.
    for (const Case& step :
         {Case{"Trevantor.Named", "application/x-trevantor-named", "viewer.desktop"},
          Case{"Trevantor.Listed", "application/x-trevantor-listed", ""},
          Case{"Trevantor.Cached", "application/x-trevantor-cached", ""},
          Case{"Trevantor.Own", "application/x-trevantor-own", "trevantor-own.desktop"},
          Case{"Trevantor.Free", "application/x-trevantor-free", "trevantor-free.desktop"}}) {
        SCOPED_TRACE(step.id);
        ASSERT_TRUE(RegisterDocumentFileType(step.id, "Kind", ".knd", "", 0));
        // Read straight from the association list, so the check sees what was stored and not what
        // a query tool would make of it.
        EXPECT_EQ(trv::GetProfileString("Default Applications", step.mimeType, "",
                                        (config / "mimeapps.list").string()),
                  step.defaultAfter);
    }
}

TEST_F(FileTypesTest, AssociatedCommandTakesTheFileWhereItsPlaceholderIs)
{
    if (!HasTool("xdg-mime") || !HasTool("update-mime-database"))
        GTEST_SKIP() << "xdg-utils and shared-mime-info are needed (tools/install-deps.sh)";
    const fs::path system = folder_.Path() / "system";
    fs::create_directories(system / "mime" / "packages");
    fs::create_directories(system / "applications");
    std::ofstream(system / "mime" / "packages" / "report.xml")
        << "<?xml version=\"1.0\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "<mime-type type=\"application/x-test-report\"><glob pattern=\"*.rpt\"/></mime-type>\n"
           "<mime-type type=\"application/x-test-note\"><glob pattern=\"*.nte\"/></mime-type>\n"
           "</mime-info>\n";
    // The tool must run before the queries, because file names are matched against the database it
    // generates and not against the package file itself.
    ASSERT_EQ(std::system(("update-mime-database '" + (system / "mime").string() + "'").c_str()),
              0);
    // The placeholder stands inside quotes of its own. The file name has to replace it there
    // without a second pair: --view "/x/Report.RPT".
    std::ofstream(system / "applications" / "reader.desktop")
        << "[Desktop Entry]\nType=Application\nName=Reader\n"
           "Exec=\"/opt/reader/bin/reader\" --view \"%f\"\nMimeType=application/x-test-report;\n";
    // Has no placeholder, so the file name is added at the end, in quotes.
    std::ofstream(system / "applications" / "notes.desktop")
        << "[Desktop Entry]\nType=Application\nName=Notes\n"
           "Exec=/usr/bin/notes\nMimeType=application/x-test-note;\n";
    fs::create_directories(folder_.Path() / "config");
    // Ties each type to its entry, so each query has one definite program to find.
    std::ofstream(folder_.Path() / "config" / "mimeapps.list")
        << "[Default Applications]\napplication/x-test-report=reader.desktop\n"
           "application/x-test-note=notes.desktop\n";

    EXPECT_EQ(GetAssociatedProgram("/x/Report.RPT"),
              "\"/opt/reader/bin/reader\" --view \"/x/Report.RPT\"");
    EXPECT_EQ(GetAssociatedProgram("/x/list.nte"), "/usr/bin/notes \"/x/list.nte\"");
}

} // namespace
