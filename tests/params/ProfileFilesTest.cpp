/*
 * Drives the functions that list, find, create, delete and edit profile INI files, with the
 * profiles split between a System and a User folder. Fixture tests write small files into a test
 * folder, call one function on them and compare the returned values or the resulting file text.
 * Several checks compare whole file contents, so the order of keys and the bytes left alone matter
 * as much as the values. The dictionary is state shared between tests, which is why it is reset
 * around each fixture test.
 */
#include "params/ProfileFiles.h"

#include "KLV/Translate.h"
#include "ParamsTestSupport.h"
#include "params/Profiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// SetTranslation fills a dictionary that outlives a test, so the reset on both sides keeps words
// set by the caption test from changing the texts another test expects.
class ProfileFilesTest : public ParamsFolderTest
{
  protected:
    void SetUp() override
    {
        ParamsFolderTest::SetUp();
        trv::ResetDictionary();
    }
    void TearDown() override
    {
        trv::ResetDictionary();
        ParamsFolderTest::TearDown();
    }
};

// Both slash kinds end a folder, and the last dot counts only after the last separator:
// "mix.ed.ini" loses ".ini" and keeps "mix.ed", while the dot in "folder.d/NAME" cuts nothing. A
// name that is all extension gives an empty string.
TEST(ProfileNameFromPathTest, CutsTheFolderAndTheLastExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/TANKS.INI", "TANKS"},
        {"C:\\P\\System\\mix.ed.ini", "mix.ed"},
        {"NAME", "NAME"},
        {"folder.d/NAME", "NAME"},
        {"/a/.INI", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ProfileNameFromPath(path), name) << path;
}

// With language 2, b.ini gives its own name "Be", but its description exists only for language 1
// and falls back to "About b". A.INI has no name 2 and shows "A one". C.INI has no names at all
// and is still listed, with empty texts.
TEST_F(ProfileFilesTest, ListsSystemThenUserInNameOrderWithTheLanguageFallback)
{
    WriteFile("System/b.ini", "[Names]\n2=Be\n1=B one\n[Descriptions]\n1=About b\n");
    WriteFile("System/A.INI", "[Names]\n1=A one\n");
    WriteFile("System/Profile.def", "[Captions]\nOrder\n");
    WriteFile("System/notes.txt", "[Names]\n1=Not a profile\n");
    WriteFile("User/C.INI", "[Parameters]\nTanks=1\n");
    // A folder that ends in .INI must not become a row. With Profile.def and notes.txt it makes up
    // the entries the listing has to skip, which is why three rows are expected from six entries.
    std::filesystem::create_directories(folder.Path() / "User" / "D.INI");

    const std::vector<ProfileItem> items = ReadProfiles(2);
    // An ASSERT, because the loop below indexes the three expected rows by the number of items
    // returned.
    ASSERT_EQ(items.size(), 3u);
    const struct
    {
        const char* name;
        const char* description;
        const char* file;
        int system;
    } expected[] = {
        {"A one", "", "System/A.INI", 1},
        {"Be", "About b", "System/b.ini", 1},
        {"", "", "User/C.INI", 0},
    };
    for (std::size_t row = 0; row < items.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(items[row].name, expected[row].name);
        EXPECT_EQ(items[row].description, expected[row].description);
        EXPECT_EQ(items[row].filePath, Path(expected[row].file));
        EXPECT_EQ(items[row].system, expected[row].system);
    }
}

// The lookup compares the file's base name without regard to case and ignores the shown name,
// which is "Same" in both rows here. An empty or unknown name gives -1.
TEST_F(ProfileFilesTest, TheProfileInForceIsTheLastRowOfItsBaseName)
{
    WriteFile("User/Own.INI", "[Names]\n1=Same\n");
    WriteFile("User/Second.INI", "[Names]\n1=Same\n");
    const std::vector<ProfileItem> items = ReadProfiles(1);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, items[1].name);
    EXPECT_EQ(FindProfileRow(items, "SECOND"), 1);
    EXPECT_EQ(FindProfileRow(items, "own"), 0);
    EXPECT_EQ(FindProfileRow(items, ""), -1);
    EXPECT_EQ(FindProfileRow(items, "Missing"), -1);
    // Two rows with one base name: the search must not stop at the first match, so row 1 is the
    // answer and not row 0.
    std::vector<ProfileItem> twice = {items[0], items[0]};
    EXPECT_EQ(FindProfileRow(twice, "Own"), 1);
}

