// The customizable dialogs' columns over the model's key sets: built-in and saved layouts, the
// column sets, the options models and the columns file rewritten at start-up.

#include "../KLV/TraceCapture.h"
#include "CatalogueModelTest.h"
#include "MemoryFieldRecord.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/Condicionantes.h"
#include "model/StopPoint.h"
#include "model/VariableBuilders.h"
#include "params/ColumnLayoutEditor.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names ToNames(const CSmartStringArray& items)
{
    return Names(items.begin(), items.end());
}

Names KeysOf(const TVarsShowed& options)
{
    return ToNames(options.keyNames);
}

// The catalogue over the model's key sets, with a columns file in a folder of the test's own and
// two requirement definitions and one of each additional information.
class DialogColumnsTest : public CatalogueModelTest
{
  protected:
    // Gives the global ColumnsFilePath a file that does not exist yet and loads the definition
    // lists. The catalogue itself is built later by Start, so a test can write its columns file or
    // change parameters first.
    void SetUp() override
    {
        CatalogueModelTest::SetUp();
        columnsFile = folder.File("Columns.ini");
        ColumnsFilePath = columnsFile;
        LoadRequirements({"FRIDGE", "AXLES"});
        source.tables["ADDITIONAL_ORDERS_INFO"] = {{{"REQ_NAME", "REMARK"}}};
        source.tables["ADDITIONAL_ORDERS_LINES_INFO"] = {{{"REQ_NAME", "BATCH"}}};
        source.tables["ADDITIONAL_RESOURCES_INFO"] = {{{"REQ_NAME", "DEPOT"}}};
        orderInfo.LoadDefinitions(source, true, nullptr, false);
        lineInfo.LoadDefinitions(source, true, nullptr, false);
        resourceInfo.LoadDefinitions(source, true, nullptr, false);
    }
    void TearDown() override
    {
        // ColumnsFilePath is a global that outlives the fixture. Left set, it would point a later
        // test's catalogue at this test's folder.
        ColumnsFilePath.clear();
        CatalogueModelTest::TearDown();
    }

    // Replaces the requirement definitions with one BOOL requirement per name, in the order given,
    // so that index 0 of ORDER_REQUIREMENTS[n] is the first name. The list object stays the same
    // one that Start hands to the key sets, so a catalogue already running sees the new
    // definitions without being built again.
    void LoadRequirements(const Names& names)
    {
        auto& rows = source.tables["REQUIREMENTS"];
        rows.clear();
        for (const std::string& name : names)
            rows.push_back({{"REQ_NAME", name}, {"REQ_TYPE", "BOOL"}});
        requirements.LoadDefinitions(source, true, nullptr, false);
    }

    // The program starting: a new catalogue built over the columns file as it stands.
    CTrevantorVariables& Start()
    {
        // The old catalogue goes first, so nothing loaded before leaks into the new one. The
        // definition lists and the builders have to be in place before Init, because the built-in
        // layouts end with columns counted from those definitions and Init reads and rewrites the
        // columns file. Take the catalogue's reference, and any options or columns got from it,
        // anew after each call.
        ResetTrevantorVariables();
        CTrevantorVariables& catalogue = TrevantorVariables();
        for (int slot = 0; slot < KEYS_BUILT_COUNT; ++slot) {
            CTrevantorVariablesKeys& keys = catalogue.GetKeySet(slot);
            keys.SetDefinitionList(VAR_REQUIREMENTS, &requirements);
            keys.SetDefinitionList(VAR_ORDER_INFO, &orderInfo);
            keys.SetDefinitionList(VAR_ORDER_LINE_INFO, &lineInfo);
            keys.SetDefinitionList(VAR_RESOURCE_INFO, &resourceInfo);
        }
        InstallVariableBuilders(catalogue);
        catalogue.Init();
        return catalogue;
    }

    void WriteColumns(const std::string& text) { folder.Write("Columns.ini", text); }
    std::string ReadColumns() const { return trv::test::ReadFileBytes(columnsFile); }
    // Reads one key of the dialogs' section. The default text tells a key that is absent from one
    // that is present but empty, which matters where a discarded layout is written back as empty
    // values.
    std::string Saved(const std::string& key) const
    {
        return trv::GetProfileString("Customizable dialogs", key, "<missing>", columnsFile);
    }

    // The key names of a dialog's column set, in column order.
    static Names ColumnNames(int dialog)
    {
        // Reads the columns currently held for the dialog and loads nothing itself, so the answer
        // is that of the last Load. Hidden columns are not among them, while a group-by column is.
        Names names;
        const TTrevantorVariablesShowed* columns = TrevantorVariables().GetDialogColumns(dialog);
        for (int i = 0; i < columns->GetColumnCount(); ++i)
            names.push_back(columns->GetVariable(i)->GetKeyName());
        return names;
    }

    static int Load(int dialog, bool* builtIn = nullptr, bool allShown = false)
    {
        // Starts at -1 so that a load which never sets the count cannot pass for one that gave
        // zero columns. The count is returned, and whether the built-in layout was used goes out
        // through builtIn when the caller asks for it.
        int count = -1;
        const bool used = TrevantorVariables().LoadDialogColumns(dialog, count, allShown);
        if (builtIn)
            *builtIn = used;
        return count;
    }

    trv::test::TempFolder folder{"trv_columns"};
    std::string columnsFile;
    CMemoryRecordSource source;
    CListaCondicionantes requirements;
    CListaAddOrdersInfo orderInfo;
    CListaAddOrdersLinesInfo lineInfo;
    CListaAddResourcesInfo resourceInfo;
};

