// The start-up's pieces without a run: the command-line words and the company they name, where
// every configuration file is, the unit texts, the temporary files' clean-up and the marker of a
// running instance.

#include "BatchCompany.h"
#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "app/CommandLine.h"
#include "app/ConfigurationFiles.h"
#include "app/TrevantorApp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Feeds command lines, ini files and registry values to the start-up functions and checks the
// names, paths and files that result. The command-line tests need no program folder: a word list
// is parsed here and the company is then taken from the parsed words. The other tests work in the
// folder of the batch fixture, where LoadFileNames fills path variables shared by the whole
// process. Those variables outlive a call, so a test that changes what they depend on loads them
// again before comparing. The last test holds the instance lock from a child process.
std::vector<std::string> Words(std::vector<std::string> arguments)
{
    CPascalCommandLine commandLine;
    commandLine.Parse(arguments);
    return commandLine.Words();
}

TEST(CommandLineTest, WordsGiveTheCompany)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string company;
    };
    // The first word never belongs to the company. Each later word loses its first character, a
    // plus sign becomes a blank, and the words are joined with blanks: "/ACME+NORTE" gives "ACME
    // NORTE". The trim works on the ends only, so an empty slot between two names leaves two
    // blanks there.
    const Case cases[] = {
        {{"/BATCH", "+ACME+NORTE"}, "ACME NORTE"},
        {{"-BATCH", "/ACME+NORTE"}, "ACME NORTE"},
        {{"/EMPRESA", "/ACME", "/NORTE"}, "ACME NORTE"},
        // Empty slots add blanks only, which the trim removes.
        {{"/EMPRESA", "/", "/ACME", "/", "/NORTE"}, "ACME  NORTE"},
        // A plain word loses its first letter too.
        {{"/EMPRESA", "ACME"}, "CME"},
        // Words two to six only.
        {{"/EMPRESA", "/A", "/B", "/C", "/D", "/E", "/F"}, "A B C D E"},
        {{"/BATCH"}, ""},
        {{"/BATCH", ""}, ""},
        {{"Plan.opt"}, ""},
        {{"/AUTOOPT", "Plan.opt"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        EXPECT_EQ(CompanyFromCommandLine(Words(c.arguments)), c.company);
    }
}

TEST(CommandLineTest, KeepsTenWordsWithTheFlagsUnderASlash)
{
    // Twelve words go in and the last two are dropped. The hyphen of "-BATCH" comes back as a
    // slash, while "plain" keeps all its letters, since the first one is lost only when the
    // company is read.
    const std::vector<std::string> expected = {"/BATCH", "/ACME+NORTE", "plain", "4", "5",
                                               "6",      "7",           "8",     "9", "10"};
    EXPECT_EQ(
        Words({"-BATCH", "/ACME+NORTE", "plain", "4", "5", "6", "7", "8", "9", "10", "11", "12"}),
        expected);
}

using StartUpTest = BatchCompanyTest;

TEST_F(StartUpTest, TheCompanyFileGivesTheDefaultCompanyAndTheAliases)
{
    // The closing slash matters: the expected paths in these tests are made by appending a name
    // directly to the folder.
    const std::string folder = program.Path().string() + "/";
    EXPECT_EQ(DefaultCompanyOf(folder), "Distribuciones Meseta");
    EXPECT_EQ(CompanyAliasOf("Distribuciones Meseta", folder), "Demo");
    EXPECT_EQ(CompanyAliasOf("ACME", folder), "ACME");
    // No cache is cleared between the removal and the next call, so the missing file has to be
    // noticed without that help.
    std::filesystem::remove(program.File("Empresa.ini"));
    EXPECT_EQ(DefaultCompanyOf(folder), "");
}

// Each case: the "FileNames.ini" lines (none: no such file), files made beside the program,
// then the paths expected ("@" the program folder, "%" the company's configuration folder).
TEST_F(StartUpTest, ConfigurationFilesLieWhereFileNamesAndTheFallbacksSay)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> fileNames; // empty: no "FileNames.ini"
        std::vector<std::string> files;     // made, relative to the program folder
        std::string company;
        // Points at the process-wide variable under test. It is read only after LoadFileNames has
        // run, so the table can be built once, before any path is set.
        std::string* path;
        std::string expected;
    };
    ShellPaths& shell = GetShellPaths();
    // The same kind of setting resolves differently by file. "ColumnsFile=Cols.ini" is kept as
    // written, while "UserMenusFile=Menus.ini" gets the program folder in front because that file
    // exists there. Folder settings nest: "Perfiles/" and "Sis/" give "Perfiles/Sis/" under the
    // program folder. An empty value falls back to the company's folder, unless a copy such as
    // "ACMEColumns.ini" lies beside the program.
    const Case cases[] = {
        {"no FileNames.ini: parameters by the company",
         {},
         {},
         "ACME",
         &ParamsFilePath,
         "%ACMEParams.ini"},
        {"no FileNames.ini: configuration", {}, {}, "ACME", &SchedulerIniFilePath, "@Config.ini"},
        {"no FileNames.ini: columns", {}, {}, "ACME", &ColumnsFilePath, "%Columns.ini"},
        {"no FileNames.ini: profiles", {}, {}, "ACME", &SystemProfilesDir, "@Profiles/System/"},
        {"no FileNames.ini: overrides",
         {},
         {},
         "ACME",
         &OverrideParamsFilePath,
         "%Params-Corvane.ini"},
        {"columns unchanged", {"ColumnsFile=Cols.ini"}, {}, "ACME", &ColumnsFilePath, "Cols.ini"},
        {"user menus under the program",
         {"UserMenusFile=Menus.ini"},
         {"Menus.ini"},
         "ACME",
         &UserMenusFilePath,
         "@Menus.ini"},
        {"profile folders under the profiles folder",
         {"ProfilesDir=Perfiles/", "SystemProfilesDir=Sis/"},
         {},
         "ACME",
         &SystemProfilesDir,
         "@Perfiles/Sis/"},
        {"user profiles default",
         {"ProfilesDir=Perfiles/"},
         {},
         "ACME",
         &UserProfilesDir,
         "@Perfiles/User/"},
        {"empty value: the company folder",
         {"ShowParamsIniFile="},
         {},
         "ACME",
         &ShowParamsFilePath,
         "%ShowParams.ini"},
        {"empty penalty value: the company folder",
         {"CustomPntTableFile="},
         {},
         "ACME",
         &CustomPntTableFilePath,
         "%CustomTablaPen.txt"},
        {"company's copy beside the program",
         {"ColumnsFile="},
         {"ACMEColumns.ini"},
         "ACME",
         &ColumnsFilePath,
         "@ACMEColumns.ini"},
        {"allowed parameters: the alias's last",
         {"ShowParamsIniFile=Missing.ini"},
         {},
         "ACME",
         &ShowParamsFilePath,
         "%ACMEShowParams.ini"},
        {"user menus: the alias's last", {}, {}, "ACME", &UserMenusFilePath, "%ACMEUserMenus.ini"},
        {"hour speeds", {}, {}, "ACME", &shell.hourSpeeds, "%HourSpeeds.txt"},
        {"filters default", {}, {}, "ACME", &shell.filters, "%Filters.ini"},
        {"kept filters for the dialogs", {}, {}, "ACME", &KeptFiltersFilePath, "%Filters.ini"},
        {"kept filters named",
         {"FiltersFile=Shared/Filters.ini"},
         {},
         "ACME",
         &KeptFiltersFilePath,
         "Shared/Filters.ini"},
        {"profiles definition unchanged",
         {"ProfilesDefinition=Profiles/Profile.def"},
         {},
         "ACME",
         &shell.profilesDefinition,
         "Profiles/Profile.def"},
    };
    const std::string folder = program.Path().string() + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed on every round, so that a case without lines really runs without the file and
        // does not inherit the names of the case before.
        std::filesystem::remove(program.File("FileNames.ini"));
        if (!c.fileNames.empty()) {
            std::string text = "[FileNames]\n";
            for (const std::string& line : c.fileNames)
                text += line + "\n";
            program.Write("FileNames.ini", text);
        }
        // Empty files are enough, since these cases depend on a file being there and not on its
        // content.
        for (const std::string& file : c.files)
            program.Write(file, "");
        // The cases rewrite the same file in quick succession, so values cached for the previous
        // case must not answer for this one.
        trv::ClearProfileCache();
        LoadFileNames(folder, c.company, c.company);
        std::string expected = c.expected;
        // "@Menus.ini" becomes the program folder followed by "Menus.ini". A path with neither
        // mark is compared exactly as it stands, relative.
        if (expected.starts_with('@'))
            expected = folder + expected.substr(1);
        else if (expected.starts_with('%'))
            expected = CompanyConfigurationFolder(folder, c.company) + expected.substr(1);
        EXPECT_EQ(*c.path, expected);
        // A file left behind could win in a later case: "ACMEColumns.ini" beside the program would
        // change where the columns are found.
        for (const std::string& file : c.files)
            std::filesystem::remove(program.File(file));
    }
}

