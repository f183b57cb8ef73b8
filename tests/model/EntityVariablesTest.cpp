// Key sets over entities of the demand model: every kind that moves, with opening hours, time
// windows, requirement values and additional information.

#include "MemoryFieldRecord.h"
#include "SampleEntity.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/Condicionantes.h"
#include "model/TimeWindow.h"
#include "params/FetchFieldRecord.h"
#include "params/VariablesKeys.h"
#include "params/VarsShowed.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Extends the shared sample with opening hours, a window, requirement values and the three kinds
// of additional information. A default-constructed TEntity is the target the tests read into, so a
// field that was not read shows up as its default value.
struct TEntity : TSampleEntity
{
    CTimeTable hours;
    CTimeWindow window;
    TRequirementValues requirements;
    CSmartStringArray orderInfo;
    int32_t minutes = 0;
    CSmartStringArray resourceInfo;
    CSmartStringArray lineInfo;
};

// The accessor of a field the entity takes from the shared sample, bound to the entity's type.
template <class Storage> TVarAccessorPtr Shared(Storage TSampleEntity::*member)
{
    // &TEntity::flag has the type of a pointer into TSampleEntity, because the member is declared
    // there. Naming TEntity explicitly converts it to a pointer into the derived type, so these
    // accessors apply to the same entity type as those made with VarMember directly.
    return VarMember<TEntity, Storage>(member);
}

// Keeps the order of the names. Callers rely on it, since position i of a value list belongs to
// definition i, as with L7 and S3 for BATCH and SEAL.
CSmartStringArray NameArray(std::initializer_list<const char*> names)
{
    CSmartStringArray array;
    for (const char* name : names)
        array.Add(name);
    return array;
}

// Copies the texts into a standard vector, so one EXPECT_EQ compares length, order and content and
// prints both lists on a mismatch.
std::vector<std::string> Items(const CSmartStringArray& texts)
{
    return {texts.begin(), texts.end()};
}