TEST_F(DialogColumnsTest, AnEmptyFileGivesTheBuiltInLayoutsAndIsRewrittenAtStartUp)
{
    // The fixture's parameters are the constructor's: order types, warehouses, stop dates and
    // quantities are out of use, so the built-in layouts load those columns hidden.
    WriteColumns("; the user's notes\n"
                 "[Other]\n"
                 "Key = kept as it stands ; comment\n"
                 "\n"
                 "[Customizable dialogs]\n"
                 "; layouts follow\n");
    Start();
    // The whole file is compared byte by byte, so the comparison covers the notes and the other
    // section as well as the layouts. A deliberate change to a built-in layout needs the golden
    // file changed with it.
    const std::string golden =
        trv::test::ReadFileBytes(trv::test::TestDataDir() + "/columns/Columns.ini");
    // An empty golden text would mean there is nothing to compare with, so the test stops here and
    // does not go on to a misleading comparison.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadColumns(), golden);
    for (int dialog = 0; dialog < kDialogCount; ++dialog) {
        bool builtIn = false;
        EXPECT_GT(Load(dialog, &builtIn), 0) << dialog;
        EXPECT_TRUE(builtIn) << dialog;
    }
    // Seven columns are left once the hidden ones are dropped. Other tests here expect the same 7
    // as the sign that the orders' built-in layout was loaded.
    EXPECT_EQ(ColumnNames(DIALOG_ORDERS),
              (Names{"ORDER_CODE", "CUSTOMER_NAME", "CUSTOMER_CITY", "CUSTOMER_CP", "CUSTOMER_TIME",
                     "TOTAL_QUANTITY", "TOTAL_VOLUME"}));
    // Starting again over the rewritten file changes nothing.
    Start();
    EXPECT_EQ(ReadColumns(), golden);
}

TEST_F(DialogColumnsTest, WithoutAColumnsFileTheBuiltInLayoutsServeAndNothingIsWritten)
{
    // Clearing the path must come before Start, since Init would otherwise create the file. The
    // last check looks at the path the fixture had prepared.
    ColumnsFilePath.clear();
    Start();
    bool builtIn = false;
    EXPECT_EQ(Load(DIALOG_ORDERS, &builtIn), 7);
    EXPECT_TRUE(builtIn);
    EXPECT_FALSE(std::filesystem::exists(columnsFile));
}

TEST_F(DialogColumnsTest, BuiltInLayoutsEndWithOneHiddenColumnPerAdditionalValue)
{
    CTrevantorVariables& catalogue = Start();
    struct Case
    {
        int dialog;
        // The tail starts with a comma so that the last listed name is matched whole and no column
        // can slip in between it and the additional ones.
        std::string tail; // the last listed column, then the additional values
        int added;
    };
    // The number added follows from the fixture's definitions: two requirements and one of each
    // additional information. Orders get 2 + 1 + 1 = 4, as they take both the order and the line
    // values; scheduled resources and stop points get 2 + 1 = 3, and warehouses just the 2
    // requirements.
    const Case cases[] = {
        {DIALOG_ORDERS,
         ",PLATAFORMA_DISTRIBUCION_COST,ORDER_REQUIREMENTS[0],ORDER_REQUIREMENTS[1],"
         "ORDER_INFORMATIVE_VALUES[0],ORDER_LINE_INFORMATIVE_VALUES[0]",
         4},
        {DIALOG_SCHEDULED_RESOURCES,
         ",RESOURCE_FICTITIOUS,RESOURCE_REQUIREMENTS[0],RESOURCE_REQUIREMENTS[1],"
         "RESOURCE_INFORMATIVE_VALUES[0]",
         3},
        {DIALOG_WAREHOUSES,
         ",WAREHOUSE_COUNTRY,WAREHOUSE_REQUIREMENTS[0],WAREHOUSE_REQUIREMENTS[1]", 2},
        {DIALOG_STOP_POINTS,
         ",SUBTRIP_NUMBER,ORDER_REQUIREMENTS[0],ORDER_REQUIREMENTS[1],ORDER_INFORMATIVE_VALUES[0]",
         3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.dialog);
        std::string names;
        std::string flags;
        std::string widths;
        catalogue.GetDefaultLayout(test.dialog, names, flags, widths);
        EXPECT_TRUE(names.ends_with(test.tail)) << names;
        std::string hidden;
        std::string automatic;
        // Builds the expected ends of the flag and width lists, one item per added column: for 2
        // columns ",F,F" and ",-1,-1". The three lists run in parallel, so a missing item in one
        // would shift the meaning of the others.
        for (int i = 0; i < test.added; ++i) {
            hidden += ",F";
            automatic += ",-1";
        }
        EXPECT_TRUE(flags.ends_with(hidden)) << flags;
        EXPECT_TRUE(widths.ends_with(automatic)) << widths;
    }
}

TEST_F(DialogColumnsTest, RequirementColumnsBeyondTheDefinitionsAreDroppedOnReading)
{
    // Five definitions make the indexes 0 to 4 valid, so each column of the layout below loads at
    // first, whatever the order of the indexes.
    LoadRequirements({"A", "B", "C", "D", "E"});
    const std::string layout = "[Customizable dialogs]\n"
                               "0=ORDER_CODE,ORDER_REQUIREMENTS[0],ORDER_REQUIREMENTS[3],"
                               "ORDER_REQUIREMENTS[4],ORDER_REQUIREMENTS[2]\n"
                               "0_BOOLS=T,T,T,T,T\n"
                               "0_WIDTHS=10,11,12,13,14\n"
                               "0_DEFAULT=NO\n";
    WriteColumns(layout);
    CTrevantorVariables& catalogue = Start();
    EXPECT_EQ(Load(DIALOG_ORDERS), 5);

    // Two definitions go: the same saved layout now reads three columns.
    LoadRequirements({"A", "B", "C"});
    // The start-up rewrote the file, so the user's layout is written again. No new Start follows:
    // the same catalogue must judge the names against the definitions as they are now.
    WriteColumns(layout);
    CSmartStringArray names;
    CSmartIntArray flags;
    CSmartStringArray widths;
    // The false result says the saved layout was used and not the built-in one. With three
    // definitions the indexes 3 and 4 are out of range and go, and each takes its flag and width
    // along: the widths 10,11,12,13,14 become 10,11,14, so index 2 keeps its own 14.
    EXPECT_FALSE(catalogue.ReadDialogLayout(DIALOG_ORDERS, names, flags, widths, false, false));
    EXPECT_EQ(ToNames(names),
              (Names{"ORDER_CODE", "ORDER_REQUIREMENTS[0]", "ORDER_REQUIREMENTS[2]"}));
    EXPECT_EQ(ToNames(widths), (Names{"10", "11", "14"}));
    // Each requirement column shows its own definition.
    ASSERT_EQ(Load(DIALOG_ORDERS), 3);
    const TTrevantorVariablesShowed& columns = *catalogue.GetDialogColumns(DIALOG_ORDERS);
    // The caption comes from the index in the name and not from the column's place: the third
    // column is ORDER_REQUIREMENTS[2] and shows "C", the third definition.
    EXPECT_EQ(columns.GetVariable(1)->GetCaption(), "A");
    EXPECT_EQ(columns.GetVariable(2)->GetCaption(), "C");
    EXPECT_EQ(columns.GetColumnWidth(2), "14");
    std::string defaults;
    std::string defaultFlags;
    std::string defaultWidths;
    // The built-in layout is made from the current definitions too, so it ends at index 2 although
    // this catalogue was started with five.
    catalogue.GetDefaultLayout(DIALOG_ORDERS, defaults, defaultFlags, defaultWidths);
    EXPECT_EQ(defaults.find("ORDER_REQUIREMENTS[3]"), std::string::npos);
    EXPECT_NE(defaults.find("ORDER_REQUIREMENTS[2]"), std::string::npos);
}

