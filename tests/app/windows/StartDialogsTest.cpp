// The dialogs before the first plan, offscreen through their widgets: the starting dialog, the
// wizard and its welcome pages, the data-set chooser and the start-up password.

#include "KLV/FileTypes.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "app/DlgDemos.h"
#include "app/DlgStarting.h"
#include "app/DlgWizard.h"
#include "app/StartDialogForms.h"
#include "app/StartWizard.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// A folder for the configuration file and the registry, the dialogs' forms and a recording
// prompt.
class StartDialogsTest : public trv::test::WidgetTest
{
  protected:
    // The members are built in declaration order, so folder exists by the time its "config" path
    // is handed to the override of XDG_CONFIG_HOME.
    StartDialogsTest() : registry("XDG_CONFIG_HOME", folder.File("config"))
    {
        RegisterStartDialogForms();
        // The path is a global that outlives the test, so the old value is kept here and put back
        // by the destructor.
        savedConfiguration = SchedulerIniFilePath;
        SchedulerIniFilePath = folder.File("Config.ini");
    }
    ~StartDialogsTest() override
    {
        SchedulerIniFilePath = savedConfiguration;
        // Values cached from the temporary file must not reach the next test.
        trv::ClearProfileCache();
    }

    // Reads the setting back from the file. The cache is dropped first so that a value held only
    // in memory cannot pass for a written one, and "(none)" tells an absent key from YES or NO.
    std::string StartingSetting() const
    {
        trv::ClearProfileCache();
        return trv::GetProfileString("Enviroment options", "Starting dialog", "(none)",
                                     SchedulerIniFilePath);
    }

    // Clicks 4 pixels from the left edge at half height, where a check box has its indicator; the
    // centre of a wide box can lie beyond its text and miss. The assertion leaves only this
    // helper, so the calling test goes on after a null widget.
    static void Click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
        PumpMessages();
    }

    // Declared before registry, whose initialiser uses it, and therefore also destroyed after it.
    trv::test::TempFolder folder;
    trv::test::EnvironmentOverride registry;
    trv::RecordingUserPrompt prompt;
    std::string savedConfiguration;
};

// ---- Starting dialog ------------------------------------------------------------------------

class StartingDialogTest : public StartDialogsTest
{
  protected:
    // Made and shown modeless: OK and Cancel hide it and set its result.
    std::unique_ptr<CDlgStarting> Open(std::vector<std::string> recent)
    {
        // The callback stands in for the file chooser: it counts its calls and returns chosenFile
        // as it is at that moment, so a test can change the answer while the dialog is open.
        auto dialog = std::make_unique<CDlgStarting>(std::move(recent), [this] {
            ++fileChoices;
            return chosenFile;
        });
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(dialog->Create());
        dialog->show();
        PumpMessages();
        return dialog;
    }

    static QListWidget* List(const CDlgStarting& dialog)
    {
        return qobject_cast<QListWidget*>(dialog.GetDlgItem(CDlgStarting::kFilesId));
    }

    static std::vector<std::string> Rows(const CDlgStarting& dialog)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < List(dialog)->count(); ++row)
            rows.push_back(List(dialog)->item(row)->text().toStdString());
        return rows;
    }

    // Sends a plain click and then a double click to the viewport, which is the widget that
    // receives a list's mouse events and whose coordinates visualItemRect uses. The row must
    // exist, since its item is looked up without a check.
    static void DoubleClickRow(const CDlgStarting& dialog, int row)
    {
        QListWidget* list = List(dialog);
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        PumpMessages();
    }

    // Empty stands for a cancelled file choice.
    std::string chosenFile;
    int fileChoices = 0;
};

