/*
 * Checks how a dockable pane hosts a dialog: creation fails cleanly without a form, and otherwise
 * the dialog becomes the pane's widget and follows its size. The pane borrows the dialog, which
 * stays owned by whoever made it.
 */
#include "controls/DockPane.h"

#include "ControlsFixture.h"
#include "controls/WindowUtils.h"

#include <QMainWindow>

namespace {

class DockPaneTest : public ControlsTest
{
  protected:
    QMainWindow window;
};

TEST_F(DockPaneTest, ADialogThatCannotBeBuiltFailsThePane)
{
    CGeneralDlg dialog(9999); // no form registered
    auto* pane = new CGeneralDockablePane;
    EXPECT_FALSE(pane->Create("Info", 9999, &dialog, &window, QRect(), 3001));
    EXPECT_EQ(pane->widget(), nullptr);
    EXPECT_EQ(pane->GetDialog(), nullptr);
}

// Floating, docking and resizing keep the dialog filling the pane.
TEST_F(DockPaneTest, TheDialogFillsThePaneWhereverItGoes)
{
    CGeneralDlg dialog(kEditorTemplate);
    auto* pane = new CGeneralDockablePane;
    ASSERT_TRUE(pane->Create("Info", kEditorTemplate, &dialog, &window, QRect(), 3001));
    EXPECT_EQ(pane->widget(), &dialog);
    // Once hosted, the dialog is a child widget and no longer a top-level window.
    EXPECT_FALSE(dialog.isWindow());
    EXPECT_TRUE(pane->features().testFlag(QDockWidget::DockWidgetFloatable));
    EXPECT_TRUE(pane->features().testFlag(QDockWidget::DockWidgetClosable));
    window.addDockWidget(Qt::LeftDockWidgetArea, pane);
    window.resize(800, 600);
    window.show();
    PumpMessages();
    // The difference is the pane's frame and title bar. If it stays the same while the pane is
    // resized, the dialog has followed.
    auto margins = [&] { return pane->size() - dialog.size(); };
    const QSize docked = margins();
    EXPECT_TRUE(dialog.isVisible());

    pane->setFloating(true);
    pane->resize(500, 400);
    PumpMessages();
    const QSize floating = margins();
    pane->resize(640, 480);
    PumpMessages();
    EXPECT_EQ(margins(), floating);
    // The pane was 500 wide before, so a dialog wider than that must have grown with it to 640.
    EXPECT_GT(dialog.width(), 500);

    pane->setFloating(false);
    PumpMessages();
    EXPECT_EQ(margins(), docked);
    delete pane; // the dialog is its creator's
    // Using the dialog after the pane is gone shows that it survived. It is a local, so the pane
    // must not delete it.
    EXPECT_EQ(dialog.GetTemplateId(), kEditorTemplate);
}

} // namespace
