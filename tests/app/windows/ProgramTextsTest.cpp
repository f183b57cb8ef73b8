// Every text the planner reads comes from the dictionary of the selected language: the program
// started in English and in Spanish, its start dialog, main window, ribbon tabs, menus, panes and
// every window and message its ribbon opens; every dialog form; and every key the windows and
// the document ask for exists in both shipped dictionaries.

#include "BatchCompany.h"
#include "FrameTest.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "ShownTexts.h"
#include "TestPaths.h"
#include "app/AboutDlg.h"
#include "app/DlgStarting.h"
#include "app/DlgWizard.h"
#include "app/MainFrm.h"
#include "app/QtStartupUi.h"
#include "app/RibbonBar.h"
#include "app/RibbonTable.h"
#include "app/StartDialogForms.h"
#include "app/TrevantorApp.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralDlg.h"
#include "controls/TranslateWidgets.h"
#include "controls/WindowUtils.h"
#include "dialogs/DaysOffTab.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/DlgEnviromentOptions.h"
#include "dialogs/DlgLocationTab.h"
#include "dialogs/DlgLocator.h"
#include "dialogs/DlgNodeErr.h"
#include "dialogs/DlgOrderLineTabDetails.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "dialogs/DlgRoutingMapGuide.h"
#include "dialogs/DlgSearchAddress.h"
#include "dialogs/DlgSetDate.h"
#include "dialogs/DlgStopOptions.h"
#include "dialogs/DlgTabOptions.h"
#include "dialogs/EditorForms.h"
#include "dialogs/OrdersTabDetails.h"
#include "dialogs/OrdersTabTimes.h"
#include "dialogs/TrucksTabCosts.h"
#include "dialogs/TrucksTabDetails.h"
#include "dialogs/TrucksTabTimes.h"
#include "dialogs/WarehouseTabDetails.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "reports/ReportForms.h"
#include "views/InfoCommands.h"
#include "views/MapGuideView.h"
#include "views/PlanDialogForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ProgramTextsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
const auto* const programTextsWidgets =
    ::testing::AddGlobalTestEnvironment(new ProgramTextsEnvironment);

struct TLanguage
{
    const char* id; // "Config.ini" [Configuration] LanguageID
    bool english;
};

// Test names show the language, not the object's bytes.
void PrintTo(const TLanguage& language, std::ostream* out)
{
    *out << (language.english ? "English" : "Spanish");
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// ---- The program, started in one language ---------------------------------------------------

// Every window that opens while the program runs is read, then closed as a planner who reads it
// and cancels would: the wizard page by page, a message by its escape button. Closing is queued:
// a question the close asks opens while the reader's timer is free to read it.
class WindowReader
{
  public:
    WindowReader(trv::test::ShownTexts& texts, const QWidget* const& frame)
        : m_texts(texts), m_frame(frame)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ReadAndClose(); });
        m_timer.start(20);
    }

    // The windows shown now, other than the main window, read; each dialog's close queued.
    // True when one was there.
    bool ReadAndClose()
    {
        bool found = false;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == m_frame || !window->isVisible() || window->inherits("QMenu"))
                continue;
            m_texts.AddWindow(window);
            auto* dialog = qobject_cast<QDialog*>(window);
            if (dialog == nullptr) // the splash goes by itself
                continue;
            found = true;
            if (!NextWizardPage(dialog))
                QTimer::singleShot(0, dialog, [dialog] { Close(dialog); });
        }
        return found;
    }

    // Reads and closes until no dialog is left.
    void Drain()
    {
        for (int pass = 0; pass < 200 && ReadAndClose(); ++pass)
            PumpMessages();
    }

  private:
    // Up to the wizard's last page: Next there would finish it. False when there is no next
    // page to go to.
    bool NextWizardPage(QDialog* dialog)
    {
        auto* wizard = dynamic_cast<CDlgWizard*>(dialog);
        if (wizard == nullptr)
            return false;
        const int step = wizard->GetCurrentStep();
        if (step + 1 >= wizard->GetStepCount() || !m_wizardSteps.insert({wizard, step}).second)
            return false;
        QTimer::singleShot(0, wizard, [wizard] { wizard->OnCommand(CDlgWizard::kNextId); });
        return true;
    }

    static void Close(QDialog* dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            QAbstractButton* escape = box->escapeButton();
            if (escape == nullptr && !box->buttons().isEmpty())
                escape = box->buttons().last();
            if (escape != nullptr) {
                escape->click();
                return;
            }
        }
        dialog->reject();
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }

    trv::test::ShownTexts& m_texts;
    const QWidget* const& m_frame;
    std::set<std::pair<const QDialog*, int>> m_wizardSteps;
    QTimer m_timer;
};

