// The address fields of the editor pages on a small "LOCATIONS" table: look-ups by code and
// name, the node check and the widths, through a page's real edits.

#include "dialogs/LocationFields.h"

#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "WidgetTest.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralDlg.h"
#include "dialogs/OrdersTabDetails.h"
#include "model/ModelContext.h"
#include "model/ModelDialogs.h"
#include "model/VariableBuilders.h"
#include "optimiser/RunContext.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"
#include "routing/NodesCheck.h"
#include "routing/RoutingContext.h"
#include "routing/SchNodesList.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the address fields on a real dialog page: AddressPage passes its data exchange to them, and
// the fixture binds them to a location, the page and the order details control ids. Tests type
// into the edits, call the look-up, check or exchange methods, then compare the location, the
// edits, the recorded messages and the number of table reads. The page must be created before
// Bind, and Load must follow whenever a test replaces the location, because later edits are
// compared with what was loaded.
constexpr unsigned kAddressPageTemplate = 9137;

// The ids come from the same call that the fixture passes to Bind, so the controls built and the
// controls looked up agree. Each control sits 24 below the one before: the first edit at 24, the
// button, ninth in line, at 216.
void BuildAddressPage(QDialog& dialog)
{
    const TLocationFieldIds ids = OrderDetailsLocationIds();
    int top = 0;
    for (int id : {ids.code, ids.name, ids.town, ids.postcode, ids.street, ids.firstNumber,
                   ids.secondNumber, ids.extraText})
        Placed(dialog, id, QRect(0, top += 24, 200, 22), new QLineEdit);
    Placed(dialog, ids.check, QRect(0, top += 24, 80, 22), new QPushButton("ButtonCheck"));
}

// Holds no values of its own: UpdateData(false) fills the edits through the fields, and
// UpdateData(true) checks the typed texts and stores them in the bound location.
class AddressPage : public CGeneralDlg
{
  public:
    AddressPage() : CGeneralDlg(kAddressPageTemplate) {}
    CLocationFields fields;

  protected:
    void DoDataExchange(CDataExchange& exchange) override { fields.Exchange(exchange); }
};

// The table's reads, counted on their way to the real table.
class CountingReader : public CLocationReader
{
  public:
    bool ReadByCode(int kind, const std::string& code, TLocationData& target,
                    TRequirementValues* requirements) override
    {
        // Counted before the table answers, so a look-up that finds nothing still counts as one
        // read.
        ++reads;
        return CLocationReader::ReadByCode(kind, code, target, requirements);
    }
    bool ReadByFilter(const std::string& filter, TLocationData& target,
                      TRequirementValues* requirements) override
    {
        ++reads;
        return CLocationReader::ReadByFilter(filter, target, requirements);
    }
    int reads = 0;
};

// type;code;name;id;city;cp;suburb;street;nr;country;lon;lat;node;time;park;fb;phone;s;e
constexpr const char* kLocations =
    "TYPE;CODE;NAME;ID;CITY;CP;SUBURB;STREET;NR;COUNTRY;LON;LAT;NODE;TIME;PARK;FB;PHONE;S;E\n"
    "1;ABC;ALPHA STORE;11;TOLEDO;45001;;REAL;9;34;-4.0;39.8;N11;20;0;;;;\n"
    "1;OB1;O'BRIEN;12;MADRID;28001;;MAYOR;1;34;-3.7;40.4;N12;20;0;;;;\n"
    "1;Q1;THE \"BIG\" ONE;13;BURGOS;09001;;VITORIA;2;34;-3.7;42.3;N13;20;0;;;;\n"
    "1;TW1;TWIN;14;SEVILLA;41001;;FERIA;2;34;-5.9;37.3;N14;10;0;;;;\n"
    "1;TW2;TWIN;15;CADIZ;11001;;ANCHA;3;34;-6.2;36.5;N15;10;0;;;;\n";

