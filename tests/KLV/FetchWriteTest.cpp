/*
 * Drives CFetch as a writer through the definitions of Write.ini and compares the files it leaves
 * with literal text. A test opens a definition by name, sets fields by name or by a resolved
 * handle, writes the record, clears it for the next one and closes. New content is looked for
 * after Close, because the target keeps its old content until then. The fixture supplies the
 * definitions and the short ways to open and to write several records. Trouble is checked through
 * return values, the trace, the last error and a recorder that collects the prompts meant for the
 * user.
 */
#include "FetchTestProgram.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "platform/UserPrompt.h"

#include <fstream>
#include <functional>
#include <json/json.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using trv::test::ReadFileBytes;
using trv::test::WriteFileBytes;

// Uses EXPECT because ASSERT would need a function returning void. On a parse error the test is
// marked failed, with the parser's message and the whole text shown, and the caller still goes on
// with whatever value holds.
Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string error;
    std::istringstream stream(text);
    EXPECT_TRUE(Json::parseFromStream(builder, stream, &value, &error)) << error << "\n" << text;
    return value;
}

// Keeps the order of the items, which the list tests rely on: item 1 of each list belongs to the
// first line written, item 2 to the second.
FetchTextArray Texts(std::initializer_list<const char*> items)
{
    FetchTextArray array;
    for (const char* item : items)
        array.Add(item);
    return array;
}

} // namespace

// Gives each test its own writer to open, while the definitions they share are put in place once
// per test by SetUp.
class FetchWriteTest : public FetchTestProgram
{
  protected:
    // The line break put before the appended text keeps the first line of Write.ini from joining a
    // last line of Data.ini that has no end of its own. Data.ini is opened for appending, so the
    // definitions already in it stay. A failed copy throws, which fails the test before its body
    // runs.
    void SetUp() override
    {
        FetchTestProgram::SetUp();
        std::filesystem::copy_file(trv::test::TestDataDir() + "/fetch/write/Write.ini",
                                   Path("Write.ini"),
                                   std::filesystem::copy_options::overwrite_existing);
        // The children of a LIST definition are found through the normal definitions file.
        std::ofstream(Path("Data.ini"), std::ios::app) << "\n" << ReadFileBytes(Path("Write.ini"));
    }

    // Returns what Init returns, so the caller decides whether success or failure is expected. The
    // definitions come from the Write.ini copy passed as the last argument, and the same
    // definition can be opened for reading by passing another mode.
    int Open(CFetch& fetch, const std::string& name, int mode = FETCH_MODE_WRITE,
             const std::string& file = "")
    {
        return fetch.Init(name, "", "", mode, file, "", "", 1, nullptr, "", Path("Write.ini"));
    }

    // Writes one record per entry: field name -> text.
    void WriteRecords(CFetch& fetch,
                      const std::vector<std::vector<std::pair<std::string, std::string>>>& records)
    {
        // Fields are set in the order given, which need not be the order of their places in the
        // line. Clearing after each record keeps a field that the next entry leaves out from
        // showing the earlier value. Closing is left to the caller, so a test can look at the
        // target first or add further records.
        for (const auto& record : records) {
            for (const auto& [name, value] : record)
                fetch.SetFieldString(name, value);
            EXPECT_TRUE(fetch.WriteRecord());
            fetch.ClearRecord();
        }
    }
};

// ---- Layouts -----------------------------------------------------------------------------