// Each case pairs the recent paths with the rows they must give. The "MoreFiles" text comes first
// even with no recent plans, an empty path gets no row, and of nine paths the ninth is left out.
// Nothing is selected at the start, and the choice is 0 with an empty path.
TEST_F(StartingDialogTest, ListsMoreFilesThenTheRecentPlansMostRecentFirst)
{
    SetTexts({{"MoreFiles", "Other plans..."}});
    struct Case
    {
        std::vector<std::string> recent;
        std::vector<std::string> rows;
    };
    // One path more than the list takes, to show where it is cut.
    const std::vector<std::string> nine = {"/p/1.opt", "/p/2.opt", "/p/3.opt",
                                           "/p/4.opt", "/p/5.opt", "/p/6.opt",
                                           "/p/7.opt", "/p/8.opt", "/p/9.opt"};
    const Case cases[] = {
        {{"/plans/c.opt", "", "/plans/b.opt", "/plans/a.opt"},
         {"Other plans...", "/plans/c.opt", "/plans/b.opt", "/plans/a.opt"}},
        {{}, {"Other plans..."}},
        {nine,
         {"Other plans...", "/p/1.opt", "/p/2.opt", "/p/3.opt", "/p/4.opt", "/p/5.opt", "/p/6.opt",
          "/p/7.opt", "/p/8.opt"}},
    };
    for (const Case& test : cases) {
        auto dialog = Open(test.recent);
        EXPECT_EQ(Rows(*dialog), test.rows);
        EXPECT_TRUE(List(*dialog)->selectedItems().empty());
        EXPECT_EQ(dialog->GetChoice(), 0);
        EXPECT_TRUE(dialog->GetPath().empty());
    }
}

// With a limit of 30, the 44-character week50 path becomes "/home/.../december/week50.opt", 29
// characters; keeping "/2026" as well would make 34. The long plan name has 25 characters, and
// "/home/.../" before it would make 35, so only the name is left. A Windows path keeps its drive
// and its backslashes.
TEST(RecentFileDisplayName, ShortensLongPathsKeepingTheFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/plans/a.opt", "/plans/a.opt"},
        {"/home/planner/plans/2026/december/week50.opt", "/home/.../december/week50.opt"},
        {"/home/planner/plans/2026/december/a-very-long-plan-name.opt",
         "a-very-long-plan-name.opt"},
        {"C:\\Planes\\Clientes\\Norte\\Semana50.opt", "C:\\...\\Norte\\Semana50.opt"},
    };
    for (const auto& [path, shown] : cases) {
        EXPECT_EQ(RecentFileDisplayName(path, 30), shown) << path;
        EXPECT_LE(RecentFileDisplayName(path, 30).size(), 30u) << path;
    }
}

// The configuration file does not exist at first, so each value read comes from a click. Ticking
// writes NO and unticking writes YES while the dialog is still open; the third click writes NO
// again and Cancel does not take it back.
TEST_F(StartingDialogTest, NotAgainIsWrittenAtOnceAlsoWhenCancelled)
{
    auto dialog = Open({});
    QWidget* box = dialog->GetDlgItem(CDlgStarting::kNotAgainId);
    Click(box);
    EXPECT_EQ(StartingSetting(), "NO");
    Click(box);
    EXPECT_EQ(StartingSetting(), "YES");
    Click(box);
    Click(dialog->GetDlgItem(IDCANCEL));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(StartingSetting(), "NO");
}

TEST_F(StartingDialogTest, DoubleClickOnARecentPlanClosesWithItsPath)
{
    auto dialog = Open({"/plans/c.opt", "/plans/b.opt"});
    // Row 0 is the "MoreFiles" entry, so row 2 is the second recent path, b.opt.
    DoubleClickRow(*dialog, 2);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetChoice(), 1);
    EXPECT_EQ(dialog->GetPath(), "/plans/b.opt");
    // A recent plan is taken straight from its row, without the file choice.
    EXPECT_EQ(fileChoices, 0);
}