// Read in binary so that line ends stay as they are; a file that cannot be opened gives an empty
// string.
std::string ShippedDataIni()
{
    std::ifstream in(trv::test::ProgramDir() + "/Data.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LocationFieldsTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Keeps the shipped settings and adds a limit of six characters for location codes. Names
        // get no limit here, and the width test expects 500 for them. The leading line break keeps
        // the section header on a line of its own.
        program.Write("Data.ini", ShippedDataIni() + "\n[MAXIMUM_CHARACTERS]\nLOCATION_CODE=6\n");
        program.Write("Locations.csv", kLocations);
        CFetch::ResetDefinitionFiles();
        ResetUserParameters();
        ResetModelContext();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        // The node list belongs to the shared routing context, so nodes left by an earlier test
        // are dropped.
        RoutingContext().nodes.RemoveAll();
        RegisterDialogForm(kAddressPageTemplate, BuildAddressPage);
        // Agrees with the ABC row of the table, so looking up ABC brings back these values. This
        // copy stays untouched, and tests assign it to location to start a case afresh.
        loaded.code = "ABC";
        loaded.name = "ALPHA STORE";
        loaded.id = "11";
        loaded.city = "TOLEDO";
        loaded.street = "REAL";
        loaded.nodeCode = "N11";
        loaded.coordinates.longitude = -4.0;
        loaded.coordinates.latitude = 39.8;
        location = loaded;
        ASSERT_TRUE(page.Create());
        page.fields.Bind(&location, &page, OrderDetailsLocationIds());
        page.fields.SetReader(&reader);
        // Comes last, since it takes the bound location as the state that later edits are compared
        // with.
        page.fields.Load();
    }
    void TearDown() override
    {
        ResetModelContext();
        ResetTrevantorVariables();
        ResetUserParameters();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        WidgetTest::TearDown();
    }

    // Gives null for an id that is not a line edit of the page. Type uses the result directly, so
    // the id passed there must exist.
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(page.GetDlgItem(id)); }
    // Sets the text and no more; the tests then call OnCodeChanged, OnNameChanged, Check or
    // UpdateData themselves.
    void Type(int id, const std::string& text) { Edit(id)->setText(QString::fromStdString(text)); }
    std::vector<std::string> MessageKeys() const
    {
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            keys.push_back(call.key);
        return keys;
    }

    trv::test::ProgramFolder program;
    trv::RecordingUserPrompt prompt;
    CountingReader reader;
    TLocationData loaded;
    TLocationData location;
    // Declared last and so destroyed first: its fields were given the addresses of location and
    // reader, which must outlive it.
    AddressPage page;
};

