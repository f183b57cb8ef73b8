/*
 * Tests how edit pages record changes and how a dialog with several tabs saves them. One test
 * types into or clicks controls of single pages and reads the two change flags, modified and
 * relevant. The other builds a two-tab dialog whose second page first refuses its text, then
 * accepts it. Pages hold the typed text and flags, while the dialog's OnOK decides whether it
 * closes or brings the refusing tab to the front.
 */
#include "controls/Tab.h"

#include "RecordEditorFixture.h"
#include "controls/DlgEditTabSingle.h"
#include "controls/GeneralTabCtrl.h"

namespace {

// Two pages of the first and second field over one record.
class TwoTabEditor : public CDlgEditTabSingle
{
  public:
    TwoTabEditor() : CDlgEditTabSingle("Orders") {}

    void CreateTabs() override
    {
        for (int field = 0; field < 2; ++field) {
            // The pages are kept as plain pointers so that the tests can type into them; they stay
            // null until this override has run.
            pages[field] = new FieldPage(field, field == 0);
            GetTabCtrl()->AddTab(QString("Tab%1").arg(field), pages[field], 0, true);
        }
    }

    FieldPage* pages[2] = {nullptr, nullptr};
};

class TabTest : public RecordEditorTest
{
  protected:
    void SetUp() override
    {
        // The base setup runs first, and the form must be registered before a test creates the
        // dialog that uses its template.
        RecordEditorTest::SetUp();
        RegisterDialogForm(CDlgEditTabSingle::kTemplateId, BuildEditTabSingleForm);
    }
};

} // namespace

TEST_F(TabTest, ChangesRaiseTheFlagsEvenOfUnboundControls)
{
    struct Case
    {
        int page;
        int control; // typed into, or clicked for the change button
        bool relevant;
    };
    // Every case marks the page as modified, but only the field edit of page 0 counts as a
    // relevant change. The same kind of edit on page 1 does not, nor do the loose edit and the
    // change button.
    const Case cases[] = {
        {1, kFieldEditId, false}, {1, kLooseEditId, false}, {1, CTab::kChangeButtonId, false},
        {0, kLooseEditId, false}, {0, kFieldEditId, true},
    };
    Fill(1);
    Open();
    for (const Case& test : cases) {
        FieldPage* page = editor.Page(test.page);
        // Loading the record again clears the flags, so that a case cannot pass on the change made
        // by the one before it; the assertion below confirms this.
        page->Load(records[0].get());
        ASSERT_FALSE(page->IsModified());
        QWidget* control = page->GetDlgItem(test.control);
        if (test.control == CTab::kChangeButtonId)
            QTest::mouseClick(control, Qt::LeftButton);
        else
            QTest::keyClicks(control, "x");
        EXPECT_TRUE(page->IsModified()) << test.page << " " << test.control;
        EXPECT_EQ(page->HasRelevantChange(), test.relevant) << test.page << " " << test.control;
        EXPECT_EQ(page->GetContainer(), &editor);
    }
}

TEST_F(TabTest, TabEditorStaysOnTheFirstRefusingTab)
{
    TwoTabEditor dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    CGeneralTabCtrl* tabs = dialog.GetTabCtrl();
    ASSERT_EQ(tabs->GetTabCount(), 2);
    EXPECT_EQ(tabs->GetCurrentTab(), 0);
    EXPECT_EQ(dialog.windowTitle(), "Pedidos");
    EXPECT_EQ(dialog.pages[0]->GetContainer(), &dialog);

    // The first page has an acceptable text, so OnOK gets past it, stops at the second and shows
    // that tab although the first was current.
    dialog.pages[0]->Type("code");
    dialog.pages[1]->Type(kRefusedText);
    dialog.OnOK();
    EXPECT_EQ(tabs->GetCurrentTab(), 1);
    EXPECT_FALSE(dialog.pages[1]->isHidden());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.AnyPageModifiedOnOK());
    EXPECT_TRUE(dialog.AnyRelevantChangeOnOK());
    // Exactly one prompt is expected, and the size is asserted first because the next line indexes
    // the list.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "Refused1");

    // With the refused text replaced, the same dialog can be confirmed again: it closes as
    // accepted, and the page's value and cleared flag show that it was saved.
    dialog.pages[1]->Type("fine");
    dialog.OnOK();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.pages[1]->value, "fine");
    EXPECT_FALSE(dialog.pages[1]->IsModified()) << "saved";
}
