// The catalogue's building, widths, formats and planning date, and the kinds Tank set and
// Resource permissions.

#include "params/TrevantorVariables.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "MemoryFieldRecord.h"
#include "ParamsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A folder that is the program folder, with its parameters file, the definitions file and the
// company ACME's override file.
class CatalogueTest : public ParamsFolderTest
{
  protected:
    // The temporary folder must exist before TREVANTOR_HOME can point at it. The definition files
    // and the catalogue are process-wide, so both are reset after the folder and the company alias
    // are in place, and a test starts without what an earlier one left there.
    void SetUp() override
    {
        ParamsFolderTest::SetUp();
        home.Set("TREVANTOR_HOME", folder.Path().string());
        trv::SetCompanyAlias("ACME");
        CFetch::ResetDefinitionFiles();
        ResetTrevantorVariables();
    }
    // The shared state is reset first and the base class's TearDown runs last, mirroring SetUp.
    // Without these resets the next test could see this test's widths, formats, builders or
    // company alias.
    void TearDown() override
    {
        ResetTrevantorVariables();
        CFetch::ResetDefinitionFiles();
        trv::ResetAppGlobals();
        ParamsFolderTest::TearDown();
    }

    trv::test::EnvironmentOverride home;
};

// Covers the whole chain for a width: the company's file, then Data.ini, then MAXCHARS_DEFAULT,
// then the built-in 500.
TEST_F(CatalogueTest, WidthsComeFromTheKeyThenTheDefaultThen500)
{
    // The override file sits under a folder named after the alias given in SetUp, so the name ACME
    // has to be the same in both places.
    std::filesystem::create_directories(folder.Path() / "ACME" / "Configuration");
    WriteFile("Data.ini", "[MAXIMUM_CHARACTERS]\nORDER_CODE=20\nNAME=30\nMAXCHARS_DEFAULT=50\n");
    WriteFile("ACME/Configuration/CustomData.ini", "[MAXIMUM_CHARACTERS]\nNAME=40\n");
    CTrevantorVariables& catalogue = TrevantorVariables();
    catalogue.Init();
    EXPECT_EQ(catalogue.GetMaxChars("ORDER_CODE"), 20);
    EXPECT_EQ(catalogue.GetMaxChars("NAME"), 40); // the company's entry wins
    // OTHER is in neither file, so it takes MAXCHARS_DEFAULT, 50.
    EXPECT_EQ(catalogue.GetMaxChars("OTHER"), 50);

    // The second round drops MAXCHARS_DEFAULT. Rewriting the file is not enough: the definition
    // files and the catalogue are both reset before Init runs again. The accessor is also called
    // afresh instead of reusing the reference taken before the reset.
    WriteFile("Data.ini", "[MAXIMUM_CHARACTERS]\nORDER_CODE=20\n");
    CFetch::ResetDefinitionFiles();
    ResetTrevantorVariables();
    TrevantorVariables().Init();
    EXPECT_EQ(TrevantorVariables().GetMaxChars("ORDER_CODE"), 20);
    EXPECT_EQ(TrevantorVariables().GetMaxChars("OTHER"), 500);
}

TEST_F(CatalogueTest, FormatsReachEveryKeySetAndDialog)
{
    // An empty parameters file must give the default of 2 decimals; the second pass shows that
    // DecimalPrecision replaces it.
    for (const auto& [params, decimals] : std::vector<std::pair<std::string, int>>{
             {"", 2}, {"[Formats]\nDecimalPrecision=3\n", 3}}) {
        SCOPED_TRACE(params);
        WriteFile("Params.ini", params);
        ResetTrevantorVariables();
        CTrevantorVariables& catalogue = TrevantorVariables();
        // The key sets' own constructor groups thousands: Init must undo it.
        catalogue.GetKeySet(KEYS_DRIVER).m_numberFormat1.grouping = 1;
        catalogue.Init();
        // One key set that has a builder, one spare set and the last dialog's columns stand for
        // the three places that Init has to reach. Dialog 11 is the last because 12 gives a null
        // pointer in the next test.
        const CVariablesKeys* targets[] = {&catalogue.GetKeySet(KEYS_DRIVER),
                                           &catalogue.GetKeySet(KEYS_SPARE_2),
                                           catalogue.GetDialogColumns(11)};
        for (const CVariablesKeys* keys : targets) {
            // A fatal assertion, because the pointer is dereferenced straight after.
            ASSERT_NE(keys, nullptr);
            for (const TNumberFormat& format : {keys->m_numberFormat1, keys->m_numberFormat2}) {
                EXPECT_EQ(format.decimals, decimals);
                EXPECT_EQ(format.thousandsSeparator, '\0');
                EXPECT_EQ(format.grouping, 0);
                EXPECT_EQ(format.decimalSeparator, '.');
            }
            EXPECT_EQ(keys->m_strDateFormat, "%d/%m/%Y");
            EXPECT_EQ(keys->m_strMinutesFormat, "%H:%M");
        }
        // Formats through the catalogue's own number format as well: 1234.5 is padded with zeros
        // to the configured decimals and shows no thousands separator.
        EXPECT_EQ(catalogue.m_numberFormat2.FormatWithLeadingZero(1234.5),
                  decimals == 2 ? "1234.50" : "1234.500");
    }
}