class EntityVariablesTest : public ::testing::Test
{
  protected:
    // Goes from definitions to variables: the in-memory tables are filled, the four lists load
    // from them, the key set is pointed at the lists, and the variables are added last. The key
    // set is given addresses of fixture members, so the lists must outlive it.
    void SetUp() override
    {
        // The row order fixes the indexes used throughout: FRIDGE is 0, AXLES is 1 and PERMITS is
        // 2. Filled() and names such as REQ[1] depend on it, so a new requirement belongs at the
        // end.
        source.tables["REQUIREMENTS"] = {
            {{"REQ_NAME", "FRIDGE"}, {"REQ_TYPE", "BOOL"}},
            {{"REQ_NAME", "AXLES"}, {"REQ_TYPE", ">"}},
            {{"REQ_NAME", "PERMITS"}, {"REQ_TYPE", "IN_LIST"}},
        };
        source.tables["ADDITIONAL_ORDERS_INFO"] = {{{"REQ_NAME", "REMARK"}}};
        source.tables["ADDITIONAL_RESOURCES_INFO"] = {{{"REQ_NAME", "DEPOT"}}};
        // Two definitions make index 1 distinct from index 0, which the LINE_INFO[1] checks need.
        source.tables["ADDITIONAL_ORDERS_LINES_INFO"] = {{{"REQ_NAME", "BATCH"}},
                                                         {{"REQ_NAME", "SEAL"}}};
        requirements.LoadDefinitions(source, true, nullptr, false);
        orderInfo.LoadDefinitions(source, true, nullptr, false);
        resourceInfo.LoadDefinitions(source, true, nullptr, false);
        lineInfo.LoadDefinitions(source, true, nullptr, false);
        keys.SetDefinitionList(VAR_REQUIREMENTS, &requirements);
        keys.SetDefinitionList(VAR_ORDER_INFO, &orderInfo);
        keys.SetDefinitionList(VAR_RESOURCE_INFO, &resourceInfo);
        keys.SetDefinitionList(VAR_ORDER_LINE_INFO, &lineInfo);

        // One key set serves reading, writing and the shown columns, so each variable below is
        // registered for the three uses together.
        const int all = VAR_USE_READ | VAR_USE_WRITE | VAR_USE_SHOWN;
        keys.AddBool("FLAG", Shared(&TEntity::flag), "", "", 0, 0, all);
        keys.AddInt("COUNT", Shared(&TEntity::count), "", "", 0, 0, all);
        keys.AddFloat("WEIGHT", Shared(&TEntity::weight), "", "", 0, 0, 1, all);
        keys.AddString("CODE", Shared(&TEntity::code), -1, "", "", "", 0, all);
        keys.AddVariable("DISTANCE", VAR_DOUBLE, Shared(&TEntity::distance), 0.0, "", "", 0, all,
                         -1, -1, 1, -1);
        keys.AddDate("DAY", Shared(&TEntity::day), "", "", trv::OleDate(), 0, all);
        keys.AddDuration("DURATION", Shared(&TEntity::duration), -1, -1, "", "", 0, 0, all);
        // One variable spans two fields. With several windows, each field joins its values with a
        // bar: OPEN holds "480|900" and CLOSE holds "720|1140" for the hours of Filled().
        keys.AddTimeTable("HOURS", NameArray({"OPEN", "CLOSE"}), VarTimeTable(&TEntity::hours), "",
                          "", 0, all, -1, -1, -1);
        // The limits are minutes of the day: 360 is 06:00, 1200 is 20:00 and 1320 is 22:00. The
        // parsing cases in WindowsShowAndParseWithinLimits depend on 360 and 1320, so change them
        // together.
        keys.AddTimeWindow("WINDOW", NameArray({"FROM", "TO"}), VarTimeWindow(&TEntity::window),
                           360, 1200, 1320, "", "", 0, all, kUnsetTime);
        // No field names are given here. They come from the requirement definitions, which is why
        // the record ends up with a field called AXLES rather than REQ.
        keys.AddRequirements("REQ", VarMember(&TEntity::requirements), "", "", 0, all);
        keys.AddVariableOfKind("ORDER_INFO", VarMember(&TEntity::orderInfo), VAR_ORDER_INFO, "", "",
                               0, all);
        keys.AddIntAsMinutes("MINUTES", VarMember(&TEntity::minutes), "", "", 0, 0, all);
        keys.AddEnum("LEVEL", Shared(&TEntity::level), NameArray({"A", "B"}), 0, 0, "", "", 0, all);
        keys.AddFloatAltFormat("VOLUME", Shared(&TEntity::volume), "", "", 0, 0, 1, all);
        keys.AddTime("TIME_OF_DAY", Shared(&TEntity::timeOfDay), "", "", 0, 0, all);
        keys.AddVariableOfKind("RESOURCE_INFO", VarMember(&TEntity::resourceInfo),
                               VAR_RESOURCE_INFO, "", "", 0, all);
        keys.AddFloatList("RANGES", Shared(&TEntity::ranges), "", "", 0, 1, all);
        keys.AddStringList("TAGS", Shared(&TEntity::tags), "", "", 0, all);
        keys.AddVariableOfKind("LINE_INFO", VarMember(&TEntity::lineInfo), VAR_ORDER_LINE_INFO, "",
                               "", 0, all);
        keys.AddWordList("GROUPS", Shared(&TEntity::groups), "", "", 0, 0, all);
        // The variable itself has an empty name and is reached through its field names; field maps
        // select it by LON or LAT.
        keys.AddCoordinates("", NameArray({"LON", "LAT", "HEIGHT"}), Shared(&TEntity::point), "",
                            "", 0, all, 12345678);
    }

    // Builds the reference entity for the round trips. ExpectEqual compares floats without
    // tolerance: 3.75, 87.0625 and 43.5 are exact in binary, while 40.2f is not and survives a
    // text file only if the text converts back to the same float.
    TEntity Filled()
    {
        TEntity entity;
        entity.flag = 1;
        entity.count = -17;
        entity.weight = 3.75f;
        // The ñ lies outside ASCII, so the round trips also cover how text beyond ASCII is written
        // and read.
        entity.code = "Peña";
        entity.distance = 87.0625;
        entity.day = trv::OleDate(2024, 12, 31);
        entity.duration = 45;
        // 08:00 to 12:00 and 15:00 to 19:00. The gap between them matters: the shown text spans
        // both windows, while the record keeps them apart.
        entity.hours.InsertWindow(480, 720);
        entity.hours.InsertWindow(900, 1140);
        entity.window = CTimeWindow(420, 1080);
        // Makes one slot per definition; the indexes 0 to 2 below follow the order of the
        // REQUIREMENTS table in SetUp.
        entity.requirements.Init(requirements.GetSize());
        entity.requirements.SetValue(0, 1);
        entity.requirements.SetValue(1, 3);
        entity.requirements.SetValue(2, NameArray({"P1", "P2"}));
        entity.orderInfo = NameArray({"fragile"});
        entity.minutes = 125;
        entity.level = 1;
        entity.volume = 0.5f;
        entity.timeOfDay = 1439;
        entity.resourceInfo = NameArray({"north"});
        entity.ranges.Add(1.5f);
        entity.ranges.Add(40.2f);
        entity.tags = NameArray({"x", "y", "z"});
        entity.lineInfo = NameArray({"L7", "S3"});
        entity.groups.Add(2);
        entity.point.longitude = -8.25;
        entity.point.latitude = 43.5;
        return entity;
    }