// The parameters and speed table paths of the registry apply only when their files exist.
TEST_F(StartUpTest, TheRegistryNamesTheParametersOnlyWhenTheyExist)
{
    const std::string folder = program.Path().string() + "/";
    // With the names file gone, only the registry and the fallbacks decide the path.
    std::filesystem::remove(program.File("FileNames.ini"));
    // Only the name is made here. The file itself is written after the first load, so the two
    // loads for NOBODY differ in nothing but its existence.
    const std::string machine = program.File("machine/Params.ini");
    WriteRegistryValue("Corvane Labs\\Trevantor", "PathParams", machine);
    WriteRegistryValue("Corvane Labs\\Trevantor", "PathSpeeds", program.File("machine/Sp.ini"));
    LoadFileNames(folder, "NOBODY", "NOBODY");
    // The fallback path is returned although the registry names another one, because the
    // registry's file does not exist yet.
    EXPECT_EQ(ParamsFilePath, CompanyConfigurationFolder(folder, "NOBODY") + "NOBODYParams.ini");
    program.Write("machine/Params.ini", "[Parameters]\n");
    LoadFileNames(folder, "NOBODY", "NOBODY");
    EXPECT_EQ(ParamsFilePath, machine);
    // The company's own file wins over the machine's.
    LoadFileNames(folder, "ACME", "ACME");
    EXPECT_EQ(ParamsFilePath, CompanyConfigurationFolder(folder, "ACME") + "ACMEParams.ini");
    // The registry's speed table is never created in this test, so the company's path stands.
    EXPECT_EQ(SpeedTableFilePath, CompanyConfigurationFolder(folder, "ACME") + "SpeedTable.ini");
}