// The object that the replaced builders bind their variables to; stopDays is handled as a number
// of minutes in the test below.
struct TStop
{
    int32_t stopDays = 0;
    std::string code;
};

TEST_F(CatalogueTest, BuildersRunInOrderAndTheLaterNameWins)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    // The second number is the set's size when its builder starts. It is expected to be 0, so a
    // builder receives an empty set.
    std::vector<std::pair<int, int>> runs; // slot's entity kind, in run order
    // Every built slot first gets a recording builder. The lambda holds references to runs and the
    // catalogue, which is sound because Init runs while both are still in scope.
    for (int slot = 0; slot < KEYS_BUILT_COUNT; ++slot)
        catalogue.SetBuilder(
            slot, [&runs, &catalogue](CTrevantorVariables& owner, CTrevantorVariablesKeys& keys) {
                EXPECT_EQ(&owner, &catalogue);
                EXPECT_EQ(keys.m_pOwner, &catalogue);
                runs.emplace_back(keys.m_nEntityKind, keys.GetSize());
            });
    // A second SetBuilder on a slot replaces the first, so the truck and stop-point slots no
    // longer add to runs. Both new builders define CODE, which sets up the name clash checked
    // below.
    catalogue.SetBuilder(KEYS_TRUCK, [](CTrevantorVariables&, CTrevantorVariablesKeys& keys) {
        keys.AddString("CODE", VarMember(&TStop::code), 10, "", "", "", 0, 7);
    });
    // The order of the Add calls fixes the indexes used later: CODE is 0, STOP_DAYS 1, the date
    // expression 2 and the day of the week 3.
    catalogue.SetBuilder(KEYS_STOP_POINT, [](CTrevantorVariables& owner,
                                             CTrevantorVariablesKeys& keys) {
        keys.AddString("CODE", VarMember(&TStop::code), owner.GetMaxChars("CODE"), "", "", "", 0,
                       7);
        // Both expressions below refer to this variable by its name, so renaming it here means
        // changing their text too.
        keys.AddIntAsMinutes("STOP_DAYS", VarMember(&TStop::stopDays), "", "", 0, 0, 3);
        keys.AddDateExpression("SCHEDULING_DATE + STOP_DAYS", "", "", trv::OleDate(), 0, 4);
        keys.AddDayOfWeek("#DAYOFWEEK#SCHEDULING_DATE + STOP_DAYS", "", "", trv::OleDate(), 0, 4);
    });
    catalogue.Init();

    // The kinds do not rise steadily (15 comes between 2 and 4), so comparing the whole vector
    // checks the order of the runs and not just which builders ran.
    const std::vector<std::pair<int, int>> expected = {{1, 0},  {2, 0},  {15, 0}, {4, 0},
                                                       {5, 0},  {6, 0},  {9, 0},  {10, 0},
                                                       {12, 0}, {-1, 0}, {14, 0}};
    EXPECT_EQ(runs, expected); // the truck and stop-point builders were replaced
    EXPECT_EQ(catalogue.Lookup("CODE"), &catalogue.GetKeySet(KEYS_STOP_POINT));
    // The replacement builder never sets the kind, so this shows that the set gets it from
    // elsewhere and keeps it when its builder is replaced.
    EXPECT_EQ(catalogue.GetKeySet(KEYS_TRUCK).m_nEntityKind, ENTITY_TRUCK);
    // This test configures no width for CODE, so the builder's call to GetMaxChars during Init
    // gets the fallback of 500.
    EXPECT_EQ(catalogue.GetKeySet(KEYS_STOP_POINT).GetVariable(0)->maximum, 500);
    for (int dialog = 0; dialog < kDialogCount; ++dialog) {
        ASSERT_NE(catalogue.GetDialogColumns(dialog), nullptr);
        // The lists load their columns when they open; the options are built at start-up.
        EXPECT_EQ(catalogue.GetDialogColumns(dialog)->GetColumnCount(), 0);
        EXPECT_NE(catalogue.GetDialogOptions(dialog), nullptr);
    }
    // One past the last dialog gives a null pointer, so callers can test the result.
    EXPECT_EQ(catalogue.GetDialogColumns(12), nullptr);

    // 2000 minutes after the planning day's start fall on the next day, a Thursday.
    catalogue.SetSchedulingDate(trv::OleDate(2026, 12, 9));
    TStop stop;
    // 2000 minutes are one day (1440) and 560 minutes, which is 09:20 on 10 December. The date
    // format shows the day alone.
    stop.stopDays = 2000;
    CTrevantorVariablesKeys& stops = catalogue.GetKeySet(KEYS_STOP_POINT);
    int numeric = 0;
    EXPECT_EQ(stops.FormatValue(2, stop, numeric), "10/12/2026");
    EXPECT_EQ(stops.FormatValue(3, stop, numeric), "J");
    EXPECT_EQ(catalogue.GetDialogColumns(5)->m_strReferenceToken, "SCHEDULING_DATE");
}

