// The planning parameters dialog over a document: its pages, the company file's box, OK writing
// the pages' values and Cancel writing nothing.

#include "dialogs/DlgParametersTab.h"

#include "../document/DocumentFixture.h"
#include "../document/RecordingRunViews.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "controls/ControlsForms.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "dialogs/DlgRoutingModeTab.h"
#include "dialogs/DlgUserParameters.h"
#include "dialogs/DlgUserParametersExtended.h"
#include "dialogs/MultiDayParams.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The document fixture would make a windowless application object first: the widgets need theirs
// before any test of this file starts, whichever test runs first in its process.
class ParametersDialogEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
const auto* const parametersDialogWidgets =
    ::testing::AddGlobalTestEnvironment(new ParametersDialogEnvironment);

class DlgParametersTabTest : public DocumentTest
{
  protected:
    DlgParametersTabTest()
    {
        trv::test::EnsureApplication();
        RegisterControlsForms();
        RegisterUserParametersForm();
        RegisterProfileForms();
        RegisterRoutingModeForms();
        RegisterMultiDayParamsForm();
        RegisterUserParametersExtendedForm();
        folder.Write("Params.ini", "[Parameters]\nCostFactor=3\nKmFactor=4\n");
        folder.Write("ShowParams.ini", "");
        WriteConfig("[Enviroment options]\nGuardarParamsTambienLocal=YES\n");
        document = NewDocument();
    }

    std::unique_ptr<CdlgParametersTab> Open()
    {
        ShowParamsFilePath = folder.File("ShowParams.ini");
        OverrideParamsFilePath.clear();
        trv::ClearProfileCache();
        auto dialog = std::make_unique<CdlgParametersTab>(*document);
        EXPECT_TRUE(dialog->Create());
        dialog->show();
        return dialog;
    }
    static QSlider& CostSlider(const CdlgParametersTab& dialog)
    {
        return *qobject_cast<QSlider*>(
            dialog.GetPage(0)->GetDlgItem(CDlgUserParameters::kRows[0].sliderId));
    }

    // The document replaced by one opened from a plan file saved of the new plan.
    void OpenFromPlanFile()
    {
        // A plan's files are written through the program's definitions.
        InstallProgramDefinitions();
        document = NewDocument();
        const std::string path = folder.File("plan.opt");
        ASSERT_TRUE(document->OnSaveDocument(path));
        document = std::make_unique<CTrevantorDoc>();
        ASSERT_TRUE(document->OnOpenDocument(path));
        ASSERT_NE(document->PlanParametersCopy(), "");
    }
    static CDlgUserParametersExtended& Extended(const CdlgParametersTab& dialog)
    {
        auto* page = qobject_cast<CDlgUserParametersExtended*>(dialog.GetPage(4));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    static void SetValue(CDlgUserParametersExtended& page, const std::string& key,
                         const std::string& value)
    {
        QAbstractItemModel& model = *page.List()->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 0).data().toString().toStdString() == key) {
                model.setData(model.index(row, 1), QString::fromStdString(value));
                return;
            }
        }
        ADD_FAILURE() << key << " not listed";
    }
    static std::vector<std::string> Column(const CDlgUserParametersExtended& page, int column)
    {
        const QAbstractItemModel& model = *page.List()->model();
        std::vector<std::string> texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.push_back(model.index(row, column).data().toString().toStdString());
        return texts;
    }
    static int ParamsInt(const std::string& file, const char* key)
    {
        trv::ClearProfileCache();
        return trv::GetProfileInt("Parameters", key, -1, file);
    }

    std::unique_ptr<CTrevantorDoc> document;
};