    // Sizes are checked with ASSERT_EQ before the loops index both sides. A failed ASSERT returns
    // from this function but not from the calling test, and it needs the void return type.
    static void ExpectEqual(const TEntity& a, const TEntity& b)
    {
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.weight, b.weight);
        EXPECT_EQ(a.code, b.code);
        EXPECT_EQ(a.distance, b.distance);
        EXPECT_EQ(a.day, b.day);
        EXPECT_EQ(a.duration, b.duration);
        ASSERT_EQ(a.hours.GetSize(), b.hours.GetSize());
        for (int i = 0; i < a.hours.GetSize(); ++i)
            EXPECT_EQ(a.hours[i], b.hours[i]);
        EXPECT_EQ(a.window, b.window);
        ASSERT_EQ(a.requirements.GetCount(), b.requirements.GetCount());
        for (int i = 0; i < a.requirements.GetCount(); ++i) {
            EXPECT_EQ(a.requirements.GetInt(i), b.requirements.GetInt(i));
            // Compares whether both sides hold a set, not the pointers, since two equal entities
            // need not share one set.
            EXPECT_EQ(a.requirements.GetSet(i) == nullptr, b.requirements.GetSet(i) == nullptr);
        }
        EXPECT_EQ(Items(a.orderInfo), Items(b.orderInfo));
        EXPECT_EQ(a.minutes, b.minutes);
        EXPECT_EQ(a.level, b.level);
        EXPECT_EQ(a.volume, b.volume);
        EXPECT_EQ(a.timeOfDay, b.timeOfDay);
        EXPECT_EQ(Items(a.resourceInfo), Items(b.resourceInfo));
        EXPECT_EQ(std::vector<float>(a.ranges.begin(), a.ranges.end()),
                  std::vector<float>(b.ranges.begin(), b.ranges.end()));
        EXPECT_EQ(Items(a.tags), Items(b.tags));
        EXPECT_EQ(Items(a.lineInfo), Items(b.lineInfo));
        EXPECT_EQ(std::vector<unsigned short>(a.groups.begin(), a.groups.end()),
                  std::vector<unsigned short>(b.groups.begin(), b.groups.end()));
        EXPECT_EQ(a.point.longitude, b.point.longitude);
        EXPECT_EQ(a.point.latitude, b.point.latitude);
    }

    // Looks the name up again on each call, so indexed names such as REQ[1] work like plain ones
    // and a caption key changed in between takes effect.
    std::string Text(TEntity& entity, const std::string& name)
    {
        int numeric = 0;
        return keys.FormatValue(keys.FindVariable(name), entity, numeric);
    }

    CMemoryRecordSource source;
    CListaCondicionantes requirements;
    CListaAddOrdersInfo orderInfo;
    CListaAddResourcesInfo resourceInfo;
    CListaAddOrdersLinesInfo lineInfo;
    // Declared after the definition lists it points to, so it is destroyed before them.
    CVariablesKeys keys;
};

TEST_F(EntityVariablesTest, EveryMovingKindSurvivesARecord)
{
    TEntity entity = Filled();
    CMemoryFieldRecord record;
    // Writing fills the current record, and the read below takes the same record, with no
    // WriteRecord or MoveNext in between. The tag ORDER adds the prefixed requirement field beside
    // the plain one.
    ASSERT_TRUE(keys.WriteToFetch(entity, record, 0, "ORDER", 0, nullptr));
    EXPECT_EQ(record.Current()["ORDER_AXLES"], "3"); // tagged and plain requirement fields
    EXPECT_EQ(record.Current()["AXLES"], "3");
    EXPECT_EQ(record.Current()["REMARK"], "fragile");
    EXPECT_EQ(record.Current()["OPEN"], "480|900");

    TEntity read;
    read.requirements.Init(requirements.GetSize());
    ASSERT_EQ(keys.ReadFromFetch(read, record, 0, nullptr), 1);
    ExpectEqual(entity, read);
}