// ---- Tank set ----------------------------------------------------------------------------------

struct TLoadLine
{
    std::string product;
    float quantity = 0;
    // In the cases below this is true for a loaded line read without tank identifiers, and false
    // for lines read with identifiers and for the empty filler lines.
    bool withGroup = false;
    // Lets EXPECT_EQ compare whole vectors of lines. Quantities are compared exactly, which works
    // because the tests use small whole numbers.
    bool operator==(const TLoadLine&) const = default;
};

// Stands in for a trailer on both sides: a read calls the setters, which record their arguments
// for the assertions, and a write takes its data from tanks and load through the getters.
class CFakeTrailer : public CTankSetVariable
{
  public:
    // Appends without sorting, so the recorded capacities and rules show the order of the calls.
    // The result is the new tank's index, starting at 0.
    int InsertSortedCapacity(float capacity, int rule) override
    {
        capacities.push_back(capacity);
        rules.push_back(rule);
        tanks.push_back({capacity, 0, 0, 0, rule, "", {}});
        return static_cast<int>(tanks.size()) - 1;
    }
    // Position and value are joined into one text, such as "0=g1", so that one comparison checks
    // both.
    void SetCompatibilityGroup(int position, const std::string& group) override
    {
        groups.push_back(std::to_string(position) + "=" + group);
    }
    void SetTankIdentifier(int position, int identifier) override
    {
        identifiers.push_back(std::to_string(position) + "=" + std::to_string(identifier));
    }
    // The fourth array is left unnamed and is not recorded, so no test here checks it.
    void SetInitialGroups(const CSmartIntArray& perTank, int tanksWithProducts,
                          const CSmartIntArray& initial, const CSmartIntArray&) override
    {
        initialPerTank.assign(perTank.begin(), perTank.end());
        initialTanks = tanksWithProducts;
        initialProducts.assign(initial.begin(), initial.end());
    }
    void AddInitialLoadLine(const std::string& product, float quantity, bool withGroup) override
    {
        load.push_back({product, quantity, withGroup});
    }
    void SetLoaded() override { loaded = true; }
    int GetTankCount() const override { return static_cast<int>(tanks.size()); }
    TTankSetEntry GetTank(int index) const override { return tanks[static_cast<size_t>(index)]; }
    int GetInitialLoadCount() const override { return static_cast<int>(load.size()); }
    void GetInitialLoadLine(int index, std::string& name, float& volume) const override
    {
        name = load[static_cast<size_t>(index)].product;
        volume = load[static_cast<size_t>(index)].quantity;
    }

    std::vector<float> capacities;
    std::vector<int> rules;
    std::vector<std::string> groups;
    std::vector<std::string> identifiers;
    std::vector<int> initialPerTank;
    // Starts at -1 so that a count of 0 handed over can be told from no call at all.
    int initialTanks = -1;
    std::vector<int> initialProducts;
    std::vector<TLoadLine> load;
    bool loaded = false;
    std::vector<TTankSetEntry> tanks; // what GetTank sees
};