TEST_F(DialogColumnsTest, AnUnusableSavedLayoutFallsBackAndIsTraced)
{
    const struct
    {
        const char* flags;
        const char* widths;
    } cases[] = {
        {"T,T", "10"},      // fewer widths than names
        {"T,X", "10,20"},   // a letter that is no flag
        {"T,t", "10,20"},   // flags are upper case
        {"T,T,T", "10,20"}, // more flags than names
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.flags) + " / " + test.widths);
        // Each case begins from an empty file, because the case before it left empty lists and a
        // default flag of "NO" behind.
        WriteColumns("");
        Start();
        // The comma operator loads the built-in layout first and then takes its names, which serve
        // below as the columns that must survive a failed load.
        const Names builtIn = (Load(DIALOG_ORDERS), ColumnNames(DIALOG_ORDERS));
        ASSERT_FALSE(builtIn.empty());

        const std::string names = "ORDER_CODE,CUSTOMER_NAME";
        WriteColumns("[Customizable dialogs]\n0=" + names + "\n0_BOOLS=" + test.flags +
                     "\n0_WIDTHS=" + test.widths + "\n0_DEFAULT=NO\n");
        bool usedBuiltIn = true;
        // The unusable layout is read directly, with no start-up rewrite in between. It gives a
        // count of 0 and does not report the built-in layout. The fallback comes later, after the
        // next start has emptied the saved lists.
        EXPECT_EQ(Load(DIALOG_ORDERS, &usedBuiltIn), 0);
        EXPECT_FALSE(usedBuiltIn);
        EXPECT_EQ(ColumnNames(DIALOG_ORDERS), builtIn); // the previous columns stay

        {
            // The capture has its own scope around the start, so the one message expected is the
            // one about this layout. It has to quote all three lists as saved, since the rewrite
            // that follows wipes them from the file.
            TraceCapture trace(1);
            Start();
            EXPECT_EQ(TrevantorVariables().GetDialogOptions(DIALOG_ORDERS)->GetCount(), 0);
            const std::vector<std::string> messages = trace.Messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("0=" + names), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find(std::string("0_BOOLS=") + test.flags), std::string::npos);
            EXPECT_NE(messages[0].find(std::string("0_WIDTHS=") + test.widths), std::string::npos);
        }
        // The options came out empty, so the rewrite stores three empty lists and leaves the
        // default flag alone. Empty names then make the load use the built-in layout even though
        // the flag says "NO".
        EXPECT_EQ(Saved("0"), "");
        EXPECT_EQ(Saved("0_BOOLS"), "");
        EXPECT_EQ(Saved("0_WIDTHS"), "");
        EXPECT_EQ(Saved("0_DEFAULT"), "NO");
        EXPECT_EQ(Load(DIALOG_ORDERS, &usedBuiltIn), static_cast<int>(builtIn.size()));
        EXPECT_TRUE(usedBuiltIn);
    }
}

TEST_F(DialogColumnsTest, TheDefaultFlagChoosesBetweenSavedAndBuiltIn)
{
    // The values that choose the built-in layout all begin with a capital Y. A lower-case "yes",
    // an empty value and "NO" keep the saved layout.
    const struct
    {
        const char* flag;
        bool builtIn;
    } cases[] = {{"Yes", true}, {"YES", true}, {"Y", true},
                 {"NO", false}, {"", false},   {"yes", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.flag);
        WriteColumns(std::string("[Customizable dialogs]\n0=ORDER_CODE\n0_BOOLS=T\n0_WIDTHS=10\n"
                                 "0_DEFAULT=") +
                     test.flag + "\n");
        trv::ClearProfileCache();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        // With the path set, Init would rewrite the one-column layout before Load could read it.
        // The path is put back straight after, because Load needs the file.
        ColumnsFilePath.clear(); // build without rewriting the file
        TrevantorVariables().Init();
        ColumnsFilePath = columnsFile;
        // Starts as the opposite of the expected answer, so an output that was never set makes the
        // check fail.
        bool builtIn = !test.builtIn;
        EXPECT_EQ(Load(DIALOG_ORDERS, &builtIn), test.builtIn ? 7 : 1);
        EXPECT_EQ(builtIn, test.builtIn);
        EXPECT_EQ(TrevantorVariables().GetDialogColumns(DIALOG_ORDERS)->m_bDefaultsUsed != 0,
                  test.builtIn);
    }
}

