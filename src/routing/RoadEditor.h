#pragma once

#include "routing/RoadEditorDb.h"

#include <utility>
#include <vector>

// A road segment's two numbers, first and second, as the map and the database name it.
using TRoadSegment = std::pair<int, int>;

// The road segments selected on the map (the map view implements it; a fake in tests).
class SelectedRoadSource
{
  public:
    virtual ~SelectedRoadSource() = default;
    // Every selected segment in selection order; empty when nothing is selected.
    virtual std::vector<TRoadSegment> SelectedSegments() = 0;
    // The first selected segment's two numbers; false when nothing is selected.
    bool SelectedSegment(int& first, int& second);
};

// The road data's own directions of a segment (its way index); false when no answer came in
// time, and the shown boxes then stay as they were.
class SegmentDirections
{
  public:
    virtual ~SegmentDirections() = default;
    virtual bool Describe(int first, int second, bool& firstClosed, bool& secondClosed) = 0;
};

// The road editor without its widgets: the segments selected on the map, the two directions
// of the first of them, and the store and release of the program's closures of all of them in
// the road-editor database.
class CRoadEditor
{
  public:
    static constexpr const char* kAuthorName = "Trevantor";
    static constexpr const char* kAuthorDescription = "Cortar Carreteras";
    // Each stored segment holds one entry of each of these attribute kinds.
    static constexpr int kFirstKind = 6;
    static constexpr int kSecondKind = 5;

    explicit CRoadEditor(SegmentDirections& directions) : m_directions(directions) {}

    // Shown: takes the database and finds or adds the program's author. Hidden: lets it go and
    // forgets the shown selection, so that the next showing reads the segment again.
    void Shown(CRoadEditorDb* db);
    void Hidden();

    // Shows a newly made selection; true when it did.
    bool Poll(SelectedRoadSource& selection);
    // Shows one segment alone.
    void ShowSegment(int first, int second);
    // Shows the directions of the first segment; the commands work on all of them.
    void ShowSegments(std::vector<TRoadSegment> segments);
    // Stores the two boxes (checked = open) for every shown segment, replacing earlier entries.
    bool Store(bool firstOpen, bool secondOpen);
    // Removes the program's entries of every shown segment.
    bool Release();

    const std::vector<TRoadSegment>& Segments() const { return m_segments; }
    bool FirstOpen() const { return m_bFirstOpen; }
    bool SecondOpen() const { return m_bSecondOpen; }
    // Some shown segment holds the program's entries.
    bool ReleaseEnabled() const { return m_nStoredSegments > 0; }
    // Distances must be calculated again (after a store or a release, until hidden).
    bool MustRecalculate() const { return m_bMustRecalculate; }
    long long AuthorId() const { return m_nAuthorId; }
    long long EntryId() const { return m_nEntryId; }

  private:
    bool RemoveEntries(const TRoadSegment& segment);
    // Commits the database's transaction when all was `done`, else rolls it back; without a
    // transaction (a driver that has none) what was written stays.
    bool Finish(bool transaction, bool done);
    // The first segment's directions into the boxes, and how many segments hold entries.
    void DescribeShown();

    SegmentDirections& m_directions;
    CRoadEditorDb* m_pRoadEditorDb = nullptr;
    long long m_nAuthorId = -1;
    // The first shown segment's entry; -1 when it has none.
    long long m_nEntryId = -1;
    int m_nStoredSegments = 0;
    // The selection shown last; empty so that the next poll shows the map's selection again.
    std::vector<TRoadSegment> m_lastSelection;
    std::vector<TRoadSegment> m_segments;
    bool m_bFirstOpen = true;
    bool m_bSecondOpen = true;
    bool m_bMustRecalculate = false;
};