// The names carry no mark of their role, so their order ties a key to its meaning.
// COMPARTMENT_RULES must stay last, at index 8, because a test below removes that index to get an
// incomplete list.
CSmartStringArray TankItems()
{
    return FieldNames({"TANKS", "TANKS_IDS", "INITIAL_IFES_FOR_EACH_TANKS", "INITIAL_IFES",
                       "PRODUCTS_LOADED", "QUANTITIES_LOADED", "IFES_FIJOS",
                       "PRODUCT_COMPATIBILITY_GROUPS", "COMPARTMENT_RULES"});
}

// The lambda returns a reference, not a copy, so that a read changes the trailer itself. Being
// generic, it can take a const or a non-const trailer.
TVarAccessorPtr TankAccess()
{
    return VarField<CFakeTrailer>([](auto& t) -> auto& { return AsBase<CTankSetVariable>(t); });
}

TEST(TankSetTest, ReadingHandsTheTanksAndLoadOver)
{
    struct Case
    {
        const char* why;
        CMemoryFieldRecord::Row row;
        std::vector<float> capacities;
        std::vector<std::string> identifiers;
        std::vector<TLoadLine> load;
        bool loaded;
    };
    // With TANKS_IDS, an identifier picks a capacity by its place in TANKS, counted from 0:
    // "0|0|2" over "10|20|30" adds 10 and 30, and the second 0 drops quantity 6 along with product
    // B. Without identifiers all positive capacities are added; if some quantity is positive, the
    // load is filled up with empty lines to the number of tanks, so one loaded tank of three
    // leaves two.
    const Case cases[] = {
        {"capacities of 0 or below add no tank",
         {{"TANKS", "0|-5|10"},
          {"COMPARTMENT_RULES", "1|2|3"},
          {"PRODUCT_COMPATIBILITY_GROUPS", "a|b|c"}},
         {10},
         {},
         {},
         false},
        {"a repeated identifier adds and loads once",
         {{"TANKS", "10|20|30"},
          {"TANKS_IDS", "0|0|2"},
          {"QUANTITIES_LOADED", "5|6|7"},
          {"PRODUCTS_LOADED", "A|B|C"}},
         {10, 30},
         {"0=0", "2=2"},
         {{"A", 5, false}, {"C", 7, false}},
         true},
        {"an identifier that names no tank is skipped",
         {{"TANKS", "10|20|30"}, {"TANKS_IDS", "0|7||"}, {"QUANTITIES_LOADED", "0|6"}},
         {10},
         {"0=0"},
         {},
         false},
        {"one positive quantity of three tanks: one loaded and two empty lines",
         {{"TANKS", "10|20|30"}, {"QUANTITIES_LOADED", "0|5|0"}, {"PRODUCTS_LOADED", "A|B|C"}},
         {10, 20, 30},
         {},
         {{"B", 5, true}, {"", 0, false}, {"", 0, false}},
         false},
        {"no positive quantity, no lines",
         {{"TANKS", "10|20|30"}, {"QUANTITIES_LOADED", "0|0|0"}},
         {10, 20, 30},
         {},
         {},
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.why);
        // New keys and a new trailer for each case, since the trailer's recorded lists only grow.
        CTrevantorVariablesKeys keys;
        keys.AddItemsVariable("", VAR_TANK_SET, TankItems(), kTankSetItems, TankAccess(), -1, "",
                              "", 0, 3);
        CMemoryFieldRecord record;
        record.Current() = test.row;
        CFakeTrailer trailer;
        EXPECT_EQ(keys.ReadFromFetch(trailer, record, 0, nullptr), 1);
        EXPECT_EQ(trailer.capacities, test.capacities);
        EXPECT_EQ(trailer.identifiers, test.identifiers);
        EXPECT_EQ(trailer.load, test.load);
        EXPECT_EQ(trailer.loaded, test.loaded);
    }
}