TEST_F(FetchWriteTest, SeparatedAndQualifiedLinesAreValidForTheirSeparator)
{
    // The fields are set by a function rather than listed as pairs, so that a case can choose the
    // typed setter it is about: text, integer or date.
    struct Case
    {
        const char* definition;
        std::function<void(CFetch&)> set;
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"SEPARATED",
         [](CFetch& fetch) {
             fetch.SetFieldString("A", "a");
             // An empty text still holds its place, so two separators follow each other: a;;c.
             fetch.SetFieldString("B", "");
             fetch.SetFieldString("C", "c");
         },
         "separated.txt", "a;;c\n"},
        // No qualifier set: a value holding the separator is enclosed in double quotes.
        {"SEPARATED",
         [](CFetch& fetch) {
             fetch.SetFieldString("A", "x;y");
             // Quotes alone are enough to have a value enclosed: this one has no separator, yet it
             // comes out between quotes with each inner quote doubled.
             fetch.SetFieldString("B", "say \"hi\"");
             fetch.SetFieldInt("C", 7);
         },
         "separated.txt", "\"x;y\";\"say \"\"hi\"\"\";7\n"},
        // The qualifier wraps text fields, doubles itself inside, and leaves numbers bare.
        {"QUOTED",
         [](CFetch& fetch) {
             // Holds both a quote and the separator. Just the quote is changed, 12" becoming 12"",
             // since the separator is harmless between the enclosing quotes.
             fetch.SetFieldString("TEXT", "12\" pipe; steel");
             fetch.SetFieldInt("NUMBER", 7);
             // Enclosed although it holds neither separator nor quote. Under SEPARATED the same
             // text would stand bare.
             fetch.SetFieldString("LAST", "plain");
         },
         "quoted.txt", "\"12\"\" pipe; steel\";7;\"plain\"\n"},
        // Seconds follow the minutes with the TIME format's separator.
        {"SEPARATED",
         [](CFetch& fetch) {
             fetch.SetFieldDateTime("A", trv::OleDate(2024, 3, 31, 7, 45, 30), 1);
             // The same instant with 0 as last argument: the 30 seconds are dropped, giving 07:45,
             // not rounded up to 07:46.
             fetch.SetFieldDateTime("B", trv::OleDate(2024, 3, 31, 7, 45, 30), 0);
             fetch.SetFieldString("C", "c");
         },
         "separated.txt", "31/03/2024 07:45:30;31/03/2024 07:45;c\n"},
        // Line feeds in texts become blanks.
        {"SEPARATED", [](CFetch& fetch) { fetch.SetFieldString("A", "two\nlines"); },
         "separated.txt", "two lines\n"},
    };
    // Each case gets a new writer, and several share separated.txt. That works because a finished
    // Close replaces the old content instead of adding to it.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expected);
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, test.definition));
        test.set(fetch);
        EXPECT_TRUE(fetch.WriteRecord());
        EXPECT_TRUE(fetch.Close());
        EXPECT_EQ(ReadFileBytes(Path(test.file)), test.expected);
    }
}

// A reader counts a line's fields against the header: a record whose last fields were never set
// still carries every field the header names. Without a header (above) the line ends at the
// last place set.
TEST_F(FetchWriteTest, SeparatedLinesUnderAHeaderCarryEveryHeaderField)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "HEADED"));
    // The header names five fields, so a line needs four separators whatever was set: A alone
    // gives a;;;; and D alone gives ;;;d; with one separator after it.
    WriteRecords(fetch, {{{"A", "a"}}, {{"A", "a"}, {"C", "c"}}, {{"D", "d"}}});
    // A list in one field makes one line per item, and each of these lines is filled up to the
    // header's five places by itself: ;x;;; and then ;y;;;.
    fetch.SetFieldListString("B", Texts({"x", "y"}));
    EXPECT_TRUE(fetch.WriteRecord());
    fetch.ClearRecord();
    ASSERT_TRUE(fetch.Close());
    // The header stands once, before the first record, however many records and lines follow.
    EXPECT_EQ(ReadFileBytes(Path("headed.txt")), "A;B;C;D;E\na;;;;\na;;c;;\n;;;d;\n;x;;;\n;y;;;\n");
}

