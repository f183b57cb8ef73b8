#include "TempFolder.h"
#include "routing/RoadEditor.h"

#include <gtest/gtest.h>

namespace {

struct FakeSelection : SelectedRoadSource
{
    bool any = true;
    int first = 4711, second = 0;
    // Selected after the first segment.
    std::vector<TRoadSegment> more;
    std::vector<TRoadSegment> SelectedSegments() override
    {
        std::vector<TRoadSegment> segments;
        if (any)
            segments.emplace_back(first, second);
        segments.insert(segments.end(), more.begin(), more.end());
        return segments;
    }
};

// The way index: way 4711 is one-way (its second direction closed).
struct FakeWays : SegmentDirections
{
    int asked = 0;
    bool answer = true;
    bool Describe(int first, int, bool& firstClosed, bool& secondClosed) override
    {
        ++asked;
        firstClosed = false;
        secondClosed = first == 4711;
        return answer;
    }
};

// The program's entries of a segment, counted by taking them away.
int DropEntries(CRoadEditorDb& db, int first, long long author)
{
    int count = 0;
    TRoadSegmentEntry entry;
    while (count < 100 && db.DescribeSegment(first, 0, author, entry) && db.DeleteEntry(entry.id))
        ++count;
    return count;
}

class RoadEditorDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(db_.Open(folder_.File("roads.db"))) << db_.LastError();
        editor_.Shown(&db_);
    }

    trv::test::TempFolder folder_;
    CRoadEditorDb db_;
    FakeWays ways_;
    FakeSelection selection_;
    CRoadEditor editor_{ways_};
};

} // namespace

TEST_F(RoadEditorDialogTest, AuthorIsFoundOrAddedOnce)
{
    ASSERT_GE(editor_.AuthorId(), 0);
    CRoadEditor again(ways_);
    again.Shown(&db_);
    EXPECT_EQ(again.AuthorId(), editor_.AuthorId());
    EXPECT_EQ(db_.FindAuthor("Trevantor"), editor_.AuthorId());
}

TEST_F(RoadEditorDialogTest, UnstoredSegmentShowsTheWayIndexAndReselectingDoesNotReload)
{
    EXPECT_TRUE(editor_.Poll(selection_));
    EXPECT_TRUE(editor_.FirstOpen());
    EXPECT_FALSE(editor_.SecondOpen());
    EXPECT_FALSE(editor_.ReleaseEnabled());
    EXPECT_FALSE(editor_.Poll(selection_));
    EXPECT_EQ(ways_.asked, 1);

    selection_.first = 99;
    EXPECT_TRUE(editor_.Poll(selection_));
    EXPECT_TRUE(editor_.SecondOpen());
    EXPECT_EQ(ways_.asked, 2);

    // Hiding and showing again reads the selected segment anew.
    editor_.Hidden();
    EXPECT_FALSE(editor_.Poll(selection_));
    editor_.Shown(&db_);
    EXPECT_TRUE(editor_.Poll(selection_));

    // A late answer leaves the boxes as they were.
    ways_.answer = false;
    selection_.first = 4711;
    EXPECT_TRUE(editor_.Poll(selection_));
    EXPECT_TRUE(editor_.SecondOpen());

    selection_.any = false;
    EXPECT_FALSE(editor_.Poll(selection_));
}

TEST_F(RoadEditorDialogTest, StoreReplacesAndReleaseRemovesTheProgramsEntries)
{
    editor_.Poll(selection_);
    ASSERT_TRUE(editor_.Store(/*firstOpen=*/false, /*secondOpen=*/true));
    EXPECT_TRUE(editor_.MustRecalculate());
    EXPECT_EQ(db_.Settings().authorId, editor_.AuthorId());

    editor_.ShowSegment(4711, 0);
    EXPECT_FALSE(editor_.FirstOpen()); // unchecked: stored as closed
    EXPECT_TRUE(editor_.SecondOpen());
    EXPECT_TRUE(editor_.ReleaseEnabled());

    // Storing again replaces the pair of entries; both boxes checked still stores them.
    ASSERT_TRUE(editor_.Store(true, true));
    editor_.ShowSegment(4711, 0);
    EXPECT_TRUE(editor_.FirstOpen());
    EXPECT_TRUE(editor_.SecondOpen()); // the stored entry, not the way index's one-way
    EXPECT_TRUE(editor_.ReleaseEnabled());

    // Another author's entry survives the release.
    const long long other = db_.AddAuthor("Someone", "");
    ASSERT_TRUE(db_.WriteEntry(4711, 0, 6, true, true, other));

    ASSERT_TRUE(editor_.Release());
    EXPECT_FALSE(editor_.ReleaseEnabled());
    EXPECT_FALSE(editor_.SecondOpen()); // the way index's own directions again
    EXPECT_EQ(DropEntries(db_, 4711, editor_.AuthorId()), 0);
    EXPECT_EQ(DropEntries(db_, 4711, other), 1);

    // Two stores leave exactly two entries (kinds 6 and 5).
    editor_.Store(false, false);
    editor_.Store(false, true);
    EXPECT_EQ(DropEntries(db_, 4711, editor_.AuthorId()), 2);
}

TEST(RoadEditorWithoutDb, NothingIsPolledOrStored)
{
    FakeWays ways;
    FakeSelection selection;
    CRoadEditor editor(ways);
    editor.Shown(nullptr);
    EXPECT_FALSE(editor.Poll(selection));
    EXPECT_FALSE(editor.Store(true, true));
    EXPECT_FALSE(editor.Release());
    EXPECT_EQ(ways.asked, 0);
}