// Commands the test does not press: the exit ends the program.
bool Pressable(const QAction* action)
{
    return action->isEnabled() && action->menu() == nullptr &&
           action->property("commandId").toUInt() != ID_APP_EXIT;
}

class ProgramTextsTest : public BatchCompanyTest, public ::testing::WithParamInterface<TLanguage>
{
  protected:
    void ReadMainWindow(CMainFrame& frame)
    {
        CRibbonBar& ribbon = *frame.Ribbon();
        ribbon.ShowContextCategory(ID_CONTEXT_SCHEDULING, true);
        for (int tab = 0; tab < ribbon.Tabs()->count(); ++tab) {
            ribbon.Tabs()->setCurrentIndex(tab);
            PumpMessages();
            texts.AddWindow(&frame);
        }
        texts.AddMenu("application", ribbon.ApplicationMenu());
        frame.ShowLocatorPane(true);
        frame.ShowInfoPane(true);
        PumpMessages();
        texts.AddWindow(&frame);
        if (CMapGuideView* view = frame.MapView()) {
            QMenu menu;
            view->BuildContextMenu(menu, QPoint(10, 10));
            texts.AddMenu("map context", &menu);
        }
        for (int resource : {info_commands::kTrucksMenu, info_commands::kOrdersMenu,
                             info_commands::kTripMenu, info_commands::kHeaderMenu}) {
            TMenu menu = info_commands::LoadMenuResource(resource);
            info_commands::TranslateMenu(menu,
                                         [](const std::string& key) { return Translate(key); });
            AddInfoMenu(menu.items);
        }
    }

    void AddInfoMenu(const std::vector<TMenuItem>& items)
    {
        for (const TMenuItem& item : items) {
            if (!item.separator)
                texts.Add("info context menu", QString::fromStdString(item.text));
            AddInfoMenu(item.items);
        }
    }

    // Every command the ribbon offers now, pressed once; what it opens is read by the reader.
    void PressEveryRibbonCommand(CMainFrame& frame, WindowReader& reader)
    {
        std::set<unsigned> pressed;
        // A command may rebuild the ribbon's menus: their old actions go.
        std::vector<QPointer<QAction>> actions;
        for (QAction* action : frame.Ribbon()->Actions())
            actions.emplace_back(action);
        for (QAction* action : actions) {
            frame.UpdateCommandStates();
            if (action == nullptr || !Pressable(action))
                continue;
            if (!pressed.insert(action->property("commandId").toUInt()).second)
                continue;
            action->trigger();
            PumpMessages();
            reader.Drain();
        }
    }

    trv::test::ShownTexts texts;
};