// Runs each set of records twice, once by name and once by handle, and holds both files against
// the same literal text. Comparing just the two files with each other would let a mistake common
// to both ways pass.
TEST_F(FetchWriteTest, AResolvedFieldWritesWhatItsNameWrites)
{
    using Records = std::vector<std::vector<std::pair<std::string, std::string>>>;
    struct Case
    {
        const char* definition;
        Records records;
        const char* file;
        std::string expected;
    };
    // Follows the four characters of abcd in the same field, so the slot that held the short text
    // has to take 90 characters.
    const std::string longer(90, 'c');
    // The place in the definition decides where a value goes, not the order of the calls: the
    // second record of the first case sets C before A and still reads 1;;3. FIXED does the same
    // with B before A, and cuts abcdef to the three characters A has.
    const Case cases[] = {
        {"SEPARATED",
         {{{"A", "a"}, {"B", "x;y"}, {"C", "two\nlines"}}, {{"C", "3"}, {"A", "1"}}},
         "separated.txt",
         "a;\"x;y\";two lines\n1;;3\n"},
        // Texts of every size class, and lines longer than the record before, between values
        // enclosed or trimmed.
        {"SEPARATED",
         {{{"A", "x"}, {"B", "ab"}, {"C", "abcd"}},
          {{"A", " 12345678 "}, {"B", "p;q"}, {"C", longer}},
          {{"A", "abcdefghijklmnop"}, {"B", ""}, {"C", "abcdefghijklmnopq"}}},
         "separated.txt",
         "x;ab;abcd\n12345678;\"p;q\";" + longer + "\nabcdefghijklmnop;;abcdefghijklmnopq\n"},
        {"QUOTED",
         {{{"TEXT", "say \"hi\""}, {"LAST", "plain"}}},
         "quoted.txt",
         "\"say \"\"hi\"\"\";;\"plain\"\n"},
        {"FIXED", {{{"B", "xy"}, {"A", "abcdef"}}}, "fixed.txt", "abc   xy   \n"},
        // The width of MAXIMUM_CHARACTERS cuts the text.
        {"CUT", {{{"SHORT", "abcdef"}, {"LONG", "abcdef"}}}, "cut.txt", "abcd;abcdef\n"},
        // A field without a line is not written, but the write condition tests it.
        {"CONDITIONAL",
         {{{"A", "1"}, {"KIND", "KEEP"}}, {{"A", "2"}, {"KIND", "DROP"}}},
         "conditional.txt",
         "1\n"},
        {"SUMS", {{{"BOTH", "a|b"}}}, "sums.txt", "a;b\n"},
        // A LIST definition hands the values to its children by name.
        {"BOTH", {{{"A", "a1"}, {"B", "b1"}}}, "one.txt", "a1;b1\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.definition);
        std::string files[2];
        // Both passes write to the same path, so the file is read at the end of each pass, before
        // the next one replaces it.
        for (const bool resolved : {false, true}) {
            CFetch fetch;
            ASSERT_TRUE(Open(fetch, test.definition));
            std::map<std::string, FetchOutputField> fields;
            // Handles are resolved once, before a value is set, and then serve all the records.
            // The pass by name resolves them too, so resolving must not change what setting by
            // name writes. A name used in several records takes one entry in the map.
            for (const auto& record : test.records)
                for (const auto& [name, value] : record)
                    fields[name] = fetch.ResolveOutputField(name);
            for (const auto& record : test.records) {
                for (const auto& [name, value] : record) {
                    if (resolved)
                        fetch.SetFieldString(fields[name], value);
                    else
                        fetch.SetFieldString(name, value);
                }
                EXPECT_TRUE(fetch.WriteRecord());
                fetch.ClearRecord();
            }
            ASSERT_TRUE(fetch.Close());
            // Slot 0 holds the file written by name, slot 1 the one written by handle.
            files[resolved ? 1 : 0] = ReadFileBytes(Path(test.file));
        }
        EXPECT_EQ(files[0], test.expected);
        EXPECT_EQ(files[1], test.expected);
    }
}

// What each field was set to stays its own whatever later happens at its place (another field
// there, a list appended, a value stored only), the same set by handle or by name.
TEST_F(FetchWriteTest, AFieldKeepsItsValueWhateverHappensAtItsPlace)
{
    // The two flags are passed on to SetField. Setting by handle takes neither of them, so the
    // steps that use one are marked byName and run the same way in both passes.
    struct Step
    {
        const char* name;
        const char* value;
        int append;
        int storeOnly;
        bool byName; // always by name: another way of setting than the handle's
    };
    // Separates what a field remembers from what the line shows, because the two can differ for
    // the same steps.
    struct Case
    {
        std::vector<Step> steps;
        std::map<std::string, std::string> values; // "-": not set in the record
        // What one record writes. The test writes the record twice, so the file must hold this
        // text twice.
        const char* line;
    };
    // A and B share a place in SHARED, and the last one set there is written: after A=a, B=b, C=c
    // the line is b;c, while A is still found as a. Appending gives the two lines a and more, yet
    // A is found as more. Storing only changes the remembered value to kept and leaves a in the
    // line.
    const Case cases[] = {
        {{{"A", "a", 0, 0, false}, {"B", "b", 0, 0, false}, {"C", "c", 0, 0, false}},
         {{"A", "a"}, {"B", "b"}, {"C", "c"}},
         "b;c\n"},
        {{{"A", "a", 0, 0, false}, {"A", "a2", 0, 0, false}}, {{"A", "a2"}, {"B", "-"}}, "a2\n"},
        {{{"A", "a", 0, 0, false}, {"A", "more", 1, 0, true}}, {{"A", "more"}}, "a\nmore\n"},
        {{{"A", "a", 0, 0, false}, {"A", "kept", 0, 1, true}, {"C", "c", 0, 0, false}},
         {{"A", "kept"}, {"C", "c"}},
         "a;c\n"},
        {{{"B", "b", 0, 0, false}, {"A", "a", 0, 0, false}, {"B", "b2", 0, 0, false}},
         {{"A", "a"}, {"B", "b2"}},
         "b2\n"},
    };
    // The cases have no name, so a failure is traced by its index and by the way of setting.
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(index);
        const Case& test = cases[index];
        for (const bool resolved : {false, true}) {
            SCOPED_TRACE(resolved);
            CFetch fetch;
            ASSERT_TRUE(Open(fetch, "SHARED"));
            // The second record finds the slots and places the first one left.
            for (int record = 0; record < 2; ++record) {
                for (const Step& step : test.steps) {
                    // Resolved anew at each step, so a name that comes twice, as B in the last
                    // case, must lead back to the same field both times.
                    if (resolved && !step.byName)
                        fetch.SetFieldString(fetch.ResolveOutputField(step.name), step.value);
                    else
                        fetch.SetField(step.name, step.value, step.append, nullptr, step.storeOnly);
                }
                for (const auto& [name, value] : test.values) {
                    // Null means the field was not set in this record, which differs from a field
                    // set to an empty text. The ASSERT below therefore comes before the pointer is
                    // followed.
                    const std::string* set = fetch.FindSetValue(name);
                    if (value == "-") {
                        EXPECT_EQ(set, nullptr) << name;
                    } else {
                        ASSERT_NE(set, nullptr) << name;
                        EXPECT_EQ(*set, value) << name;
                    }
                }
                EXPECT_TRUE(fetch.WriteRecord());
                fetch.ClearRecord();
                // The cleared record must forget its values at once. Otherwise the second round
                // could pass on what the first one left.
                EXPECT_EQ(fetch.FindSetValue("A"), nullptr);
            }
            ASSERT_TRUE(fetch.Close());
            EXPECT_EQ(ReadFileBytes(Path("shared.txt")), std::string(test.line) + test.line);
        }
    }
}

