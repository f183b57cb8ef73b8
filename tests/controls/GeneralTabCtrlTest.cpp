/*
 * Checks a tab strip that shows one of several dialog pages inside a separate frame: how pages are
 * placed, chosen, owned and reached by the keyboard. The fixture creates the host dialog first,
 * then the strip, and gives the strip its frame before a page is added, because pages become
 * children of that frame and are placed by its size. Pages added with a last argument of true
 * belong to the strip; with false they stay with the test.
 */
#include "controls/GeneralTabCtrl.h"

#include "ControlsFixture.h"
#include "controls/GeneralDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QTest>

namespace {

// A host dialog with a tab strip above its page frame (400 x 250).
class GeneralTabCtrlTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(host.Create());
        frame = host.findChild<QFrame*>(QString::number(kFrameId));
        ASSERT_NE(frame, nullptr);
        // The host is the parent and deletes the strip at the end. A test may delete it earlier,
        // as a Qt child removes itself from its parent.
        tabs = new CGeneralTabCtrl(&host);
        tabs->setGeometry(0, 0, 400, 30);
        tabs->SetFrame(frame);
    }

    CGeneralDlg host{kHostTemplate};
    QFrame* frame = nullptr;
    CGeneralTabCtrl* tabs = nullptr;
};

} // namespace

TEST_F(GeneralTabCtrlTest, PagesArePlacedByAlignmentAndSelectedByIndex)
{
    struct Case
    {
        int alignment;
        QRect expected; // the page is designed 300 x 200, the frame is 400 x 250
    };
    // The spare width is 400 - 300 = 100: centring puts half of it, 50, on the left and right
    // alignment all of it. The top stays at 0 even when centred, and filling ignores the designed
    // size.
    const Case cases[] = {
        {CGeneralTabCtrl::AlignAsDesigned, QRect(0, 0, 300, 200)},
        {CGeneralTabCtrl::AlignCentred, QRect(50, 0, 300, 200)},
        {CGeneralTabCtrl::AlignFill, QRect(0, 0, 400, 250)},
        {CGeneralTabCtrl::AlignRight, QRect(100, 0, 300, 200)},
        {7, QRect(100, 0, 300, 200)}, // any other alignment is right
    };
    // A QPointer turns null when its object is destroyed, so ownership can be checked after the
    // strip is gone.
    std::vector<QPointer<CGeneralDlg>> pages;
    for (const Case& test : cases) {
        auto* page = new CGeneralDlg(kEditorTemplate);
        pages.emplace_back(page);
        ASSERT_TRUE(
            tabs->AddTab(QString("Page %1").arg(test.alignment), page, test.alignment, true));
        EXPECT_EQ(page->geometry(), test.expected) << "alignment " << test.alignment;
        EXPECT_EQ(page->parentWidget(), frame);
        EXPECT_TRUE(page->IsEmbedded());
        EXPECT_TRUE(page->isHidden());
        EXPECT_EQ(page->GetWrapFocusControl(), tabs);
    }
    EXPECT_EQ(tabs->GetTabCount(), 5);
    EXPECT_EQ(tabs->count(), 5);

    tabs->SelectTab(2);
    EXPECT_EQ(tabs->GetCurrentTab(), 2);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_FALSE(pages[2]->isHidden());
    // Five tabs have the indices 0 to 4. Both neighbours of that range are ignored, and the
    // current page stays visible.
    for (int index : {-1, 5}) {
        tabs->SelectTab(index);
        EXPECT_EQ(tabs->GetCurrentTab(), 2) << index;
        EXPECT_FALSE(pages[2]->isHidden()) << index;
    }
    // The user's click on a tab swaps the pages as well.
    tabs->setCurrentIndex(4);
    EXPECT_EQ(tabs->GetCurrentTab(), 4);
    EXPECT_TRUE(pages[2]->isHidden());
    EXPECT_FALSE(pages[4]->isHidden());

    // Owned pages go with the control.
    delete tabs;
    for (const QPointer<CGeneralDlg>& page : pages)
        EXPECT_TRUE(page.isNull());
}

TEST_F(GeneralTabCtrlTest, PageOfAHiddenTemplateGetsNoTabAndNoWindow)
{
    trv::test::HiddenControls hidden;
    hidden.HideTemplate(kEditorTemplate);
    CGeneralDlg page(kEditorTemplate);
    // This page lives on the stack, so it must be added with false; the strip would otherwise
    // delete it a second time.
    EXPECT_FALSE(tabs->AddTab("Hidden", &page, CGeneralTabCtrl::AlignFill, false));
    EXPECT_EQ(tabs->GetTabCount(), 0);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(page.parentWidget(), nullptr);
    EXPECT_FALSE(page.IsInitialised());
    tabs->SelectTab(0); // no tabs: nothing
    // The current index is 0 even without tabs, so it does not show that a tab exists; the tab
    // count does.
    EXPECT_EQ(tabs->GetCurrentTab(), 0);

    // A page handed over is not leaked when it gets no tab: it goes with the control.
    QPointer<CGeneralDlg> handedOver = new CGeneralDlg(kEditorTemplate);
    EXPECT_FALSE(tabs->AddTab("Hidden", handedOver, CGeneralTabCtrl::AlignFill, true));
    EXPECT_EQ(tabs->GetTabCount(), 0);
    delete tabs;
    EXPECT_TRUE(handedOver.isNull());
}

TEST_F(GeneralTabCtrlTest, TabEntersThePageAndComesBackToTheStrip)
{
    CGeneralDlg first(kEditorTemplate);
    CGeneralDlg second(kEditorTemplate);
    ASSERT_TRUE(tabs->AddTab("First", &first, CGeneralTabCtrl::AlignFill, false));
    ASSERT_TRUE(tabs->AddTab("Second", &second, CGeneralTabCtrl::AlignFill, false));
    tabs->SelectTab(1);
    host.show();
    QApplication::setActiveWindow(&host);
    // Keyboard focus goes to widgets of the active window only, so the host has to be shown and
    // active before focus is checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Tab);
    // The second page is the chosen one, so Tab has to enter it and pass over the hidden first
    // page.
    EXPECT_EQ(QApplication::focusWidget(), second.GetDlgItem(kEditId));

    QWidget* last = second.GetDlgItem(kLastEditId);
    last->setFocus();
    // From the last control of the page, Tab wraps to the strip, which AddTab made the page's wrap
    // focus control.
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tabs);
}