// The row has no INITIAL_IFES_FOR_EACH_TANKS, so the counts have to come from TANKS_IDS: 2, 0 and
// 1 occur once each, which gives one initial product per tank.
TEST(TankSetTest, InitialProductsPerTankAreDerivedFromTheIdentifiers)
{
    CTrevantorVariablesKeys keys;
    keys.AddItemsVariable("", VAR_TANK_SET, TankItems(), kTankSetItems, TankAccess(), -1, "", "", 0,
                          3);
    CMemoryFieldRecord record;
    record.Current() = {{"TANKS", "10|20|30"},
                        {"TANKS_IDS", "2|0|1"},
                        {"INITIAL_IFES", "4|4|9"},
                        {"COMPARTMENT_RULES", "7"},
                        {"PRODUCT_COMPATIBILITY_GROUPS", "g1"}};
    CFakeTrailer trailer;
    ASSERT_EQ(keys.ReadFromFetch(trailer, record, 0, nullptr), 1);
    EXPECT_EQ(trailer.initialPerTank, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(trailer.initialTanks, 3);
    EXPECT_EQ(trailer.initialProducts, (std::vector<int>{4, 4, 9}));
    EXPECT_EQ(trailer.rules, (std::vector<int>{7, 0, 0})); // a shorter list gives 0
    // A group list that is too short gives the remaining tanks an empty group, just as missing
    // rules become 0.
    EXPECT_EQ(trailer.groups, (std::vector<std::string>{"0=g1", "1=", "2="}));

    // -1 first: no initial products.
    record.Current()["INITIAL_IFES"] = "-1";
    CFakeTrailer other;
    ASSERT_EQ(keys.ReadFromFetch(other, record, 0, nullptr), 1);
    EXPECT_TRUE(other.initialPerTank.empty());
}

TEST(TankSetTest, MissingItemsUsageAndFieldMap)
{
    CMemoryFieldRecord record;
    record.Current() = {{"TANKS", "10"}};
    // Eight item keys: the read and the write of the trailer fail.
    CTrevantorVariablesKeys eight;
    // Uses AddVariable and fills itemNames by hand, so that the list can be left one key short.
    TVarKeyStruct* v = eight.AddVariable("TANKS_VARIABLES", VAR_TANK_SET, TankAccess(), {}, "", "",
                                         0, 3, -1, -1, 1, -1);
    v->itemNames = TankItems();
    v->itemNames.RemoveAt(8);
    CFakeTrailer trailer;
    EXPECT_EQ(eight.ReadFromFetch(trailer, record, 0, nullptr), 0);
    // A trailer without tanks writes nothing and still succeeds, so a tank is needed for the write
    // to show the failure.
    trailer.tanks.push_back({});
    EXPECT_FALSE(eight.WriteToFetch(trailer, record, 0, "", 0, nullptr));

    // The last argument sets the usage: with 2 the variable is written but not read, with 3 it
    // does both. A read that skips the variable still returns 1, unlike the 0 for missing keys.
    CTrevantorVariablesKeys writeOnly;
    writeOnly.AddItemsVariable("TANKS_VARIABLES", VAR_TANK_SET, TankItems(), kTankSetItems,
                               TankAccess(), -1, "", "", 0, 2);
    CFakeTrailer untouched;
    EXPECT_EQ(writeOnly.ReadFromFetch(untouched, record, 0, nullptr), 1);
    EXPECT_TRUE(untouched.capacities.empty());

    CTrevantorVariablesKeys both;
    both.AddItemsVariable("TANKS_VARIABLES", VAR_TANK_SET, TankItems(), kTankSetItems, TankAccess(),
                          -1, "", "", 0, 3);
    // The map does not name TANKS_VARIABLES, so the read passes over the variable and succeeds.
    // The trailer from the previous check can be used again because it is still empty.
    const TFieldMap other = {{"CODE", "CODE"}};
    EXPECT_EQ(both.ReadFromFetch(untouched, record, 1, &other), 1);
    EXPECT_TRUE(untouched.capacities.empty());
}

TEST(TankSetTest, WritingFollowsTheTanksOrder)
{
    CTrevantorVariablesKeys keys;
    keys.AddItemsVariable("", VAR_TANK_SET, TankItems(), kTankSetItems, TankAccess(), -1, "", "", 0,
                          2);
    CFakeTrailer trailer;
    CMemoryFieldRecord empty;
    EXPECT_TRUE(keys.WriteToFetch(trailer, empty, 0, "", 0, nullptr));
    EXPECT_TRUE(empty.writes.empty()); // a trailer without tanks writes nothing

    CSmartIntArray first;
    first.Add(3);
    first.Add(4);
    // The fields run capacity, identifier, number of initial products, fixed product, rule, group
    // and initial products. The first tank's count of 2 matches the two entries in first.
    trailer.tanks = {{10, 1, 2, 5, 0, "g1", first}, {20, 0, 0, 6, 1, "g2", {}}};
    trailer.load = {{"GASOIL", 7, false}};
    CMemoryFieldRecord record;
    ASSERT_TRUE(keys.WriteToFetch(trailer, record, 0, "", 0, nullptr));
    // INITIAL_IFES is written once per tank and before the joined lists, so its key appears twice
    // and the second tank's empty list gives an empty text. A vector of pairs keeps both writes
    // and their order, which a map would lose.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"INITIAL_IFES", "3|4"},
        {"INITIAL_IFES", ""},
        {"TANKS", "10|20"},
        {"TANKS_IDS", "1|0"},
        {"INITIAL_IFES_FOR_EACH_TANKS", "2|0"},
        {"IFES_FIJOS", "5|6"},
        {"PRODUCT_COMPATIBILITY_GROUPS", "g1|g2"},
        {"COMPARTMENT_RULES", "0|1"},
        {"PRODUCTS_LOADED", "GASOIL"},
        {"QUANTITIES_LOADED", "7"},
    };
    EXPECT_EQ(record.writes, expected);
}

