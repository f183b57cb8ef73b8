/*
 * Checks that a file dialog can be limited to choosing files. The first test applies the
 * restriction to a dialog of its own and tries keys, actions and a right click in two folders,
 * then looks at the disk and the widgets for any effect. The second runs the whole chooser class
 * through a cancelled and an accepted choice, answered by callbacks armed beforehand.
 */
#include "controls/RestrictedFileChooser.h"

#include "ControlsFixture.h"
#include "TempFolder.h"
#include "WindowWatch.h"
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <filesystem>

using namespace trv::test;

namespace {

class RestrictedFileChooserTest : public ControlsTest
{
  protected:
    TempFolder folder;
};

TEST_F(RestrictedFileChooserTest, FilesCanBeChosenButNotDeletedRenamedOrMadeInAnyFolder)
{
    const std::string plan = folder.Write("plan.opt", "x");
    // The folder has to exist before a file is written into it.
    std::filesystem::create_directory(folder.Path() / "sub");
    const std::string inner = folder.Write("sub/inner.opt", "y");

    QFileDialog dialog;
    // The platform's own dialog has no Qt child widgets, so the searches by object name below need
    // Qt's dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    RestrictFileDialog(dialog);
    auto* list = dialog.findChild<QListView*>("listView");
    auto* files = dialog.findChild<QFileSystemModel*>();
    auto* newFolder = dialog.findChild<QToolButton*>("newFolderButton");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(files, nullptr);
    ASSERT_NE(newFolder, nullptr);
    dialog.show();
    EXPECT_TRUE(newFolder->isHidden());
    EXPECT_TRUE(dialog.testOption(QFileDialog::ReadOnly));

    // The second file lies in another folder, which shows that the restriction outlasts a change
    // of directory.
    for (const std::string& file : {plan, inner}) {
        SCOPED_TRACE(file);
        const QString path = QString::fromStdString(file);
        dialog.setDirectory(QFileInfo(path).absolutePath());
        // The index is made for the path at once, without waiting for the folder's listing.
        list->setCurrentIndex(files->index(path));
        list->setFocus();
        // A confirmation asked before deleting is answered No, so that nothing waits on it.
        bool asked = false;
        const auto questionWatch = WhenShown(ShownWindow::Modal, [&](QWidget* question) {
            asked = true;
            // The window's type is not known here, so reject is invoked by name, which works for
            // any QDialog.
            QMetaObject::invokeMethod(question, "reject");
        });
        // Delete, cut and rename by key; the file must survive all three.
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_F2);
        // These are the names Qt gives to the dialog's own actions. One that is not found is
        // skipped.
        for (const char* name : {"qt_delete_action", "qt_rename_action", "qt_new_folder_action"})
            if (auto* action = dialog.findChild<QAction*>(name))
                action->trigger();
        PumpMessages();
        EXPECT_FALSE(asked);
        EXPECT_TRUE(std::filesystem::exists(file));
        // Renaming in place would open a line edit as a child of the list.
        EXPECT_TRUE(list->findChildren<QLineEdit*>().isEmpty()); // no name being edited
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(list->dragEnabled());

        // A right click through the window, as the platform delivers it, opens no menu.
        bool menuShown = false;
        const auto menuWatch = WhenShown(ShownWindow::Popup, [&](QWidget* popup) {
            menuShown = qobject_cast<QMenu*>(popup) != nullptr;
            popup->close();
        });
        const QPoint inside = list->viewport()->mapTo(&dialog, list->viewport()->rect().center());
        QTest::mouseClick(dialog.windowHandle(), Qt::RightButton, {}, inside);
        // A menu could appear a little after the click, so the events run for 50 ms before its
        // absence is taken as proven.
        QTest::qWait(50);
        EXPECT_FALSE(menuShown);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_TRUE(newFolder->isHidden());
}

TEST_F(RestrictedFileChooserTest, TheChosenPathIsReturnedAndNothingWhenCancelled)
{
    const std::string plan = folder.Write("plan.opt", "x");
    const QString previousFolder = QDir::currentPath();
    // The chooser is given no folder and starts in the working directory, which is therefore moved
    // to the temporary folder.
    QDir::setCurrent(QString::fromStdString(folder.Path().string()));

    CRestrictedFileChooser chooser(true);
    // The leading dot goes and three characters remain: ".opts" becomes "opt".
    chooser.SetDefaultExtension(".opts");
    QStringList filters;
    QString suffix;
    QString shownFolder;
    auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    // A cancelled choice returns 0 and leaves the path empty; an accepted one returns 1 and gives
    // the full path.
    EXPECT_EQ(chooser.ChooseFile(), 0);
    EXPECT_EQ(chooser.GetPathName(), "");
    EXPECT_EQ(filters, QStringList{"All Files (*)"});
    EXPECT_EQ(suffix, "opt");
    EXPECT_EQ(shownFolder.toStdString(), folder.Path().string());

    watch = WhenShown(ShownWindow::Modal,
                      [](QWidget* window) { AnswerFileDialog(window, "plan.opt"); });
    EXPECT_EQ(chooser.ChooseFile(), 1);
    EXPECT_EQ(chooser.GetPathName(), plan);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(previousFolder);
}

} // namespace
