// The texts of the requirements list control: requirement values and additional information
// shown and saved, the all-variables rows through a key set, and the wizard's definition rows.

#include "model/CondicionantesListTexts.h"

#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "params/TrevantorVariables.h"
#include "params/VariablesKeys.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds five definitions and one slot for each. The tests address both by position, in the order
// of the Add calls: 0 FRIDGE, 1 AXLES, 2 PERMITS, 3 SIZE, 4 HEIGHT. A definition added anywhere
// but at the end shifts these numbers.
class CondicionantesListTextsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The translation differs from the English word, so a test can tell which of the two the
        // code compares with.
        SetTranslation("Yes", "Sí");
        SetTranslation("No", "No");
        SetTranslation("Undefined", "Indefinido");
        Add("FRIDGE", REQ_TYPE_BOOL);
        Add("AXLES", REQ_TYPE_MORE_THAN);
        Add("PERMITS", REQ_TYPE_IN_LIST);
        Add("SIZE", REQ_TYPE_EQUAL, {"S", "M", "L"});
        Add("HEIGHT", REQ_TYPE_LESS_THAN);
        // Must follow the Add calls, because the slot count is taken from the list as it stands
        // here.
        values.Init(definitions.GetSize());
    }
    // The dictionary outlives the fixture, so the words set above would otherwise reach other
    // tests.
    void TearDown() override { trv::ResetDictionary(); }

    void Add(const char* name, int type, std::initializer_list<const char*> listValues = {})
    {
        CCondicionante* definition = definitions.NewElement();
        definition->name = name;
        definition->type = static_cast<uint8_t>(type);
        for (const char* value : listValues)
            definition->listValues.Add(value);
    }

    CListaCondicionantes definitions;
    TRequirementValues values;
};

TEST_F(CondicionantesListTextsTest, SavesEachCellTextByItsDefinitionsRules)
{
    struct Case
    {
        const char* definition;
        std::string cell;
        int saved; // the slot's integer; kAnyRequirementValue for a set
    };
    // A number cell is read as far as its digits go: "12abc" gives 12, "abc" gives 0, and a value
    // too large stops at the int maximum. A SIZE cell is saved as its position among S, M and L,
    // so "M" gives 1 and an unlisted "XL" gives -1.
    const std::vector<Case> cases{
        {"FRIDGE", "Sí", 1},
        {"FRIDGE", "Yes", 0}, // only the translated word means yes
        {"AXLES", "Indefinido", kAnyRequirementValue},
        {"AXLES", "abc", 0},
        {"AXLES", "12abc", 12},
        {"AXLES", " -7", -7},
        {"AXLES", "99999999999", 2147483647}, // no overflow past the int range
        {"SIZE", "M", 1},
        {"SIZE", "XL", -1},
        {"SIZE", "Indefinido", kAnyRequirementValue},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.definition) + " \"" + test.cell + "\"");
        const int index = definitions.FindByName(test.definition);
        // All the other cells are undefined, so a case sets a single slot to a value. The slots
        // are shared by the cases, and each save overwrites what the one before left.
        std::vector<std::string> cells(static_cast<std::size_t>(definitions.GetSize()),
                                       "Indefinido");
        cells[static_cast<std::size_t>(index)] = test.cell;
        CSmartStringArray texts;
        SaveInformativeValues(definitions, cells, texts, values);
        EXPECT_EQ(values.GetInt(index), test.saved);
        EXPECT_EQ(texts.GetSize(), 0); // a vector with slots leaves the texts alone
    }
}

TEST_F(CondicionantesListTextsTest, AListCellSavesItsPiecesAndShowsThemAgain)
{
    // One cell for each definition, in list order. The comma at the end of "a,b," makes a third,
    // empty piece, which sorts before "a".
    std::vector<std::string> cells{"Sí", "3", "a,b,", "S", "4"};
    CSmartStringArray texts;
    SaveInformativeValues(definitions, cells, texts, values);
    const CSmartSortNoRepeatStringArray* set = values.GetSet(2);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), 3);
    EXPECT_EQ((*set)[0], "");
    EXPECT_EQ((*set)[1], "a");
    EXPECT_EQ((*set)[2], "b");

    // An "Undefined" list cell frees the set again.
    cells[2] = "Indefinido";
    SaveInformativeValues(definitions, cells, texts, values);
    EXPECT_EQ(values.GetSet(2), nullptr);
    // Freeing the set must also return the slot to "any value", or the requirement would still
    // count as given.
    EXPECT_TRUE(IsAnyValue(values.GetSlot(2)));

    // The texts passed are empty, so the values shown can only come from the slots.
    const std::vector<TRequirementListRow> rows =
        ShowInformativeValues(definitions, CSmartStringArray(), values);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].caption, "FRIDGE");
    EXPECT_EQ(rows[0].value, "Sí");
    EXPECT_EQ(rows[1].value, "3");
    EXPECT_EQ(rows[2].value, "Indefinido");
    EXPECT_EQ(rows[3].value, "S");
    EXPECT_EQ(rows[4].definition, 4);
}

