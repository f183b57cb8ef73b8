#include "routing/RoadEditor.h"

#include "KLV/Trace.h"
#include "platform/OleDate.h"

void CRoadEditor::Shown(CRoadEditorDb* db)
{
    m_pRoadEditorDb = db != nullptr && db->IsOpen() ? db : nullptr;
    if (m_pRoadEditorDb == nullptr)
        return;
    m_nAuthorId = m_pRoadEditorDb->FindAuthor(kAuthorName);
    if (m_nAuthorId == -1)
        m_nAuthorId = m_pRoadEditorDb->AddAuthor(kAuthorName, kAuthorDescription);
}

void CRoadEditor::Hidden()
{
    m_bMustRecalculate = false;
    m_pRoadEditorDb = nullptr;
    m_nLastFirst = 0;
    m_nLastSecond = 1;
}

bool CRoadEditor::Poll(SelectedRoadSource& selection)
{
    int first = 0, second = 0;
    if (m_pRoadEditorDb == nullptr || !selection.SelectedSegment(first, second))
        return false;
    if (first == m_nLastFirst && second == m_nLastSecond)
        return false;
    ShowSegment(first, second);
    m_nLastFirst = first;
    m_nLastSecond = second;
    return true;
}

void CRoadEditor::ShowSegment(int first, int second)
{
    m_nSegFirst = first;
    m_nSegSecond = second;
    TRoadSegmentEntry entry;
    if (m_pRoadEditorDb != nullptr &&
        m_pRoadEditorDb->DescribeSegment(first, second, m_nAuthorId, entry)) {
        m_bFirstOpen = !entry.firstClosed;
        m_bSecondOpen = !entry.secondClosed;
        m_nEntryId = entry.id;
        return;
    }
    m_nEntryId = -1;
    bool firstClosed = false, secondClosed = false;
    if (!m_directions.Describe(first, second, firstClosed, secondClosed)) {
        TRV_TRACE(1, "CDlgRoadEditor::ShowSegment", "sin respuesta para el segmento %d %d", first,
                  second);
        return;
    }
    m_bFirstOpen = !firstClosed;
    m_bSecondOpen = !secondClosed;
}

bool CRoadEditor::RemoveEntries()
{
    // Every entry of the program's author goes, whatever earlier stores left behind; the bound
    // only guards against a database that will not delete.
    TRoadSegmentEntry entry;
    for (int round = 0; round < 64; ++round) {
        if (!m_pRoadEditorDb->DescribeSegment(m_nSegFirst, m_nSegSecond, m_nAuthorId, entry))
            return true;
        if (!m_pRoadEditorDb->DeleteEntry(entry.id)) {
            TRV_TRACE(1, "CDlgRoadEditor::EliminaInfoSegmento", "Liberando Segmento: %s",
                      m_pRoadEditorDb->LastError().c_str());
            return false;
        }
    }
    return false;
}

bool CRoadEditor::Store(bool firstOpen, bool secondOpen)
{
    if (m_pRoadEditorDb == nullptr || m_nAuthorId == -1)
        return false;
    bool stored = RemoveEntries();
    // An unchecked box is a closed direction.
    for (int kind : {kFirstKind, kSecondKind})
        stored = stored && m_pRoadEditorDb->WriteEntry(m_nSegFirst, m_nSegSecond, kind, !firstOpen,
                                                       !secondOpen, m_nAuthorId);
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
    const bool released = RemoveEntries();
    ShowSegment(m_nSegFirst, m_nSegSecond);
    m_nLastFirst = 0;
    m_nLastSecond = 1;
    m_bMustRecalculate = true;
    return released;
}