TEST_F(FetchWriteTest, AResolvedFieldFollowsTheDefinitionItsWriterOpens)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "SEPARATED"));
    const FetchOutputField a = fetch.ResolveOutputField("A");
    // SEPARATED has no line for TEXT, but the name still gets a handle. A value set through it
    // goes nowhere, and the line written below holds just first.
    const FetchOutputField text = fetch.ResolveOutputField("TEXT");
    // Resolving the same name again gives the same index, so a caller may keep a handle or ask for
    // it each time.
    EXPECT_EQ(fetch.ResolveOutputField("A").index, a.index);
    fetch.SetFieldString(a, "first");
    fetch.SetFieldString(text, "nowhere");
    // Handles of no definition, or of another one, set nothing.
    fetch.SetFieldString(FetchOutputField{}, "none");
    // If this call or the one before it reached the record, none or 7 would show up in the line
    // checked below.
    fetch.SetFieldInt(FetchOutputField{text.index + 1}, 7);
    EXPECT_TRUE(fetch.WriteRecord());
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(ReadFileBytes(Path("separated.txt")), "first\n");

    // Opened on another definition, the same handles find that definition's lines.
    ASSERT_TRUE(Open(fetch, "QUOTED"));
    // The handles outlive Close and the new Init. TEXT has a place in QUOTED and is written, while
    // A, which was written before, now has none and is dropped.
    fetch.SetFieldString(text, "second");
    fetch.SetFieldString(a, "nowhere");
    // A name first resolved after reopening works beside the older handles. LAST is not set, so
    // the line ends after the number: "second";7.
    fetch.SetFieldInt(fetch.ResolveOutputField("NUMBER"), 7);
    EXPECT_TRUE(fetch.WriteRecord());
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(ReadFileBytes(Path("quoted.txt")), "\"second\";7\n");
}

// Looks for values leaking from one record into the next, and for values damaged when they are
// copied from the record that is being filled.
TEST_F(FetchWriteTest, EachRecordStartsEmptyWhateverTheRecordBeforeSet)
{
    for (const bool resolved : {false, true}) {
        SCOPED_TRACE(resolved);
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, "SEPARATED"));
        // In the order A, B, C, so that the index given to set below picks the same field as the
        // letter computed from it.
        const FetchOutputField handles[] = {fetch.ResolveOutputField("A"),
                                            fetch.ResolveOutputField("B"),
                                            fetch.ResolveOutputField("C")};
        // One call for both ways of setting: index 2 is handles[2] or the name 'A' + 2, which is
        // C.
        const auto set = [&](int field, const std::string& value) {
            if (resolved)
                fetch.SetFieldString(handles[field], value);
            else
                fetch.SetFieldString(std::string(1, static_cast<char>('A' + field)), value);
        };
        // The second record leaves out B after the first one set it, and must give 1;;3 rather
        // than 1;b;3. WriteRecords sets by name in both passes, so in the second pass the handles
        // meet slots that named fields have used.
        WriteRecords(fetch, {{{"A", "a first value longer than most"}, {"B", "b"}, {"C", "c"}},
                             {{"C", "3"}, {"A", "1"}},
                             {{"B", "only b"}},
                             {{"A", "a"}, {"B", "b"}, {"C", "c"}}});
        // Values taken from the record's own while it grows, and into the slots a record before
        // left, longer and shorter than what those slots held.
        const std::string copied = "a copied value longer than a short string";
        set(0, copied);
        set(1, *fetch.FindSetValue("A"));
        set(2, *fetch.FindSetValue("B"));
        EXPECT_TRUE(fetch.WriteRecord());
        const std::string longer = copied + ", and longer again";
        // First shorter, then longer than what the slots hold, so both shrinking and growing a
        // used slot are covered.
        for (const std::string& first : {std::string("short"), longer}) {
            // Cleared before setting, not after writing, because the record written just above is
            // still set when the loop starts.
            fetch.ClearRecord();
            set(0, first);
            set(1, *fetch.FindSetValue("A"));
            set(2, *fetch.FindSetValue("B"));
            EXPECT_TRUE(fetch.WriteRecord());
        }
        // The last record was written but not cleared. Close must not write it again, so its line
        // appears once in the text expected.
        EXPECT_TRUE(fetch.Close());
        EXPECT_EQ(ReadFileBytes(Path("separated.txt")),
                  "a first value longer than most;b;c\n1;;3\n;only b\na;b;c\n" + copied + ";" +
                      copied + ";" + copied + "\nshort;short;short\n" + longer + ";" + longer +
                      ";" + longer + "\n");
    }
}

