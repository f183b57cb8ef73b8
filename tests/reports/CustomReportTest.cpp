// Report definition files: the SQL they complete, the prompting switch, the label files and the
// parameter values they give a report.

#include "reports/CustomReport.h"

#include "CustomReportFixture.h"
#include "KLV/Translate.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One definition's [STRINGS] lines, the company set while it is read, and the whole statement
// expected, including its leading space.
struct SqlCase
{
    const char* name;
    const char* strings;
    const char* company;
    const char* expected;
};

// Each piece is joined with a space before it, which is why even a one-piece statement starts with
// one. An existing condition is put in parentheses before the company's is added: without them,
// "A=1 or B=2 AND CRT.Empresa=?" would let rows with A=1 through for every company. The company
// condition goes before a GROUP BY or ORDER BY, and keywords inside a subquery, quotes or brackets
// are not taken for clauses. Pieces are read from 1 up to the first gap, so piece 3 is ignored
// when piece 2 is missing.
const SqlCase kSqlCases[] = {
    {"no where", "SQL_SENTENCE1=SELECT * FROM T CRT", "ACME",
     " SELECT * FROM T CRT WHERE CRT.Empresa=?"},
    {"where", "SQL_SENTENCE1=SELECT * FROM T CRT WHERE A=1\nSQL_SENTENCE2=AND B=2", "ACME",
     " SELECT * FROM T CRT WHERE ( A=1 AND B=2 ) AND CRT.Empresa=?"},
    {"lower-case where with an or", "SQL_SENTENCE1=select * from T CRT where A=1 or B=2", "ACME",
     " select * from T CRT WHERE ( A=1 or B=2 ) AND CRT.Empresa=?"},
    {"order by", "SQL_SENTENCE1=SELECT * FROM T CRT WHERE A=1 OR B=2\nSQL_SENTENCE2=ORDER BY A",
     "ACME", " SELECT * FROM T CRT WHERE ( A=1 OR B=2 ) AND CRT.Empresa=? ORDER BY A"},
    {"group by and having without where",
     "SQL_SENTENCE1=SELECT A, COUNT(*) FROM T CRT GROUP  BY A HAVING COUNT(*) > 1", "ACME",
     " SELECT A, COUNT(*) FROM T CRT WHERE CRT.Empresa=? GROUP  BY A HAVING COUNT(*) > 1"},
    {"words inside a subquery, quotes and names",
     "SQL_SENTENCE1=SELECT * FROM (SELECT * FROM U WHERE X=1 ORDER BY X) CRT WHERE "
     "N='a WHERE b ORDER BY c' OR \"order by\"=[group by]",
     "ACME",
     " SELECT * FROM (SELECT * FROM U WHERE X=1 ORDER BY X) CRT WHERE ( N='a WHERE b ORDER BY "
     "c' OR \"order by\"=[group by] ) AND CRT.Empresa=?"},
    {"piece 2 missing", "SQL_SENTENCE1=SELECT A FROM T CRT\nSQL_SENTENCE3=WHERE B=2", "ACME",
     " SELECT A FROM T CRT WHERE CRT.Empresa=?"},
    {"scheduling date and range",
     "SQL_SENTENCE1=SELECT * FROM T CRT WHERE D=SCHEDULING_DATE AND N=SCHEDULING_RANGE "
     "AND E=SCHEDULING_DATE",
     "ACME",
     " SELECT * FROM T CRT WHERE ( D='2024-03-05' AND N=3 AND E='2024-03-05' ) AND "
     "CRT.Empresa=?"},
    {"creation id", "SQL_SENTENCE1=SELECT * FROM T CRT WHERE C=CREATION_ID", "ACME",
     " SELECT * FROM T CRT WHERE ( C=7 ) AND CRT.Empresa=?"},
    {"requested period",
     "SQL_SENTENCE1=SELECT * FROM T CRT WHERE D BETWEEN REQUESTED_RANGE_OF_DATES", "ACME",
     " SELECT * FROM T CRT WHERE ( D BETWEEN '2024-03-01' AND '2024-03-15' ) AND "
     "CRT.Empresa=?"},
    {"requested date", "SQL_SENTENCE1=SELECT * FROM T CRT WHERE D=REQUESTED_DATE", "ACME",
     " SELECT * FROM T CRT WHERE ( D='2024-03-01' ) AND CRT.Empresa=?"},
    {"apostrophe in the company", "SQL_SENTENCE1=SELECT * FROM T CRT", "L'Horta",
     " SELECT * FROM T CRT WHERE CRT.Empresa=?"},
    {"no pieces", "", "ACME", " WHERE CRT.Empresa=?"},
};