// Additional information has no slots: the cells are the texts, an empty one stays empty.
TEST_F(CondicionantesListTextsTest, TextsWithoutSlotsAreShownAndSavedAsTheyAre)
{
    // Init is not called, so there are no slots; that is what makes the texts the place to show
    // from and save to.
    TRequirementValues none;
    CSmartStringArray texts;
    texts.Add("first");
    // The number of rows follows the definitions, not the texts: one text still gives five rows.
    const std::vector<TRequirementListRow> rows = ShowInformativeValues(definitions, texts, none);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].value, "first");
    EXPECT_EQ(rows[4].value, ""); // the texts are shorter than the list

    // Three cells for five definitions: the texts still grow to five, with the last two empty, and
    // the empty first cell replaces "first".
    SaveInformativeValues(definitions, {"", "two", "a,b"}, texts, none);
    ASSERT_EQ(texts.GetSize(), 5);
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "two");
    EXPECT_EQ(texts[2], "a,b");
    EXPECT_EQ(texts[4], "");
}

// A vector with fewer slots than definitions loses nothing and writes nowhere else.
TEST_F(CondicionantesListTextsTest, ASlotVectorShorterThanTheListIsSavedAsFarAsItGoes)
{
    // Two slots for five definitions, so only FRIDGE and AXLES have somewhere to be saved; the
    // other three cells are dropped.
    TRequirementValues shorter;
    shorter.Init(2);
    CSmartStringArray texts;
    SaveInformativeValues(definitions, {"Sí", "5", "a", "S", "1"}, texts, shorter);
    EXPECT_EQ(shorter.GetCount(), 2);
    EXPECT_EQ(shorter.GetInt(0), 1);
    EXPECT_EQ(shorter.GetInt(1), 5);
    // HEIGHT has no slot here, so it is shown empty, neither as the "1" typed nor as "Indefinido".
    EXPECT_EQ(ShowInformativeValues(definitions, texts, shorter)[4].value, "");
}

TEST_F(CondicionantesListTextsTest, TextLimitsFollowTheDefinitionType)
{
    // Any width other than 9 would do, so that the limit read from the definitions cannot be
    // mistaken for that of a number.
    definitions.m_nMaxValueLength = 30;
    struct Case
    {
        int type;
        // Tells how the type is to be read: true for a VAR_ kind, false for a REQ_TYPE_ one.
        bool catalogueKinds;
        // Characters the edit accepts; -1 stands for no limit.
        int limit;
    };
    const std::vector<Case> cases{
        {REQ_TYPE_MORE_THAN, false, 9},
        {REQ_TYPE_MORE_PLUS, false, 9},
        {REQ_TYPE_EQUAL, false, 9},
        {REQ_TYPE_FREE_TEXT, false, 30},
        {REQ_TYPE_IN_LIST, false, 30},
        {REQ_TYPE_NOT_IN_LIST, false, 30},
        {VAR_INT, true, 9},
        // A text or a float of the catalogue is never cut to a number's nine characters.
        {VAR_STRING, true, -1},
        {VAR_FLOAT, true, -1},
        {VAR_DATE, true, -1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(RequirementValueTextLimit(definitions, test.type, test.catalogueKinds),
                  test.limit)
            << test.type << " " << test.catalogueKinds;
    definitions.m_nMaxValueLength = 0; // no width read: no limit, not an edit that takes nothing
    EXPECT_EQ(RequirementValueTextLimit(definitions, REQ_TYPE_FREE_TEXT, false), -1);
}

// The object whose members the key set reads and writes. Its starting values are the ones the test
// expects to see in the rows.
struct TTruckSample
{
    int32_t axles = 3;
    std::string plate = "1234-ABC";
    int32_t refrigerated = 1;
};

// Adds a key set over a truck and a list naming two of its three variables. REFRIGERATED is left
// out of the list, so a row for it would show that the filter failed.
class AllVariablesTest : public CondicionantesListTextsTest
{
  protected:
    void SetUp() override
    {
        CondicionantesListTextsTest::SetUp();
        SetTranslation("PlateCaption", "Matrícula");
        SetTranslation("AxlesCaption", "Ejes");
        // The keys hold pointers to members, not to this truck, so the calls that show and save
        // are also given the object to work on.
        keys.AddInt("AXLES", VarMember(&TTruckSample::axles), "AxlesCaption", "", 0, 0, 7, -1, -1);
        keys.AddString("PLATE", VarMember(&TTruckSample::plate), 20, "PlateCaption", "", "", 0, 7);
        keys.AddBool("REFRIGERATED", VarMember(&TTruckSample::refrigerated), "Fridge", "", 0, 0, 7);
        // Only the variables named by a definition are shown.
        allVariables.NewElement()->name = "PLATE";
        // Named in the opposite order to the keys, so a row's position and its definition index
        // differ: AXLES is row 0 but definition 1.
        allVariables.NewElement()->name = "AXLES";
    }
    void TearDown() override
    {
        ResetTrevantorVariables();
        CondicionantesListTextsTest::TearDown();
    }

    CVariablesKeys keys;
    CListaCondicionantes allVariables;
    TTruckSample truck;
};

TEST_F(AllVariablesTest, ShowsTheNamedVariablesAndSavesOnlyTheEditedRows)
{
    const std::vector<TRequirementListRow> rows =
        ShowAllVariables(keys, truck, ENTITY_TRUCK, allVariables);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].caption, "Ejes"); // the key set's order, not the list's
    EXPECT_EQ(rows[0].value, "3");
    EXPECT_EQ(rows[0].definition, 1);
    EXPECT_EQ(rows[1].caption, "Matrícula");
    EXPECT_EQ(rows[1].value, "1234-ABC");
    // Showing also writes the kind of each variable into its definition; the fixture set only the
    // names.
    EXPECT_EQ(allVariables[0]->type, VAR_STRING);
    EXPECT_EQ(allVariables[1]->type, VAR_INT);

    std::vector<TRequirementListRow> edited = rows;
    edited[0].value = "5";
    edited[1].value = "9876-XYZ";
    SaveAllVariables(keys, truck, ENTITY_TRUCK, edited, allVariables.GetSize(), nullptr);
    EXPECT_EQ(truck.axles, 3); // without a bit set nothing is saved

    // Bits count rows, not definitions. Bit 1 is row 1, the plate, although definition 1 is AXLES;
    // mixing the two up would save the axles instead.
    const std::vector<uint32_t> secondRow{0x2};
    SaveAllVariables(keys, truck, ENTITY_TRUCK, edited, allVariables.GetSize(), &secondRow);
    EXPECT_EQ(truck.axles, 3);
    EXPECT_EQ(truck.plate, "9876-XYZ");

    // Row 40 lies in the second word; a bit set beyond the words given is not set.
    EXPECT_TRUE(IsRowEdited({0, 1U << 8}, 40));
    EXPECT_FALSE(IsRowEdited({0xFFFFFFFF}, 32));
    // A negative row stands for no row, so even a word with all its bits set does not mark it.
    EXPECT_FALSE(IsRowEdited({0xFFFFFFFF}, -1));
}