// The cases share one page and run in sequence, each starting from what the last one left, so they
// cannot be reordered freely. The unknown code ZZZ shows BURGOS, for instance, because the case
// before it found Q1 there.
TEST_F(LocationFieldsTest, CodesAndNamesAreLookedUpOnlyWhenChanged)
{
    const TLocationFieldIds ids = OrderDetailsLocationIds();
    struct Case
    {
        const char* name;
        int edit;
        const char* typed;
        // 1 when the location was filled, from the table or from the kept copy; 0 when the text
        // was unchanged, not found or refused.
        int result;
        int reads;
        const char* code; // the location's afterwards
        const char* id;
        const char* city;
    };
    // Letter case does not make a text count as changed, so abc against ABC costs no read. A code
    // not found costs one read, is stored in capitals and clears the id but not the city; typing
    // it again costs none. An empty name brings back the last place without reading, and the seven
    // characters of ABCDEFG are refused before any read, as the limit is six.
    const Case cases[] = {
        {"the code as loaded, lower case", ids.code, "abc", 0, 0, "ABC", "11", "TOLEDO"},
        {"the name as loaded", ids.name, "Alpha Store", 0, 0, "ABC", "11", "TOLEDO"},
        {"a name with an apostrophe", ids.name, "O'BRIEN", 1, 1, "OB1", "12", "MADRID"},
        {"a name with a double quote", ids.name, "THE \"BIG\" ONE", 1, 1, "Q1", "13", "BURGOS"},
        {"a code not found", ids.code, "zzz", 0, 1, "ZZZ", "", "BURGOS"},
        {"the same code again", ids.code, "ZZZ", 0, 0, "ZZZ", "", "BURGOS"},
        {"a known code", ids.code, "abc", 1, 1, "ABC", "11", "TOLEDO"},
        {"an empty name reloads", ids.name, "", 1, 0, "ABC", "11", "TOLEDO"},
        {"a code wider than its field", ids.code, "ABCDEFG", 0, 0, "ABC", "11", "TOLEDO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader.reads = 0;
        Type(c.edit, c.typed);
        const int result =
            c.edit == ids.code ? page.fields.OnCodeChanged(1) : page.fields.OnNameChanged(1);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(reader.reads, c.reads);
        EXPECT_EQ(location.code, c.code);
        EXPECT_EQ(location.id, c.id);
        EXPECT_EQ(location.city, c.city);
        // A place found fills the edits; a code not found stays as typed.
        if (c.result == 1)
            EXPECT_EQ(Edit(ids.town)->text().toStdString(), c.city);
        else
            EXPECT_EQ(Edit(c.edit)->text().toStdString(), c.typed);
    }
}

TEST_F(LocationFieldsTest, ACodeLookedUpWithoutTheTableSaysSo)
{
    std::filesystem::remove(program.File("Locations.csv"));
    // The shared model context may still hold the table open, and closing it forces the look-up to
    // open the file again, which now fails.
    ModelContext().locations.Close();
    Type(OrderDetailsLocationIds().code, "TW1");
    EXPECT_EQ(page.fields.OnCodeChanged(1), 0);
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"LocationsTableCannotOpen"});
    EXPECT_EQ(location.code, "TW1");
}

// TWIN is the name of both TW1 and TW2, so the name alone cannot decide, and the chooser is shown
// the two places.
TEST_F(LocationFieldsTest, ANameOfTwoPlacesIsChosenOrLeftAlone)
{
    UserParameters().ShowDuplicatedLocations = 1;
    {
        // An answer of -1 stands for a cancelled choice, which must leave the whole location as it
        // was. The inner block ends this chooser's life before the next one is made.
        CRecordingLocationChooser cancelling(-1);
        Type(1007, "TWIN");
        EXPECT_EQ(page.fields.OnNameChanged(1), 0);
        ASSERT_EQ(cancelling.shown.size(), 1u);
        EXPECT_EQ(cancelling.shown[0].size(), 2u);
        EXPECT_EQ(location.code, "ABC");
        EXPECT_EQ(location.name, "ALPHA STORE");
        EXPECT_EQ(location.id, "11");
        EXPECT_EQ(location.coordinates.longitude, -4.0);
    }
    // Answers count from 0, so 1 takes the second place offered, TW2 in CADIZ.
    CRecordingLocationChooser second(1);
    // Nothing is typed again: the cancelled look-up left TWIN in the edit while the location went
    // back to ALPHA STORE, so the name still counts as changed.
    EXPECT_EQ(page.fields.OnNameChanged(1), 1);
    EXPECT_EQ(location.code, "TW2");
    EXPECT_EQ(location.city, "CADIZ");
    EXPECT_EQ(Edit(1005)->text().toStdString(), "TW2");
    EXPECT_EQ(page.fields.Snapshot().code, "TW2");
}

