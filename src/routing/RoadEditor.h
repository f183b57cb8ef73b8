#pragma once

#include "routing/RoadEditorDb.h"

// The road segment selected on the map (the map view implements it; a fake in tests).
class SelectedRoadSource
{
  public:
    virtual ~SelectedRoadSource() = default;
    // The first selected segment's two numbers; false when nothing is selected.
    virtual bool SelectedSegment(int& first, int& second) = 0;
};

// The road data's own directions of a segment (its way index); false when no answer came in
// time, and the shown boxes then stay as they were.
class SegmentDirections
{
  public:
    virtual ~SegmentDirections() = default;
    virtual bool Describe(int first, int second, bool& firstClosed, bool& secondClosed) = 0;
};

// The road editor without its widgets: which segment is shown, its two directions, and the
// store and release of the program's closures in the road-editor database.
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

    // Shows a newly selected segment; true when it did.
    bool Poll(SelectedRoadSource& selection);
    void ShowSegment(int first, int second);
    // Stores the two boxes (checked = open) for the shown segment, replacing earlier entries.
    bool Store(bool firstOpen, bool secondOpen);
    // Removes the program's entries of the shown segment.
    bool Release();

    bool FirstOpen() const { return m_bFirstOpen; }
    bool SecondOpen() const { return m_bSecondOpen; }
    bool ReleaseEnabled() const { return m_nEntryId != -1; }
    // Distances must be calculated again (after a store or a release, until hidden).
    bool MustRecalculate() const { return m_bMustRecalculate; }
    long long AuthorId() const { return m_nAuthorId; }
    long long EntryId() const { return m_nEntryId; }

  private:
    bool RemoveEntries();

    SegmentDirections& m_directions;
    CRoadEditorDb* m_pRoadEditorDb = nullptr;
    long long m_nAuthorId = -1;
    long long m_nEntryId = -1;
    int m_nLastFirst = 0;
    int m_nLastSecond = 1;
    int m_nSegFirst = 0;
    int m_nSegSecond = 0;
    bool m_bFirstOpen = true;
    bool m_bSecondOpen = true;
    bool m_bMustRecalculate = false;
};