TEST_F(FetchWriteTest, QuotedValueReadsBackWhole)
{
    {
        // The writer lives in its own block and is closed there, so the reader finds a complete
        // file.
        CFetch writer;
        ASSERT_TRUE(Open(writer, "QUOTED"));
        WriteRecords(writer, {{{"TEXT", "North; South"}, {"LAST", "end"}},
                              {{"TEXT", "plain"}, {"LAST", "x;y"}}});
        ASSERT_TRUE(writer.Close());
    }
    CFetch reader;
    // The same definition serves for reading, so what the qualifier enclosed must come apart at
    // the same places.
    ASSERT_TRUE(Open(reader, "QUOTED", FETCH_MODE_READ));
    std::vector<std::pair<std::string, std::string>> read;
    // A row is taken only when MoveNext succeeds, so a pass that finds no further record adds
    // nothing to the list.
    while (!reader.IsEOF())
        if (reader.MoveNext())
            read.emplace_back(reader.GetFieldString("TEXT"), reader.GetFieldString("LAST"));
    const std::vector<std::pair<std::string, std::string>> expected = {{"North; South", "end"},
                                                                       {"plain", "x;y"}};
    // Comparing the whole list also catches a row too many. A separator taken as real inside
    // North; South would move the rest into the wrong fields.
    EXPECT_EQ(read, expected);
}

TEST_F(FetchWriteTest, FixedWidthFieldsArePaddedAndNumbersNeverCut)
{
    {
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, "FIXED"));
        // A is three characters wide and set to the right, B is five wide and set to the left,
        // with three blanks between them. AB and XYZ thus give 11 characters, and the two blanks
        // at the end of the line stay.
        fetch.SetFieldString("A", "AB");
        fetch.SetFieldString("B", "XYZ");
        EXPECT_TRUE(fetch.WriteRecord());
        fetch.ClearRecord();
        // Widths count characters, not bytes.
        fetch.SetFieldString("A", "ÑÜ");
        // Six letters for five places, so the last one is cut. Each takes two bytes in UTF-8, so a
        // count in bytes would cut earlier and could split a letter.
        fetch.SetFieldString("B", "ÀÉÎÕÛÇ");
        EXPECT_TRUE(fetch.WriteRecord());
        ASSERT_TRUE(fetch.Close());
        EXPECT_EQ(ReadFileBytes(Path("fixed.txt")), " AB   XYZ  \n ÑÜ   ÀÉÎÕÛ\n");
    }
    struct Case
    {
        const char* value;
        const char* expected;
    };
    // N is six characters wide and filled with zeros. 12.75 loses its fraction without rounding,
    // -12 keeps its sign ahead of the zeros, and A.B is no number, so its dot stays. 1234567 has
    // seven digits: asterisks take its place, since a cut number would read as a different valid
    // one.
    const Case cases[] = {
        {"12.75", "000012"}, {"A.B", "000A.B"}, {"1234567", "******"},
        {"-12", "-00012"},   {"", "000000"},
    };
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "ZEROS"));
    std::string expected;
    for (const Case& test : cases) {
        fetch.SetFieldString("N", test.value);
        fetch.SetFieldString("T", "text");
        EXPECT_TRUE(fetch.WriteRecord());
        fetch.ClearRecord();
        expected += std::string(test.expected) + " text\n";
    }
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(ReadFileBytes(Path("zeros.txt")), expected);
    // Besides the asterisks, the value that did not fit is traced with its definition, field and
    // width, so the original number can still be found.
    EXPECT_TRUE(Traced("ZEROS: field N: 1234567 does not fit in 6 characters"));
}