// The free editor is the fifth page when either switch is set; the company-file box only shows
// for a plan opened from a plan file.
TEST_F(DlgParametersTabTest, PagesAndTheCompanyFileBox)
{
    struct Case
    {
        const char* config;
        const char* showParams;
        int pages;
    };
    const Case cases[] = {
        {"", "", 4},
        {"[Enviroment options]\nParametersExtended=NO\n", "[UserParametersEditor]\nEnabled=0\n", 4},
        {"[Enviroment options]\nParametersExtended=YES\n", "", 5},
        {"", "[UserParametersEditor]\nEnabled=1\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + c.showParams);
        WriteConfig(c.config);
        folder.Write("ShowParams.ini", c.showParams);
        auto dialog = Open();
        ASSERT_EQ(dialog->GetPageCount(), c.pages);
        if (c.pages == 5) {
            EXPECT_STREQ(dialog->GetPage(4)->metaObject()->className(),
                         "CDlgUserParametersExtended");
        }
        dialog->OnCancel();
    }
    for (const bool fromPlanFile : {false, true}) {
        SCOPED_TRACE(fromPlanFile);
        if (fromPlanFile)
            OpenFromPlanFile();
        auto dialog = Open();
        EXPECT_EQ(dialog->GetDlgItem(CdlgParametersTab::kOptionId)->isVisible(), fromPlanFile);
        EXPECT_EQ(dialog->PlanParametersFile(), document->PlanParametersCopy());
        dialog->OnCancel();
    }
}

// The free editor over the company's file: only changed rows are written (an equal re-typed
// value and one holding "=" are not), an edited row wins over the full set for its key and is
// read back; showing the page again drops an edit OK has not stored.
TEST_F(DlgParametersTabTest, TheFreeEditorWritesTheChangedRowsOnly)
{
    folder.Write("Params.ini",
                 "[Parameters]\nCostFactor=3\nKmFactor=4\nFormula=a=b\nLoadTime=30\n");
    WriteConfig("[Enviroment options]\nParametersExtended=YES\n");
    auto dialog = Open();
    dialog->ShowPage(4);
    CDlgUserParametersExtended& page = Extended(*dialog);
    EXPECT_EQ(Column(page, 1), (std::vector<std::string>{"3", "4", "a=b", "30"}));

    SetValue(page, "LoadTime", "12");
    dialog->ShowPage(0);
    dialog->ShowPage(4);
    EXPECT_EQ(Column(page, 1)[3], "30");

    SetValue(page, "Formula", "a=b");
    SetValue(page, "LoadTime", "45");
    SetValue(page, "CostFactor", "3");
    // The slider moved to 20 is written by the full set; the unchanged CostFactor row is not.
    CostSlider(*dialog).setValue(20);
    trv::RecordingUserPrompt prompt;
    dialog->OnOK();
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(ParamsInt(folder.File("Params.ini"), "LoadTime"), 45);
    EXPECT_EQ(ParamsInt(folder.File("Params.ini"), "CostFactor"), 20);
    EXPECT_EQ(trv::GetProfileString("Parameters", "Formula", "", folder.File("Params.ini")), "a=b");
    EXPECT_EQ(UserParameters().LoadTime, 45);
    EXPECT_EQ(UserParameters().CostFactor, 20);
}

// A plan from a plan file with the box clear: OK asks once whether the rows also go into the
// company's file. No writes them only into the plan copy; Yes into both and ticks the box.
TEST_F(DlgParametersTabTest, ThePlanFilesQuestionDecidesWhereTheRowsGo)
{
    WriteConfig("[Enviroment options]\nParametersExtended=YES\nGuardarParamsTambienLocal=NO\n");
    OpenFromPlanFile();
    for (const trv::PromptAnswer answer : {trv::PromptAnswer::No, trv::PromptAnswer::Yes}) {
        const bool yes = answer == trv::PromptAnswer::Yes;
        SCOPED_TRACE(yes);
        WriteConfig("[Enviroment options]\nParametersExtended=YES\nGuardarParamsTambienLocal=NO\n");
        const std::string company = folder.File("Params.ini");
        const int companyLoadTime = ParamsInt(company, "LoadTime");
        auto dialog = Open();
        dialog->ShowPage(4);
        SetValue(Extended(*dialog), "LoadTime", yes ? "77" : "66");
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {answer};
        dialog->OnOK();
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "GuardarConfigLocalTambien");
        EXPECT_EQ(dialog->IsSaveLocalTicked(), yes);
        EXPECT_EQ(ParamsInt(document->PlanParametersCopy(), "LoadTime"), yes ? 77 : 66);
        EXPECT_EQ(ParamsInt(company, "LoadTime"), yes ? 77 : companyLoadTime);
        EXPECT_EQ(trv::GetProfileString("Enviroment options", "GuardarParamsTambienLocal", "",
                                        folder.File("Config.ini")),
                  yes ? "YES" : "NO");
        EXPECT_EQ(UserParameters().LoadTime, yes ? 77 : 66);
    }
}