TEST_P(ProgramTextsTest, EveryWindowMenuAndMessageShowsTranslatedTexts)
{
    SetKey("Config.ini", "Configuration", "LanguageID", GetParam().id);
    CTrevantorApp app;
    const QWidget* frameWidget = nullptr;
    std::string wizard;
    {
        QtStartupUi ui(app);
        WindowReader reader(texts, frameWidget);
        ASSERT_TRUE(app.InitInstance({}, ui));
        auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
        ASSERT_NE(frame, nullptr);
        frameWidget = frame;
        wizard = Translate("MenuRequirementsWizard");
        ReadMainWindow(*frame);
        PressEveryRibbonCommand(*frame, reader);
        // Reading every window again: the ribbon's commands showed panes and tool windows.
        texts.AddWindow(frame);
        frame->close();
        reader.Drain();
        app.ExitInstance();
    }
    // The start dialog, the ribbon's windows and their messages were read, not only the frame.
    std::set<std::string> windows;
    for (const trv::test::TShownText& shown : texts.Texts())
        windows.insert(shown.where.substr(0, shown.where.find(' ')));
    EXPECT_GT(windows.size(), 5u) << Lines({windows.begin(), windows.end()});
    // The requirements wizard is offered on a tab.
    EXPECT_NE(wizard, "MenuRequirementsWizard");
    EXPECT_TRUE(
        std::any_of(texts.Texts().begin(), texts.Texts().end(),
                    [&wizard](const trv::test::TShownText& shown) { return shown.text == wizard; }))
        << wizard;
    EXPECT_EQ(trv::test::UntranslatedTexts(texts.Texts(), GetParam().english),
              std::vector<std::string>{});
    EXPECT_EQ(trv::test::CutTexts(texts.Texts()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramTextsTest,
                         ::testing::Values(TLanguage{"1", true}, TLanguage{"2", false}),
                         [](const auto& info) {
                             return std::string(info.param.english ? "English" : "Spanish");
                         });

// ---- The language chosen in Options, at the next start ----------------------------------------

// The text of a key in a shipped dictionary file ("English/Trevantor.eng"), read from the file.
std::string ShippedText(const std::string& dictionary, const std::string& key)
{
    const std::filesystem::path file = std::filesystem::path(trv::test::TestDataDir()) / ".." /
                                       ".." / "res" / "Languages" / dictionary;
    return trv::GetProfileString("Strings", key, "", file.string());
}

using LanguageSwitchTest = ProgramTextsTest;

// The sample's Config.ini pins English; Español chosen in Options, Yes to "Restart it now?"
// closes the program, and the next start shows the ribbon, menus and panes in Spanish only.
TEST_F(LanguageSwitchTest, EspanolChosenInOptionsIsTheLanguageOfTheNextStart)
{
    SetKey("Config.ini", "Configuration", "LanguageID", "1");
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* starting = dynamic_cast<CDlgStarting*>(modal)) {
            starting->OnCancel();
        } else if (auto* options = dynamic_cast<CDlgEnviromentOptions*>(modal)) {
            QComboBox& languages = *options->GeneralPage()->Languages();
            languages.setCurrentIndex(languages.findText(QString::fromUtf8("Espa\u00f1ol")));
            // Queued: the question OK asks must find this timer free to answer it.
            QTimer::singleShot(0, options, [options] { options->OnOK(); });
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const bool restart = box->text().toStdString() == Translate("RunApplicationAgain");
            QAbstractButton* button = box->button(restart ? QMessageBox::Yes : QMessageBox::No);
            (button != nullptr ? button : box->escapeButton())->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
    answer.start(20);
    {
        CTrevantorApp app;
        QtStartupUi ui(app);
        ASSERT_TRUE(app.InitInstance({}, ui));
        auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
        ASSERT_NE(frame, nullptr);
        constexpr unsigned kEnvironmentOptionsCommand = 32935;
        app.Document()->OnCmdMsg(kEnvironmentOptionsCommand);
        EXPECT_TRUE(QTest::qWaitFor([frame] { return !frame->isVisible(); }, 30000))
            << "Yes closes the program";
        EXPECT_TRUE(trv::RestartRequested());
        app.ExitInstance();
    }
    trv::ClearRestartRequest();
    Reset();

    CTrevantorApp again;
    QtStartupUi ui(again);
    ASSERT_TRUE(again.InitInstance({}, ui));
    auto* frame = dynamic_cast<CMainFrame*>(again.Frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Translate("Orders"), ShippedText("Español/Trevantor.esp", "Orders"));
    ReadMainWindow(*frame);
    std::set<std::string> shown;
    for (const trv::test::TShownText& text : texts.Texts())
        shown.insert(text.text);
    std::vector<std::string> english;
    for (const std::string& key : RibbonKeys(RibbonDefinition())) {
        const std::string text = ShippedText("English/Trevantor.eng", key);
        if (!text.empty() && text != Translate(key) && shown.count(text) != 0)
            english.push_back(key + ": \"" + text + "\"");
    }
    EXPECT_EQ(english, std::vector<std::string>{});
    EXPECT_EQ(trv::test::UntranslatedTexts(texts.Texts(), false), std::vector<std::string>{});
    answer.stop();
    frame->close();
    again.ExitInstance();
}

// ---- The quick access buttons ----------------------------------------------------------------

using QuickAccessTest = FrameTest;

TEST_F(QuickAccessTest, EachButtonShowsAnIconAndHasItsTextAndTooltipFromTheDictionary)
{
    const std::vector<unsigned>& commands = RibbonDefinition().quickAccess;
    ASSERT_EQ(commands.size(), 4u);
    for (unsigned id : commands) {
        SCOPED_TRACE(id);
        auto* button = frame->Ribbon()->findChild<QToolButton*>(QString("QuickAccess%1").arg(id));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(button->icon().pixmap(16, 16).toImage().isNull());
        const std::string text = button->text().toStdString();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text, TranslateResourcePrompt(id));
        EXPECT_FALSE(button->toolTip().isEmpty());
        EXPECT_EQ(button->toolTip().toStdString(), TranslateResourceString(id));
        EXPECT_NE(button->toolTip(), button->text());
    }
}

// ---- Every dialog form ------------------------------------------------------------------------

class DialogFormTextsTest : public ::testing::TestWithParam<TLanguage>
{
  protected:
    DialogFormTextsTest() { trv::test::EnsureApplication(); }
    void SetUp() override
    {
        trv::ResetDictionary();
        ASSERT_TRUE(SelectLanguage(false, GetParam().id));
    }
    void TearDown() override { trv::ResetDictionary(); }
};

TEST_P(DialogFormTextsTest, EveryFormTranslatedShowsNoKey)
{
    RegisterControlsForms();
    RegisterStartDialogForms();
    RegisterPlanDialogForms();
    RegisterAboutForm();
    RegisterRoutingForms();
    RegisterLocatorForms();
    RegisterNodeErrForm();
    RegisterSearchAddressForm();
    RegisterSetDateForms();
    RegisterStopOptionsForm();
    RegisterProfileForms();
    const unsigned templates[] = {5100, 566, 1944, 362, 680, 166, 5103, 540, 662, 1310, 158, 612,
                                  1313, 589, 544,  171, 700, 496, 157,  815, 169, 165,  100, 614,
                                  660,  324, 369,  365, 346, 497, 402,  424, 475, 361,  567, 423};
    std::vector<unsigned> forms(std::begin(templates), std::end(templates));
    // The report windows' forms.
    RegisterReportForms();
    forms.insert(forms.end(), {144, 500});
    // The editors' pages.
    RegisterEditorForms();
    forms.insert(forms.end(), {CWarehouseTabDetails::kTemplateId, COrdersTabDetails::kTemplateId,
                               COrdersTabTimes::kTemplateId, CTrucksTabDetails::kTemplateId,
                               CTrucksTabTimes::kTemplateId, CTrucksTabCosts::kTemplateId,
                               CDlgOrderLineTabDetails::kTemplateId, CDlgLocationTab::kTemplateId,
                               CDaysOffTab::kTemplateId, CDlgEditDate::kTemplateId});
    trv::test::ShownTexts texts;
    for (unsigned id : forms) {
        QDialog dialog;
        dialog.setObjectName(QString("form %1").arg(id));
        ASSERT_TRUE(BuildDialogForm(id, dialog)) << id;
        TranslateDialog(&dialog);
        texts.AddWindow(&dialog);
    }
    EXPECT_EQ(trv::test::UntranslatedTexts(texts.Texts(), GetParam().english),
              std::vector<std::string>{});
    EXPECT_EQ(trv::test::CutTexts(texts.Texts()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogFormTextsTest,
                         ::testing::Values(TLanguage{"1", true}, TLanguage{"2", false}),
                         [](const auto& info) {
                             return std::string(info.param.english ? "English" : "Spanish");
                         });

// ---- Every key asked for ----------------------------------------------------------------------

// Each match of `pattern` in `text`, as std::sregex_iterator finds them, where every match begins
// with one of `anchors`: the pattern is tried only at those places (`wordStart`: only where no
// letter, digit or '_' comes before). Tried at every place of the sources, the search took most
// of a minute sanitized.
void ForEachAnchoredMatch(const std::string& text, const std::regex& pattern,
                          const std::vector<std::string>& anchors, bool wordStart,
                          const std::function<void(const std::smatch&)>& found)
{
    std::vector<std::size_t> starts;
    for (const std::string& anchor : anchors)
        for (std::size_t at = text.find(anchor); at != std::string::npos;
             at = text.find(anchor, at + 1))
            if (!wordStart || at == 0 ||
                !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
                starts.push_back(at);
    std::sort(starts.begin(), starts.end());
    std::size_t from = 0;
    for (std::size_t at : starts) {
        if (at < from)
            continue;
        auto flags = std::regex_constants::match_continuous;
        if (at > 0)
            flags |= std::regex_constants::match_prev_avail;
        std::smatch match;
        if (!std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), match,
                               pattern, flags))
            continue;
        found(match);
        from = at + std::max<std::size_t>(1, static_cast<std::size_t>(match.length(0)));
    }
}

// The keys the sources ask the dictionary for: literal keys of Translate and TranslateFormat
// (one of two chosen too), the keys of the wizard's pages, the rejection reasons, tables of keys,
// the captions of list columns, and the texts forms are built with, which TranslateDialog looks
// up.
std::set<std::string> KeysInSources(const std::filesystem::path& sources)
{
    struct TKeyPattern
    {
        std::regex pattern;
        std::vector<std::string> anchors;
        bool wordStart;
    };
    static const TKeyPattern patterns[] = {
        {std::regex(
             R"re(\b(?:Translate|TranslateFormat|QLabel|QPushButton|QCheckBox|QRadioButton|QGroupBox|setWindowTitle)\((?:QString\()?"([^"]+)")re"),
         {"Translate", "QLabel", "QPushButton", "QCheckBox", "QRadioButton", "QGroupBox",
          "setWindowTitle"},
         true},
        // The document's questions ask by their key: Ask("SureStopStop", ...).
        {std::regex(R"re(\b(?:Ask|AskQuestion)\(\s*"([^"]+)")re"), {"Ask"}, true},
        {std::regex(R"re(\bTranslate\([^;()"]*\?\s*"([^"]+)"\s*:\s*"([^"]+)")re"),
         {"Translate("},
         true},
        {std::regex(R"re(\bWizardPage\(\s*TWizardPageId::\w+,\s*"([^"]+)",\s*"([^"]+)")re"),
         {"WizardPage("},
         true},
        // A rejection reason: its text for one vehicle (or none) and for all.
        {std::regex(R"re(\{REJECT_[A-Z_]+,\s*(?:nullptr|"([^"]+)"),\s*"([^"]+)"\s*\})re"),
         {"{REJECT_"},
         false},
        // A list column: width, two flags and its caption.
        {std::regex(R"re(\{\s*-?\d+,\s*-?\d+,\s*-?\d+,\s*"([^"]+)"\s*\})re"), {"{"}, false},
    };
    // A table of keys: "kKeys" or "k...Texts", whose every literal is a key.
    static const std::regex table(R"re(\bk(?:Keys|\w*Texts)\[\d*\]\s*=\s*\{([^}]*)\})re");
    static const std::regex literal(R"re("([^"]+)")re");
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (const TKeyPattern& key : patterns)
            ForEachAnchoredMatch(source, key.pattern, key.anchors, key.wordStart,
                                 [&keys](const std::smatch& match) {
                                     for (std::size_t group = 1; group < match.size(); ++group)
                                         if (match[group].matched)
                                             keys.insert(match[group].str());
                                 });
        ForEachAnchoredMatch(source, table, {"k"}, true, [&keys](const std::smatch& match) {
            const std::string list = match[1].str();
            for (std::sregex_iterator item(list.begin(), list.end(), literal), end; item != end;
                 ++item)
                keys.insert((*item)[1].str());
        });
    }
    return keys;
}

void AddMenuKeys(const std::vector<TMenuItem>& items, std::set<std::string>& keys)
{
    for (const TMenuItem& item : items) {
        if (!item.separator)
            keys.insert(item.key);
        AddMenuKeys(item.items, keys);
    }
}

TEST(ProgramKeysTest, EveryKeyTheWindowsAndTheDocumentAskForIsInBothDictionaries)
{
    std::set<std::string> keys =
        KeysInSources(std::filesystem::path(trv::test::TestDataDir()) / ".." / ".." / "src");
    // The scan sees the calls: a handful of well-known ones must be among them.
    for (const char* known :
         {"SureStopStop", "StopAndSave", "TodayNodesOK", "OrdersExported", "ButtonBack",
          "StartingDialogName", "CalculatingDistances", "BTStop", "WizardViewingOrdersText",
          "NoFit", "StreetAndNumber", "AssignPointToLocation"})
        EXPECT_TRUE(keys.count(known)) << known;
    for (const std::string& key : RibbonKeys(RibbonDefinition()))
        keys.insert(key);
    for (const char* key :
         {"TotalCost", "PlanValue", "TotalLateTime", "ExtraWorkingTime", "RecentDocuments"})
        keys.insert(key);
    // The finish options' boxes are built from a table of ids and captions; the report menus'
    // date title.
    for (const char* key :
         {"CheckSaveSolution", "CheckUpdateReportDB", "CheckUpdateRoutesDB", "CheckUpdateOutput",
          "CheckSaveSolutionDB", "CheckUpdateGPS", "CheckSaveProductStocks",
          "CheckSaveIntermediateOutput", "SelectDateReport", "SelectDateSchedule"})
        keys.insert(key);
    for (int resource : {info_commands::kTrucksMenu, info_commands::kOrdersMenu,
                         info_commands::kTripMenu, info_commands::kHeaderMenu})
        AddMenuKeys(info_commands::LoadMenuResource(resource).items, keys);
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
    EXPECT_EQ(trv::test::KeysShownWithTwoColons(keys), std::vector<std::string>{});
}

} // namespace