TEST_F(CondicionantesListTextsTest, WizardRowsAndTheirStoring)
{
    struct Case
    {
        int type;
        std::string word;
    };
    // A type without a word of its own gives an empty text, as the last two cases show.
    for (const Case& test : std::vector<Case>{{REQ_TYPE_BOOL, "BOOL"},
                                              {REQ_TYPE_MORE_THAN, "Greater than >"},
                                              {REQ_TYPE_LESS_THAN, "Less than <"},
                                              {REQ_TYPE_EQUAL, "Equal"},
                                              {REQ_TYPE_MORE_PLUS, "Greater than >+"},
                                              {REQ_TYPE_IN_LIST, ""},
                                              {REQ_TYPE_FREE_TEXT, ""}})
        EXPECT_EQ(DefinitionTypeWord(test.type), test.word) << test.type;
    // The list's words stand for the types of their own word.
    for (int position = 0; position < 4; ++position)
        EXPECT_EQ(DefinitionTypeWord(DefinitionTypeOfListPosition(position)),
                  kWizardTypeWords[static_cast<std::size_t>(position)]);
    // The list has positions 0 to 3, so 4 is the first one past its end.
    EXPECT_EQ(DefinitionTypeOfListPosition(4), -1);

    CCondicionante definition;
    definition.type = REQ_TYPE_MORE_PLUS;
    // Neither selection used below stores a 7, so finding it again proves that the weight was left
    // alone.
    definition.weight = 7;
    EXPECT_EQ(DefinitionRowTexts(definition)[2], "No");
    StoreDefinitionRow(definition, "TAIL LIFT", -1, -1);
    EXPECT_EQ(definition.name, "TAIL LIFT");
    EXPECT_EQ(definition.weight, 7); // no selection: unchanged
    EXPECT_EQ(definition.type, REQ_TYPE_MORE_PLUS);
    // The third argument selects the weight and the fourth the position in the type list: 0 stores
    // a weight of 0, and position 1 is "less than".
    StoreDefinitionRow(definition, "TAIL LIFT", 0, 1);
    EXPECT_EQ(definition.weight, 0);
    EXPECT_EQ(definition.type, REQ_TYPE_LESS_THAN);
    // The third text is the translated yes for a weight of 0 and no for another one, such as the 7
    // above.
    EXPECT_EQ(DefinitionRowTexts(definition)[2], "Sí");

    // 120 characters, accented: cut to 99 characters, never inside one.
    std::string name;
    // A pair is two characters but three bytes in UTF-8, so 60 pairs make 120 characters in 180
    // bytes. The 99 characters kept are 49 pairs and one "á", 149 bytes; a limit counted in bytes
    // would leave only 66 characters.
    for (int i = 0; i < 60; ++i)
        name += "áe";
    StoreDefinitionRow(definition, name, 1, 0);
    EXPECT_EQ(trv::Length(definition.name), 99u);
    EXPECT_TRUE(trv::IsValidUtf8(definition.name));
    EXPECT_EQ(definition.name, trv::Left(name, 99));
    EXPECT_EQ(definition.weight, 1);
    EXPECT_EQ(definition.type, REQ_TYPE_BOOL);
}

} // namespace