// The search over the keys ignores case, "next" goes on after the last hit and "first" starts
// again from the top; Enter in the search box finds first, then next.
TEST_F(DlgParametersTabTest, TheFreeEditorsSearch)
{
    folder.Write("Params.ini", "[Parameters]\nLoadTime=1\nKmFactor=2\nUnloadTime=3\n");
    WriteConfig("[Enviroment options]\nParametersExtended=YES\n");
    auto dialog = Open();
    dialog->ShowPage(4);
    CDlgUserParametersExtended& page = Extended(*dialog);
    auto* search = qobject_cast<QLineEdit*>(page.GetDlgItem(CDlgUserParametersExtended::kSearchId));
    auto* first =
        qobject_cast<QPushButton*>(page.GetDlgItem(CDlgUserParametersExtended::kFindFirstId));
    auto* next =
        qobject_cast<QPushButton*>(page.GetDlgItem(CDlgUserParametersExtended::kFindNextId));
    const auto current = [&page] { return page.List()->currentIndex().row(); };
    search->setText("LOADTIME");
    first->click();
    EXPECT_EQ(current(), 0);
    next->click();
    EXPECT_EQ(current(), 2);
    next->click();
    EXPECT_EQ(current(), 2);
    first->click();
    EXPECT_EQ(current(), 0);

    // Entering the box makes "first" the default: Enter starts from the top, then goes on.
    search->setText("time");
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(search, &focusIn);
    EXPECT_TRUE(first->isDefault());
    Q_EMIT search->returnPressed();
    EXPECT_EQ(current(), 0);
    Q_EMIT search->returnPressed();
    EXPECT_EQ(current(), 2);
    dialog->OnCancel();
}

// A new plan: the weighting, routing, horizon and profile pages, no company-file box, the record
// controls hidden; OK stores the moved weight in memory and in the company's file.
TEST_F(DlgParametersTabTest, NewPlanPagesAndOk)
{
    auto dialog = Open();
    ASSERT_EQ(dialog->GetPageCount(), 4);
    EXPECT_EQ(dialog->GetCurrentPage(), 0);
    EXPECT_EQ(dialog->PlanParametersFile(), "");
    EXPECT_FALSE(dialog->GetDlgItem(CdlgParametersTab::kOptionId)->isVisible());
    EXPECT_FALSE(dialog->GetDlgItem(CdlgParametersTab::kFirstId)->isVisible());
    EXPECT_EQ(CostSlider(*dialog).value(), 3);

    CostSlider(*dialog).setValue(20);
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(UserParameters().CostFactor, 20);
    EXPECT_EQ(UserParameters().KmFactor, 4);
    trv::ClearProfileCache();
    EXPECT_EQ(trv::GetProfileInt("Parameters", "CostFactor", -1, folder.File("Params.ini")), 20);
}

// Cancel after moving a weight: the parameters file and Config.ini are byte-identical and the
// parameters unchanged.
TEST_F(DlgParametersTabTest, CancelWritesNothing)
{
    const std::string params = trv::test::ReadFileBytes(folder.File("Params.ini"));
    const std::string config = trv::test::ReadFileBytes(folder.File("Config.ini"));
    auto dialog = Open();
    CostSlider(*dialog).setValue(20);
    dialog->OnCancel();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Params.ini")), params);
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Config.ini")), config);
    EXPECT_EQ(UserParameters().CostFactor, 3);
}

// A switch of the planning horizon without an engine rebuilds the shown grids' columns and rows
// but not the info panel; OK without a switch refreshes nothing.
TEST_F(DlgParametersTabTest, AHorizonSwitchRebuildsTheShownGrids)
{
    using Call = RecordingRunViews::GridCall;
    for (const bool switchHorizon : {false, true}) {
        SCOPED_TRACE(switchHorizon);
        RecordingRunViews views;
        views.grids = {TGridKind::orders};
        document.reset();
        document = NewDocument(&views);
        views.calls.clear();
        views.gridCalls.clear();
        auto dialog = Open();
        auto* horizon = qobject_cast<CMultiDayParams*>(dialog->GetPage(2));
        ASSERT_NE(horizon, nullptr);
        if (switchHorizon)
            qobject_cast<QAbstractButton*>(horizon->GetDlgItem(CMultiDayParams::kMultiDayId))
                ->click();
        dialog->OnOK();
        const std::vector<Call> expected =
            switchHorizon
                ? std::vector<Call>{{TGridKind::orders, "columns"}, {TGridKind::orders, "fill"}}
                : std::vector<Call>{};
        EXPECT_EQ(views.gridCalls, expected);
        EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(), "FillInfoPanel"), 0);
        document.reset();
    }
}

// The dialog's own texts are in both shipped dictionaries.
TEST(ParametersDialogTextsTest, KeysAreShipped)
{
    const std::set<std::string> keys = {"ParametersDialog",
                                        "Details",
                                        "RoutingMode",
                                        "SchedulingTime",
                                        "Profiles",
                                        "Guardar datos configuracion local",
                                        "ParametersExtended",
                                        "Parameter",
                                        "Value",
                                        "Description:",
                                        "GuardarConfigLocalTambien"};
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