TEST_F(StartingDialogTest, OkOnANewPlanGivesChoiceZeroWithoutPath)
{
    auto dialog = Open({"/plans/c.opt"});
    // A plan picked and then the new-plan choice taken again: no path goes back.
    List(*dialog)->setCurrentRow(1);
    Click(dialog->GetDlgItem(CDlgStarting::kOpenPlanId));
    Click(dialog->GetDlgItem(CDlgStarting::kNewPlanId));
    Click(dialog->GetDlgItem(IDOK));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetChoice(), 0);
    // Row 1 was selected before the new-plan choice, so a path returned here would be a leftover
    // of that selection.
    EXPECT_TRUE(dialog->GetPath().empty());
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(StartingDialogTest, OpeningWithoutAPlanAsksForOneAndStays)
{
    SetTexts({{"SelectSchedule", "Select a plan"}});
    auto dialog = Open({"/plans/c.opt"});
    Click(dialog->GetDlgItem(CDlgStarting::kOpenPlanId));
    Click(dialog->GetDlgItem(IDOK));
    EXPECT_TRUE(dialog->isVisible());
    // An ASSERT, because the next lines index the first call and must not run on an empty list.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "SelectSchedule");
    EXPECT_EQ(prompt.calls[0].text, "Select a plan");

    // "MoreFiles" with the file choice cancelled stays too; a chosen file closes.
    DoubleClickRow(*dialog, 0);
    // chosenFile is still empty, so the callback ran once and the dialog had no path to close
    // with.
    EXPECT_EQ(fileChoices, 1);
    EXPECT_TRUE(dialog->isVisible());
    chosenFile = "/elsewhere/chosen.opt";
    // Row 0 is still the selected row, so OK asks for a file again; this second call returns the
    // chosen path.
    Click(dialog->GetDlgItem(IDOK));
    EXPECT_EQ(fileChoices, 2);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetChoice(), 1);
    EXPECT_EQ(dialog->GetPath(), "/elsewhere/chosen.opt");
}

// ---- Wizard and welcome pages ----------------------------------------------------------------

// A page that reports itself complete as the test says.
class TestPage : public CGeneralDlg
{
  public:
    // Must be the number under which WizardTest registers the form, because the page is created
    // from that form.
    static constexpr unsigned kTemplateId = 9114;
    explicit TestPage(bool complete) : CGeneralDlg(kTemplateId), complete(complete) {}
    // The wizard enables Next by this answer, so a test holds the wizard on the page by leaving
    // complete false.
    bool CanProceed() override { return complete; }
    void OnPageActivate() override { ++activations; }
    bool complete;
    int activations = 0;
};

// Gives the wizard tests a small form for TestPage, the text of the finish button and a recorder
// for posted commands.
class WizardTest : public StartDialogsTest
{
  protected:
    WizardTest()
    {
        // The form has its own OK and Cancel buttons, separate from the wizard's Back and Next.
        RegisterDialogForm(TestPage::kTemplateId, [](QDialog& dialog) {
            dialog.resize(200, 100);
            Placed(dialog, IDOK, QRect(10, 60, 75, 25), new QPushButton("ButtonOK"));
            Placed(dialog, IDCANCEL, QRect(100, 60, 75, 25), new QPushButton("ButtonCancel"));
        });
    }

    void SetUp() override
    {
        StartDialogsTest::SetUp();
        SetTexts({{"ButtonFinish", "Finish"}});
    }

    static void Show(CDlgWizard& wizard)
    {
        ASSERT_TRUE(wizard.Create());
        wizard.show();
        PumpMessages();
    }

    static QPushButton* Button(const CDlgWizard& wizard, int id)
    {
        return qobject_cast<QPushButton*>(wizard.GetDlgItem(id));
    }

    std::vector<unsigned> posted;
    // Captures the fixture, so whatever holds a copy of this function must not call it after the
    // test has ended.
    CommandPoster post = [this](unsigned id) { posted.push_back(id); };
};

