// The search window through its widgets: the mode switch shows the fields of the mode, Enter
// searches forwards, the end of the list asks before wrapping, and Close ends the panel's search.

#include "dialogs/DlgSearch.h"

#include "OptimiserFixture.h"
#include "RecordingInfoPanelSearch.h"
#include "WidgetTest.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

class DlgSearchTest : public trv::test::WidgetTest
{
  protected:
    DlgSearchTest()
    {
        RegisterSearchForm();
        // Orders O0..O3, the last two of customer town "C1"; one pair.
        for (int index = 0; index < 4; ++index)
            OrderAt(plan.AddOrder(index, 0, -1)).customer.location.city = index < 2 ? "C0" : "C1";
        plan.AddPair();
        // A profile icon that is not there leaves our own picture.
        UserParameters().OrderIcon = "missing.ico";
        EXPECT_TRUE(dialog.Create());
        dialog.show();
    }

    QWidget* Item(int id) const { return dialog.GetDlgItem(id); }
    QLineEdit* TextEdit() const { return qobject_cast<QLineEdit*>(Item(CDlgSearch::kTextId)); }
    void Type(const char* text)
    {
        TextEdit()->setFocus();
        TextEdit()->selectAll();
        QTest::keyClicks(TextEdit(), text);
    }
    void PressEnter() { QTest::keyClick(TextEdit(), Qt::Key_Return); }
    std::vector<std::string> TakeCalls() { return std::exchange(panel.calls, {}); }

    COptimiserFixture plan;
    RecordingInfoPanelSearch panel;
    CDlgSearch dialog{&panel};
};

TEST_F(DlgSearchTest, TheModeShowsItsFieldsAndTheTextSurvivesIt)
{
    auto* icons = qobject_cast<QListWidget*>(Item(CDlgSearch::kIconListId));
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->count(), 2);
    EXPECT_FALSE(icons->item(0)->icon().pixmap(64, 64).isNull());
    QWidget* town = Item(CDlgSearch::kFieldIds[3]);
    QWidget* follow = Item(CDlgSearch::kFollowId);
    EXPECT_TRUE(town->isVisible());
    EXPECT_TRUE(follow->isVisible());
    Type("D");

    icons->setCurrentRow(1);
    EXPECT_EQ(dialog.Search().Mode(), CPlanSearch::TMode::resources);
    EXPECT_FALSE(town->isVisible());
    EXPECT_FALSE(follow->isVisible());
    EXPECT_EQ(qobject_cast<QRadioButton*>(Item(CDlgSearch::kFieldIds[1]))->text().toStdString(),
              "Driver name");
    EXPECT_EQ(TextEdit()->text(), "D");

    icons->setCurrentRow(0);
    EXPECT_TRUE(town->isVisible());
    EXPECT_TRUE(follow->isVisible());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(Item(CDlgSearch::kFieldIds[0]))->isChecked());
}

TEST_F(DlgSearchTest, EnterSearchesForwardsAndTheEndAsksBeforeWrapping)
{
    trv::RecordingUserPrompt prompt;
    qobject_cast<QRadioButton*>(Item(CDlgSearch::kFieldIds[3]))->click();
    Type("c1");
    PressEnter();
    EXPECT_EQ(dialog.Search().LastHit(), 2);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"order 2", "follow 1", "refill CDlgSearch::OnSearchNext",
                                        "resource 0", "follow 0"}));
    PressEnter();
    EXPECT_EQ(dialog.Search().LastHit(), 3);

    // Past the last match: No stays put, Yes goes back to the first match.
    prompt.questionAnswers = {trv::PromptAnswer::No, trv::PromptAnswer::Yes};
    TakeCalls();
    PressEnter();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "SomethingPlusNotFound");
    EXPECT_TRUE(TakeCalls().empty());
    PressEnter();
    EXPECT_EQ(dialog.Search().LastHit(), 2);
    EXPECT_EQ(TextEdit()->text(), "c1");

    // A text found nowhere: past the kept hit it asks, and from the first element it says so,
    // naming the entity; the panel is left alone.
    Type("nowhere");
    TakeCalls();
    prompt.calls.clear();
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    PressEnter();
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "SomethingPlusNotFound");
    EXPECT_EQ(prompt.calls[1].key, "SomethingNotFound");
    EXPECT_NE(prompt.calls[1].text.find("Service"), std::string::npos);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(TextEdit()->text(), "nowhere");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DlgSearchTest, CloseEndsThePanelsSearchAndOnlyHides)
{
    Type("O1");
    qobject_cast<QPushButton*>(Item(CDlgSearch::kNextId))->click();
    EXPECT_EQ(dialog.Search().LastHit(), 1);
    TakeCalls();
    qobject_cast<QPushButton*>(Item(CDlgSearch::kCloseId))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"follow 0", "resource 0"}));
    dialog.show();
    EXPECT_EQ(dialog.Search().LastHit(), 1);
    EXPECT_EQ(TextEdit()->text(), "O1");
}

} // namespace
