/*
 * Drives the modal prompts of QtUserPrompt without a user. A prompt call does not return until its
 * window closes, so each test first arms WhenShown with a callback that reads the window and
 * presses a button. What the callback saw goes into captured locals, which are checked after the
 * prompt returns. Button and label texts come from the dictionary set by SetTexts, so that has to
 * be filled before the prompt is shown.
 */
#include "controls/QtUserPrompt.h"

#include "ControlsFixture.h"
#include "TempFolder.h"
#include "WindowWatch.h"
#include "controls/ControlsForms.h"
#include "controls/DlgFetchAsk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <set>
#include <string>

using namespace trv::test;

namespace {

// Controls carry their numeric id as object name. The result is null when no child of that type
// has the id, and callers here use it without a check.
template <typename Control> Control* Child(QWidget* window, int id)
{
    return window->findChild<Control*>(QString::number(id));
}

class QtUserPromptTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The forms are registered before any test shows a prompt, so that the dialogs can be
        // built from them.
        RegisterControlsForms();
        SetTexts({{"FetchAskValue", "Valor"}, {"Customers", "Clientes"}});
    }

    QtUserPrompt prompt;
};

// The answer string works both ways: it goes in as the proposal and is overwritten only on OK. The
// second half reuses the string to show that Cancel leaves it alone.
TEST_F(QtUserPromptTest, AskTextGivesTheTypedAnswerOnOkAndNothingOnCancel)
{
    std::string shownQuestion, shownTitle;
    auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* window) {
        shownTitle = window->windowTitle().toStdString();
        shownQuestion = Child<QLabel>(window, CDlgFetchAsk::kQuestionId)->text().toStdString();
        QLineEdit* answer = Child<QLineEdit>(window, CDlgFetchAsk::kAnswerId);
        // Without clearing, the typed text would be mixed with the proposed answer.
        answer->clear();
        answer->insert("Almacén "); // QTest types ASCII only
        QTest::keyClicks(answer, "3");
        QTest::mouseClick(Child<QPushButton>(window, IDOK), Qt::LeftButton);
    });
    std::string answer = "proposed";
    // The question is the definition's own text: shown as written, even when it is a key.
    EXPECT_TRUE(prompt.AskText("FetchAskValue", "Customers", answer));
    EXPECT_EQ(answer, "Almacén 3");
    EXPECT_EQ(shownQuestion, "Customers");
    EXPECT_EQ(shownTitle, "Valor");

    // Assigning a new watch replaces the first callback, so the next modal window is handled by
    // this one.
    watch = WhenShown(ShownWindow::Modal, [](QWidget* window) {
        QTest::keyClicks(Child<QLineEdit>(window, CDlgFetchAsk::kAnswerId), "typed");
        QTest::mouseClick(Child<QPushButton>(window, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_FALSE(prompt.AskText("FetchAskValue", "Which day?", answer));
    // The text typed before Cancel is dropped and the answer of the first call stays.
    EXPECT_EQ(answer, "Almacén 3");
}

TEST_F(QtUserPromptTest, AQuestionReturnsTheButtonPressedAndNamesItsButtonsInTheDictionary)
{
    SetTexts({{"Yes", "Sí"}, {"No", "Non"}, {"ButtonCancel", "Cancelar"}});
    struct Case
    {
        QMessageBox::StandardButton button;
        bool withCancel;
        trv::PromptAnswer expected;
    };
    for (const Case& c : {Case{QMessageBox::Yes, true, trv::PromptAnswer::Yes},
                          Case{QMessageBox::No, true, trv::PromptAnswer::No},
                          Case{QMessageBox::Cancel, true, trv::PromptAnswer::Cancel},
                          Case{QMessageBox::No, false, trv::PromptAnswer::No}}) {
        SCOPED_TRACE(static_cast<int>(c.button));
        // Reset for each case, since the callback writes to these locals by reference.
        bool hasCancel = false;
        std::set<std::string> texts;
        auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
            ASSERT_NE(box, nullptr);
            hasCancel = box->button(QMessageBox::Cancel) != nullptr;
            for (const QAbstractButton* button : box->buttons())
                texts.insert(button->text().toStdString());
            QTest::mouseClick(box->button(c.button), Qt::LeftButton);
        });
        // The default answer is Yes in all four cases, so the No and Cancel rows show that the
        // pressed button decides and not the default.
        EXPECT_EQ(prompt.AskQuestion("SaveChanges", "Save?", c.withCancel, trv::PromptAnswer::Yes),
                  c.expected);
        EXPECT_EQ(hasCancel, c.withCancel);
        // A set is used because the order of message box buttons depends on the platform's style.
        // Cancel is expected only when the caller asked for it.
        std::set<std::string> expected{"Sí", "Non"};
        if (c.withCancel)
            expected.insert("Cancelar");
        EXPECT_EQ(texts, expected);
    }
}

TEST_F(QtUserPromptTest, AFileDialogSpeaksTheDictionarysLanguage)
{
    SetTexts({{"FileDialogOpenTitle", "Abrir"},
              {"FileDialogLookIn", "Buscar en:"},
              {"FileDialogName", "Nombre:"},
              {"FileDialogType", "Tipo:"},
              {"Open", "Abrir fichero"},
              {"ButtonCancel", "Cancelar"}});
    // Collects the title first and then the five labels in the order of the loop, which gives the
    // six strings expected at the end.
    QStringList shown;
    auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        shown << dialog->windowTitle();
        for (QFileDialog::DialogLabel label :
             {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
              QFileDialog::Accept, QFileDialog::Reject})
            shown << dialog->labelText(label);
        // The dialog has to be closed here or ChooseFile would never return. Rejecting it makes
        // the call give false.
        dialog->reject();
    });
    // Without a title of the caller's the dialog still has one.
    trv::FileChoiceRequest request;
    std::string path;
    EXPECT_FALSE(prompt.ChooseFile(request, path));
    EXPECT_EQ(shown, (QStringList{"Abrir", "Buscar en:", "Nombre:", "Tipo:", "Abrir fichero",
                                  "Cancelar"}));
}

