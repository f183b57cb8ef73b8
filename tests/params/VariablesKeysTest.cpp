/*
 * Checks how a CVariablesKeys list of named variables moves values between an entity's fields and
 * records, edited texts and shown columns. The fixture registers variables of many kinds over
 * TSample; the tests look a name up with FindVariable and hand the index to FormatValue,
 * ParseValueText or ConvertValueText. ReadFromFetch and WriteToFetch instead run the whole list
 * against the current row of a CMemoryFieldRecord. A record with a fieldsId lets a later read
 * reuse what an earlier one worked out about the fields, so some tests read again with another
 * entity. The closing tests build column lists in TVarsShowed and lay saved layouts over them.
 */
#include "params/VariablesKeys.h"

#include "KLV/Geodesy.h"
#include "KLV/Translate.h"
#include "MemoryFieldRecord.h"
#include "SampleEntity.h"
#include "params/Variables.h"
#include "params/VarsShowed.h"

#include <gtest/gtest.h>

namespace {

using TSample = TSampleEntity;

// Stands for an entity the keys were not registered for. Its count lets a test see that a refused
// read left the memory alone.
struct TOther
{
    int32_t count = 0;
};

// Builds the array type the adders and layouts take from literals, keeping their order. An empty
// list gives an empty array.
CSmartStringArray Names(std::initializer_list<const char*> names)
{
    CSmartStringArray array;
    for (const char* name : names)
        array.Add(name);
    return array;
}

// A definition list with fixed names.
class CFixedList : public CVariableDefinitionList
{
  public:
    explicit CFixedList(std::vector<std::string> names) : m_names(std::move(names)) {}
    int GetDefinitionCount() const override { return static_cast<int>(m_names.size()); }
    // The index is not checked, so callers must stay within 0 and GetDefinitionCount() - 1.
    std::string GetDefinitionName(int index) const override { return m_names[index]; }
    std::string GetDefinitionExplanation(int index) const override
    {
        return "about " + m_names[index];
    }
    // Compares whole names, case included, and returns the first match or -1. The column filter
    // test depends on the -1 to leave columns out.
    int FindByName(const std::string& name) const override
    {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    // The value methods from here on do nothing or return empty results, because the tests use
    // this list for its names and explanations alone.
    void ReadInformativeValues(CSmartStringArray&, CFieldRecord&) const override {}
    void WriteInformativeValues(CFieldRecord&, const CSmartStringArray&,
                                const TFieldMap*) const override
    {
    }
    void ParseValues(CFieldRecord&, bool, int, const TFieldMap*, bool,
                     TRequirementValues&) const override
    {
    }
    void WriteValues(CFieldRecord&, const std::string&, const TRequirementValues&,
                     const TFieldMap*) const override
    {
    }
    std::string GetValueText(const TRequirementValues&, int) const override { return {}; }
    int GetIntegerValue(const TRequirementValues&, int) const override { return 0; }

  private:
    std::vector<std::string> m_names;
};

class VariablesKeysTest : public ::testing::Test
{
  protected:
    // Runs before each TEST_F, so each test starts with the same list and a fresh sample.
    // Variables bound to a field have usage 7, while the computed ones near the end have 4 and no
    // member.
    void SetUp() override
    {
        keys.m_pOwner = &owner;
        keys.AddBool("FLAG", VarMember(&TSample::flag), "Flag", "FlagExplanation", 0, 0, 7);
        // Default 3, minimum 1 and maximum 100. Later tests rely on these: an absent field reads
        // as 3, "500" becomes 100 and "-4" becomes 1.
        keys.AddInt("COUNT", VarMember(&TSample::count), "Count", "", 3, 0, 7, 1, 100);
        keys.AddFloat("WEIGHT", VarMember(&TSample::weight), "Weight", "", 0, 0, 1, 7);
        // The 5 is the longest text kept and the 1 marks the field as required, so an empty CODE
        // is reported in missingRequired.
        keys.AddString("CODE", VarMember(&TSample::code), 5, "Code", "", "", 1, 7);
        keys.AddVariable("DISTANCE", VAR_DOUBLE, VarMember(&TSample::distance), 0.0, "", "", 0, 7,
                         -1, -1, 1, -1);
        keys.AddDate("DAY", VarMember(&TSample::day), "Day", "", trv::OleDate(), 0, 7);
        keys.AddDuration("STOP_DAYS", VarMember(&TSample::duration), 0, -1, "", "", 0, 0, 7);
        // The names are numbered from 1: LOW is 1, MID is 2 and HIGH is 3.
        keys.AddEnum("LEVEL", VarMember(&TSample::level), Names({"LOW", "MID", "HIGH"}), 1, 1, "",
                     "", 0, 7);
        keys.AddFloatAltFormat("VOLUME", VarMember(&TSample::volume), "", "", 0, 0, 1, 7);
        keys.AddTime("START", VarMember(&TSample::timeOfDay), "", "", 0, 0, 7);
        keys.AddFloatList("RANGES", VarMember(&TSample::ranges), "", "", 0, 1, 7);
        keys.AddStringList("TAGS", VarMember(&TSample::tags), "", "", 0, 7);
        keys.AddWordList("GROUPS", VarMember(&TSample::groups), "", "", 0, 0, 7);
        // One variable covers three record fields, and its key is the three names joined by
        // commas. Lookups must use "LON,LAT,HEIGHT", while records hold LON and LAT as separate
        // fields.
        keys.AddCoordinates("", Names({"LON", "LAT", "HEIGHT"}), VarMember(&TSample::point), "", "",
                            0, 7, 12345678);
        // The name is itself the formula: the value comes from the variables named in it, so
        // WEIGHT and VOLUME must be registered under exactly these names.
        keys.AddVariable("WEIGHT + VOLUME", VAR_FLOAT_SUM, nullptr, {}, "", "", 0, 4, -1, -1, 0,
                         -1);
        keys.AddDateExpression("SCHEDULING_DATE + STOP_DAYS", "", "", trv::OleDate(), 0, 4);
        // The text after the second # names the date variable the week is taken from, here DAY.
        // The day-of-week entry below works the same way.
        keys.AddWeekNumber("#WEEK#DAY", "", "", trv::OleDate(), 0, 4);
        keys.AddDayOfWeek("#DAYOFWEEK#DAY", "", "", trv::OleDate(), 0, 4);
    }