// Walks three steps forward, back and forward again. The middle step starts incomplete, has no
// title and is indented by 12, so it covers the blocked Next button, the hidden labels and the
// narrower page in one pass.
TEST_F(WizardTest, BackAndNextFollowTheStepAndThePage)
{
    CDlgWizard wizard;
    auto first = std::make_unique<TestPage>(true);
    auto second = std::make_unique<TestPage>(false);
    // The wizard takes ownership of the page in AddStep; this plain pointer lets the test reach
    // the page while the wizard lives.
    TestPage* incomplete = second.get();
    wizard.AddStep(std::move(first), "First", "The first step", 0);
    wizard.AddStep(std::move(second), "", "", 12);
    wizard.AddStep(std::make_unique<TestPage>(true), "Last", "The last step", 0);
    Show(wizard);

    QPushButton* back = Button(wizard, CDlgWizard::kBackId);
    QPushButton* next = Button(wizard, CDlgWizard::kNextId);
    EXPECT_EQ(wizard.GetCurrentStep(), 0);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->text().toStdString(), Translate("ButtonNext >"));
    EXPECT_EQ(qobject_cast<QLabel*>(wizard.GetDlgItem(CDlgWizard::kTitleId))->text(), "First");

    Click(next);
    EXPECT_EQ(wizard.GetCurrentStep(), 1);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    // With Next disabled, the default button is the page's OK instead of the wizard's Next.
    EXPECT_EQ(wizard.GetDefaultId(), IDOK);
    // A step without a title shows neither title nor description; the indent narrows the page.
    EXPECT_TRUE(wizard.GetDlgItem(CDlgWizard::kTitleId)->isHidden());
    EXPECT_TRUE(wizard.GetDlgItem(CDlgWizard::kDescriptionId)->isHidden());
    // The indent applies to both sides: the page starts at 12 and is 2 * 12 = 24 narrower than the
    // frame.
    EXPECT_EQ(incomplete->geometry().left(), 12);
    EXPECT_EQ(incomplete->geometry().width(),
              wizard.GetDlgItem(CDlgWizard::kFrameId)->width() - 24);
    // Next, even pressed through the page, does not pass an incomplete page.
    incomplete->AcceptAndRearm();
    EXPECT_EQ(wizard.GetCurrentStep(), 1);

    // The flag is a plain bool that signals nothing when it changes, so UpdateControls is called
    // to have the buttons follow it.
    incomplete->complete = true;
    PumpMessages();
    wizard.UpdateControls();
    EXPECT_TRUE(next->isEnabled());
    Click(next);
    EXPECT_EQ(wizard.GetCurrentStep(), 2);
    EXPECT_EQ(next->text(), "Finish");
    EXPECT_EQ(wizard.GetDefaultId(), CDlgWizard::kNextId);

    Click(back);
    EXPECT_EQ(wizard.GetCurrentStep(), 1);
    // The page has been entered twice by now, by Next and by Back, yet it counts a single
    // activation.
    EXPECT_EQ(incomplete->activations, 1);
    EXPECT_EQ(wizard.GetDefaultId(), CDlgWizard::kBackId);
    EXPECT_TRUE(wizard.isVisible());

    // The first click goes from step 1 to step 2, the second finishes the wizard from its last
    // step.
    Click(next);
    Click(next);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(WizardTest, FinishingPostsTheLaunchCommandOnlyWhenTicked)
{
    for (const bool ticked : {true, false}) {
        // Both passes record into the same vector, so the command posted by the ticked pass must
        // go before the unticked one starts.
        posted.clear();
        std::vector<TWizardPage> pages(3);
        pages[0].page = TWizardPageId::welcome;
        pages[0].caption = "Welcome";
        pages[1].page = TWizardPageId::orders;
        pages[1].caption = "Orders";
        pages[2].page = TWizardPageId::finish;
        pages[2].caption = "Launch the search";
        pages[2].text = "Finished";
        pages[2].note = "Well done";
        pages[2].launchCommand = ID_PLAY;
        CDlgWizard wizard;
        AddStartWizardSteps(wizard, pages, post);
        Show(wizard);
        QPushButton* next = Button(wizard, CDlgWizard::kNextId);
        // Two clicks lead from step 0 to step 2, the finish page, whose option box offers the
        // launch command.
        Click(next);
        Click(next);
        auto* finish = wizard.GetPage(2);
        ASSERT_NE(finish, nullptr);
        // The controls carry their id in decimal as object name, which is what findChild matches.
        auto* box = finish->findChild<QCheckBox*>(QString::number(CDlgWelcome::kOptionBoxId));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(finish->findChild<QLabel*>(QString::number(CDlgWelcome::kOptionLabelId))->text(),
                  "Launch the search");
        EXPECT_EQ(finish->findChild<QLabel*>(QString::number(CDlgWelcome::kTitleId))->text(),
                  "Finished");
        // The box starts ticked, so only the other pass has to change it.
        if (!ticked)
            box->setChecked(false);
        Click(next);
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        EXPECT_EQ(posted, ticked ? std::vector<unsigned>{ID_PLAY} : std::vector<unsigned>{})
            << ticked;
    }
}

