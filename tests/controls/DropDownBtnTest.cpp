/*
 * Drives a button that drops a menu down, with real mouse and key events in an active dialog. The
 * menu runs its own event loop inside the click, so whatever must happen while it is open is armed
 * beforehand with WhenMenu. A chosen command travels from the menu to the dialog's OnCommand,
 * where CommandDlg records it. The menu filter is shared by the program and is reset after each
 * test.
 */
#include "controls/DropDownBtn.h"

#include "ControlsFixture.h"
#include "WindowWatch.h"
#include "controls/MenuFilter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kDropDownId = 1020;
constexpr int kImportCommand = 32781;
constexpr int kAppendCommand = 32782;
constexpr int kHiddenCommand = 32783;

class CommandDlg : public CGeneralDlg
{
  public:
    CommandDlg() : CGeneralDlg(kEditorTemplate) {}
    bool OnCommand(int id) override
    {
        // The id is noted first and then passed on, so the dialog still handles it as usual.
        commands.push_back(id);
        return CGeneralDlg::OnCommand(id);
    }
    std::vector<int> commands;
};

// Acts on the drop-down menu once it shows (the button's exec() runs the event loop).
[[nodiscard]] std::unique_ptr<QTimer> WhenMenu(std::function<void(QMenu*)> act)
{
    // The caller must keep the returned timer until the menu has shown. Dropping it destroys the
    // timer, and a menu that nobody closes would block the test.
    return WhenShown(ShownWindow::Popup,
                     [act](QWidget* popup) { act(qobject_cast<QMenu*>(popup)); });
}

class DropDownBtnTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        SetTexts(
            {{"MenuImportOrders", "Importar pedidos"}, {"MenuAppendOrders", "Añadir pedidos"}});
        // The commands sit in a submenu, and the button shows that submenu's items directly, not
        // the outer menu with its single entry.
        RegisterMenu(kTestMenu, [](QMenu& menu) {
            QMenu* commands = menu.addMenu("MenuImportOrders");
            AddMenuCommand(*commands, kImportCommand, "MenuImportOrders");
            AddMenuCommand(*commands, kHiddenCommand, "MenuSelectOrders");
            AddMenuCommand(*commands, kAppendCommand, "MenuAppendOrders");
        });
        ASSERT_TRUE(dialog.Create());
        // The dialog is the parent and deletes the button, so the fixture keeps a plain pointer.
        button = new CDropDownBtn("Import", &dialog);
        // Controls are found by their id written as the object name, as the search for the OK
        // button below does.
        button->setObjectName(QString::number(kDropDownId));
        button->setGeometry(170, 10, 110, 25);
        dialog.show();
        // Focus and key events need an active window, so the set-up waits for the activation.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    void TearDown() override
    {
        GetMenuFilter().Reset();
        ControlsTest::TearDown();
    }

    // The colour at the centre of the arrow the button draws with a menu.
    QColor ArrowCentre() const
    {
        const QImage image = button->grab().toImage();
        const int x = button->width() - 10;
        // For the 110 by 25 button this is x = 100 and y = 2 + 21 / 2 = 12.
        const int y = 2 + (button->height() - 4) / 2;
        return image.pixelColor(x, y);
    }

    CommandDlg dialog;
    CDropDownBtn* button = nullptr;
};

TEST_F(DropDownBtnTest, AClickDropsTheFilteredMenuAndTheChosenCommandReachesTheDialog)
{
    GetMenuFilter().HideCommand(kHiddenCommand);
    ASSERT_TRUE(button->SetMenu(kTestMenu));

    QStringList items;
    QPoint shownAt;
    bool openWhileShown = false;
    auto watch = WhenMenu([&](QMenu* menu) {
        for (const QAction* action : menu->actions())
            items << action->text();
        shownAt = menu->pos();
        openWhileShown = button->IsMenuOpen();
        // A click on the button while the menu is open only closes it.
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // The hidden command stood between the two others and is gone, which makes "Añadir pedidos"
    // item 1 for the click further down.
    EXPECT_EQ(items, (QStringList{"Importar pedidos", "Añadir pedidos"}));
    // The menu opens one pixel in from the left, on the button's last row: (1, 24) for a height of
    // 25.
    EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(1, button->height() - 1)));
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(button->IsMenuOpen());
    // Closing the menu without a choice must send no command.
    EXPECT_TRUE(dialog.commands.empty());
    EXPECT_TRUE(dialog.isVisible());

    watch = WhenMenu([](QMenu* menu) {
        QAction* append = menu->actions().at(1);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(append).center());
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dialog.commands, std::vector<int>{kAppendCommand});
    EXPECT_FALSE(button->isDown());
}

TEST_F(DropDownBtnTest, WithoutAMenuItIsAPlainButtonUntilAMenuLoads)
{
    QSignalSpy clicks(button, &QPushButton::clicked);
    // Taken before a menu is set, this is the plain face. Finding it again after the failed load
    // shows that no arrow was drawn.
    const QColor face = ArrowCentre();
    EXPECT_FALSE(button->SetMenu(kTestMenu + 1));
    EXPECT_FALSE(button->HasMenu());
    QTest::mouseClick(button, Qt::LeftButton);
    // Without a menu the click is an ordinary one and reaches whoever is connected.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(ArrowCentre(), face);

    EXPECT_TRUE(button->SetMenu(kTestMenu));
    EXPECT_TRUE(button->HasMenu());
    EXPECT_EQ(ArrowCentre(), QColor(Qt::black));
    button->setEnabled(false);
    EXPECT_EQ(ArrowCentre(), QColor(Qt::black));
    const QImage disabled = button->grab().toImage();
    // The disabled arrow keeps black at its centre, and the palette's disabled colour appears one
    // row higher, at y = 11. The centre alone would not tell the two states apart.
    EXPECT_EQ(disabled.pixelColor(button->width() - 10, 2 + (button->height() - 4) / 2 - 1),
              button->palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST_F(DropDownBtnTest, WhileFocusedItIsTheDefaultButtonAndItsKeysAct)
{
    auto* ok = dialog.findChild<QPushButton*>(QString::number(IDOK));
    ASSERT_TRUE(ok->isDefault());
    button->setFocus();
    // The default role moves with the focus. The button takes it from OK and must hand it back on
    // leaving, or Enter in the edit field would press the wrong button.
    EXPECT_TRUE(button->isDefault());
    EXPECT_FALSE(ok->isDefault());
    dialog.GetDlgItem(kEditId)->setFocus();
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(button->isDefault());

    // Enter drops the menu down.
    ASSERT_TRUE(button->SetMenu(kTestMenu));
    button->setFocus();
    bool opened = false;
    auto watch = WhenMenu([&](QMenu* menu) {
        opened = true;
        menu->close();
    });
    QTest::keyClick(button, Qt::Key_Return);
    // The menu may open after the key call has returned, so the test waits for it, at most five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));
    // After the menu the former default button still gets the role back when the focus leaves
    // (the offscreen platform does not always give the window back its activation by itself).
    QApplication::setActiveWindow(&dialog);
    button->setFocus();
    EXPECT_TRUE(button->isDefault());
    EXPECT_FALSE(ok->isDefault());
    dialog.GetDlgItem(kEditId)->setFocus();
    EXPECT_TRUE(ok->isDefault());

    // Arrows move the focus; Escape closes the dialog.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Left);
    EXPECT_FALSE(button->hasFocus());
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
