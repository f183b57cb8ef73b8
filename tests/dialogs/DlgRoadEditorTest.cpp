/*
 * Runs the road editor dialog over an opened database in a temporary folder, with a scripted map
 * selection and scripted road data in place of the map. The tests set the selected way and call
 * PollSelection() themselves, and the dialog then describes the segment from its stored entry or,
 * without one, from the road data. Storing and releasing go through the dialog's buttons and are
 * checked both in the database and in the controls. The second test records the periods the dialog
 * asks of its poll timer.
 */
#include "dialogs/DlgRoadEditor.h"

#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Reports one selected segment; a test changes the way by assigning `first` and polling again.
struct MapSelection : SelectedRoadSource
{
    int first = 4711;
    std::vector<TRoadSegment> SelectedSegments() override { return {{first, 0}}; }
};

// Way 4711 is one-way: its second direction is closed in the road data.
struct WayIndex : SegmentDirections
{
    // Succeeds for any way, so a segment without a stored entry can still be described.
    bool Describe(int first, int, bool& firstClosed, bool& secondClosed) override
    {
        firstClosed = false;
        secondClosed = first == 4711;
        return true;
    }
};

class DlgRoadEditorTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The database must be open before the dialog is created and shown, as the dialog works on
        // it through the pointer it was given.
        ASSERT_TRUE(db_.Open(folder_.File("roads.db")));
        ASSERT_TRUE(dialog_.Create());
        dialog_.show();
        PumpMessages();
    }
    QCheckBox* Box(int id) { return dialog_.findChild<QCheckBox*>(QString::number(id)); }
    QWidget* Item(int id) { return dialog_.findChild<QWidget*>(QString::number(id)); }

    trv::test::TempFolder folder_;
    CRoadEditorDb db_;
    MapSelection selection_;
    WayIndex ways_;
    // Declared last because it takes the addresses of the three members above, and so it is also
    // destroyed before them.
    CDlgRoadEditor dialog_{&db_, &selection_, ways_};
};

} // namespace

TEST_F(DlgRoadEditorTest, SelectedSegmentSetsTheBoxesAndStoringAsksForNewDistances)
{
    ASSERT_NE(Box(CDlgRoadEditor::kFirstOpenId), nullptr);
    EXPECT_FALSE(Item(CDlgRoadEditor::kRecalculateId)->isVisible());
    dialog_.PollSelection();
    EXPECT_TRUE(Box(CDlgRoadEditor::kFirstOpenId)->isChecked());
    EXPECT_FALSE(Box(CDlgRoadEditor::kSecondOpenId)->isChecked());
    EXPECT_FALSE(Item(CDlgRoadEditor::kReleaseId)->isEnabled());

    // The first direction is now closed by hand and the second was closed by the road data, so the
    // stored entry below has both closed.
    Box(CDlgRoadEditor::kFirstOpenId)->setChecked(false);
    QTest::mouseClick(qobject_cast<QPushButton*>(Item(CDlgRoadEditor::kStoreId)), Qt::LeftButton);
    PumpMessages();
    EXPECT_TRUE(Item(CDlgRoadEditor::kRecalculateId)->isVisible());
    TRoadSegmentEntry entry;
    ASSERT_TRUE(db_.DescribeSegment(4711, 0, dialog_.Editor().AuthorId(), entry));
    EXPECT_TRUE(entry.firstClosed);
    EXPECT_TRUE(entry.secondClosed);

    // Selected again after another segment, the stored entry shows and can be released.
    selection_.first = 5;
    dialog_.PollSelection();
    selection_.first = 4711;
    dialog_.PollSelection();
    EXPECT_TRUE(Item(CDlgRoadEditor::kReleaseId)->isEnabled());
    QTest::mouseClick(qobject_cast<QPushButton*>(Item(CDlgRoadEditor::kReleaseId)), Qt::LeftButton);
    PumpMessages();
    // With the entry released, the database has nothing more to tell of the segment.
    EXPECT_FALSE(db_.DescribeSegment(4711, 0, dialog_.Editor().AuthorId(), entry));
    EXPECT_FALSE(Item(CDlgRoadEditor::kReleaseId)->isEnabled());

    dialog_.hide();
    PumpMessages();
    EXPECT_FALSE(Item(CDlgRoadEditor::kRecalculateId)->isVisible());
}

TEST_F(DlgRoadEditorTest, ThePollTimerRunsWhileShownAndQuickensAfterTheRoadDataDescribedASegment)
{
    std::vector<int> periods;
    // Installed after SetUp() has already shown the dialog, so the record begins with the hide
    // below.
    dialog_.setPollTimer = [&periods](int periodMs) { periods.push_back(periodMs); };
    dialog_.hide();
    dialog_.show();
    PumpMessages();
    dialog_.PollSelection(); // no stored entry: the road data describe it
    dialog_.PollSelection(); // the same segment again: nothing
    QTest::mouseClick(qobject_cast<QPushButton*>(Item(CDlgRoadEditor::kStoreId)), Qt::LeftButton);
    selection_.first = 5;
    dialog_.PollSelection();
    selection_.first = 4711; // now stored: the database describes it
    dialog_.PollSelection();
    dialog_.hide();
    PumpMessages();
    // Hiding gives 0, showing the normal period, and the first poll the described one. The
    // repeated poll adds nothing, way 5 gives the described period again, the stored 4711 adds
    // nothing, and the last hide gives 0.
    EXPECT_EQ(periods, (std::vector<int>{0, CDlgRoadEditor::kPollPeriodMs,
                                         CDlgRoadEditor::kDescribedPollPeriodMs,
                                         CDlgRoadEditor::kDescribedPollPeriodMs, 0}));
}
