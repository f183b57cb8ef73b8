/*
 * Keeps the segments picked on the map, the direction boxes of the first one, and the database
 * rows that close them. Shown must be given an open database before Poll, Store or Release can
 * act. Poll hands a changed selection to ShowSegments, which keeps it and lets DescribeShown fill
 * the boxes; Store and Release then work on the kept segments, clearing rows through RemoveEntries
 * and ending in Finish.
 */
#include "routing/RoadEditor.h"

#include "KLV/Trace.h"
#include "platform/OleDate.h"

#include <tuple>

void CRoadEditor::Shown(CRoadEditorDb* db)
{
    // A database that is not open is kept as null, so the other methods need to test just the
    // pointer.
    m_pRoadEditorDb = db != nullptr && db->IsOpen() ? db : nullptr;
    if (m_pRoadEditorDb == nullptr)
        return;
    // If the author can be neither found nor added the number stays -1, and Store refuses to
    // write.
    m_nAuthorId = m_pRoadEditorDb->FindAuthor(kAuthorName);
    if (m_nAuthorId == -1)
        m_nAuthorId = m_pRoadEditorDb->AddAuthor(kAuthorName, kAuthorDescription);
}

void CRoadEditor::Hidden()
{
    m_bMustRecalculate = false;
    m_pRoadEditorDb = nullptr;
    m_lastSelection.clear();
}

bool SelectedRoadSource::SelectedSegment(int& first, int& second)
{
    const std::vector<TRoadSegment> segments = SelectedSegments();
    if (segments.empty())
        return false;
    std::tie(first, second) = segments.front();
    return true;
}

bool CRoadEditor::Poll(SelectedRoadSource& selection)
{
    if (m_pRoadEditorDb == nullptr)
        return false;
    std::vector<TRoadSegment> segments = selection.SelectedSegments();
    // The comparison heeds order: the same segments picked in another order count as new, since
    // the first one decides the boxes.
    if (segments.empty() || segments == m_lastSelection)
        return false;
    m_lastSelection = segments;
    ShowSegments(std::move(segments));
    return true;
}

void CRoadEditor::ShowSegment(int first, int second)
{
    ShowSegments({{first, second}});
}

void CRoadEditor::ShowSegments(std::vector<TRoadSegment> segments)
{
    m_segments = std::move(segments);
    DescribeShown();
}

void CRoadEditor::DescribeShown()
{
    m_nEntryId = -1;
    m_nStoredSegments = 0;
    if (m_segments.empty())
        return;
    TRoadSegmentEntry entry;
    // Each stored segment counts once, however many entries it holds, but the boxes come from
    // index 0 alone. If the second and third of three segments are stored, the count is 2, the
    // entry number stays -1 and the road data is asked about the first.
    for (std::size_t index = 0; index < m_segments.size(); ++index) {
        const auto [first, second] = m_segments[index];
        if (m_pRoadEditorDb == nullptr ||
            !m_pRoadEditorDb->DescribeSegment(first, second, m_nAuthorId, entry))
            continue;
        ++m_nStoredSegments;
        if (index == 0) {
            m_bFirstOpen = !entry.firstClosed;
            m_bSecondOpen = !entry.secondClosed;
            m_nEntryId = entry.id;
        }
    }
    if (m_nEntryId != -1)
        return;
    // The program stored nothing for the first segment: the road data's own directions.
    const auto [first, second] = m_segments.front();
    bool firstClosed = false, secondClosed = false;
    if (!m_directions.Describe(first, second, firstClosed, secondClosed)) {
        TRV_TRACE(1, "CDlgRoadEditor::ShowSegment", "sin respuesta para el segmento %d %d", first,
                  second);
        return;
    }
    m_bFirstOpen = !firstClosed;
    m_bSecondOpen = !secondClosed;
}

bool CRoadEditor::RemoveEntries(const TRoadSegment& segment)
{
    // Every entry of the program's author goes, whatever earlier stores left behind; the bound
    // only guards against a database that will not delete.
    TRoadSegmentEntry entry;
    // A segment stored once takes three rounds: two deletions, one per attribute kind, and a
    // lookup that finds nothing and returns true.
    for (int round = 0; round < 64; ++round) {
        if (!m_pRoadEditorDb->DescribeSegment(segment.first, segment.second, m_nAuthorId, entry))
            return true;
        if (!m_pRoadEditorDb->DeleteEntry(entry.id)) {
            TRV_TRACE(1, "CDlgRoadEditor::EliminaInfoSegmento", "Liberando Segmento: %s",
                      m_pRoadEditorDb->LastError().c_str());
            return false;
        }
    }
    return false;
}

bool CRoadEditor::Finish(bool transaction, bool done)
{
    if (!transaction)
        return done;
    if (done)
        return m_pRoadEditorDb->Commit();
    m_pRoadEditorDb->Rollback();
    return false;
}

bool CRoadEditor::Store(bool firstOpen, bool secondOpen)
{
    if (m_pRoadEditorDb == nullptr || m_nAuthorId == -1 || m_segments.empty())
        return false;
    // All the selection or none of it.
    const bool transaction = m_pRoadEditorDb->Begin();
    bool stored = true;
    for (const TRoadSegment& segment : m_segments) {
        // Old entries go first because WriteEntry adds rows without replacing any. After one
        // failure the && skips the remaining database calls. Boxes open and closed give two rows,
        // kinds 6 and 5, each holding 0 and 1.
        stored = stored && RemoveEntries(segment);
        // An unchecked box is a closed direction.
        for (int kind : {kFirstKind, kSecondKind})
            stored = stored && m_pRoadEditorDb->WriteEntry(segment.first, segment.second, kind,
                                                           !firstOpen, !secondOpen, m_nAuthorId);
    }
    stored = Finish(transaction, stored);
    if (!stored)
        TRV_TRACE(1, "CDlgRoadEditor::CortarCarretera", "%s: %s", "error",
                  m_pRoadEditorDb->LastError().c_str());
    TRoadEditorSettings& settings = m_pRoadEditorDb->Settings();
    settings.referenceDate = trv::OleDate::GetCurrentTime().GetValue();
    settings.authorId = static_cast<int>(m_nAuthorId);
    m_bMustRecalculate = true;
    return stored;
}

bool CRoadEditor::Release()
{
    if (m_pRoadEditorDb == nullptr)
        return false;
    const bool transaction = m_pRoadEditorDb->Begin();
    bool released = true;
    for (const TRoadSegment& segment : m_segments)
        released = released && RemoveEntries(segment);
    released = Finish(transaction, released);
    // Read after Finish, so that the boxes and the count follow what the database holds after a
    // commit or a rollback alike.
    DescribeShown();
    m_lastSelection.clear();
    m_bMustRecalculate = true;
    return released;
}