TEST_F(DialogColumnsTest, NamesInParenthesesAndUnknownNamesGiveNoColumn)
{
    // Parentheses keep a name that contains a comma together, so the list holds four names and not
    // five, matching the four flags and widths. The blanks around "T" and "30" are there to show
    // that they are trimmed.
    WriteColumns("[Customizable dialogs]\n"
                 "0=ORDER_CODE,(CUSTOMER_START_TIME,CUSTOMER_END_TIME),NO_SUCH_NAME,CUSTOMER_NAME\n"
                 "0_BOOLS=T, T ,T,F\n"
                 "0_WIDTHS=10,20, 30 ,40\n");
    CTrevantorVariables& catalogue = Start();
    CSmartStringArray names;
    CSmartIntArray flags;
    CSmartStringArray widths;
    // The start-up rewrite left the two names out: read the user's layout again.
    WriteColumns("[Customizable dialogs]\n"
                 "0=ORDER_CODE,(CUSTOMER_START_TIME,CUSTOMER_END_TIME),NO_SUCH_NAME,CUSTOMER_NAME\n"
                 "0_BOOLS=T, T ,T,F\n"
                 "0_WIDTHS=10,20, 30 ,40\n");
    EXPECT_FALSE(catalogue.ReadDialogLayout(DIALOG_ORDERS, names, flags, widths, false, false));
    // Reading a layout only splits it and checks its form. Names the catalogue does not know are
    // still returned here and are dropped later, when the columns or the options are built.
    EXPECT_EQ(ToNames(names), (Names{"ORDER_CODE", "CUSTOMER_START_TIME,CUSTOMER_END_TIME",
                                     "NO_SUCH_NAME", "CUSTOMER_NAME"}));
    EXPECT_EQ((std::vector<int>(flags.begin(), flags.end())), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(ToNames(widths), (Names{"10", "20", "30", "40"}));
    // Of the four names one is left: the parenthesised and the unknown name match no variable, and
    // CUSTOMER_NAME is flagged hidden.
    EXPECT_EQ(Load(DIALOG_ORDERS), 1);
    EXPECT_EQ(ColumnNames(DIALOG_ORDERS), Names{"ORDER_CODE"});

    ASSERT_TRUE(catalogue.BuildColumnOptions(DIALOG_ORDERS, false));
    const TVarsShowed& options = *catalogue.GetDialogOptions(DIALOG_ORDERS);
    for (const char* name : {"CUSTOMER_START_TIME,CUSTOMER_END_TIME", "NO_SUCH_NAME"})
        EXPECT_EQ(options.keyNames.FindFrom(0, name), -1) << name;

    // A key name holding "," is written in parentheses and read back as one name.
    TVarsShowed& edited = *catalogue.GetDialogOptions(DIALOG_ORDERS);
    const int entry = edited.keyNames.FindFrom(0, "CUSTOMER_NAME");
    ASSERT_GE(entry, 0);
    // The options have no entry for the parenthesised name read above, so an existing entry is
    // renamed to get a comma into the written list.
    edited.keyNames[entry] = "A,B";
    catalogue.RewriteDialogLayout(DIALOG_ORDERS);
    // The commas around the parentheses show that the name is written as a single item between its
    // neighbours.
    EXPECT_NE(Saved("0").find(",(A,B),"), std::string::npos) << Saved("0");
    catalogue.ReadDialogLayout(DIALOG_ORDERS, names, flags, widths, false, false);
    EXPECT_GE(names.FindFrom(0, "A,B"), 0);
}

TEST_F(DialogColumnsTest, ABuiltInLayoutHidesColumnsOutOfUseAndASavedOneKeepsThem)
{
    // DeliveryProblem 0 and 1 put the order type out of use and 2 puts it in use. The last case
    // has it out of use again but saved as shown by the user, and the user's flag wins.
    const struct
    {
        int deliveryProblem;
        const char* saved; // "" for the built-in layout
        bool shown;
    } cases[] = {
        {0, "", false},
        {1, "", false},
        {2, "", true},
        {0, "[Customizable dialogs]\n0=ORDER_CODE,ORDER_TYPE\n0_BOOLS=T,T\n0_WIDTHS=-1,-1\n", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.deliveryProblem);
        UserParameters().DeliveryProblem = test.deliveryProblem;
        WriteColumns(test.saved);
        CTrevantorVariables& catalogue = Start();
        CSmartStringArray names;
        CSmartIntArray flags;
        CSmartStringArray widths;
        catalogue.ReadDialogLayout(DIALOG_ORDERS, names, flags, widths, false, false);
        const int column = names.FindFrom(0, "ORDER_TYPE");
        // The column is in the layout in each case and only its flag differs. Without this check a
        // result of -1 would be used as an index below.
        ASSERT_GE(column, 0);
        EXPECT_EQ(flags[column] != 0, test.shown);
        Load(DIALOG_ORDERS);
        const Names loaded = ColumnNames(DIALOG_ORDERS);
        EXPECT_EQ(std::find(loaded.begin(), loaded.end(), "ORDER_TYPE") != loaded.end(),
                  test.shown);
    }
}

TEST_F(DialogColumnsTest, TheGroupByColumnIsLoadedButNotShown)
{
    // In dialog 4 the flag "S" marks the group-by column and 4_TOTALS_FILTER holds its key. Dialog
    // 2 has the same flag on the same key, to show that the mark has its special meaning in dialog
    // 4 alone.
    WriteColumns("[Customizable dialogs]\n"
                 "4=TRAILER_CODE,DRIVER_NAME,TOTAL_KM\n"
                 "4_BOOLS=T,S,T\n"
                 "4_WIDTHS=70,90,50\n"
                 "4_DEFAULT=NO\n"
                 "4_TOTALS_FILTER=DRIVER_NAME\n"
                 "2=TRAILER_CODE,DRIVER_NAME\n"
                 "2_BOOLS=T,S\n"
                 "2_WIDTHS=70,90\n");
    CTrevantorVariables& catalogue = Start();
    EXPECT_EQ(catalogue.m_strGroupByKey, "DRIVER_NAME");
    EXPECT_EQ(Saved("4_TOTALS_FILTER"), "DRIVER_NAME");
    EXPECT_EQ(Saved("4_DEFAULT"), "NO");

    // The rewrite put the leading driver's code first, in the first saved column's place.
    ASSERT_EQ(Load(DIALOG_SCHEDULED_RESOURCES), 3);
    EXPECT_EQ(ColumnNames(DIALOG_SCHEDULED_RESOURCES),
              (Names{"DRIVER_CODE", "DRIVER_NAME", "TOTAL_KM"}));
    // The group-by column keeps its place among the loaded columns, at index 1, but has no shown
    // variable and no width. So of the widths 70, 90 and 50 the grid gets 70 and 50, and a loaded
    // column's index is not always its index in the grid.
    const int group = 1;
    EXPECT_TRUE(catalogue.GetScheduledResourcesVariable(group)->usageMask & kGroupByUsage);
    EXPECT_EQ(catalogue.GetShownColumnVariable(DIALOG_SCHEDULED_RESOURCES, group), nullptr);
    CSmartStringArray widths;
    catalogue.GetShownColumnWidths(DIALOG_SCHEDULED_RESOURCES, widths);
    EXPECT_EQ(ToNames(widths), (Names{"70", "50"}));
    const TVarsShowed& options = *catalogue.GetDialogOptions(DIALOG_SCHEDULED_RESOURCES);
    EXPECT_EQ(options.states[options.keyNames.FindFrom(0, "DRIVER_NAME")], 3);

    // Elsewhere "S" is just a shown column.
    Load(DIALOG_RESOURCES);
    const Names resources = ColumnNames(DIALOG_RESOURCES);
    const auto driver = std::find(resources.begin(), resources.end(), "DRIVER_NAME");
    ASSERT_NE(driver, resources.end());
    EXPECT_NE(catalogue.GetShownColumnVariable(DIALOG_RESOURCES,
                                               static_cast<int>(driver - resources.begin())),
              nullptr);
}

TEST_F(DialogColumnsTest, TheScheduledTripsShowOnlyTheFirstColumnSet)
{
    CTrevantorVariables& catalogue = Start();
    // The usages of the second set are refused for the scheduled trips and accepted for the
    // resources. Usages that just read or write give no column, the group-by bit cancels a shown
    // usage, and kDialogCount, one past the last dialog, is refused instead of being used as an
    // index.
    const struct
    {
        int dialog;
        int usage;
        bool shown;
    } cases[] = {
        {DIALOG_SCHEDULED_TRIPS, VAR_USE_SHOWN_SECOND, false},
        {DIALOG_SCHEDULED_TRIPS, VAR_USE_LEADING_SECOND, false},
        {DIALOG_SCHEDULED_TRIPS, VAR_USE_SHOWN, true},
        {DIALOG_SCHEDULED_TRIPS, VAR_USE_LEADING, true},
        {DIALOG_RESOURCES, VAR_USE_SHOWN_SECOND, true},
        {DIALOG_RESOURCES, VAR_USE_LEADING_SECOND, true},
        {DIALOG_RESOURCES, VAR_USE_READ | VAR_USE_WRITE, false},
        {DIALOG_SCHEDULED_RESOURCES, VAR_USE_SHOWN | kGroupByUsage, false},
        {kDialogCount, VAR_USE_SHOWN, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(catalogue.IsColumnUsage(test.dialog, test.usage), test.shown)
            << test.dialog << " " << test.usage;
}

TEST_F(DialogColumnsTest, TheStopDateBringsItsPartFirstAndShowsThePlanningDatePlusTheArrival)
{
    // Brings the stop dates into use; with the fixture's own parameters the built-in layout would
    // load this column hidden and the search below would fail.
    UserParameters().SchedulingTime = 1;
    CTrevantorVariables& catalogue = Start();
    Load(DIALOG_SCHEDULED_TRIPS);
    const Names names = ColumnNames(DIALOG_SCHEDULED_TRIPS);
    const auto date = std::find(names.begin(), names.end(), "SCHEDULING_DATE + STOP_DAYS");
    ASSERT_NE(date, names.end());
    // The column before this one is read next, so the date must not be the first.
    ASSERT_NE(date, names.begin());
    EXPECT_EQ(*(date - 1), "STOP_DAYS");
    const int column = static_cast<int>(date - names.begin());
    const TTrevantorVariablesShowed& columns = *catalogue.GetDialogColumns(DIALOG_SCHEDULED_TRIPS);
    // STOP_DAYS is loaded because the date is computed from it, and it does not appear in the
    // grid: its width is empty and it has no shown variable. The date column itself keeps its
    // width of 70.
    EXPECT_EQ(columns.GetColumnWidth(column - 1), "");
    EXPECT_EQ(columns.GetColumnWidth(column), "70");
    EXPECT_EQ(catalogue.GetShownColumnVariable(DIALOG_SCHEDULED_TRIPS, column - 1), nullptr);
    EXPECT_EQ(catalogue.GetScheduledTripsEntityKind(column), ENTITY_STOP_POINT);

    catalogue.SetSchedulingDate(trv::OleDate(2026, 12, 9));
    CStopPoint stop;
    // The start is in minutes counted from the planning date: 2000 = 1440 + 560, one whole day and
    // 9 h 20 min. The 9th of December plus that one day gives 10/12/2026, written day first.
    stop.start = 2000; // the next day, 09:20
    int notApplicable = 0;
    int numeric = 0;
    EXPECT_EQ(
        catalogue.GetVariableText(DIALOG_SCHEDULED_TRIPS, column, stop, notApplicable, numeric, -1),
        "10/12/2026");
    EXPECT_EQ(notApplicable, 0);
}

TEST_F(DialogColumnsTest, TheOptionsFollowTheSavedLayoutAndTheGridsWidthsAreStored)
{
    WriteColumns("[Customizable dialogs]\n"
                 "2=TRAILER_CODE,TRUCK_BASE_CITY,DRIVER_NAME,NOT_THERE,TRAILER_CAPACITY\n"
                 "2_BOOLS=T,T,S,T,F\n"
                 "2_WIDTHS=11,22,33,44,55\n"
                 "2_DEFAULT=NO\n");
    CTrevantorVariables& catalogue = Start();
    // One entry of the resource grid starts shown (the driver's code): it takes the first
    // place and the first width, whatever the saved column there; the saved columns follow.
    const TVarsShowed& options = *catalogue.GetDialogOptions(DIALOG_RESOURCES);
    // A position of 0 stands for a column that is not in the final saved order and must come after
    // place 4. NOT_THERE takes no place, so TRAILER_CAPACITY, fifth in the file, moves up to 4 and
    // still keeps its own width of 55. TRAILER_CODE lost its place to the driver's code and is
    // hidden with the automatic width.
    const struct
    {
        const char* key;
        unsigned position;
        int state;
        const char* width;
    } expected[] = {
        {"DRIVER_CODE", 1, 1, "11"},  {"TRUCK_BASE_CITY", 2, 2, "22"},
        {"DRIVER_NAME", 3, 3, "33"},  {"TRAILER_CAPACITY", 4, 0, "55"},
        {"TRAILER_CODE", 0, 0, "-1"}, // placed after them, in model order
    };
    for (const auto& entry : expected) {
        SCOPED_TRACE(entry.key);
        const int index = options.keyNames.FindFrom(0, entry.key);
        ASSERT_GE(index, 0);
        if (entry.position != 0)
            EXPECT_EQ(options.order[index], entry.position);
        else
            EXPECT_GT(options.order[index], 4u);
        EXPECT_EQ(options.states[index], entry.state);
        EXPECT_EQ(options.widths[index], entry.width);
    }
    EXPECT_TRUE(
        Saved("2").starts_with("DRIVER_CODE,TRUCK_BASE_CITY,DRIVER_NAME,TRAILER_CAPACITY,"));
    EXPECT_TRUE(Saved("2_BOOLS").starts_with("T,T,S,F,"));
    EXPECT_TRUE(Saved("2_WIDTHS").starts_with("11,22,33,55,"));

    // The grid shows the three shown columns; a width list of another length changes nothing.
    ASSERT_EQ(Load(DIALOG_RESOURCES), 3);
    CSmartIntArray grid;
    grid.Add(101);
    grid.Add(102);
    // Three columns are shown and the grid offers two widths, so the widths cannot be paired with
    // columns and the stored ones stay as they are.
    catalogue.WriteDialogLayout(DIALOG_RESOURCES, &grid, 3);
    EXPECT_TRUE(Saved("2_WIDTHS").starts_with("11,22,33,55,"));
    grid.Add(103);
    // With three widths for three shown columns the pairing holds. The hidden TRAILER_CAPACITY has
    // no grid width, so its saved 55 gives way to the built-in -1.
    catalogue.WriteDialogLayout(DIALOG_RESOURCES, &grid, 3);
    // Shown columns take the grid's widths; others of the built-in layout its widths.
    EXPECT_TRUE(Saved("2_WIDTHS").starts_with("101,102,103,-1,")) << Saved("2_WIDTHS");
    CSmartStringArray widths;
    catalogue.GetShownColumnWidths(DIALOG_RESOURCES, widths);
    EXPECT_EQ(ToNames(widths), (Names{"101", "102", "103"}));

    // Back to the built-in layout for the columns tab.
    ASSERT_TRUE(catalogue.BuildColumnOptions(DIALOG_RESOURCES, true));
    EXPECT_NE(catalogue.GetDialogColumns(DIALOG_RESOURCES)->m_bDefaultsUsed, 0);
    const int city = options.keyNames.FindFrom(0, "TRUCK_BASE_CITY");
    EXPECT_EQ(options.states[city], 2);
    EXPECT_EQ(options.states[options.keyNames.FindFrom(0, "DRIVER_NAME")], 2);
}

TEST_F(DialogColumnsTest, ANameSavedTwiceLeavesNoHoleInTheRewrittenLayout)
{
    // The later place wins and the earlier one is held by no entry: writing it as an empty
    // name would make the next start discard the whole layout.
    WriteColumns("[Customizable dialogs]\n"
                 "2=TRAILER_CODE,DRIVER_NAME,TRUCK_BASE_CITY,DRIVER_NAME\n"
                 "2_BOOLS=T,T,T,S\n"
                 "2_WIDTHS=1,2,3,4\n"
                 "2_DEFAULT=NO\n");
    Start();
    // DRIVER_NAME stood in places 2 and 4. Place 2 is closed up, so the city moves from third to
    // second, and the name keeps the "S" of its later place. The driver's code takes the first
    // place as in the test above.
    EXPECT_TRUE(Saved("2").starts_with("DRIVER_CODE,TRUCK_BASE_CITY,DRIVER_NAME,")) << Saved("2");
    EXPECT_TRUE(Saved("2_BOOLS").starts_with("T,T,S,F")) << Saved("2_BOOLS");
    bool builtIn = true;
    EXPECT_EQ(Load(DIALOG_RESOURCES, &builtIn), 3);
    EXPECT_FALSE(builtIn);
    // The second start reads what the first one wrote. A gap in the names would show here, as the
    // layout would be discarded and the built-in one loaded.
    Start();
    EXPECT_EQ(Load(DIALOG_RESOURCES, &builtIn), 3);
    EXPECT_FALSE(builtIn);
}

TEST_F(DialogColumnsTest, TheServiceTablesCanHoldEveryVariable)
{
    CTrevantorVariables& catalogue = Start();
    const struct
    {
        int dialog;
        int count;
        int firstKind;
    } cases[] = {
        {DIALOG_SERVICE_ORDERS, 189, ENTITY_ORDER},
        {DIALOG_SERVICE_RESOURCES, 173, ENTITY_TRUCK},
        {DIALOG_ORDERS, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.dialog);
        Load(test.dialog);
        // For the two service tables the reset fills the column set with the variables they can
        // hold; for the orders it leaves the set empty. The counts are exact, so a change in what
        // these tables accept shows up here.
        catalogue.ResetDialogColumns(test.dialog);
        const TTrevantorVariablesShowed& columns = *catalogue.GetDialogColumns(test.dialog);
        ASSERT_EQ(columns.GetColumnCount(), test.count);
        // For the orders this asks for the first column of an empty set, and the answer must be 0.
        EXPECT_EQ(columns.GetColumnEntityKind(0), test.firstKind);
        for (int i = 0; i < columns.GetColumnCount(); ++i)
            EXPECT_EQ(columns.GetColumnWidth(i), "");
    }
}

TEST_F(DialogColumnsTest, LineColumnsAreTold)
{
    // The same two columns give both answers: CUSTOMER_NAME counts as a line variable when
    // CustomerInOrderLines is 1 and not when it is 0. PRODUCT_NAME counts as one without that
    // setting.
    const struct
    {
        const char* columns;
        int customerInLines;
        bool lines;
    } cases[] = {
        {"ORDER_CODE,CUSTOMER_NAME", 0, false},
        {"ORDER_CODE,CUSTOMER_NAME", 1, true},
        {"ORDER_CODE,PRODUCT_NAME", 0, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.columns);
        UserParameters().CustomerInOrderLines = test.customerInLines;
        WriteColumns(std::string("[Customizable dialogs]\n0=") + test.columns +
                     "\n0_BOOLS=T,T\n0_WIDTHS=-1,-1\n");
        CTrevantorVariables& catalogue = Start();
        Load(DIALOG_ORDERS);
        EXPECT_EQ(catalogue.DialogShowsLineVariables(DIALOG_ORDERS), test.lines);
    }
}

TEST_F(DialogColumnsTest, TheDefaultFlagsAreWrittenForEveryDialog)
{
    CTrevantorVariables& catalogue = Start();
    // With no columns file the dialogs start on their built-in layouts. Clearing the flag in
    // memory for the warehouses alone must give "NO" for them and "YES" for the rest.
    catalogue.GetDialogColumns(DIALOG_WAREHOUSES)->m_bDefaultsUsed = 0;
    trv::WriteProfileString("Customizable dialogs", "11_DEFAULT", "NO", columnsFile);
    catalogue.WriteDefaultFlags();
    for (int dialog = 0; dialog < kDialogCount; ++dialog)
        EXPECT_EQ(Saved(std::to_string(dialog) + "_DEFAULT"),
                  dialog == DIALOG_WAREHOUSES ? "NO" : "YES")
            << dialog;
}

// ---- The column page's editing and store ------------------------------------------------------

// A change by hand of one dialog's options: its first column made wider.
void ChangeByHand(CTrevantorVariables& catalogue, int dialog)
{
    // Index 0 is the first entry of the options, which need not be the first column on the page,
    // as places are kept apart in the order list. One changed width is enough to differ from the
    // snapshot.
    catalogue.GetDialogOptions(dialog)->widths[0] = "123";
}

// Every dialog on a saved layout of its own: no dialog uses its defaults.
void SaveEveryLayout(CTrevantorVariables& catalogue)
{
    for (int dialog = 0; dialog < kDialogCount; ++dialog) {
        catalogue.GetDialogColumns(dialog)->m_bDefaultsUsed = 0;
        catalogue.RewriteDialogLayout(dialog);
    }
    trv::ClearProfileCache();
}

// The defaults button of one dialog then a change by hand stores "YES"; a change by hand alone
// "NO"; an untouched dialog keeps its flag. The refresh mask rebuilds the columns of the orders',
// resources' and warehouses' grids only for a dialog touched or on its defaults.
TEST_F(DialogColumnsTest, TheColumnPagesStoreOfDefaultFlagsAndTheRefreshMask)
{
    struct Case
    {
        const char* name;
        // In both dialog fields -1 leaves that step out.
        int defaultsDialog;
        int handDialog;
        std::vector<std::pair<int, const char*>> flags;
        unsigned mask;
    };
    // The value 7 is present in each mask. The orders add 0x10, the resources 0x20 and the
    // warehouses 0x40, so a change to the orders gives 7 + 0x10 = 0x17. The scheduled resources
    // add nothing, so a change there leaves 7.
    const Case cases[] = {
        {"nothing", -1, -1, {{0, "NO"}, {2, "NO"}}, 7},
        {"by hand", -1, DIALOG_ORDERS, {{0, "NO"}, {2, "NO"}}, 0x17},
        {"defaults, then by hand",
         DIALOG_RESOURCES,
         DIALOG_RESOURCES,
         {{2, "YES"}, {0, "NO"}},
         0x27},
        {"defaults", DIALOG_WAREHOUSES, -1, {{6, "YES"}}, 0x47},
        {"by hand, no grid", -1, DIALOG_SCHEDULED_RESOURCES, {{4, "NO"}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTrevantorVariables& catalogue = Start();
        // Must come before the snapshot is taken: a dialog still on its defaults would add its own
        // bit to the mask and the untouched case would no longer give 7.
        SaveEveryLayout(catalogue);
        CColumnLayoutSnapshot snapshot;
        snapshot.Take(catalogue);
        ASSERT_EQ(snapshot.GetCount(), kDialogCount);
        // The defaults are loaded before the change by hand, so the case with both steps shows
        // that the later edit does not take the "YES" away.
        if (c.defaultsDialog >= 0)
            snapshot.Reload(catalogue, c.defaultsDialog, true);
        if (c.handDialog >= 0)
            ChangeByHand(catalogue, c.handDialog);
        snapshot.Store(catalogue);
        trv::ClearProfileCache();
        for (const auto& [dialog, flag] : c.flags)
            EXPECT_EQ(Saved(std::to_string(dialog) + "_DEFAULT"), flag) << dialog;
        EXPECT_EQ(snapshot.RefreshMask(), c.mask);
    }

    // A dialog on its built-in layout changed by hand is one of the user's own.
    WriteColumns("");
    CTrevantorVariables& catalogue = Start();
    CColumnLayoutSnapshot snapshot;
    snapshot.Take(catalogue);
    // The case relies on the orders being on their built-in layout when the snapshot was taken;
    // otherwise a "NO" at the end would prove nothing.
    ASSERT_TRUE(snapshot.Initial(DIALOG_ORDERS).defaultsUsed);
    ChangeByHand(catalogue, DIALOG_ORDERS);
    snapshot.Store(catalogue);
    trv::ClearProfileCache();
    EXPECT_EQ(Saved("0_DEFAULT"), "NO");
    EXPECT_EQ(Saved("2_DEFAULT"), "YES");
}

// What the page stores, loaded again by a new catalogue, gives the same states, positions,
// widths and flags for every dialog; the group-by column of dialog 4 is stored hidden with
// state 3 and its key as the totals filter.
TEST_F(DialogColumnsTest, TheColumnPagesStoreLoadsBackAsEdited)
{
    CTrevantorVariables& catalogue = Start();
    CColumnLayoutSnapshot snapshot;
    snapshot.Take(catalogue);
    TVarsShowed& resources = *catalogue.GetDialogOptions(DIALOG_RESOURCES);
    ASSERT_GE(resources.GetCount(), 4);
    MoveColumn(resources, resources.GetCount() - 1, TColumnMove::top);
    TVarsShowed& scheduled = *catalogue.GetDialogOptions(DIALOG_SCHEDULED_RESOURCES);
    // The rows list gives, for each row of the page, the index of its entry in the options. The
    // checks are kept by row, so each access to an entry has to go through rows.
    std::vector<int> rows = ColumnRowsByPosition(scheduled);
    std::vector<bool> checked;
    for (int column : rows)
        checked.push_back(scheduled.states[column] != kColumnHidden);
    // The first row after the locked ones is the first whose check may be taken away.
    const int groupRow = LastLockedRow(scheduled, rows) + 1;
    ASSERT_LT(groupRow, static_cast<int>(rows.size()));
    const std::string groupKey = scheduled.keyNames[rows[groupRow]];
    // Unchecking alone would hide the column. Because its key is also passed as the group-by key,
    // ApplyColumnChecks gives it the group-by state instead. The key is set in the catalogue as
    // well, since it has to reach the file as the totals filter.
    checked[groupRow] = false;
    catalogue.m_strGroupByKey = groupKey;
    ApplyColumnChecks(scheduled, rows, checked, groupKey);
    EXPECT_EQ(scheduled.states[rows[groupRow]], kColumnGroupBy);
    // Leaves one dialog explicitly on its defaults beside two changed by hand, so both values of
    // the flag go through the store and the reload.
    snapshot.Reload(catalogue, DIALOG_WAREHOUSES, true);
    snapshot.Store(catalogue);

    std::vector<TVarsShowed> stored;
    std::vector<int> flags;
    for (int dialog = 0; dialog < kDialogCount; ++dialog) {
        // The options are copied by value, since the catalogue that owns them is replaced by the
        // Start below.
        stored.push_back(*catalogue.GetDialogOptions(dialog));
        flags.push_back(catalogue.GetDialogColumns(dialog)->m_bDefaultsUsed);
    }
    trv::ClearProfileCache();
    EXPECT_EQ(Saved("4_TOTALS_FILTER"), groupKey);
    CTrevantorVariables& again = Start();
    EXPECT_EQ(again.m_strGroupByKey, groupKey);
    for (int dialog = 0; dialog < kDialogCount; ++dialog) {
        SCOPED_TRACE(dialog);
        again.BuildColumnOptions(dialog, false);
        const TVarsShowed& loaded = *again.GetDialogOptions(dialog);
        // The keys are compared first, as equal states, places and widths mean the same layout
        // only if the entries stand in the same order.
        EXPECT_EQ(KeysOf(loaded), KeysOf(stored[dialog]));
        EXPECT_TRUE(SameColumns(loaded, stored[dialog]));
        EXPECT_EQ(again.GetDialogColumns(dialog)->m_bDefaultsUsed, flags[dialog]);
    }
}

// Cancel: every dialog's columns, flag and the group-by key as the page found them, and the
// columns file untouched.
TEST_F(DialogColumnsTest, TheColumnPagesCancelRestoresTheSnapshot)
{
    CTrevantorVariables& catalogue = Start();
    SaveEveryLayout(catalogue);
    // Taken after the layouts were saved and before the edits, so an edit or a restore that wrote
    // to the file would show in the last comparison.
    const std::string file = ReadColumns();
    CColumnLayoutSnapshot snapshot;
    snapshot.Take(catalogue);
    // The edits take different routes on purpose: a move, a reload of the saved layout followed by
    // a changed width, a reload of the defaults, and a new group-by key.
    MoveColumn(*catalogue.GetDialogOptions(DIALOG_ORDERS), 3, TColumnMove::bottom);
    snapshot.Reload(catalogue, DIALOG_RESOURCES, false);
    ChangeByHand(catalogue, DIALOG_RESOURCES);
    snapshot.Reload(catalogue, DIALOG_WAREHOUSES, true);
    // Makes sure the flag really changed, so that finding 0 after the restore means it was put
    // back.
    ASSERT_EQ(catalogue.GetDialogColumns(DIALOG_WAREHOUSES)->m_bDefaultsUsed, 1);
    catalogue.m_strGroupByKey = "DRIVER_NAME";
    snapshot.Restore(catalogue);
    for (int dialog = 0; dialog < kDialogCount; ++dialog) {
        EXPECT_TRUE(
            SameColumns(*catalogue.GetDialogOptions(dialog), snapshot.Initial(dialog).columns))
            << dialog;
        EXPECT_EQ(catalogue.GetDialogColumns(dialog)->m_bDefaultsUsed, 0) << dialog;
    }
    EXPECT_EQ(catalogue.m_strGroupByKey, "");
    EXPECT_EQ(ReadColumns(), file);
}

// A dialog left with fewer than two shown columns is the first refusal, in the order asked.
TEST_F(DialogColumnsTest, TheColumnPageRefusesADialogWithOneColumn)
{
    CTrevantorVariables& catalogue = Start();
    // The order in which the dialogs are asked, which is not numeric. The result is the number of
    // the first dialog refused, or -1 when each has enough columns.
    const std::vector<int> listed = {0, 1, 7, 2, 3, 4, 5};
    EXPECT_EQ(FirstDialogWithTooFewColumns(catalogue, listed), -1);
    TVarsShowed& resources = *catalogue.GetDialogOptions(DIALOG_RESOURCES);
    const std::vector<int> rows = ColumnRowsByPosition(resources);
    std::vector<bool> checked(rows.size(), false);
    checked[0] = true;
    // Every column an ordinary one, all unchecked but the first.
    for (int column = 0; column < resources.GetCount(); ++column)
        resources.states[column] = kColumnShown;
    // With the locked state removed from the entries, the single check decides what stays shown.
    // One shown column is below the minimum of two, so the resources are refused, while dialogs 0,
    // 1 and 7, asked before them, still pass.
    ApplyColumnChecks(resources, rows, checked, "");
    EXPECT_EQ(ShownColumnCount(resources), 1);
    EXPECT_EQ(FirstDialogWithTooFewColumns(catalogue, listed), DIALOG_RESOURCES);
}

} // namespace