// The values for the placeholders come from the fixture's planning day 2024-03-05, period 3 and
// output index 7, and from the scripted answers 2024-03-01 and 2024-03-15.
TEST_F(CustomReportTest, TheSqlIsCompletedFromItsPiecesPlaceholdersAndCompany)
{
    for (const SqlCase& sqlCase : kSqlCases) {
        SCOPED_TRACE(sqlCase.name);
        trv::SetCompanyName(sqlCase.company);
        CCustomReportDefinition definition(WriteDefinition(sqlCase.strings), "");
        ScriptedReportDates dates;
        // The scripted dialog has to be in place before the SQL is asked for, since completing the
        // statement is what puts the date questions.
        definition.SetDateDialog(&dates);
        EXPECT_EQ(definition.GetSqlSentence(), sqlCase.expected);
        // The company is bound as it is, never written into the statement.
        EXPECT_EQ(definition.GetSqlParameters(), std::vector<std::string>{sqlCase.company});
    }
}

// The fixture's planning period is still 3 here, so the -1 comes from the empty planning day
// alone.
TEST_F(CustomReportTest, TheRangeIsMinusOneWithoutAPlanningDay)
{
    ModelContext().planningDate = trv::OleDate();
    CCustomReportDefinition definition(
        WriteDefinition("SQL_SENTENCE1=SELECT * FROM T CRT WHERE N=SCHEDULING_RANGE"), "");
    EXPECT_EQ(definition.GetSqlSentence(), " SELECT * FROM T CRT WHERE ( N=-1 ) AND CRT.Empresa=?");
}

// An empty statement is how the caller learns of the cancelled question; no half-completed SQL
// with the placeholder left in it comes back.
TEST_F(CustomReportTest, ACancelledDateOrPeriodEmptiesTheSql)
{
    for (const char* placeholder : {"REQUESTED_DATE", "REQUESTED_RANGE_OF_DATES"}) {
        SCOPED_TRACE(placeholder);
        CCustomReportDefinition definition(
            WriteDefinition(std::string("SQL_SENTENCE1=SELECT * FROM T CRT WHERE D=") +
                            placeholder),
            "");
        ScriptedReportDates dates;
        dates.cancel = true;
        definition.SetDateDialog(&dates);
        EXPECT_EQ(definition.GetSqlSentence(), "");
        // 2024-03-01 is the day the scripted dialog would have answered, so finding it in the
        // document would mean the cancelled answer had been stored.
        trv::OleDate from, to;
        document.GetSchedulingPeriodDates(from, to);
        EXPECT_NE(from.Format("%Y-%m-%d"), "2024-03-01") << "a cancelled choice stores nothing";
    }
}

// Both questions share the period kept in the document: a single day is stored as its start and
// its end, and a later period question proposes what the earlier answer left there.
TEST_F(CustomReportTest, TheAnswersBecomeTheReportPeriod)
{
    CCustomReportDefinition definition(
        WriteDefinition("SQL_SENTENCE1=SELECT * FROM T CRT WHERE D=REQUESTED_DATE"), "");
    ScriptedReportDates dates;
    definition.SetDateDialog(&dates);
    // Called for its side effect: completing the SQL asks for the date and stores it in the
    // document.
    definition.GetSqlSentence();
    ASSERT_EQ(dates.modes, std::vector<CDlgSetDate::EMode>{CDlgSetDate::EMode::reportDate});
    trv::OleDate from, to;
    document.GetSchedulingPeriodDates(from, to);
    EXPECT_EQ(from.Format("%Y-%m-%d") + " " + to.Format("%Y-%m-%d"), "2024-03-01 2024-03-01");

    // The period question starts from the stored period and stores its answer.
    CCustomReportDefinition period(
        WriteDefinition("SQL_SENTENCE1=SELECT * FROM T CRT WHERE D IN REQUESTED_RANGE_OF_DATES"),
        "");
    // The same dialog object serves again, so its proposed dates show what the first definition's
    // answer left in the document. The second definition has also replaced report.ini, so the
    // first one is not used from here on.
    period.SetDateDialog(&dates);
    period.GetSqlSentence();
    EXPECT_EQ(dates.proposedFrom.Format("%Y-%m-%d"), "2024-03-01");
    document.GetSchedulingPeriodDates(from, to);
    EXPECT_EQ(from.Format("%Y-%m-%d") + " " + to.Format("%Y-%m-%d"), "2024-03-01 2024-03-15");
}

