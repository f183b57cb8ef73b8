/*
 * Holds the rejections grid and the blocking zone editor for its whole life, but makes the rules
 * and zones windows only when Create runs. Until then the refill calls do nothing, so they may
 * come early. The grid calls act on the rejections kind alone: for another kind the query answers
 * false and the rest do nothing.
 */
#include "app/RuleWindows.h"

CRuleWindows::CRuleWindows(QWidget* frame, CTrevantorDoc& document)
    : m_frame(frame), m_document(document), m_rejectionsGrid(frame, &document),
      m_blockingZoneEditor(frame)
{
}

CRuleWindows::~CRuleWindows() = default;

void CRuleWindows::Create()
{
    // The rules window stands for both, as one call makes the two; a second call keeps them.
    if (m_rulesWindow != nullptr)
        return;
    RegisterNonCombinableForms();
    m_rulesWindow = std::make_unique<CDlgNoCombinable>(&m_document, m_frame);
    m_rulesWindow->Create(m_frame);
    m_rulesWindow->hide();
    RegisterConditioningZoneForms();
    m_zonesWindow = std::make_unique<CDlgZonaCondicionante>(&m_document, m_frame);
    m_zonesWindow->Create(m_frame);
    m_zonesWindow->hide();
}

void CRuleWindows::RefillZones()
{
    if (m_zonesWindow != nullptr)
        m_zonesWindow->FillZonesList();
}

void CRuleWindows::RefillRules()
{
    if (m_rulesWindow != nullptr)
        m_rulesWindow->FillList();
}

bool CRuleWindows::IsGridShown(TGridKind grid) const
{
    return grid == TGridKind::rejections && m_rejectionsGrid.IsVisible();
}

void CRuleWindows::HideGrid(TGridKind grid)
{
    if (grid == TGridKind::rejections)
        m_rejectionsGrid.Hide();
}

void CRuleWindows::FillGrid(TGridKind grid)
{
    if (grid == TGridKind::rejections && m_rejectionsGrid.Exists())
        m_rejectionsGrid.UpdateGrid();
}