// The copy keeps the parameters and captions of the source but not its names and descriptions.
// [Names] is left with the single entry "2=Mine", for the language passed as the last argument,
// and even description 1 reads empty.
TEST_F(ProfileFilesTest, CreatingCopiesIntoAWritableUserFileNamedForTheLanguage)
{
    const std::string source =
        "; kept\n[Names]\n1=Tanks\n2=Cisternas\n[Descriptions]\n1=Bulk\n"
        "[Parameters]\nLoadingProblem=3\nTanks=1\n[Captions 2]\nOrder=Pedido\n";
    WriteFile("System/TANKS.INI", source);
    // The source is made read-only so that a copy which carried the permissions along would
    // produce a profile nobody can edit; the owner_write check below would then fail.
    std::filesystem::permissions(Path("System/TANKS.INI"), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    // The target folder and its parents do not exist at this point, so CreateProfile has to make
    // the whole chain before it can write the file.
    std::filesystem::remove_all(folder.Path() / "User");
    UserProfilesDir = Path("Company/Profiles/User/");

    // The source is given as "tanks" while the file is TANKS.INI: it is found by base name,
    // whatever the case.
    ASSERT_TRUE(CreateProfile("Mine", "tanks", true, 2));
    const std::string created = Path("Company/Profiles/User/Mine.INI");
    const auto perms = std::filesystem::status(created).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    std::vector<std::string> names;
    ASSERT_TRUE(trv::GetProfileSection("Names", created, names));
    EXPECT_EQ(names, std::vector<std::string>{"2=Mine"});
    EXPECT_EQ(GetProfileDescription(1, created), "");
    EXPECT_EQ(GetProfileFlag(created, "LoadingProblem"), 3);
    EXPECT_EQ(trv::GetProfileString("Captions 2", "Order", "", created), "Pedido");
    EXPECT_EQ(ReadFile("System/TANKS.INI"), source);
}

// Three grounds for refusal: a user file of that name exists in any case ("own", "OWN"), the name
// is empty, ".." or holds a separator, or the source profile is not found ("Missing").
TEST_F(ProfileFilesTest, CreatingRefusesAnExistingTargetOrANameThatIsNoFile)
{
    WriteFile("System/STANDARD.INI", "[Names]\n1=Standard\n");
    const std::string existing = "[Names]\n1=Own\n[Parameters]\nTanks=1\n";
    WriteFile("User/own.ini", existing);
    const struct
    {
        const char* name;
        const char* source;
    } cases[] = {
        {"own", "STANDARD"},  {"OWN", "STANDARD"}, {"", "STANDARD"},   {"../escape", "STANDARD"},
        {"a\\b", "STANDARD"}, {"..", "STANDARD"},  {"New", "Missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CreateProfile(c.name, c.source, true, 1));
    }
    EXPECT_EQ(ReadFile("User/own.ini"), existing);
    std::vector<std::string> left;
    // The walk covers the whole test folder, not just User, because "../escape" taken relative to
    // User would land one level up. Any stray or half-made file adds an entry and breaks the
    // comparison.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    // Directory iteration has no defined order. Sorting by character value puts the capitals
    // first, hence "own.ini" at the end.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"STANDARD.INI", "System", "User", "own.ini"}));
}

// Both folders hold the same base name. The first call takes the user file, matched despite its
// lower case; the second finds only the System one and returns false instead of removing it.
TEST_F(ProfileFilesTest, DeletingRemovesOnlyTheUserFile)
{
    WriteFile("System/SAME.INI", "[Names]\n1=System\n");
    WriteFile("User/same.ini", "[Names]\n1=User\n");
    EXPECT_TRUE(DeleteProfile("SAME"));
    EXPECT_FALSE(std::filesystem::exists(Path("User/same.ini")));
    EXPECT_TRUE(std::filesystem::exists(Path("System/SAME.INI")));
    EXPECT_FALSE(DeleteProfile("SAME"));
}

// Absent problem keys read as 0. Writing with language 2 replaces "2=Old" and must leave the entry
// of language 1 as it was.
TEST_F(ProfileFilesTest, TheDistributionStoreWritesOneLineOfDescription)
{
    WriteFile("User/P.INI", "[Names]\n1=P\n[Descriptions]\n1=English\n2=Old\n");
    const std::string file = Path("User/P.INI");
    TProfileDistribution read = ReadProfileDistribution(file, 2);
    EXPECT_EQ(read.loadingProblem, 0);
    EXPECT_EQ(read.deliveryProblem, 0);
    EXPECT_EQ(read.description, "Old");
    read.loadingProblem = 5;
    read.deliveryProblem = 3;
    // An INI value ends with its line, so breaks have to become spaces before the write. All three
    // styles are mixed here, and "\r\n" must give one space, not two.
    read.description = "First line\r\nsecond\nthird\rfourth";
    ASSERT_TRUE(WriteProfileDistribution(file, 2, read));
    const TProfileDistribution back = ReadProfileDistribution(file, 2);
    EXPECT_EQ(back.loadingProblem, 5);
    EXPECT_EQ(back.deliveryProblem, 3);
    EXPECT_EQ(back.description, "First line second third fourth");
    EXPECT_EQ(GetProfileDescription(1, file), "English");
}

// The result is a loading text, then a space and a delivery text. Loading 0 ignores the delivery
// value (0/2), an unknown delivery adds nothing (3/9), and an unknown loading leaves the delivery
// text alone (7/1). Loading 1 has separate texts for deliveries 0 and 1.
TEST_F(ProfileFilesTest, TheExplanationFollowsBothProblems)
{
    // No dictionary: each text shows its key.
    trv::test::ProgramFolder program("trv_profile_explanation");
    trv::ResetDictionary();
    const struct
    {
        int loading;
        int delivery;
        const char* text;
    } cases[] = {
        {0, 2, "NoLoadingDescription"},
        {1, 0, "VehicleDepotAsWarehouseDescriptionDeliveries OnlyDeliveriesExplanation"},
        {1, 1, "VehicleDepotAsWarehouseDescriptionCollections OnlyCollectionsExplanation"},
        {1, 3, "VehicleDepotAsWarehouseDescription DeliveriesAndCollectionsExplanation"},
        {2, 2, "LoadingPointDefinedInEachOrderDescription DeliveriesOrCollectionsExplanation"},
        {3, 9, "LoadingPointSelectedFromAListDescription"},
        {4, 0, "MixNoLoadingAndLoadingPointDefinedInEachOrder OnlyDeliveriesExplanation"},
        {5, 1, "LoadingPointDefinedInEachOrderAndNoLoadDescription OnlyCollectionsExplanation"},
        {7, 1, "OnlyCollectionsExplanation"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileExplanation(c.loading, c.delivery), c.text)
            << c.loading << "/" << c.delivery;
}

// Absent flags read as 0, except ResourcesReturnToBase, which is 1, and VehicleType, which takes
// the second argument of ReadProfileFlags: 1 in the first read, 0 in the other.
TEST_F(ProfileFilesTest, FlagsReadWithTheirDefaultsAndWriteInOrder)
{
    WriteFile("User/P.INI", "[Parameters]\nTanks=1\nToolbar=Standard\n");
    const std::string file = Path("User/P.INI");
    const TProfileFlags flags = ReadProfileFlags(file, 1);
    TProfileFlags expected{};
    expected[ProfileFlagIndex("Tanks")] = 1;
    expected[ProfileFlagIndex("ResourcesReturnToBase")] = 1;
    expected[ProfileFlagIndex("VehicleType")] = 1;
    EXPECT_EQ(flags, expected);
    EXPECT_EQ(ReadProfileFlags(file, 0)[ProfileFlagIndex("VehicleType")], 0);

    // The loaded and the new values are equal, yet every flag is written, since the comparison
    // matters only when the last argument is true. Tanks keeps its line, the foreign Toolbar key
    // survives, and missing flags are appended in a fixed order.
    ASSERT_TRUE(WriteProfileFlags(file, flags, flags, false));
    EXPECT_EQ(ReadFile("User/P.INI"),
              "[Parameters]\nTanks=1\nToolbar=Standard\nQuantitiesControl=0\nPointToPoint=0\n"
              "Teletransporting=0\nResourcesReturnToBase=1\nTimesInOrderLines=0\n"
              "UsingMultiplicativeFactors=0\nCustomerInOrderLines=0\nSortingOrderLines=0\n"
              "TransportCard=0\nAllowToNoServeNonTodayOrders=0\nTimeWindowsIsArrivalAndLeave=0\n"
              "VehicleType=1\n");
}

// With the last argument true, a change to Tanks or QuantitiesControl is dropped without an error:
// the call returns true and the file keeps its bytes.
TEST_F(ProfileFilesTest, AReadOnlyProfileGetsOnlyItsEditableFlagsAndOnlyWhenChanged)
{
    const std::string original = "[Parameters]\nTanks=1\n";
    WriteFile("System/S.INI", original);
    const std::string file = Path("System/S.INI");
    const TProfileFlags loaded = ReadProfileFlags(file, 1);
    TProfileFlags values = loaded;
    values[ProfileFlagIndex("Tanks")] = 0;
    values[ProfileFlagIndex("QuantitiesControl")] = 1;
    ASSERT_TRUE(WriteProfileFlags(file, loaded, values, true));
    EXPECT_EQ(ReadFile("System/S.INI"), original);

    // The two refused changes are still in the values, so this write also shows that they stay out
    // when editable flags are stored beside them.
    values[ProfileFlagIndex("TransportCard")] = 1;
    values[ProfileFlagIndex("VehicleType")] = 0;
    ASSERT_TRUE(WriteProfileFlags(file, loaded, values, true));
    EXPECT_EQ(ReadFile("System/S.INI"), original + "TransportCard=1\nVehicleType=0\n");
}

// The rows come from [Captions] of the definition file, one per line, with anything from "=" on
// cut off, so "Client=ignored" gives the key "Client". The standard word is the translation of the
// key; the new word is read from the profile's section for the language.
TEST_F(ProfileFilesTest, CaptionRowsKeepTheirOwnKeysAndReportAChange)
{
    WriteFile("Profile.def", "; keys\n[Captions]\nOrder\nCustomer\nClient=ignored\n[Other]\nX\n");
    WriteFile("User/P.INI", "[Captions 2]\nCustomer=Client\n[Captions 1]\nOrder=Job\n");
    SetTranslation("Order", "Pedido");
    SetTranslation("Customer", "Cliente");
    SetTranslation("Client", "Cliente");
    const std::string file = Path("User/P.INI");

    std::vector<TProfileCaption> rows = ReadProfileCaptions(file, 2, Path("Profile.def"));
    ASSERT_EQ(rows.size(), 3u);
    // Sorted by standard word; the two rows with the same word stay in file order.
    EXPECT_EQ(rows[0].key, "Customer");
    EXPECT_EQ(rows[0].newWord, "Client");
    EXPECT_EQ(rows[1].key, "Client");
    EXPECT_EQ(rows[2].key, "Order");
    EXPECT_EQ(rows[2].standardWord, "Pedido");
    EXPECT_EQ(rows[2].newWord, "");

    // Starts as true so that the check below proves the call itself clears it when nothing
    // differs.
    bool changed = true;
    ASSERT_TRUE(WriteProfileCaptions(file, 2, rows, changed));
    EXPECT_FALSE(changed);
    rows[1].newWord = "Cuenta\nnueva";
    ASSERT_TRUE(WriteProfileCaptions(file, 2, rows, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(trv::GetProfileString("Captions 2", "Customer", "-", file), "Client");
    EXPECT_EQ(trv::GetProfileString("Captions 2", "Client", "-", file), "Cuenta nueva");
    // The default "-" tells an absent key from an empty one: a row without a new word is stored as
    // an empty entry.
    EXPECT_EQ(trv::GetProfileString("Captions 2", "Order", "-", file), "");
    EXPECT_EQ(trv::GetProfileString("Captions 1", "Order", "-", file), "Job");
}

// The file is found although its name is spelled "profile.DEF" on disk, and the returned path
// keeps that spelling.
TEST_F(ProfileFilesTest, TheDefinitionFileLiesInTheProgramsProfilesFolder)
{
    trv::test::ProgramFolder program("trv_profiles_def");
    program.Write("profiles/profile.DEF", "[Captions]\nOrder\n");
    EXPECT_EQ(ProfileDefinitionFile(), program.File("profiles/profile.DEF"));
}

} // namespace