TEST_F(FetchWriteTest, ListValuesBecomeOneLinePerItemOrAreReportedWhenUnequal)
{
    // Set up before the writer, so that a prompt raised at any point of its work lands in calls.
    trv::RecordingUserPrompt prompt;
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "LISTS"));
    fetch.SetFieldListString("FIRST", Texts({"a", "b", "c"}));
    // A single value beside lists is repeated on each line: p stands in all three.
    fetch.SetFieldString("PLAIN", "p");
    CAutoArray<int> numbers(3);
    for (int index = 0; index < 3; ++index)
        numbers[index] = index + 1;
    // Integer lists pair up with text lists item by item, giving a;p;1, then b;p;2, then c;p;3.
    fetch.SetFieldListInt("SECOND", numbers);
    EXPECT_TRUE(fetch.WriteRecord());
    fetch.ClearRecord();

    fetch.SetFieldListString("FIRST", Texts({"a", "b", "c"}));
    // Three items against two cannot be paired. The record adds no line at all, not even the two
    // that would match, but WriteRecord still returns true and the prompt carries the report.
    fetch.SetFieldListString("SECOND", Texts({"x", "y"}));
    EXPECT_TRUE(fetch.WriteRecord());
    fetch.ClearRecord();
    ASSERT_TRUE(fetch.Close());

    EXPECT_EQ(ReadFileBytes(Path("lists.txt")), "a;p;1\nb;p;2\nc;p;3\n");
    // Exactly one prompt also shows that the first record, with lists of equal length, raised
    // none. The ASSERT keeps the next lines from indexing an empty list.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "MultipleLineFieldSizeDoesNotFit");
    EXPECT_NE(prompt.calls[0].text.find("(a,b,c)\n(x,y)"), std::string::npos);
}

TEST_F(FetchWriteTest, AppendedValuesCollectIntoAList)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "SEPARATED"));
    const char* values[] = {"a", "b", "", "c"};
    // The first value stays plain text although it is appended. From the second on, the place
    // holds LIST(...) with #,# between the items, and an empty item is kept as one blank so that
    // it still counts.
    const char* expected[] = {"a", "LIST(a#,#b)", "LIST(a#,#b#,# )", "LIST(a#,#b#,# #,#c)"};
    for (int index = 0; index < 4; ++index) {
        fetch.SetField("A", values[index], 1);
        // However many values are appended, they share the one place of field A.
        ASSERT_EQ(fetch.m_arrOutValues.size(), 1u);
        EXPECT_EQ(fetch.m_arrOutValues[0], expected[index]);
    }
    // Stored only: kept under its name, placed nowhere.
    fetch.SetField("B", "kept", 0, nullptr, 1);
    ASSERT_NE(fetch.FindSetValue("B"), nullptr);
    EXPECT_EQ(*fetch.FindSetValue("B"), "kept");
    EXPECT_EQ(fetch.m_arrOutValues.size(), 1u);
}

TEST_F(FetchWriteTest, SumFieldSplitsACombinedValueOverItsFields)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "SUMS"));
    // The value is split at the bar and each part goes to its own field, so BOTH=x|y is written as
    // x;y.
    fetch.SetFieldString("BOTH", "x|y");
    EXPECT_TRUE(fetch.WriteRecord());
    fetch.ClearRecord();
    // Without the separator in the value nothing is split.
    fetch.SetFieldString("BOTH", "x");
    // Nothing was placed, so the value does not end up whole in the first field either. No record
    // is written after this, and the file keeps its single line.
    EXPECT_TRUE(fetch.m_arrOutValues.empty());
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(ReadFileBytes(Path("sums.txt")), "x;y\n");
}

TEST_F(FetchWriteTest, IniTargetWritesKeyAndValuesEachFollowedByTheSeparator)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "KEYS"));
    WriteRecords(fetch, {{{"KEY", "K1"}, {"X", "x"}, {"Y", "y"}}});
    ASSERT_TRUE(fetch.Close());
    // The section and its line are searched for rather than the whole file compared, so other
    // content may surround them. Note the comma after the last value too: K1=x,y, and not K1=x,y.
    EXPECT_NE(ReadFileBytes(Path("keys.ini")).find("[Keys]\nK1=x,y,\n"), std::string::npos)
        << ReadFileBytes(Path("keys.ini"));
}