// The value is compared as exact text: "No" turns prompting off while "no" leaves it on. A missing
// key counts as off, but a key with an empty value counts as on.
TEST_F(CustomReportTest, PromptingIsOffOnlyForFalseLikeValues)
{
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false}, {"FALSE", false}, {"No", false}, {"false", false}, {"n", false},
        {"TRUE", true},   {"yes", true},    {"no", true},  {"0", true},      {"", true},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value ? value : "(missing)");
        const std::string strings = value ? std::string("ENABLE_PROMPTING=") + value : "";
        CCustomReportDefinition definition(WriteDefinition(strings), "");
        EXPECT_EQ(definition.IsPromptingEnabled(), expected);
    }
}

// Label n goes to index n - 1 by insertion, not by assignment. With "2=B" and then "1=A", the
// first line gives an empty text and B, and the second pushes both back, so B ends at index 2. A
// text already in the list gets trailing blanks to keep it distinct, and a single percent sign is
// doubled so that later formatting prints it. Lines without an equals sign, with number 0 or with
// a number as high as 10001 are dropped.
TEST_F(CustomReportTest, LabelFilesNumberRepeatAndEscapeTheirTexts)
{
    const struct
    {
        const char* name;
        const char* lines;
        std::vector<std::string> labels;
    } cases[] = {
        {"repeated texts",
         "1=text\n2=text\n3=other\n4= other \r\n",
         {"text", "text ", "other", "other  "}},
        {"later insertion moves", "2=B\n1=A\n", {"A", "", "B"}},
        {"printf directives", "1=Total %s\nno equals sign\n0=nowhere\n", {"Total %%s"}},
        {"numbers out of range", "99999999=far\n10001=far\n1=A\n", {"A"}},
    };
    for (const auto& labelCase : cases) {
        SCOPED_TRACE(labelCase.name);
        // A fresh vector for each case, because the loader adds to the labels it is given.
        std::vector<std::string> labels;
        LoadLabelFile(labels, folder.Write("labels.txt", labelCase.lines));
        EXPECT_EQ(labels, labelCase.labels);
    }
}

// A failed load leaves the labels already there untouched and prompts once. The fixture's
// translation ends in %s, which is where the path enters the text.
TEST_F(CustomReportTest, AnUnreadableLabelFileIsShownWithItsPath)
{
    trv::RecordingUserPrompt prompt;
    std::vector<std::string> labels{"kept"};
    const std::string path = folder.File("Reports/Crystal/missing.txt");
    LoadLabelFile(labels, path);
    EXPECT_EQ(labels, std::vector<std::string>{"kept"});
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "FileCannotOpen");
    EXPECT_NE(prompt.calls[0].text.find(path), std::string::npos);

    // The rules that need labels then set nothing.
    CCustomReportDefinition definition(WriteDefinition("LABEL_FILE_NAME=missing.txt"), "");
    // The rules are passed straight to SetParameter here, so no [PARAMETERS] section is needed.
    // MULTILINGO still allows several values before it finds no label to add.
    RecordingReportParameters report;
    definition.SetParameter(report, 1, "MULTILINGO");
    definition.SetParameter(report, 2, "CAPTION_NUMBER,2");
    EXPECT_EQ(report.Calls(1), std::vector<std::string>{"multiple"});
    EXPECT_TRUE(report.Calls(2).empty());
}

// Each [PARAMETERS] line pairs a field number with a rule, and the recorded calls show what the
// rule gave that field. An unknown rule, a STRING without a value and a line without a number
// leave their fields alone.
TEST_F(CustomReportTest, ParametersTakeTheirValuesByName)
{
    folder.Write("Reports/Crystal/labels.txt", "1=First\n2=Second %%\n3=  \n4=Fourth\n");
    const std::string file =
        WriteDefinition("REPORT_TITLE=Deliveries\nLABEL_FILE_NAME=labels.txt\n"
                        "SQL_SENTENCE1=SELECT * FROM T CRT WHERE D=REQUESTED_DATE",
                        "1=REQUESTOR\n2=SCHEDULING_DATE\n3=REQUESTED_DATE\n"
                        "4=REQUESTED_RANGE_OF_DATES\n5=MULTILINGO\n6=STRING,abc\n7=STRING\n"
                        "8=CAPTION_NUMBER,1\n9=CAPTION_NUMBER,2\n10=CAPTION_NUMBER,9\n"
                        "11=REPORT_NAME\n12=UPDATE_STRING\n13=SOMETHING_ELSE\nno number");
    CCustomReportDefinition definition(file, "Customized: ");
    ScriptedReportDates dates;
    // The time of day is there to be cut off: the range for field 3 must start and end at 00:00.
    dates.day = trv::OleDate(2024, 3, 2, 10, 30, 0);
    definition.SetDateDialog(&dates);
    // The SQL comes first, as it asks for the date that field 3 then reuses without a second
    // question.
    ASSERT_FALSE(definition.GetSqlSentence().empty());
    RecordingReportParameters report;
    definition.SetReportParameters(report);

    using Calls = std::vector<std::string>;
    EXPECT_EQ(report.Calls(1), Calls{"set:ACME"});
    EXPECT_EQ(report.Calls(2), Calls{"range:2024-03-05 00:00..2024-03-05 00:00/2"});
    EXPECT_EQ(report.Calls(3), Calls{"range:2024-03-02 00:00..2024-03-02 00:00/2"});
    EXPECT_EQ(dates.dayQuestions, 1) << "the SQL and the parameter ask one date";
    // The SQL has no period placeholder, so this rule is what asks for the period.
    EXPECT_EQ(report.Calls(4), Calls{"range:2024-03-01 00:00..2024-03-15 00:00/2"});
    // The blank label 3 is skipped. The extra parentheses keep the commas between the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(report.Calls(5), (Calls{"multiple", "add:First", "add:Second %", "add:Fourth"}));
    EXPECT_EQ(report.Calls(6), Calls{"set:abc"});
    EXPECT_TRUE(report.Calls(7).empty());
    EXPECT_TRUE(report.Calls(8).empty());
    // CAPTION_NUMBER passes on both percent signs, where MULTILINGO above gives one.
    EXPECT_EQ(report.Calls(9), Calls{"set:Second %%"});
    EXPECT_TRUE(report.Calls(10).empty());
    EXPECT_EQ(report.Calls(11), Calls{"set:" + Translate("Deliveries")});
    // 1899-12-30 is day zero of OLE dates.
    EXPECT_EQ(report.Calls(12), Calls{"range:1899-12-30 00:00..1899-12-30 00:00/2"});
    EXPECT_TRUE(report.Calls(13).empty());
    // The prefix given to the constructor goes on the title only; REPORT_NAME in field 11 gets the
    // translated title without it.
    EXPECT_EQ(definition.GetReportTitle(), "Customized: " + Translate("Deliveries"));
}

// Backslashes in the layout's name become slashes, and a value runs from the first equals sign to
// the line's end, so "CONNECTION=DSN=x" gives "DSN=x".
TEST_F(CustomReportTest, TheLayoutAndLabelsLieUnderTheReportsCrystalFolder)
{
    CCustomReportDefinition definition(
        WriteDefinition("REPORT_FILE_NAME=Sales\\orders.rpt\nCONNECTION=DSN=x"), "");
    EXPECT_EQ(definition.GetReportFileName(), folder.File("Reports/Crystal/Sales/orders.rpt"));
    EXPECT_EQ(definition.GetConnection(), "DSN=x");
    // Without a layout name the result is the folder alone, with its closing slash, and not an
    // empty text.
    CCustomReportDefinition empty(WriteDefinition(""), "");
    EXPECT_EQ(empty.GetReportFileName(), folder.File("Reports/Crystal/"));
}

} // namespace