// An empty option text with command 0 hides both the box and its label. With an option the box
// starts ticked, and a click on the separate label toggles it off and on again.
TEST_F(WizardTest, WelcomeOptionBoxAndItsLabel)
{
    CDlgWelcome plain("Welcome", "Text", "", 0, post);
    ASSERT_TRUE(plain.Create());
    plain.show();
    EXPECT_TRUE(plain.GetDlgItem(CDlgWelcome::kOptionBoxId)->isHidden());
    EXPECT_TRUE(plain.GetDlgItem(CDlgWelcome::kOptionLabelId)->isHidden());

    CDlgWelcome withOption("Done", "Text", "Start now", ID_PLAY, post);
    ASSERT_TRUE(withOption.Create());
    withOption.show();
    PumpMessages();
    auto* box = qobject_cast<QCheckBox*>(withOption.GetDlgItem(CDlgWelcome::kOptionBoxId));
    EXPECT_TRUE(box->isChecked());
    Click(withOption.GetDlgItem(CDlgWelcome::kOptionLabelId));
    EXPECT_FALSE(box->isChecked());
    Click(withOption.GetDlgItem(CDlgWelcome::kOptionLabelId));
    EXPECT_TRUE(box->isChecked());
}

TEST_F(WizardTest, TheWizardDeletesItsPages)
{
    // A QPointer turns null when its object is destroyed, so it can be read after the wizards are
    // gone. The second wizard is never created or shown, which shows that ownership starts with
    // AddStep.
    QPointer<CGeneralDlg> shown;
    QPointer<CGeneralDlg> neverShown;
    {
        CDlgWizard wizard;
        auto page = std::make_unique<TestPage>(true);
        shown = page.get();
        wizard.AddStep(std::move(page), "", "", 0);
        Show(wizard);
        CDlgWizard unused;
        auto other = std::make_unique<TestPage>(true);
        neverShown = other.get();
        unused.AddStep(std::move(other), "", "", 0);
    }
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(neverShown.isNull());
}

// ---- Data-set chooser and password ------------------------------------------------------------

class DataSetTest : public StartDialogsTest
{
  protected:
    // Writes the data-set file with the offered names in its list and returns its path. The four
    // sections differ in their descriptions: Norte has one for the language and a plain one, Sur
    // and Oeste only the language one, and Este an empty language one beside a plain one.
    std::string WriteCompanies(const std::string& offered) const
    {
        // The key carries the id of the selected language, so the file fits whichever language the
        // test runs in.
        const std::string language = "Descripcion Demo-" + std::to_string(GetSelectedLanguageId());
        return folder.Write("Empresa.ini", "[Posibles Demos]\n" + offered + "[Norte]\n" + language +
                                               "=North fleet\n"
                                               "Descripcion Demo=Norte plain\n"
                                               "[Sur]\n" +
                                               language +
                                               "=South fleet\n"
                                               "[Este]\n" +
                                               language +
                                               "=\n"
                                               "Descripcion Demo=East only\n"
                                               "[Oeste]\n" +
                                               language + "=West fleet\n");
    }
};