TEST_F(FetchWriteTest, JsonTargetsWriteTheirDocumentAtClose)
{
    // The two definitions differ in the outer shape: in one the document is the array of records,
    // in the other an object whose single member Orders holds that array.
    for (const char* name : {"ORDERS_ARRAY", "ORDERS_OBJECT"}) {
        SCOPED_TRACE(name);
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, name));
        WriteRecords(fetch, {{{"CODE", "A7"}, {"WEIGHT", "12.5"}}, {{"CODE", "B8"}}});
        ASSERT_TRUE(fetch.Close());
        const bool array = std::string(name) == "ORDERS_ARRAY";
        const Json::Value document =
            ParseJson(ReadFileBytes(Path(array ? "array.json" : "object.json")));
        // The document is const, so asking for a missing Orders gives a null value instead of
        // adding one, and the isArray check below reports it.
        const Json::Value records = array ? document : document["Orders"];
        if (!array) {
            EXPECT_EQ(document.size(), 1u);
        }
        ASSERT_TRUE(records.isArray());
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0]["code"].asString(), "A7");
        // asString accepts a JSON number as well as a text, so this check leaves open which of the
        // two the writer chose.
        EXPECT_EQ(records[0]["weight"].asString(), "12.5");
        EXPECT_EQ(records[1]["code"].asString(), "B8");
    }
}

// ---- The target file ---------------------------------------------------------------------

TEST_F(FetchWriteTest, TargetKeepsItsOldContentUntilCloseAndBlankTargetsAreNotCreated)
{
    {
        // Opened and closed without a record: for this definition no empty file may appear.
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, "BLANK"));
        ASSERT_TRUE(fetch.Close());
        EXPECT_FALSE(std::filesystem::exists(Path("blank.txt")));
    }
    for (const char* name : {"BLANK", "SEPARATED"}) {
        SCOPED_TRACE(name);
        const std::string target =
            Path(std::string(name) == "BLANK" ? "blank.txt" : "separated.txt");
        WriteFileBytes(target, "old\n");
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, name));
        WriteRecords(fetch, {{{"A", "new"}}});
        // The record has been written by now, yet the target still shows the old text. Whoever
        // reads it before Close sees the complete earlier file, not a half-written one.
        EXPECT_EQ(ReadFileBytes(target), "old\n");
        ASSERT_TRUE(fetch.Close());
        EXPECT_EQ(ReadFileBytes(target), "new\n");
        // Nothing is left beside the target.
        int files = 0;
        // Counts the names that begin with the target's full path. The target itself is one of
        // them, so a count of 1 means no helper file named after it was left.
        for (const auto& entry : std::filesystem::directory_iterator(Path("")))
            files += entry.path().string().starts_with(target) ? 1 : 0;
        EXPECT_EQ(files, 1);
        // A second Close finds nothing left to do.
        EXPECT_TRUE(fetch.Close());
        EXPECT_EQ(ReadFileBytes(target), "new\n");
    }
}

TEST_F(FetchWriteTest, TemporaryFileNameIsCopiedOntoTheTargetAtClose)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "TMP"));
    WriteRecords(fetch, {{{"A", "one"}}, {{"A", "two"}}});
    // Until Close the records are kept under the working name, and the final name does not exist
    // yet.
    EXPECT_FALSE(std::filesystem::exists(Path("final.txt")));
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(ReadFileBytes(Path("final.txt")), "one\ntwo\n");
    // The working file is removed once its content has reached the final name.
    EXPECT_FALSE(std::filesystem::exists(Path("work.tmp")));
}

TEST_F(FetchWriteTest, ConcatenatedFilesAreAppendedInOrder)
{
    WriteFileBytes(Path("t.txt"), "t\n");
    WriteFileBytes(Path("a.txt"), "a\n");
    CFetch fetch;
    // POST_CONCAT_FILES names are used as given: run where they are.
    struct WorkingFolder
    {
        // Initialised before the constructor's body runs, so it holds the folder that was current
        // before the change.
        std::filesystem::path previous = std::filesystem::current_path();
        explicit WorkingFolder(const std::string& folder) { std::filesystem::current_path(folder); }
        // The current folder belongs to the whole process. Restoring it in the destructor also
        // covers an ASSERT that leaves the test early, so later tests start where they expect to.
        ~WorkingFolder() { std::filesystem::current_path(previous); }
    } workingFolder(Path(""));
    ASSERT_TRUE(Open(fetch, "CONCAT"));
    WriteRecords(fetch, {{{"A", "b"}}});
    // Close has to run while the working folder is still set, as the relative names are looked up
    // there.
    EXPECT_TRUE(fetch.Close());
    // The order is the old line of t.txt, then a.txt, then the record b.
    EXPECT_EQ(ReadFileBytes(Path("t.txt")), "t\na\nb\n");
}

