#include "KLV/AdoDB.h"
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

// Several segments selected on the map: the boxes show the first one's directions, the store
// and the release work on all of them, and the release is offered while any holds entries.
TEST_F(RoadEditorDialogTest, SeveralSelectedSegmentsAreStoredAndReleasedTogether)
{
    selection_.more = {{99, 0}, {12, 0}};
    editor_.ShowSegment(99, 0);
    ASSERT_TRUE(editor_.Store(false, true));

    ASSERT_TRUE(editor_.Poll(selection_));
    EXPECT_EQ(editor_.Segments(), selection_.SelectedSegments());
    EXPECT_TRUE(editor_.FirstOpen()); // 4711's own one-way directions
    EXPECT_FALSE(editor_.SecondOpen());
    EXPECT_EQ(editor_.EntryId(), -1);
    EXPECT_TRUE(editor_.ReleaseEnabled()); // 99 holds entries
    // The same selection again is not read again; one more segment is.
    EXPECT_FALSE(editor_.Poll(selection_));
    selection_.more.emplace_back(7, 0);
    EXPECT_TRUE(editor_.Poll(selection_));

    ASSERT_TRUE(editor_.Store(false, false));
    for (int segment : {4711, 99, 12, 7})
        EXPECT_EQ(DropEntries(db_, segment, editor_.AuthorId()), 2) << segment;

    ASSERT_TRUE(editor_.Store(true, false));
    editor_.Hidden();
    editor_.Shown(&db_);
    ASSERT_TRUE(editor_.Poll(selection_));
    EXPECT_TRUE(editor_.FirstOpen());
    EXPECT_FALSE(editor_.SecondOpen());
    EXPECT_NE(editor_.EntryId(), -1);
    ASSERT_TRUE(editor_.Release());
    EXPECT_FALSE(editor_.ReleaseEnabled());
    for (int segment : {4711, 99, 12, 7})
        EXPECT_EQ(DropEntries(db_, segment, editor_.AuthorId()), 0) << segment;
}

// A store the database refuses half way leaves every segment's earlier closures as they were.
TEST_F(RoadEditorDialogTest, AStoreRefusedHalfWayChangesNothing)
{
    selection_.more = {{12, 0}};
    ASSERT_TRUE(editor_.Poll(selection_));
    ASSERT_TRUE(editor_.Store(false, false));
    {
        CAdoDBPtr other = CreateAdoDB("Driver=SQLite3;Database=" + folder_.File("roads.db"));
        std::string error;
        ASSERT_GE(other->Execute(other->m_pConnection,
                                 "CREATE TRIGGER refuse BEFORE INSERT ON SEGMENT_ENTRIES WHEN "
                                 "NEW.FIRST_NUMBER=12 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                 error),
                  0)
            << error;
    }
    EXPECT_FALSE(editor_.Store(true, true));
    for (int segment : {4711, 12}) {
        TRoadSegmentEntry entry;
        ASSERT_TRUE(db_.DescribeSegment(segment, 0, editor_.AuthorId(), entry)) << segment;
        EXPECT_TRUE(entry.firstClosed && entry.secondClosed) << segment;
        EXPECT_EQ(DropEntries(db_, segment, editor_.AuthorId()), 2) << segment;
    }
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