// The run context of the node check: locator mode or straight lines, with windows that record
// the node they were offered.
class CheckContext : public HeadlessRunContext, public CNodeCheckUi
{
  public:
    CheckContext() : HeadlessRunContext(trv::OleDate(2027, 3, 1)) {}
    bool LocatorMode() const override { return locatorMode; }
    int RoutingMethod() const override { return routingMethod; }
    CNodeCheckUi* NodeCheckUi() override { return this; }
    void EnableMainWindow(bool) override {}
    void ShowLocatorPane() override {}
    void RefillLocatorList() override {}
    bool ChoosePossibleNodes(CCheckedNodesList&, const CSchNodesList& nodes, bool, std::string&,
                             std::string&) override
    {
        // Keeps a copy of the first node, which stays readable after the check has ended, and
        // returns false as if no node had been picked.
        offered.push_back(*nodes.GetNode(0));
        return false;
    }
    bool locatorMode = false;
    // With 3 the check gets as far as offering a node; the case that uses 1 is turned down with
    // NotValidMethod before that.
    int routingMethod = 3;
    std::vector<CNode> offered;
};

// Each case begins with the loaded location, an empty message list and a new context, so these
// cases do not depend on one another.
TEST_F(LocationFieldsTest, TheCheckRunsOnTheEditedAddress)
{
    UserParameters().EuclideanInEffect = 1;
    struct Case
    {
        const char* name;
        int kind;
        const char* code;
        const char* street;
        bool locatorMode;
        int routingMethod;
        int result;
        std::vector<std::string> messages;
        bool offeredCleared; // the node the straight lines saw had no point and no code
    };
    // A missing code stops the check first, with a message that depends on the kind of page.
    // Unchanged, the address still has its point and passes. With NUEVA 3 typed, the old point no
    // longer holds: straight lines offer a node that nobody picks and the check fails, while
    // locator mode accepts the address without offering one.
    const Case cases[] = {
        {"no code on a warehouse page",
         1,
         "",
         "REAL",
         false,
         3,
         0,
         {"NotAbleToCheckWithoutAPickUpName"},
         false},
        {"no code on a customer page",
         0,
         "",
         "REAL",
         false,
         3,
         0,
         {"NotAbleToCheckWithoutACustomerCode"},
         false},
        {"a moved street, not located",
         1,
         "ABC",
         "NUEVA 3",
         false,
         3,
         0,
         {"ErrorCheckingLocation"},
         true},
        {"a method that cannot route tells itself",
         1,
         "ABC",
         "NUEVA 3",
         false,
         1,
         0,
         {"NotValidMethod"},
         false},
        {"unchanged, located", 1, "ABC", "REAL", false, 3, 1, {"NodeOK"}, false},
        {"a moved street, through the locator", 1, "ABC", "NUEVA 3", true, 3, 1, {"NodeOK"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        location = loaded;
        page.fields.Load();
        prompt.calls.clear();
        CheckContext context;
        context.locatorMode = c.locatorMode;
        context.routingMethod = c.routingMethod;
        Type(1005, c.code);
        Type(1647, c.street);
        EXPECT_EQ(page.fields.Check(c.kind, context), c.result);
        EXPECT_EQ(MessageKeys(), c.messages);
        // An assertion rather than an expectation, because the lines below read the first offered
        // node.
        ASSERT_EQ(context.offered.size(), c.offeredCleared ? 1u : 0u);
        if (c.offeredCleared) {
            // 12345678.0 is the coordinate of a place that has no point.
            EXPECT_EQ(context.offered[0].x, 12345678.0);
            EXPECT_EQ(context.offered[0].nodeCode, "");
        }
        if (c.result == 0) {
            // A refused check leaves the page's location as it was loaded.
            EXPECT_EQ(location.street, "REAL");
            EXPECT_EQ(location.coordinates.longitude, -4.0);
            EXPECT_EQ(location.nodeCode, "N11");
            continue;
        }
        EXPECT_EQ(location.street, c.street);
        const bool moved = std::string(c.street) != "REAL";
        // A new street makes the old position void even when the check passes: NUEVA 3 ends with
        // no point and no node code, REAL keeps -4.0 and N11.
        EXPECT_EQ(location.coordinates.longitude, moved ? 12345678.0 : -4.0);
        EXPECT_EQ(location.nodeCode, moved ? "" : "N11");
        EXPECT_EQ(page.fields.Snapshot().street, c.street);
    }
}

TEST_F(LocationFieldsTest, TextsWiderThanTheirFieldsAreRefusedAndLeaveTheLocation)
{
    struct Case
    {
        const char* name;
        int id;
        std::string text;
        bool passes;
        int width;
    };
    // Repeats a whole string, since ñ takes two bytes in UTF-8 and cannot be repeated as a single
    // char.
    auto repeat = [](const std::string& unit, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += unit;
        return text;
    };
    // Widths count characters, not bytes: six ñ are twelve bytes and still fit a width of 6, and
    // 500 of them fit a width of 500. Each limit is tried at its exact width and one above.
    const Case cases[] = {
        {"a code of its width", 1005, repeat("ñ", 6), true, 6},
        {"a code one over", 1005, repeat("ñ", 7), false, 6},
        {"a name of the default width", 1007, repeat("ñ", 500), true, 500},
        {"a name one over", 1007, repeat("a", 501), false, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        location = loaded;
        page.fields.Load();
        // Puts the loaded texts back into the edits, so that a code refused in one case is not
        // refused again in the next, which tests the name.
        page.UpdateData(false);
        prompt.calls.clear();
        Type(c.id, c.text);
        EXPECT_EQ(page.UpdateData(true), c.passes);
        if (c.passes) {
            EXPECT_TRUE(prompt.calls.empty());
            EXPECT_EQ(c.id == 1005 ? location.code : location.name, c.text);
            continue;
        }
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "InvalidCharsNumber");
        EXPECT_EQ(prompt.calls[0].text, TranslateFormat("InvalidCharsNumber", c.width));
        EXPECT_EQ(location.code, "ABC");
        EXPECT_EQ(location.name, "ALPHA STORE");
    }
}

// A stored code wider than its field is shown whole, never cut by the edit, and refused only
// when the page is saved.
TEST_F(LocationFieldsTest, ALoadedTextWiderThanItsFieldIsShownWhole)
{
    location.code = "ABCDEFGH";
    page.fields.Load();
    page.UpdateData(false);
    // The second refresh makes sure that showing the text again does not shorten it either.
    page.UpdateData(false);
    EXPECT_EQ(Edit(1005)->text().toStdString(), "ABCDEFGH");
    EXPECT_FALSE(page.UpdateData(true));
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "InvalidCharsNumber");
    EXPECT_EQ(location.code, "ABCDEFGH");
}

// Minutes pass through the edits as text: 15 is shown as such, and a typed 7 comes back as the
// number 7.
TEST_F(LocationFieldsTest, TheExchangeCarriesTheMinutesAndThePhone)
{
    location.serviceMinutes = 15;
    location.parkingMinutes = 5;
    location.phoneNumber = "555";
    page.UpdateData(false);
    EXPECT_EQ(Edit(1027)->text().toStdString(), "15");
    EXPECT_EQ(Edit(1026)->text().toStdString(), "555");
    Type(1029, "7");
    Type(1010, "Talavera");
    // Has to succeed before ResetIfChanged is called, because this is what moves the typed city
    // and minutes into the location and makes it differ from the loaded one.
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(location.parkingMinutes, 7);
    EXPECT_EQ(location.city, "Talavera");
    // Saved as changed: the place is no longer where it was.
    page.fields.ResetIfChanged();
    EXPECT_EQ(location.nodeCode, "");
    // A reference of -1 means that the location no longer points to any node.
    EXPECT_EQ(location.reference, -1);
    page.fields.Clear();
    page.fields.Disable();
    EXPECT_EQ(Edit(1005)->text().toStdString(), "");
    EXPECT_FALSE(page.GetDlgItem(1287)->isEnabled());
}

} // namespace