TEST_F(FetchWriteTest, UnwritableTargetFailsAndSaysSo)
{
    // A folder below a regular file cannot be created, not even by root.
    WriteFileBytes(Path("plain"), "");
    const std::string target = Path("plain/out.txt");
    {
        // Opened at Init.
        trv::RecordingUserPrompt prompt;
        CFetch fetch;
        EXPECT_FALSE(Open(fetch, "UNWRITABLE"));
        ASSERT_FALSE(prompt.calls.empty());
        EXPECT_EQ(prompt.calls[0].key, "FileCannotWrite");
        EXPECT_NE(prompt.calls[0].text.find(target), std::string::npos);
    }
    // Opened by the first record.
    trv::RecordingUserPrompt prompt;
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "UNWRITABLE_BLANK"));
    fetch.SetFieldString("A", "x");
    // Init succeeded because nothing had to be opened yet, so the first record is where the
    // failure shows. Close reports it again, so a caller that checks just Close learns of it too.
    EXPECT_FALSE(fetch.WriteRecord());
    EXPECT_FALSE(fetch.Close());
    EXPECT_TRUE(Traced("Error_Abrir_Archivo " + target));
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls[0].key, "FileCannotWrite");
}

TEST_F(FetchWriteTest, VanishedFolderFailsTheClose)
{
    std::filesystem::create_directories(Path("gone"));
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "BLANK"));
    // Changed between Open and the first record, to lead the output into a folder that the test
    // can take away.
    fetch.m_strOutputPath = Path("gone/blank.txt");
    WriteRecords(fetch, {{{"A", "x"}}});
    // The record has already been accepted here. Losing the folder afterwards leaves Close as the
    // one place to report that the file was not delivered.
    std::filesystem::remove_all(Path("gone"));
    EXPECT_FALSE(fetch.Close());
    EXPECT_FALSE(fetch.m_strLastError.empty());
    // The error must name the file, so that the user can tell which output is missing.
    EXPECT_NE(fetch.m_strLastError.find(Path("gone/blank.txt")), std::string::npos);
}

// ---- Conditions, LIST definitions, calculated fields -------------------------------------

TEST_F(FetchWriteTest, WriteConditionSkipsRecordsSilently)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "CONDITIONAL"));
    // WriteRecords expects true from each WriteRecord, so a record that fails the condition counts
    // as handled, not as an error. It leaves no blank line: 1 is followed directly by 3.
    WriteRecords(fetch, {{{"A", "1"}, {"KIND", "KEEP"}},
                         {{"A", "2"}, {"KIND", "DROP"}},
                         {{"A", "3"}, {"KIND", "KEEP"}}});
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(ReadFileBytes(Path("conditional.txt")), "1\n3\n");
}

TEST_F(FetchWriteTest, ListDefinitionWritesEveryChild)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "BOTH"));
    // Each child takes what its own layout names: one.txt gets A and B, two.txt gets A alone,
    // padded to four characters. The second record has no B, and b1 must not return in it.
    WriteRecords(fetch, {{{"A", "a1"}, {"B", "b1"}}, {{"A", "a2"}}});
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(ReadFileBytes(Path("one.txt")), "a1;b1\na2\n");
    EXPECT_EQ(ReadFileBytes(Path("two.txt")), "a1  \na2  \n");

    // The LIST's write condition is applied by each child to the values it received.
    CFetch conditional;
    // Writes the same two files again. The first record is absent from both, so the one condition
    // held by the LIST reaches each child.
    ASSERT_TRUE(Open(conditional, "BOTH_IF"));
    WriteRecords(conditional, {{{"A", "a1"}, {"B", "b1"}}, {{"A", "a2"}}});
    ASSERT_TRUE(conditional.Close());
    EXPECT_EQ(ReadFileBytes(Path("one.txt")), "a2\n");
    EXPECT_EQ(ReadFileBytes(Path("two.txt")), "a2  \n");
}

TEST_F(FetchWriteTest, CalculatedFieldsSumTheValuesSet)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "TOTALS", FETCH_MODE_READ));
    // No file is checked here. The expressions are collected while the definition is open for
    // reading, then the mode is changed so that values can be set as a writer sets them, and the
    // total is worked out from those values.
    FetchTextMap expressions;
    fetch.GetFieldExpressions(expressions);
    ASSERT_EQ(expressions.count("TOTAL"), 1u);
    fetch.SetMode(FETCH_MODE_WRITE);
    fetch.SetFieldFloat("A", 1, 1.5f);
    fetch.SetFieldFloat("B", 1, 2.25f);
    fetch.StripListWrappers();
    fetch.CloseRecordset();
    fetch.EvaluateFields(expressions);
    // 1.5 + 2.25 = 3.75, all of which a float holds exactly.
    EXPECT_FLOAT_EQ(fetch.GetFieldFloat("TOTAL"), 3.75f);
    fetch.SetMode(FETCH_MODE_READ);
}