    // Gives -1 for an unknown name, so a mistyped name in a test reaches the called method as
    // index -1.
    int Index(const std::string& name) const { return keys.FindVariable(name); }
    // Formats the fixture's sample by variable name and drops the numeric flag, for tests that
    // check the shown text alone.
    std::string Text(const std::string& name)
    {
        int numeric = 0;
        return keys.FormatValue(Index(name), sample, numeric);
    }

    // Declared before keys, which holds a pointer to it: members are destroyed in reverse order,
    // so the owner outlives the keys.
    CVariables owner;
    CVariablesKeys keys;
    TSample sample;
};

// An adder given a number of names that does not fit its kind returns nullptr and must leave the
// list as it was.
TEST_F(VariablesKeysTest, AddersRefuseWrongItemCountsAndSetEnumLimits)
{
    // SetUp has already filled the list, so the check compares sizes from before and after and
    // does not expect zero.
    const int before = keys.GetSize();
    EXPECT_EQ(keys.AddTimeWindow("W", Names({"A"}), nullptr, -1, -1, -1, "", "", 0, 3, 0), nullptr);
    EXPECT_EQ(keys.AddTimeTable("T", Names({"A", "B", "C"}), nullptr, "", "", 0, 3, -1, -1, -1),
              nullptr);
    EXPECT_EQ(
        keys.AddCoordinates("C", Names({"A", "B"}), VarMember(&TSample::point), "", "", 0, 3, 0),
        nullptr);
    EXPECT_EQ(keys.AddItemsVariable("I", 101, Names({"A"}), 2, nullptr, -1, "", "", 0, 3), nullptr);
    EXPECT_EQ(keys.GetSize(), before);

    const TVarKeyStruct* level = keys.GetVariable(Index("LEVEL"));
    EXPECT_EQ(level->minimum, 1);
    // Three names starting at 1 give a maximum of 1 + 3 = 4, one past HIGH.
    EXPECT_EQ(level->maximum, 4);
    EXPECT_EQ(keys.GetVariable(Index("LON,LAT,HEIGHT"))->GetKeyName(), "LON,LAT,HEIGHT");
    EXPECT_EQ(owner.Lookup("COUNT"), &keys);
    EXPECT_EQ(owner.Lookup("NOTHING"), nullptr);
}

// A list variable is reached as NAME[i], where i is a position in the definition list set for its
// kind.
TEST_F(VariablesKeysTest, FindsIndexedListVariables)
{
    CFixedList requirements({"FRIDGE", "LIFT", "AXLES"});
    // The list is passed by pointer and lives on this test's stack, so it has to stay in place
    // while keys looks names up in it.
    keys.SetDefinitionList(VAR_REQUIREMENTS, &requirements);
    keys.AddRequirements("REQ", nullptr, "", "", 0, 3);
    // Adding appends, so the new variable sits at the last index.
    const int req = keys.GetSize() - 1;

    TVarKeyStruct copy;
    // The index returned is that of REQ itself. What differs per element goes into the copy, whose
    // caption becomes the definition's name.
    EXPECT_EQ(keys.FindVariable("REQ[2]", &copy), req);
    EXPECT_EQ(copy.captionKey, "AXLES");
    // Three definitions allow indexes 0 to 2, so 3 finds nothing.
    EXPECT_EQ(keys.FindVariable("REQ[3]"), -1);
    // Without the closing bracket the name is not taken as an indexed one.
    EXPECT_EQ(keys.FindVariable("REQ[5"), -1);
    // An index that is not a number counts as 0, which gives the first definition.
    EXPECT_EQ(keys.FindVariable("REQ[x]", &copy), req);
    EXPECT_EQ(copy.captionKey, "FRIDGE");
    // The bare name of a list variable does not match; an element has to be named.
    EXPECT_EQ(keys.FindVariable("REQ"), -1);
    EXPECT_EQ(keys.FindVariable("count"), -1); // names are case-sensitive

    // The three strings are parallel comma-separated lists and start with one column each. The
    // expansion must append the same number of entries to all of them, or names, flags and widths
    // would no longer line up.
    std::string names = "A";
    std::string flags = "T";
    std::string widths = "10";
    keys.ExpandListColumns(names, flags, widths, VAR_REQUIREMENTS);
    EXPECT_EQ(names, "A,REQ[0],REQ[1],REQ[2]");
    EXPECT_EQ(flags, "T,F,F,F");
    EXPECT_EQ(widths, "10,-1,-1,-1");
}

// Writes one entity to a record and reads it into another. The fractions used, such as 12.5,
// 1234.125 and 40.25, are exact in binary, so plain equality is enough.
TEST_F(VariablesKeysTest, MovesEveryKindThroughARecordAndBack)
{
    sample.flag = 1;
    sample.count = 42;
    sample.weight = 12.5f;
    // Five characters but six bytes in UTF-8. CODE's limit of 5 must not cut the last letter.
    sample.code = "ÁBCDE";
    sample.distance = 1234.125;
    // A leap day, which a wrong date conversion would move or refuse.
    sample.day = trv::OleDate(2024, 2, 29);
    sample.duration = 95;
    sample.level = 3;
    sample.volume = 7.25f;
    sample.timeOfDay = 480;
    sample.ranges.Add(1.5f);
    sample.ranges.Add(40.25f);
    sample.tags.Add("red");
    sample.tags.Add("blue");
    sample.groups.Add(7);
    sample.groups.Add(9);
    sample.point.longitude = -3.5;
    sample.point.latitude = 40.25;

    CMemoryFieldRecord record;
    ASSERT_TRUE(keys.WriteToFetch(sample, record, 0, "", 0, nullptr));
    // A fresh entity, so that each value checked below can have come from the record alone.
    TSample read;
    ASSERT_EQ(keys.ReadFromFetch(read, record, 0, nullptr), 1);
    EXPECT_EQ(read.flag, 1);
    EXPECT_EQ(read.count, 42);
    EXPECT_EQ(read.weight, 12.5f);
    EXPECT_EQ(read.code, "ÁBCDE");
    EXPECT_EQ(read.distance, 1234.125);
    EXPECT_EQ(read.day, sample.day);
    EXPECT_EQ(read.duration, 95);
    EXPECT_EQ(read.level, 3);
    EXPECT_EQ(read.volume, 7.25f);
    EXPECT_EQ(read.timeOfDay, 480);
    ASSERT_EQ(read.ranges.GetSize(), 2);
    EXPECT_EQ(read.ranges[1], 40.25f);
    ASSERT_EQ(read.tags.GetSize(), 2);
    EXPECT_EQ(read.tags[1], "blue");
    ASSERT_EQ(read.groups.GetSize(), 2);
    EXPECT_EQ(read.groups[0], 7);
    EXPECT_EQ(read.point.longitude, -3.5);
    EXPECT_EQ(read.point.latitude, 40.25);
    // CODE is the required field and was written with text, so nothing may be reported.
    EXPECT_TRUE(record.missingRequired.empty());
}

// Two ways to leave a field out of a read: it is not in the field map, or its variable lacks the
// read bit.
TEST_F(VariablesKeysTest, FieldMapLimitsTheReadAndUsageBitsSkip)
{
    CMemoryFieldRecord record;
    record.Current() = {{"COUNT", "9"}, {"CODE", "XY"}, {"WEIGHT", "2.5"}};
    // All three fields are in the row, but only COUNT is in the map. CODE and WEIGHT must then
    // keep their old values and not fall back to defaults.
    const TFieldMap fields = {{"COUNT", ""}};
    sample.code = "KEEP";
    ASSERT_EQ(keys.ReadFromFetch(sample, record, 0, &fields), 1);
    EXPECT_EQ(sample.count, 9);
    EXPECT_EQ(sample.code, "KEEP");
    EXPECT_EQ(sample.weight, 0.0f);

    // Without the read bit nothing is read, and the read still succeeds.
    CVariablesKeys exportOnly;
    exportOnly.AddInt("COUNT", VarMember(&TSample::count), "", "", 0, 0, VAR_USE_WRITE);
    // Differs from the 9 still in the record, so a read that ignored the usage bits would show.
    sample.count = 1;
    EXPECT_EQ(exportOnly.ReadFromFetch(sample, record, 0, nullptr), 1);
    EXPECT_EQ(sample.count, 1);
}

// The entity's type is checked before a member is used: the read returns 0, and formatting gives
// an empty text.
TEST_F(VariablesKeysTest, EntityOfAnotherTypeFailsTheRead)
{
    CMemoryFieldRecord record;
    record.Current() = {{"COUNT", "9"}};
    TOther other;
    EXPECT_EQ(keys.ReadFromFetch(other, record, 0, nullptr), 0);
    int numeric = 0;
    EXPECT_EQ(keys.FormatValue(Index("COUNT"), other, numeric), "");
}

// An entity whose fields lie at various depths, one of them behind a pointer.
struct TNestedSample
{
    struct TInner
    {
        int32_t level = 0;
        std::string name;
    };
    int32_t count = 0;
    TInner inner;
    // The getter used for TEXT reaches the second element, so the first one shows whether
    // neighbouring memory was touched.
    std::string texts[2];
    double distance = 0;
    trv::OleDate day;
    // Must point to a live float before a read that includes OUTSIDE, because that getter
    // dereferences it.
    float* outside = nullptr;
};

// The catalogue shows a published plan through references to const entities: every field reads
// as through a writable reference, and no value is taken.
TEST(VariablesKeysPlanTest, AReadOnlyEntityShowsItsFieldsAndTakesNoValue)
{
    using T = TNestedSample;
    CVariablesKeys keys;
    keys.AddInt("COUNT", VarMember(&T::count), "", "", 0, 0, 7, 0, 100);
    // The getter takes auto&, so the same lambda yields a const or a writable reference depending
    // on the entity. That is what lets one variable serve both kinds of TEntityRef.
    keys.AddString("NAME", VarNestedField<T>([](auto& e) -> auto& { return e.inner.name; }), -1, "",
                   "", "", 0, 7);
    keys.AddVariable("DISTANCE", VAR_DOUBLE,
                     VarField<T>([](auto& e) -> auto& { return e.distance; }), 0.0, "", "", 0, 7,
                     -1, -1, 1, -1);
    T entity;
    entity.count = 42;
    entity.inner.name = "kept";
    entity.distance = 1.25;
    const T& shown = entity;
    // The const in the referenced type makes the reference read-only; the entity object itself is
    // the same one that writable refers to.
    const TEntityRef readOnly(shown);
    const TEntityRef writable(entity);
    EXPECT_TRUE(readOnly.IsReadOnly());
    EXPECT_FALSE(writable.IsReadOnly());
    // Get is the way to a writable entity and refuses here, while Read hands out the same object
    // for reading.
    EXPECT_EQ(readOnly.Get<T>(), nullptr);
    EXPECT_EQ(readOnly.Read<T>(), &entity);
    for (const char* key : {"COUNT", "NAME", "DISTANCE"}) {
        SCOPED_TRACE(key);
        int numeric = 0;
        const int index = keys.FindVariable(key);
        // The text from the writable reference is the yardstick. The check that it is not empty
        // keeps two equal failures from passing as agreement.
        const std::string expected = keys.FormatValue(index, writable, numeric);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(keys.FormatValue(index, readOnly, numeric), expected);
        EXPECT_EQ(keys.GetValueVariant(index, readOnly), keys.GetValueVariant(index, writable));
    }

    std::string text = "7";
    // "7" lies within COUNT's limits of 0 to 100, so the reference alone can be what stops it. The
    // checks below expect 42 still.
    keys.ParseValueText(keys.FindVariable("COUNT"), text, readOnly);
    CMemoryFieldRecord record;
    record.Current() = {{"COUNT", "9"}, {"NAME", "changed"}};
    // Also after a read into a writable entity worked out the fields' places for the type.
    T other;
    ASSERT_EQ(keys.ReadFromFetch(other, record, 0, nullptr), 1);
    ASSERT_EQ(other.count, 9);
    // The same record was just read with success into another T, so this 0 comes from the
    // reference being read-only.
    EXPECT_EQ(keys.ReadFromFetch(readOnly, record, 0, nullptr), 0);
    EXPECT_EQ(entity.count, 42);
    EXPECT_EQ(entity.inner.name, "kept");
    // A part reached from a read-only entity is read-only too.
    EXPECT_TRUE(readOnly.Part<T>([](auto& e) { return &e.inner; }).IsReadOnly());
    EXPECT_FALSE(writable.Part<T>([](auto& e) { return &e.inner; }).IsReadOnly());
}

// Fields the definition lacks take their defaults as a read of empty fields gives them, at
// whatever depth they lie, also through a getter that says its field is nested and is not.
TEST(VariablesKeysPlanTest, FieldsADefinitionLacksTakeTheirDefaultsWhereverTheyLie)
{
    using T = TNestedSample;
    CVariablesKeys keys;
    // The default 300 lies above the maximum of 100. A default goes through the same limits as a
    // read value, so COUNT ends up as 100.
    keys.AddInt("COUNT", VarMember(&T::count), "", "", 300, 0, 7, 1, 100);
    keys.AddInt("LEVEL", VarNestedField<T>([](auto& e) -> auto& { return e.inner.level; }), "", "",
                5, 0, 7);
    keys.AddString("NAME", VarNestedField<T>([](auto& e) -> auto& { return e.inner.name; }), -1, "",
                   "", "none", 0, 7);
    // The default is an empty text, so a missing field must clear "second" rather than leave it.
    keys.AddString("TEXT", VarNestedField<T>([](auto& e) -> auto& { return e.texts[1]; }), -1, "",
                   "", "", 0, 7);
    keys.AddVariable("DISTANCE", VAR_DOUBLE,
                     VarField<T>([](auto& e) -> auto& { return e.distance; }), 7.5, "", "", 0, 7,
                     -1, -1, 1, -1);
    keys.AddDate("DAY", VarMember(&T::day), "", "", trv::OleDate(2024, 5, 6), 0, 7);
    // The field is not inside the entity: its address depends on where outside points, whatever
    // VarNestedField says.
    keys.AddFloat("OUTSIDE", VarNestedField<T>([](auto& e) -> auto& { return *e.outside; }), "", "",
                  2.5f, 0, 1, 7);

    // Each entity's pointer reaches a number just past it, at another distance in each kind of
    // block: a place worked out on one entity would be wrong for the other.
    auto fill = [](T& e, float& outside) {
        // Each value here differs from its variable's default, so a field that a read skipped is
        // noticed.
        e.count = 42;
        e.inner = {8, "kept"};
        e.texts[0] = "first";
        e.texts[1] = "second";
        e.distance = 1.25;
        e.day = trv::OleDate(2020, 1, 1);
        outside = 9.0f;
        e.outside = &outside;
    };
    struct TNear
    {
        T entity;
        float outside = 0;
    };
    struct TFar
    {
        T entity;
        // Moves outside 64 bytes further from the entity than in TNear.
        char gap[64] = {};
        float outside = 0;
    };
    struct Case
    {
        const char* label;
        std::vector<std::string> held; // the fields the definition has
        CMemoryFieldRecord::Row row;
    };
    // A field can be held without having a value in the row, as NAME is in the last case. It then
    // reads as empty, while LEVEL is missing from the definition altogether.
    const Case cases[] = {
        {"no field", {}, {}},
        {"one field", {"LEVEL"}, {{"LEVEL", "3"}}},
        {"every field but one",
         {"COUNT", "NAME", "TEXT", "DISTANCE", "DAY", "OUTSIDE"},
         {{"COUNT", "9"}, {"TEXT", "t"}}},
    };
    // The cases get ids 11, 12 and 13. Reusing an id with other held fields would let a read apply
    // what was worked out for a different definition.
    unsigned long long definition = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Twice through the definition that tells its fields, so the second read uses what
        // the first worked out; once through one that tells nothing, every field asked for.
        CMemoryFieldRecord lacking;
        lacking.fieldsId = ++definition; // each case is another definition
        lacking.heldFields = c.held;
        lacking.Current() = c.row;
        CMemoryFieldRecord asking;
        asking.Current() = c.row;
        // The first two entities are of the same type but sit in different blocks. They are read
        // one after the other through the same id, so the second meets the places found on the
        // first.
        TNear first;
        TFar second;
        TNear asked;
        fill(first.entity, first.outside);
        fill(second.entity, second.outside);
        fill(asked.entity, asked.outside);
        ASSERT_EQ(keys.ReadFromFetch(first.entity, lacking, 0, nullptr), 1);
        ASSERT_EQ(keys.ReadFromFetch(second.entity, lacking, 0, nullptr), 1);
        ASSERT_EQ(keys.ReadFromFetch(asked.entity, asking, 0, nullptr), 1);
        const T& expected = asked.entity;
        for (const T* e : {&first.entity, &second.entity}) {
            EXPECT_EQ(e->count, expected.count);
            EXPECT_EQ(e->inner.level, expected.inner.level);
            EXPECT_EQ(e->inner.name, expected.inner.name);
            // No variable covers texts[0], so it must survive all the reads.
            EXPECT_EQ(e->texts[0], "first");
            EXPECT_EQ(e->texts[1], expected.texts[1]);
            EXPECT_EQ(e->distance, expected.distance);
            EXPECT_EQ(e->day, expected.day);
            // Both sides are followed through their own pointers, so a default written to the
            // wrong block would show.
            EXPECT_EQ(*e->outside, asked.outside);
        }
    }
    // What empty fields give, as the asking read found it.
    TNear block;
    fill(block.entity, block.outside);
    const T& e = block.entity;
    // No held fields and an empty row, so each registered variable gets its default. Id 2 is apart
    // from those used in the cases above.
    CMemoryFieldRecord none;
    none.fieldsId = 2;
    ASSERT_EQ(keys.ReadFromFetch(block.entity, none, 0, nullptr), 1);
    EXPECT_EQ(e.count, 100);
    EXPECT_EQ(e.inner.level, 5);
    EXPECT_EQ(e.inner.name, "none");
    EXPECT_EQ(e.texts[1], "");
    EXPECT_EQ(e.distance, 7.5);
    EXPECT_EQ(e.day, trv::OleDate(2024, 5, 6));
    EXPECT_EQ(block.outside, 2.5f);
}

// What a read worked out for one entity type is never used for another.
TEST_F(VariablesKeysTest, EntityOfAnotherTypeFailsAfterADefinitionWasRead)
{
    CMemoryFieldRecord record;
    record.fieldsId = 1;
    // The required CODE is missing here, yet the read returns 1: a missing required field does not
    // make it fail.
    ASSERT_EQ(keys.ReadFromFetch(sample, record, 0, nullptr), 1);
    EXPECT_EQ(sample.count, 3);
    TOther other;
    // TOther's only field is an int32_t at its start. Writing to it through TSample's places would
    // replace the 17.
    other.count = 17;
    EXPECT_EQ(keys.ReadFromFetch(other, record, 0, nullptr), 0);
    EXPECT_EQ(other.count, 17);
    // A reference to no entity fails like one of the wrong type.
    EXPECT_EQ(keys.ReadFromFetch(TEntityRef(), record, 0, nullptr), 0);
}

// An empty required field is noted by name in the record, and a text longer than the limit is
// shortened to fit.
TEST_F(VariablesKeysTest, RequiredTextIsReportedAndCut)
{
    CMemoryFieldRecord record;
    record.Current() = {{"CODE", ""}};
    keys.ReadFromFetch(sample, record, 0, nullptr);
    EXPECT_EQ(record.missingRequired, std::vector<std::string>{"CODE"});
    // The second read goes over the same record with a value now present; eight characters are cut
    // to CODE's five.
    record.Current()["CODE"] = "ABCDEFGH";
    keys.ReadFromFetch(sample, record, 0, nullptr);
    EXPECT_EQ(sample.code, "ABCDE");
}

TEST_F(VariablesKeysTest, DisplayTextsPerKind)
{
    sample.count = 7;
    sample.weight = 0.5f;
    sample.level = 2;
    sample.duration = 95;
    // Times are minutes since midnight: 8 * 60 + 5 = 485 shows as 08:05. Durations are in minutes
    // too, so 95 shows as 01:35.
    sample.timeOfDay = 8 * 60 + 5;
    sample.groups.Add(0);
    sample.groups.Add(3);
    sample.ranges.Add(1.5f);
    sample.ranges.Add(40.2f);
    sample.volume = 1.0f;

    int numeric = 0;
    EXPECT_EQ(keys.FormatValue(Index("COUNT"), sample, numeric), "7");
    // The last argument reports whether the value is a number: 1 for COUNT, 0 for the text CODE.
    EXPECT_EQ(numeric, 1);
    EXPECT_EQ(keys.FormatValue(Index("CODE"), sample, numeric), "");
    EXPECT_EQ(numeric, 0);
    EXPECT_EQ(Text("WEIGHT"), "0.50");
    EXPECT_EQ(Text("LEVEL"), "MID");
    // Only 1 to 3 have names, so a value outside them shows as an empty text.
    sample.level = 9;
    EXPECT_EQ(Text("LEVEL"), "");
    EXPECT_EQ(Text("STOP_DAYS"), "01:35");
    EXPECT_EQ(Text("START"), "08:05");
    EXPECT_EQ(Text("GROUPS"), "3.00"); // a zero is not shown
    EXPECT_EQ(Text("RANGES"), "1.50 - 40.20");
    // Adds the two fields as they are now, 0.5 + 1.0.
    EXPECT_EQ(Text("WEIGHT + VOLUME"), "1.50");
    EXPECT_EQ(Text("DAY"), ""); // the zero date shows empty
    EXPECT_EQ(Text("FLAG"), Translate("No"));
    EXPECT_EQ(Text("LON,LAT,HEIGHT"), "");
    sample.point.longitude = 1.5;
    sample.point.latitude = 2.25;
    // Longitude and latitude are shown with six decimals. The height is left unset and adds no
    // third part.
    EXPECT_EQ(Text("LON,LAT,HEIGHT"), "1.500000 - 2.250000");
}

// Each text is parsed into the sample and then formatted again. The cases share one sample, so
// their order counts: LEVEL with NONE expects the HIGH set by the case before it.
TEST_F(VariablesKeysTest, ParsesEditedTexts)
{
    struct Case
    {
        const char* variable;
        const char* text;
        const char* shown;
    } cases[] = {
        {"COUNT", "500", "100"}, // lowered to the maximum
        {"COUNT", "-4", "1"},    // raised to the minimum
        {"LEVEL", "HIGH", "HIGH"},
        {"LEVEL", "NONE", "HIGH"}, // unknown names leave the value
        {"RANGES", "1.5 - 40.2", "1.50 - 40.20"},
        {"TAGS", "a - b - c", "a - b - c"},
        {"GROUPS", "4 - 0 - 6", "4.00 - 6.00"},
        {"STOP_DAYS", "02:30", "02:30"},
        {"DAY", "15/03/2024", "15/03/2024"},
        {"DAY", "", ""},
        {"LON,LAT,HEIGHT", "-3.5 - 40.25", "-3.500000 - 40.250000"},
        {"LON,LAT,HEIGHT", "", ""},
    };
    for (const Case& c : cases) {
        // ParseValueText may change the text it is given, so it gets a copy of the table's
        // literal.
        std::string text = c.text;
        keys.ParseValueText(Index(c.variable), text, sample);
        EXPECT_EQ(Text(c.variable), c.shown) << c.variable << " " << c.text;
    }
    std::string longText = "ABCDEFGH";
    keys.ParseValueText(Index("CODE"), longText, sample);
    EXPECT_EQ(longText, "ABCDE"); // the caller's text is cut too
    // The kind is 2 after coordinates were typed in and then cleared by the last two cases.
    EXPECT_EQ(sample.point.kind, 2);
}

// The text decides the direction: a filled one is turned into the number, an empty one is made
// from the number. That is why it is cleared before each conversion to text.
TEST_F(VariablesKeysTest, ConvertsNumbersAndTexts)
{
    float number = 0;
    std::string text = "12.5";
    keys.ConvertValueText(Index("WEIGHT"), number, text, 0);
    EXPECT_EQ(number, 12.5f);
    text.clear();
    number = 95;
    keys.ConvertValueText(Index("STOP_DAYS"), number, text, 0);
    EXPECT_EQ(text, "01:35");
    text.clear();
    number = 3e10f; // beyond 32 bits: the unset time
    keys.ConvertValueText(Index("STOP_DAYS"), number, text, 0);
    EXPECT_EQ(text, "");
    text.clear();
    number = 90;
    // The kind passed last overrides the variable's own, so the integer COUNT formats 90 as a
    // duration of 1 hour 30 minutes.
    keys.ConvertValueText(Index("COUNT"), number, text, VAR_DURATION);
    EXPECT_EQ(text, "01:30");
    text = "anything";
    // CODE is a text variable with no number to convert to, and the text comes back empty.
    keys.ConvertValueText(Index("CODE"), number, text, 0);
    EXPECT_EQ(text, "");
}

TEST_F(VariablesKeysTest, DateExpressionsWeeksAndDays)
{
    // Within an expression this name stands for m_referenceDate; no variable is registered under
    // it.
    keys.m_strReferenceToken = "SCHEDULING_DATE";
    keys.m_referenceDate = trv::OleDate(2024, 5, 10);
    // 2880 minutes are 2 * 1440, two whole days, which moves 10 May to 12 May.
    sample.duration = 2880;
    int numeric = 0;
    EXPECT_EQ(keys.FormatValue(Index("SCHEDULING_DATE + STOP_DAYS"), sample, numeric),
              "12/05/2024");
    // Names that match no variable add nothing. DAY is still the zero date, 30 December 1899, and
    // two days later is 1 January 1900.
    EXPECT_EQ(keys.EvaluateDateExpression("DAY + NOTHING + STOP_DAYS", sample),
              trv::OleDate(1900, 1, 1)); // zero date plus two days

    // 1 January 2023 is a Sunday: 1 to 8 January are week 1, Monday 9 January week 2.
    struct Case
    {
        // The week text is padded to two characters. The letters stand for Sunday (D), Monday (L),
        // Saturday (S) and Tuesday (M) on the days tested.
        int day;
        const char* week;
        const char* letter;
    } cases[] = {{1, " 1", "D"}, {2, " 1", "L"},  {8, " 1", "D"},
                 {9, " 2", "L"}, {14, " 2", "S"}, {31, " 5", "M"}};
    for (const Case& c : cases) {
        sample.day = trv::OleDate(2023, 1, c.day);
        EXPECT_EQ(Text("#WEEK#DAY"), c.week) << c.day;
        EXPECT_EQ(Text("#DAYOFWEEK#DAY"), c.letter) << c.day;
    }
    // About 1.39 million days, some 3800 years, before the reference date, so the sum must come
    // out as an invalid date and not wrap round.
    sample.duration = -2000000000; // before the first representable date
    EXPECT_FALSE(keys.EvaluateDateExpression("SCHEDULING_DATE + STOP_DAYS", sample).IsValid());
}

// The result depends on the old point, its state and whether the record has coordinates. A point
// with state 1 is kept even against new values.
TEST_F(VariablesKeysTest, ImportedCoordinatesNeverEraseKnownOnes)
{
    const int located = 1;
    struct Case
    {
        double oldLongitude;
        int oldState;
        const char* newLongitude;
        double expected;
    } cases[] = {
        {kNotLocatedCoordinate, 2, "5", 5}, // no point yet: taken
        {4, 2, "", 4},                      // nothing imported: kept
        {4, 2, "5", 5},                     // another point: taken
        {4, located, "5", 4},               // found in the locations table: kept
    };
    for (const Case& c : cases) {
        // The point is reset for each case, so that nothing from the previous read carries over.
        sample.point = TGeoCoordinate();
        sample.point.longitude = c.oldLongitude;
        sample.point.latitude =
            c.oldLongitude == kNotLocatedCoordinate ? kNotLocatedCoordinate : 40;
        sample.point.kind = c.oldState;
        CMemoryFieldRecord record;
        // The latitude is filled or empty together with the longitude, so no case imports half a
        // point.
        record.Current() = {{"LON", c.newLongitude}, {"LAT", *c.newLongitude ? "41" : ""}};
        keys.ReadFromFetch(sample, record, 0, nullptr);
        EXPECT_EQ(sample.point.longitude, c.expected) << c.oldLongitude << " " << c.oldState;
    }
}

// Both lists are empty, but the kinds differ: the word list leaves its field out of the record,
// while the string list still writes one.
TEST_F(VariablesKeysTest, WordListWithoutValuesWritesNoField)
{
    CMemoryFieldRecord record;
    keys.WriteToFetch(sample, record, 0, "", 0, nullptr);
    EXPECT_EQ(record.Current().count("GROUPS"), 0u);
    EXPECT_EQ(record.Current().count("TAGS"), 1u);
}

// ---- Shown columns --------------------------------------------------------------------------

TEST(VarsShowedTest, BuildsListColumnsAndLeadingBlock)
{
    CFixedList requirements({"FRIDGE", "LIFT", "AXLES"});
    CVariablesKeys keys;
    keys.SetDefinitionList(VAR_REQUIREMENTS, &requirements);
    // The members are nullptr because building columns needs no entity; names, captions and usage
    // bits are enough.
    keys.AddInt("A", nullptr, "CapA", "ExpA", 0, 0, VAR_USE_SHOWN);
    keys.AddInt("B", nullptr, "CapB", "", 0, 0, VAR_USE_SHOWN | VAR_USE_LEADING);
    keys.AddRequirements("REQ", nullptr, "", "", 0, VAR_USE_SHOWN);
    keys.AddInt("HIDDEN", nullptr, "", "", 0, 0, VAR_USE_READ);
    keys.AddInt("SECOND", nullptr, "", "", 0, 0, VAR_USE_SHOWN_SECOND | VAR_USE_LEADING_SECOND);

    TVarsShowed shown;
    int leading = 0;
    CVariablesKeys::BuildShownColumns(keys, shown, leading, false, nullptr);
    // A, B and one column for each of the three requirements. HIDDEN has the read bit alone, and
    // SECOND belongs to the second set.
    ASSERT_EQ(shown.GetCount(), 5);
    EXPECT_EQ(leading, 1);
    // Leading columns move to the front, so B comes before A although it was added later.
    EXPECT_EQ(shown.keyNames[0], "B");
    EXPECT_EQ(shown.states[0], 1);
    EXPECT_EQ(shown.keyNames[1], "A");
    EXPECT_EQ(shown.keyNames[4], "REQ[2]");
    EXPECT_EQ(shown.GetCaption(4), "AXLES");
    EXPECT_EQ(shown.explanations[4], "about AXLES");
    // Columns made from definitions are not marked for translation; their captions are the
    // definition names.
    EXPECT_EQ(shown.translateFlags[4], 0);
    EXPECT_EQ(shown.widths[4], "-1");
    // An index past the last column gives an empty caption.
    EXPECT_EQ(shown.GetCaption(5), "");

    TVarsShowed second;
    leading = 0;
    CVariablesKeys::BuildShownColumns(keys, second, leading, true, nullptr);
    // The second set adds SECOND to the five columns. As it is leading there, it follows B and the
    // leading count becomes 2.
    EXPECT_EQ(second.GetCount(), 6);
    EXPECT_EQ(second.keyNames[1], "SECOND");
    EXPECT_EQ(leading, 2);

    CFixedList filter({"A"});
    TVarsShowed filtered;
    leading = 0;
    CVariablesKeys::BuildShownColumns(keys, filtered, leading, false, &filter);
    // The filter keeps the columns whose names it can find, so even the leading B drops out.
    ASSERT_EQ(filtered.GetCount(), 1);
    EXPECT_EQ(filtered.keyNames[0], "A");
}

// order[i] is the place of column i, numbered from 1. The columns here are LEAD, A, B, C and D at
// indexes 0 to 4, and the saved names, flags and widths are matched by position.
TEST(VarsShowedTest, AppliesSavedLayouts)
{
    const auto build = [] {
        TVarsShowed shown;
        shown.AddColumn("L", "", "LEAD", 1, 1, "-1");
        for (const char* key : {"A", "B", "C", "D"})
            shown.AddColumn(key, "", key, 0, 1, "-1");
        return shown;
    };
    const auto orders = [](const TVarsShowed& shown) {
        std::vector<unsigned> result(shown.order.begin(), shown.order.end());
        return result;
    };
    CSmartIntArray flags;
    for (int flag : {0, 1, 0, 7})
        flags.Add(flag);

    // C and A placed first after the leading column, B and D follow; X is unknown.
    TVarsShowed shown = build();
    int leading = 1;
    shown.ApplySavedLayout(Names({"LEAD", "C", "X", "A"}), flags, Names({"50", "60", "", "70"}),
                           leading);
    // C takes place 2 and A place 3, because the unknown X uses up no number. B and D then get 4
    // and 5 in their old order.
    EXPECT_EQ(orders(shown), (std::vector<unsigned>{1, 3, 4, 2, 5}));
    EXPECT_EQ(shown.widths[0], "50");
    EXPECT_EQ(shown.widths[3], "60");
    EXPECT_EQ(shown.widths[1], "70");
    // The saved flags turn into states: 1 gives C state 2, and 7 gives A state 3. The leading
    // count ends at 3.
    EXPECT_EQ(shown.states[3], 2);
    EXPECT_EQ(shown.states[1], 3);
    EXPECT_EQ(leading, 3);

    // A named twice takes the later place; the earlier number goes to no column.
    shown = build();
    leading = 1;
    shown.ApplySavedLayout(Names({"LEAD", "A", "B", "A"}), flags, Names({}), leading);
    // A first gets 2, B gets 3, then A is moved to 4. Place 2 stays unused, and C and D go on with
    // 5 and 6.
    EXPECT_EQ(orders(shown), (std::vector<unsigned>{1, 4, 3, 5, 6}));

    // Flags missing from the layout count as 0.
    shown = build();
    leading = 1;
    shown.ApplySavedLayout(Names({"LEAD", "D", "C"}), CSmartIntArray(), Names({}), leading);
    // D and C take places 2 and 3, and the unnamed A and B follow with 4 and 5.
    EXPECT_EQ(orders(shown), (std::vector<unsigned>{1, 4, 5, 3, 2}));
    EXPECT_EQ(shown.states[4], 0);
}

} // namespace