// Written to a separated text file through the data definitions and read back.
TEST_F(EntityVariablesTest, EveryMovingKindSurvivesAnAsciiDefinition)
{
    const trv::test::TempFolder folder("trv_variables");
    const std::string file = folder.File("entities.txt");
    CFetchRecordSource definitions(trv::test::TestDataDir() + "/variables/Variables.ini", file);

    const TEntity entity = Filled();
    {
        // The inner block destroys the record before the file is read back, so that buffered
        // output is not still pending.
        std::unique_ptr<CFieldRecord> output =
            definitions.Open("ENTITIES", {.mode = TFieldRecordMode::write});
        ASSERT_NE(output, nullptr);
        // WriteToFetch is called on a copy, so the const entity stays the untouched reference for
        // the comparison.
        TEntity copy = entity;
        ASSERT_TRUE(keys.WriteToFetch(copy, *output, 0, "", 0, nullptr));
        ASSERT_TRUE(output->WriteRecord());
    }
    const std::string text = trv::test::ReadFileBytes(file);
    // One record makes one line: the single line break shows that there is no header line and that
    // no value breaks the line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;

    // Uses EXPECT_NE because ASSERT_NE cannot be used in a lambda that returns a value; the loop
    // condition then covers a null input. Each record gets a fresh entity, so nothing carries over
    // from the one before.
    const auto readAll = [&](const TFieldMap* fields) {
        std::vector<TEntity> entities;
        std::unique_ptr<CFieldRecord> input =
            definitions.Open("ENTITIES", {.mode = TFieldRecordMode::read});
        EXPECT_NE(input, nullptr);
        while (input && !input->IsEOF()) {
            if (!input->MoveNext())
                continue;
            TEntity read;
            read.requirements.Init(requirements.GetSize());
            EXPECT_EQ(keys.ReadFromFetch(read, *input, 0, fields), 1);
            entities.push_back(std::move(read));
        }
        return entities;
    };
    std::vector<TEntity> read = readAll(nullptr);
    ASSERT_EQ(read.size(), 1u) << text;
    ExpectEqual(entity, read[0]);

    // A field map limits what is written: the other fields stay empty in the file.
    {
        std::unique_ptr<CFieldRecord> output =
            definitions.Open("ENTITIES", {.mode = TFieldRecordMode::write});
        ASSERT_NE(output, nullptr);
        TEntity copy = entity;
        // CODE is selected with an empty value, the window by FROM with a value. FROM alone brings
        // TO with it, as the equal window below shows.
        const TFieldMap fields = {{"CODE", ""}, {"FROM", "FROM"}};
        ASSERT_TRUE(keys.WriteToFetch(copy, *output, 0, "", 0, &fields));
        ASSERT_TRUE(output->WriteRecord());
    }
    read = readAll(nullptr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].code, entity.code);
    EXPECT_EQ(read[0].window, entity.window);
    // Filled() has -17 here. Reading 0 shows both that the field was left empty and that reopening
    // for writing replaced the earlier record.
    EXPECT_EQ(read[0].count, 0);
    EXPECT_EQ(read[0].hours.GetSize(), 0);
}

TEST_F(EntityVariablesTest, FieldMapLimitsReadAndWrite)
{
    TEntity entity = Filled();
    CMemoryFieldRecord record;
    // Naming one field of a variable with several selects the whole variable: OPEN also writes
    // CLOSE, and LON also writes LAT. Absence is checked with count(), because operator[] on a map
    // would insert the missing field.
    const TFieldMap writeFields = {{"COUNT", ""}, {"OPEN", "OPEN"}, {"LON", "LON"}};
    ASSERT_TRUE(keys.WriteToFetch(entity, record, 0, "", 0, &writeFields));
    EXPECT_EQ(record.Current().count("COUNT"), 1u);
    EXPECT_EQ(record.Current().count("CODE"), 0u);
    EXPECT_EQ(record.Current()["CLOSE"], "720|1140");
    EXPECT_EQ(record.Current().count("LAT"), 1u);
    EXPECT_EQ(record.Current().count("FROM"), 0u);

    TEntity read;
    // Values set beforehand tell a skipped field from one that was read as empty: both must still
    // be there after the read.
    read.code = "untouched";
    read.window = CTimeWindow(1, 2);
    // Windows are selected by a field with a value, coordinates by a field naming itself.
    const TFieldMap readFields = {{"COUNT", ""}, {"CLOSE", "x"}, {"LAT", "LAT"}};
    ASSERT_EQ(keys.ReadFromFetch(read, record, 0, &readFields), 1);
    EXPECT_EQ(read.count, entity.count);
    EXPECT_EQ(read.code, "untouched");
    EXPECT_EQ(read.hours.GetSize(), 2);
    EXPECT_EQ(read.window, CTimeWindow(1, 2));
    EXPECT_EQ(read.point.latitude, 43.5);
}

