#pragma once

// A report definition file in the program's "Reports/" folder, a date choice answering as told,
// and an engine recording what the report's parameter fields were given.

#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "ReportsFixture.h"
#include "document/DlgSetDate.h"
#include "model/ModelContext.h"
#include "reports/ReportEngine.h"

#include <map>
#include <string>
#include <vector>

// Answers each day and period question with the day or period given, or cancels; counts them.
class ScriptedReportDates : public CDlgSetDate
{
  public:
    bool DoModal(EMode mode, const std::string&, TChoice& choice) override
    {
        ++dayQuestions;
        modes.push_back(mode);
        if (cancel)
            return false;
        choice.date = day;
        return true;
    }
    bool DoModalPeriod(trv::OleDate& chosenFrom, trv::OleDate& chosenTo) override
    {
        ++periodQuestions;
        proposedFrom = chosenFrom;
        proposedTo = chosenTo;
        if (cancel)
            return false;
        chosenFrom = from;
        chosenTo = to;
        return true;
    }

    bool cancel = false;
    trv::OleDate day{2024, 3, 1};
    trv::OleDate from{2024, 3, 1};
    trv::OleDate to{2024, 3, 15};
    int dayQuestions = 0;
    int periodQuestions = 0;
    std::vector<EMode> modes;
    trv::OleDate proposedFrom;
    trv::OleDate proposedTo;
};

// Each parameter field's calls as texts: "set:v", "add:v", "range:2024-03-01..2024-03-01/2",
// "multiple".
class RecordingReportParameters : public IReportParameters
{
  public:
    class Field : public IReportParameterField
    {
      public:
        void SetCurrentValue(const std::string& value) override { calls.push_back("set:" + value); }
        void AddCurrentValue(const std::string& value) override { calls.push_back("add:" + value); }
        void AddCurrentRange(const trv::OleDate& start, const trv::OleDate& end, int kind) override
        {
            calls.push_back("range:" + start.Format("%Y-%m-%d %H:%M") + ".." +
                            end.Format("%Y-%m-%d %H:%M") + "/" + std::to_string(kind));
        }
        void AllowMultipleValues() override { calls.push_back("multiple"); }

        std::vector<std::string> calls;
    };

    IReportParameterField* ParameterField(int number) override { return &fields[number]; }

    std::vector<std::string> Calls(int number) { return fields[number].calls; }

    std::map<int, Field> fields;
};

// Report windows need the widgets' application, made before the fixture's own.
struct ReportWidgetsApplication
{
    ReportWidgetsApplication() { trv::test::EnsureApplication(); }
};

class CustomReportTest : private ReportWidgetsApplication, public ReportsTest
{
  protected:
    CustomReportTest()
    {
        // The shell's new plan makes the document the program's one.
        g_pDoc.store(&document);
        document.SetSelectedOutputIndex(7);
        SetTranslation("FileCannotOpen", "FileCannotOpen %s");
        trv::SetCompanyName("ACME");
        CModelContext& model = ModelContext();
        model.planningDate = trv::OleDate(2024, 3, 5);
        model.planningPeriod = 3;
    }

    // Writes "Reports/Custom/<name>" with the [STRINGS] and [PARAMETERS] lines given.
    std::string WriteDefinition(const std::string& strings, const std::string& parameters = "",
                                const std::string& name = "report.ini")
    {
        return folder.Write("Reports/Custom/" + name,
                            "[STRINGS]\n" + strings + "\n[PARAMETERS]\n" + parameters + "\n");
    }

    CTrevantorDoc document;
};