// Norte shows "North fleet" because the language's text goes before the plain one, and Este shows
// "East only" because its language text is empty. The stored "Sur" selects row 1. Choosing row 3
// returns and stores the section name "Oeste", not the description "West fleet".
TEST_F(DataSetTest, ChooserShowsTheDescriptionsAndRemembersTheChoice)
{
    ASSERT_TRUE(WriteRegistryValue(CDlgDemos::kRegistryKey, CDlgDemos::kRegistryValue, "Sur"));
    CDlgDemos chooser(WriteCompanies("Norte\nSur\nEste\nOeste\n"));
    ASSERT_TRUE(chooser.Create());
    chooser.show();
    PumpMessages();
    auto* list = qobject_cast<CGeneralListCtrl*>(chooser.GetDlgItem(CDlgDemos::kListId));
    ASSERT_EQ(list->GetItemCount(), 4);
    const char* texts[] = {"North fleet", "South fleet", "East only", "West fleet"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list->GetItemText(row, 0), texts[row]);
    EXPECT_EQ(list->GetFirstSelectedRow(), 1);

    list->SelectOnlyRow(3);
    Click(chooser.GetDlgItem(IDOK));
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.GetChoice(), "Oeste");
    std::string stored;
    ReadRegistryValue(trv::RegistryRoot::CurrentUser, CDlgDemos::kRegistryKey,
                      CDlgDemos::kRegistryValue, stored);
    EXPECT_EQ(stored, "Oeste");
}

// No name is offered although the sections are there, so the chooser has nothing to list. DoModal
// returns by itself; if it waited for a click, the test would hang.
TEST_F(DataSetTest, ChooserWithoutDataSetsCancelsItself)
{
    CDlgDemos chooser(WriteCompanies(""));
    EXPECT_EQ(chooser.DoModal(), IDCANCEL);
    EXPECT_TRUE(chooser.IsClosed());
    EXPECT_TRUE(chooser.GetChoice().empty());
}

TEST_F(DataSetTest, PasswordIsComparedWithoutCaseAndAskedAgainWhenWrong)
{
    SetTexts({{"ErrorPass", "Wrong password"}});
    // Stored in capitals, while the test types small letters: "abd" fails on its last letter and
    // "abc" matches.
    const std::string parameters = folder.Write("Params.ini", "[Parameters]\nPassword=ABC\n");
    CDlgPassDemos password("Norte", parameters);
    ASSERT_TRUE(password.Create());
    password.show();
    PumpMessages();
    auto* edit = qobject_cast<QLineEdit*>(password.GetDlgItem(CDlgPassDemos::kPasswordId));
    QWidget* ok = password.GetDlgItem(IDOK);
    EXPECT_EQ(password.windowTitle(), "Norte");
    // OK is disabled while nothing has been typed.
    EXPECT_FALSE(ok->isEnabled());

    QTest::keyClicks(edit, "abd");
    PumpMessages();
    EXPECT_TRUE(ok->isEnabled());
    Click(ok);
    EXPECT_TRUE(password.isVisible());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorPass");
    EXPECT_EQ(prompt.calls[0].text, "Wrong password");

    // Emptied first, so that the second attempt is exactly "abc" and not added to the rejected
    // text.
    edit->clear();
    QTest::keyClicks(edit, "abc");
    PumpMessages();
    Click(ok);
    EXPECT_EQ(password.result(), QDialog::Accepted);
    EXPECT_FALSE(password.IsCancelled());
    // Still the one call from the wrong attempt: the right password closes the dialog without a
    // message.
    EXPECT_EQ(prompt.calls.size(), 1u);
}

} // namespace