// Covers one request used twice: cancelled through ChooseFile, then answered with two files
// through ChooseFiles.
TEST_F(QtUserPromptTest, FileChoicesGiveTheChosenFilesAndNoneWhenCancelled)
{
    TempFolder folder;
    for (const char* name : {"a.ord", "b.ord", "c.txt"})
        folder.Write(name, "x");
    trv::FileChoiceRequest request;
    request.key = "OpenOrders";
    request.title = "Orders";
    // The filter is a run of pairs, description then pattern, split by bars. A description that
    // already shows its pattern is kept, as with "Orders (*.ord)", while "All files" gets its
    // pattern added and becomes "All files (*.*)".
    request.filter = "Orders (*.ord)|*.ord|All files|*.*|";
    request.initialFolder = folder.Path().string();
    request.multiple = true;

    auto watch = WhenShown(ShownWindow::Modal,
                           [](QWidget* window) { qobject_cast<QFileDialog*>(window)->reject(); });
    // A recognisable start value shows that a cancelled choice does not even empty the path.
    std::string path = "unchanged";
    EXPECT_FALSE(prompt.ChooseFile(request, path));
    EXPECT_EQ(path, "unchanged");

    QStringList filters;
    watch = WhenShown(ShownWindow::Modal, [&](QWidget* window) {
        filters = qobject_cast<QFileDialog*>(window)->nameFilters();
        // Several files are given to the dialog's name field as quoted names with a space between
        // them. They come back as full paths in the same order.
        AnswerFileDialog(window, "\"a.ord\" \"b.ord\"");
    });
    std::vector<std::string> paths;
    EXPECT_TRUE(prompt.ChooseFiles(request, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{folder.File("a.ord"), folder.File("b.ord")}));
    EXPECT_EQ(filters, (QStringList{"Orders (*.ord)", "All files (*.*)"}));
}

TEST_F(QtUserPromptTest, AReadOnlyChoiceOpensTheRestrictedChooser)
{
    TempFolder folder;
    const std::string plan = folder.Write("plan.opt", "x");
    trv::FileChoiceRequest request;
    request.title = "Plan";
    request.initialFolder = folder.Path().string();
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        request.readOnly = readOnly;
        // Starts as the opposite of what is expected, so the test also fails if the callback never
        // runs.
        bool restricted = !readOnly;
        auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            const auto* newFolder = dialog->findChild<QToolButton*>("newFolderButton");
            // A restricted dialog needs both the read-only option and a hidden button for new
            // folders. A missing button does not count as restricted.
            restricted = dialog->testOption(QFileDialog::ReadOnly) && newFolder != nullptr &&
                         newFolder->isHidden();
            AnswerFileDialog(dialog, "plan.opt");
        });
        std::string path;
        EXPECT_TRUE(prompt.ChooseFile(request, path));
        EXPECT_EQ(path, plan);
        EXPECT_EQ(restricted, readOnly);
    }
}

} // namespace
