/*
 * Steps a text search through the orders or the lorry-driver pairs and shows the hits in the info
 * panel. Next and Previous derive a start from the last hit, pass it to Find, which chooses the
 * list by mode and the comparison by field, and keep the result as the new last hit. Changing mode
 * or field clears both start and hit, while a changed text clears only the start. ShowSearchHit
 * sets the panel's flags around one refill.
 */
#include "document/PlanSearch.h"

#include "document/InfoPanelSearch.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "platform/Text.h"

namespace {

// The position in each row is the field number FindOrder and FindPair branch on, so captions and
// branches must change together.
constexpr const char* kServiceFields[CPlanSearch::kFieldCount] = {"ServiceCode", "CustomerCode",
                                                                  "CustomerName", "CustomerTown"};
constexpr const char* kResourceFields[CPlanSearch::kFieldCount] = {"ResourceName", "DriverName",
                                                                   "EmployeeNumber", ""};
// The ranged pair searches' end: the end of the list.
constexpr int kListEnd = -2;

} // namespace

const char* CPlanSearch::FieldCaption(TMode mode, int field)
{
    if (field < 0 || field >= kFieldCount)
        return "";
    return mode == TMode::services ? kServiceFields[field] : kResourceFields[field];
}

const char* CPlanSearch::EntityKey(TMode mode)
{
    return mode == TMode::services ? "Service" : "Resource";
}

void CPlanSearch::SetMode(TMode mode)
{
    m_mode = mode;
    m_field = 0;
    // A hit of the other list would shift where this one starts.
    Restart();
}

void CPlanSearch::SetField(int field)
{
    m_field = field;
    Restart();
}

void CPlanSearch::SetText(const std::string& text)
{
    // Only a change moves the start: a search after a miss goes on from where it stopped.
    if (text == m_text)
        return;
    m_text = text;
    m_start = 0;
}

void CPlanSearch::Restart()
{
    m_start = 0;
    m_lastHit = -1;
}

CPlanSearch::TStep CPlanSearch::Next()
{
    // After a hit at 6 the search starts at 7. A miss then drops the hit but keeps the start at 7,
    // so the report is endReached and another call searches from 7 again until Restart.
    if (m_lastHit != -1)
        m_start = m_lastHit + 1;
    m_lastHit = Find(m_start, false);
    if (m_lastHit >= 0)
        return {m_lastHit, TReport::none};
    return {-1, m_start < 1 ? TReport::notFound : TReport::endReached};
}

CPlanSearch::TStep CPlanSearch::Previous()
{
    if (m_lastHit != -1)
        m_start = m_lastHit - 1;
    if (m_start < 0)
        m_start = 0;
    m_lastHit = Find(m_start, true);
    if (m_lastHit >= 0)
        return {m_lastHit, TReport::none};
    // Taken before the start is reset, because it depends on where the step began: 2 gives
    // endReached, 0 gives notFound.
    const TReport report = m_start < 1 ? TReport::notFound : TReport::endReached;
    m_start = 0;
    return {-1, report};
}

int CPlanSearch::Find(int start, bool backwards) const
{
    return m_mode == TMode::services ? FindOrder(start, backwards) : FindPair(start, backwards);
}

int CPlanSearch::FindOrder(int start, bool backwards) const
{
    const COrders& orders = ModelContext().orders;
    // The customer fields compare upper-cased texts.
    const std::string upper = trv::ToUpper(m_text);
    if (m_field == 0) {
        int count = 0;
        return orders.FindOrderByCode(m_text, count, start, backwards);
    }
    if (m_field == 1)
        return orders.FindOrderByPattern(upper, start, false, -1, backwards);
    const int step = backwards ? -1 : 1;
    // Stops at either end of the list; a start just past the last order, as after a hit on it,
    // skips the loop and gives -1.
    for (int order = start; order >= 0 && order < orders.GetSize(); order += step) {
        const int found = m_field == 2 ? orders.MatchCustomerName(upper, order)
                                       : orders.MatchCustomerCity(upper, order);
        if (found >= 0)
            return found;
    }
    return -1;
}

int CPlanSearch::FindPair(int start, bool backwards) const
{
    const CLorriesDrivers& pairs = Resources().pairs;
    switch (m_field) {
    case 0:
        return pairs.FindByTruckPlate(m_text, start, kListEnd, false, backwards);
    case 1:
        return pairs.FindByDriverName(m_text, start, kListEnd, false, backwards);
    case 2:
        return pairs.FindByDriverCode(m_text, start, kListEnd, false, backwards);
    default:
        return -1;
    }
}

void ShowSearchHit(InfoPanelSearch& panel, CPlanSearch::TMode mode, int hit, bool forward,
                   bool followTicked)
{
    const bool services = mode == CPlanSearch::TMode::services;
    if (services) {
        panel.SetSearchedOrder(hit);
        panel.SetFollowOrder(true);
    } else {
        panel.SelectPairRow(hit);
        panel.SetSearchedResource(true);
    }
    // The flags above must be set before the refill, and the searched-resource flag lasts for this
    // one refill only.
    panel.RefillPanel(forward ? "CDlgSearch::OnSearchNext" : "CDlgSearch::OnSearch");
    panel.SetSearchedResource(false);
    // An unticked box drops the follow flag, except after a backward step among pairs, which did
    // not set it here and leaves it as it was.
    if (!followTicked && (forward || services))
        panel.SetFollowOrder(false);
}

void EndPanelSearch(InfoPanelSearch& panel)
{
    panel.SetFollowOrder(false);
    panel.SetSearchedResource(false);
}