TEST_F(EntityVariablesTest, WindowsShowAndParseWithinLimits)
{
    TEntity entity = Filled();
    // The text runs from the first opening to the last closing, so the break from 12:00 to 15:00
    // is not visible in it.
    EXPECT_EQ(Text(entity, "HOURS"), "08:00 - 19:00");
    EXPECT_EQ(Text(entity, "WINDOW"), "07:00 - 18:00");
    // Sort values: start x 1440 + end, also for an unset window (beyond 32 bits).
    const int window = keys.FindVariable("WINDOW");
    // 420 x 1440 is 604800, plus 1080 gives 605880. Ordering by this number sorts by start first
    // and by end among equal starts, as long as the end stays below 1440.
    EXPECT_EQ(std::get<double>(keys.GetValueVariant(window, entity)), 420.0 * 1440 + 1080);
    TEntity unset;
    EXPECT_EQ(std::get<double>(keys.GetValueVariant(window, unset)),
              double(kUnsetTime) * 1440 + kUnsetTime);
    EXPECT_EQ(Text(entity, "REQ"), ""); // the variable names no definition
    struct Case
    {
        const char* text;
        CTimeWindow expected;
    } cases[] = {
        {"08:00 - 10:00", {480, 600}},
        {"05:00 - 23:30", {360, 1320}}, // start raised to 06:00, end lowered to 22:00
        {"06:00 - 06:00", {360, 1320}}, // both at the minimum: open until the second maximum
        {"15:00 - 09:00", {360, 1320}}, // reversed: the whole allowed span
        {"", {kUnsetTime, kUnsetTime}},
    };
    // The same entity is parsed into repeatedly, so each case also has to replace the window left
    // by the case before it. The first case lies within the limits and passes unchanged.
    for (const Case& c : cases) {
        std::string text = c.text;
        keys.ParseValueText(keys.FindVariable("WINDOW"), text, entity);
        EXPECT_EQ(entity.window, c.expected) << c.text;
    }
}

TEST_F(EntityVariablesTest, ListKindsShowTheirDefinitions)
{
    TEntity entity = Filled();
    TVarKeyStruct copy;
    // The lookup fills the copy with the key for element 1. Putting its caption key on the
    // variable itself makes the variable name a definition; without one, REQ formats as an empty
    // text.
    const int index = keys.FindVariable("REQ[1]", &copy);
    ASSERT_GE(index, 0);
    keys.GetVariable(index)->captionKey = copy.captionKey;
    EXPECT_EQ(Text(entity, "REQ[1]"), "3");
    EXPECT_EQ(std::get<int32_t>(keys.GetValueVariant(index, entity)), 3);
    // Here the caption key is set by hand to the definition's name. SEAL is the second line
    // definition, so the second text of lineInfo is shown.
    keys.GetVariable(keys.FindVariable("LINE_INFO[1]"))->captionKey = "SEAL";
    EXPECT_EQ(Text(entity, "LINE_INFO[1]"), "S3");

    TVarsShowed shown;
    int leading = 0;
    // A list variable becomes one column per definition. Three requirements end at REQ[2], so
    // REQ[3] must not be found.
    CVariablesKeys::BuildShownColumns(keys, shown, leading, false, nullptr);
    EXPECT_EQ(shown.keyNames.FindFrom(0, "REQ[2]") >= 0, true);
    EXPECT_EQ(shown.keyNames.FindFrom(0, "LINE_INFO[1]") >= 0, true);
    EXPECT_EQ(shown.keyNames.FindFrom(0, "REQ[3]"), -1);
}

} // namespace