TEST_F(StartUpTest, TheTimeUnitIsAlsoTheUnitOfMinutes)
{
    SetKey("Config.ini", "Configuration", "TimeUnit", "h");
    SetKey("Config.ini", "Configuration", "WeightUnit", "lb");
    // LoadUnits takes no folder, so the paths are loaded before it is called.
    LoadFileNames(program.Path().string() + "/", "ACME", "ACME");
    LoadUnits();
    EXPECT_EQ(Translate("#¿#UNIT(TIME,x)#?#"), "h");
    // No unit for minutes is set in this test; "h" comes from TimeUnit.
    EXPECT_EQ(Translate("#¿#UNIT(MIN,x)#?#"), "h");
    EXPECT_EQ(Translate("#¿#UNIT(WEIGHT,x)#?#"), "lb");
}

TEST_F(StartUpTest, TemporaryFilesGoOnlyWhenAskedAndOnlyThoseOfTheRuns)
{
    LoadFileNames(program.Path().string() + "/", "ACME", "ACME");
    const std::string temporary = CreateTempFolder();
    const std::vector<std::string> removed = {"Distance_0.dat", "Distance_12.dat", "Nodes.dat",
                                              "Errors.txt"};
    // Near misses of the names above: "Distance_0.dst" differs only in its extension, and
    // "Nodes.dat.bak" merely begins with a name that is removed. A looser pattern would delete
    // them.
    const std::vector<std::string> kept = {"Distance_0.dst", "Plan.ord", "Nodes.dat.bak"};
    CTrevantorApp app;
    // One application object serves both rounds, so the setting has to be read again at each call.
    // The files are written anew each time, which gives the second round something to delete.
    for (const char* setting : {"0", "1"}) {
        SCOPED_TRACE(setting);
        for (const auto* names : {&removed, &kept})
            for (const std::string& name : *names)
                trv::test::WriteFileBytes(temporary + name, "x");
        SetKey("Config.ini", "Parameters", "DeleteTempFiles", setting);
        app.DeleteTempFiles();
        // With "0" the files must still exist, and with "1" they must be gone.
        for (const std::string& name : removed)
            EXPECT_EQ(std::filesystem::exists(temporary + name), setting[0] == '0') << name;
        for (const std::string& name : kept)
            EXPECT_TRUE(std::filesystem::exists(temporary + name)) << name;
    }
}

// Only a held lock marks a running instance: a marker left by a killed one blocks nothing.
TEST_F(StartUpTest, OnlyAHeldMarkerIsARunningInstance)
{
    // False means that no other instance was found.
    EXPECT_FALSE(trv::CreateInstanceMarker("TrevantorTestMarker"));
    // Another holder of the same file: a second instance.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // This process gives up its own marker first, or the child would wait for the lock and never
    // report that it is ready.
    trv::ReleaseInstanceMarker();
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The child opens the file itself, because a flock lock belongs to the open file
        // description. It then sleeps with the lock held until it is killed.
        const int descriptor =
            ::open(trv::InstanceMarkerPath("TrevantorTestMarker").c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(descriptor, LOCK_EX);
        char ready = 1;
        (void)!::write(pipeEnds[1], &ready, 1);
        ::pause();
        ::_exit(0);
    }
    char ready = 0;
    // Blocks until the child has the lock. Without this wait the next check could run too early
    // and find the marker free.
    ASSERT_EQ(::read(pipeEnds[0], &ready, 1), 1);
    EXPECT_TRUE(trv::CreateInstanceMarker("TrevantorTestMarker"));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The file outlives the killed child, but the kernel dropped the lock when the process ended,
    // so the marker can be taken again.
    EXPECT_TRUE(std::filesystem::exists(trv::InstanceMarkerPath("TrevantorTestMarker")));
    EXPECT_FALSE(trv::CreateInstanceMarker("TrevantorTestMarker"));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace
