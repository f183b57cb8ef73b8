// The report menus: which definition each id runs, the result tables written before a viewer
// report, the forms reports' records and databases, and the customer's own entries.

#include "reports/ReportMenuCommands.h"

#include "CustomReportFixture.h"
#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "platform/UserPrompt.h"
#include "reports/CustomReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The viewer is a window: the binary's application is a widgets one from the start, whatever
// test runs first (the generation tests would otherwise make a core application).
class ReportWidgetsEnvironment : public ::testing::Environment
{
  public:
    // Googletest calls this once, before the first test of the binary.
    void SetUp() override { trv::test::EnsureApplication(); }
};
// Registering in a static initialiser gets the environment in place before RUN_ALL_TESTS, which is
// when it has to be known. Googletest takes ownership, so nothing here deletes it.
const auto* const reportWidgets = ::testing::AddGlobalTestEnvironment(new ReportWidgetsEnvironment);

// A file that cannot be opened gives no lines, so the tests read records with at(1): a missing
// record then throws instead of reading past the end.
std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A ';' text definition of `name` with `fields` (in column order) written to "out/<name>.txt".
std::string RecordDefinition(const std::string& folder, const std::string& name,
                             const std::vector<std::string>& fields)
{
    std::string header, columns;
    // Column numbers start at 1: the fields A and B give the header "A;B" and the lines "A=1" and
    // "B=2".
    for (std::size_t column = 0; column < fields.size(); ++column) {
        header += (column ? ";" : "") + fields[column];
        columns += fields[column] + "=" + std::to_string(column + 1) + "\n";
    }
    // The one header line puts the first record at index 1 of FileLines. The text ends in a
    // newline, so definitions can be joined one after another.
    return "[" + name + "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\nBUILD_HEADER=" + header +
           "\nFILENAME=" + folder + "/out/" + name + ".txt\n[" + name + "]\n" + columns;
}

// Runs the menu commands with the date dialog, the viewer and the file opener replaced by
// recorders, so a test reads what a command did from `dates`, `shown` and `opened`.
class ReportMenuCommandsTest : public CustomReportTest
{
  protected:
    ReportMenuCommandsTest()
    {
        commands.SetDateDialog(&dates);
        // Keeps the definition file the viewer was given instead of showing its window.
        commands.SetViewerRunner([this](CCustomReport& viewer) {
            shown.push_back(viewer.Definition().GetDefinitionFile());
        });
        commands.SetOpener([this](const std::string& file) { opened.push_back(file); });
        // The mixed case matters: a plain byte order would put C.ini before a.INI, and the upper
        // case extension must count as a definition too. notes.txt, written next to these, must
        // take no number.
        for (const char* name : {"a.INI", "b.ini", "C.ini"})
            folder.Write(std::string("Reports/Crystal/Actual/") + name, "[STRINGS]\n");
        folder.Write("Reports/Crystal/Actual/notes.txt", "not a report");
        folder.Write("Reports/Crystal/Historical/old.ini", "[STRINGS]\n");
        // The tests put the company's list files under a folder of this name.
        trv::SetCompanyAlias("acme");
    }

    // Defines the tables of a temporary and of a customer request and the two records.
    void DefineOutputs()
    {
        // Data.ini is written anew on each call, replacing earlier definitions. The two records go
        // in as extra text because their columns differ from the common ones of the tables.
        WriteDefinitions(
            {"SCHEDULING_RESULT_TMP", "CUSTOMER_SCHEDULING_RESULT"},
            RecordDefinition(folder.Path().string(), "REPORT_LABELS",
                             {"LABEL_ID", "ETIQUETA_PEDIDO", "ETIQUETA_CONDUCTOR",
                              "ETIQUETA_CONDUCTORES", "ETIQUETA_CAMION", "ETIQUETA_CLIENTE",
                              "ETIQUETA_EMPRESA", "CABECERA_EMPRESA"}) +
                RecordDefinition(folder.Path().string(), "REPORT_AUTOMATIC_START",
                                 {"NOMBRE_APLICACION", "START_ACTION", "FECHA_INFORME",
                                  "AUTOMATIC_START", "EMPRESA", "NOMBRE_INFORME"}));
    }

    // The full path, in the form the viewer runner records it.
    std::string Shown(const std::string& name) const
    {
        return folder.File("Reports/Crystal/" + name);
    }

    // Declared before `commands`, which holds its address, so it is destroyed after it.
    ScriptedReportDates dates;
    CReportMenuCommands commands{document};
    std::vector<std::string> shown;
    std::vector<std::string> opened;
};

// An id's distance from the first of its range picks the file: 62400 is the first current report
// and 62600 the first historical one. Each case sends one id more than it has files.
TEST_F(ReportMenuCommandsTest, EachIdRunsTheAllowedFileOfItsNumber)
{
    trv::SetCompanyName("Meseta");
    const std::string byName = "acme/Configuration/MesetaReports.ini";
    const std::string byAlias = "acme/Configuration/acmeReports.ini";
    // In the second case the list names C.ini before b.ini, yet 62400 gives b.ini and 62401 C.ini:
    // numbers follow the name order of the allowed files, not the list, and the unlisted a.INI
    // leaves no gap. In the fifth, the company's file has no AvailableReports section, so it
    // allows every file, and the alias' list is not consulted.
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> lists; // the company's list files
        std::vector<unsigned> ids;
        std::vector<std::string> files;
    } cases[] = {
        {"every file, name order ignoring case",
         {},
         {62400, 62401, 62402, 62403},
         {"Actual/a.INI", "Actual/b.ini", "Actual/C.ini"}},
        {"only the listed ones, without gaps",
         {{byName, "[AvailableReports]\nC.ini\nb.ini=Weekly\n"}},
         {62400, 62401, 62402},
         {"Actual/b.ini", "Actual/C.ini"}},
        {"a listed name in another case",
         {{byName, "[AvailableReports]\nA.ini\n"}},
         {62400, 62401},
         {"Actual/a.INI"}},
        {"the alias' list without the company's",
         {{byAlias, "[AvailableReports]\nb.ini\n"}},
         {62400, 62401},
         {"Actual/b.ini"}},
        {"the company's list, though it allows all",
         {{byName, "[AvailableReports_Labels]\n"}, {byAlias, "[AvailableReports]\nb.ini\n"}},
         {62400, 62401, 62402, 62403},
         {"Actual/a.INI", "Actual/b.ini", "Actual/C.ini"}},
        {"historical", {}, {62600, 62601}, {"Historical/old.ini"}},
    };
    for (const auto& numbering : cases) {
        SCOPED_TRACE(numbering.name);
        // The lists of the previous case must go, both from disk and from the profile cache, or
        // they would still limit this one.
        std::filesystem::remove_all(folder.File("acme"));
        trv::ClearProfileCache();
        for (const auto& [file, text] : numbering.lists)
            folder.Write(file, text);
        shown.clear();
        trv::RecordingUserPrompt prompt;
        for (unsigned id : numbering.ids)
            commands.OnReportCommand(id);
        std::vector<std::string> expected;
        for (const std::string& file : numbering.files)
            expected.push_back(Shown(file));
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(prompt.calls.empty()) << "an id past the files shows nothing";
    }
}

TEST_F(ReportMenuCommandsTest, ACurrentReportAsksTheMissingPlanningDayFirst)
{
    DefineOutputs();
    // An empty planning day is what makes the command ask.
    ModelContext().planningDate = trv::OleDate();
    dates.cancel = true;
    commands.OnReportCommand(62400);
    // The cancelled dialog was asked once, for the scheduling date, and the command stopped before
    // writing a table or showing the viewer.
    EXPECT_EQ(dates.modes, std::vector<CDlgSetDate::EMode>{CDlgSetDate::EMode::schedulingDate});
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(Written("SCHEDULING_RESULT_TMP"));

    dates.cancel = false;
    commands.OnReportCommand(62400);
    // The day given by the dialog is kept as the planning date.
    EXPECT_EQ(ModelContext().planningDate.Format("%Y-%m-%d"), "2024-03-01");
    EXPECT_EQ(shown, std::vector<std::string>{Shown("Actual/a.INI")});
}

TEST_F(ReportMenuCommandsTest, CurrentReportsWriteTheTablesTheirDefinitionAsks)
{
    const struct
    {
        // Null leaves the key out of the definition. The value is compared by case: "TRUE" selects
        // the customer's table, while "true" counts as unset and gives the temporary one.
        const char* customerOutput;
        unsigned id;
        bool temporary;
        bool customer;
    } cases[] = {
        {"TRUE", 62400, false, true},
        {"true", 62400, true, false},
        {nullptr, 62400, true, false},
        {"TRUE", 62600, false, false}, // historical: no tables
    };
    for (const auto& tables : cases) {
        SCOPED_TRACE(std::string(tables.customerOutput ? tables.customerOutput : "(none)") + " " +
                     std::to_string(tables.id));
        // Written only looks for the file, so tables left by the previous case would pass for this
        // one's.
        std::filesystem::remove_all(folder.File("out"));
        std::filesystem::create_directories(folder.File("out"));
        DefineOutputs();
        const std::string strings =
            tables.customerOutput ? std::string("CUSTOMER_OUTPUT=") + tables.customerOutput : "";
        folder.Write("Reports/Crystal/Actual/a.INI", "[STRINGS]\n" + strings + "\n");
        folder.Write("Reports/Crystal/Historical/old.ini", "[STRINGS]\n" + strings + "\n");
        // The clearing inside DefineOutputs came before these definitions were rewritten, so the
        // cache has to be emptied again.
        trv::ClearProfileCache();
        commands.OnReportCommand(tables.id);
        // The viewer opens once in each case, even when no table is written.
        EXPECT_EQ(shown.size(), 1u);
        shown.clear();
        EXPECT_EQ(Written("SCHEDULING_RESULT_TMP"), tables.temporary);
        EXPECT_EQ(Written("CUSTOMER_SCHEDULING_RESULT"), tables.customer);
    }
}

TEST_F(ReportMenuCommandsTest, FormsReportsWriteTheirRecordsAndOpenTheirDatabase)
{
    // The description under the company's key is expected in the last column of the labels record.
    folder.Write("Empresa.ini", "[Descripcion Demo]\nACME=ACME Transport S.L.\n");
    const std::string standard = folder.Write("reports/Reports_forms.mdb", "db");
    const std::string customer = folder.Write("reports/ACMEReports_forms.mdb", "db");
    // These translations fill the second to sixth columns of the labels record.
    SetTranslation("Service", "Servicio");
    SetTranslation("Driver", "Conductor");
    SetTranslation("Drivers", "Conductores");
    SetTranslation("Resource", "Camión");
    SetTranslation("Customer", "Cliente");
    // Reports that ask expect the dialog's day, 01/03/2024, in the start record; the others expect
    // 05/03/2024 without a question. Asking and writing the tables vary separately: 63750 does
    // neither. The final ';' is the empty report name. Only 63200 opens the company's own
    // database.
    const struct
    {
        unsigned id;
        bool asksDate;
        bool tables;
        std::string startRecord;
        std::string database;
    } cases[] = {
        {63400, false, true, "StartAction;63400;05/03/2024;1;ACME;", standard},
        {63770, false, true, "StartAction;63770;05/03/2024;1;ACME;", standard},
        {63750, false, false, "StartAction;63750;05/03/2024;1;ACME;", standard},
        {63790, true, false, "StartAction;63790;01/03/2024;1;ACME;", standard},
        {63600, true, false, "StartAction;63600;01/03/2024;1;ACME;", standard},
        {63200, true, false, "StartAction;63200;01/03/2024;1;ACME;", customer},
    };
    for (const auto& forms : cases) {
        SCOPED_TRACE(forms.id);
        std::filesystem::remove_all(folder.File("out"));
        std::filesystem::create_directories(folder.File("out"));
        DefineOutputs();
        // Cleared so that the count below covers this command alone.
        dates.modes.clear();
        opened.clear();
        commands.OnReportCommand(forms.id);
        EXPECT_EQ(FileLines(folder.File("out/REPORT_LABELS.txt")).at(1),
                  "1;Servicio;Conductor;Conductores;Camión;Cliente;ACME;ACME Transport S.L.");
        EXPECT_EQ(FileLines(folder.File("out/REPORT_AUTOMATIC_START.txt")).at(1),
                  forms.startRecord);
        EXPECT_EQ(dates.modes.size(), forms.asksDate ? 1u : 0u);
        EXPECT_EQ(Written("SCHEDULING_RESULT_TMP"), forms.tables);
        EXPECT_EQ(opened, std::vector<std::string>{forms.database});
    }

    // A record whose definition does not open is skipped; the database still opens.
    WriteDefinitions({});
    // Only the opening is checked from here, as the last case's records still stand under "out/".
    opened.clear();
    commands.OnReportCommand(63400);
    EXPECT_EQ(opened, std::vector<std::string>{standard});

    // A cancelled date ends the command before anything is opened.
    dates.cancel = true;
    opened.clear();
    // 63600 is one of the reports that ask for a date, so the cancel takes effect.
    commands.OnReportCommand(63600);
    EXPECT_TRUE(opened.empty());
}

// Ids from 63001 run the numbered sections: 63001 is [1], an ACCESS database, and 63002 is [2], a
// viewer definition. 63003 meets the type PDF and 63004 has no section; both do nothing and raise
// no prompt.
TEST_F(ReportMenuCommandsTest, CustomerEntriesRunByTheirType)
{
    DefineOutputs();
    // The entry names this file as sales\Own.MDB, so it must be found despite the backslash and
    // the different case, and opened by its name on disk.
    const std::string named = folder.Write("Reports/Sales/own.mdb", "db");
    folder.Write("reports/user_reports.ini",
                 "[Custom Reports]\n1=Own\n2=Viewer\n[1]\nTYPE=ACCESS\nFILENAME=sales\\Own.MDB\n"
                 "REPORT_NAME=Monthly\n[2]\nTYPE=RPT\nFILENAME=Crystal/Actual/b.ini\n[3]\n"
                 "TYPE=PDF\nFILENAME=x.pdf\n");
    trv::RecordingUserPrompt prompt;
    for (unsigned id : {63001u, 63002u, 63003u, 63004u})
        commands.OnReportCommand(id);
    EXPECT_EQ(opened, std::vector<std::string>{named});
    // REPORT_NAME fills the last column, which the standard forms reports leave empty.
    EXPECT_EQ(FileLines(folder.File("out/REPORT_AUTOMATIC_START.txt")).at(1),
              "StartAction;63001;05/03/2024;1;ACME;Monthly");
    EXPECT_EQ(shown, std::vector<std::string>{folder.File("Reports/Crystal/Actual/b.ini")});
    EXPECT_TRUE(prompt.calls.empty());
}

// No forms database is written here, so the command has nothing to open.
TEST_F(ReportMenuCommandsTest, AMissingDatabaseIsShownWithItsPath)
{
    trv::RecordingUserPrompt prompt;
    commands.OnReportCommand(63400);
    EXPECT_TRUE(opened.empty());
    // An assertion that ends the test, since the lines below index the first call.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "FileCannotOpen");
    EXPECT_NE(prompt.calls[0].text.find("Reports_forms.mdb"), std::string::npos);
}

} // namespace