// ---- Resource permissions ----------------------------------------------------------------------

class CFakePermissions : public CPermissionListsVariable
{
  public:
    // Copies the four lists in the order of the field names below: resources not allowed, drivers
    // not allowed, allowed resources, allowed drivers.
    void AddOrderResourceCodes(const CSmartSortNoRepeatStringArray& a,
                               const CSmartSortNoRepeatStringArray& b,
                               const CSmartSortNoRepeatStringArray& c,
                               const CSmartSortNoRepeatStringArray& d) override
    {
        lists = {
            {a.begin(), a.end()}, {b.begin(), b.end()}, {c.begin(), c.end()}, {d.begin(), d.end()}};
    }
    // The index is not checked, so list must be from 0 to 3.
    CSmartStringArray GetPermissionList(int list) const override
    {
        CSmartStringArray items;
        for (const std::string& item : lists[static_cast<size_t>(list)])
            items.Add(item);
        return items;
    }
    // The braces give four empty lists, not one list holding a 4, so GetPermissionList works on an
    // object that was never read.
    std::vector<std::vector<std::string>> lists{4};
};

TEST(PermissionsTest, ReadSortedDistinctCutAndWriteOnlyWhatIsThere)
{
    CTrevantorVariablesKeys keys;
    keys.AddItemsVariable("", VAR_RESOURCE_PERMISSIONS,
                          FieldNames({"NON_ALLOWED_RESOURCES", "NON_ALLOWED_DRIVERS",
                                      "ALLOWED_RESOURCES", "ALLOWED_DRIVERS"}),
                          kPermissionItems, VarField<CFakePermissions>([](auto& o) -> auto& {
                              return AsBase<CPermissionListsVariable>(o);
                          }),
                          3, "", "", 0, 3);
    CMemoryFieldRecord record;
    // The codes are cut to 3 characters, the width given above, before repeats are dropped: TRK9
    // and TRK1 both become TRK and merge, and sorting puts AB first. The two fields missing from
    // the row give empty lists.
    record.Current() = {{"NON_ALLOWED_RESOURCES", "TRK9|AB|TRK1|AB"}, {"ALLOWED_DRIVERS", "D1"}};
    CFakePermissions order;
    ASSERT_EQ(keys.ReadFromFetch(order, record, 0, nullptr), 1);
    const std::vector<std::vector<std::string>> expected = {{"AB", "TRK"}, {}, {}, {"D1"}};
    EXPECT_EQ(order.lists, expected);

    CMemoryFieldRecord out;
    ASSERT_TRUE(keys.WriteToFetch(order, out, 0, "", 0, nullptr));
    // The two empty lists produce no write at all, not even an empty text.
    const std::vector<std::pair<std::string, std::string>> written = {
        {"NON_ALLOWED_RESOURCES", "AB|TRK"}, {"ALLOWED_DRIVERS", "D1"}};
    EXPECT_EQ(out.writes, written);

    // With all four lists empty the write still reports success and leaves the record untouched.
    CFakePermissions none;
    CMemoryFieldRecord nothing;
    ASSERT_TRUE(keys.WriteToFetch(none, nothing, 0, "", 0, nullptr));
    EXPECT_TRUE(nothing.writes.empty());
}

} // namespace
