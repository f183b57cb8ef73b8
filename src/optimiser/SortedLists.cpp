/*
 * Sorts vehicles and orders by comparing fields in turn until one differs. Sign turns each
 * comparison into -1, 0 or 1, and both order lists take their last key from COrderRanks, so the
 * ranks, and the capacity where it is used, must be set before a sort.
 */
#include "optimiser/SortedLists.h"

#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <cmath>
#include <compare>
#include <tuple>

namespace {
template <class T> int Sign(const T& a, const T& b)
{
    const auto order = a <=> b;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
} // namespace

int CSortedVehicles::Compare(CLorryDriver* a, CLorryDriver* b) const
{
    const CDriver* first = a->driver;
    const CDriver* second = b->driver;
    // Past this test both pairs have a driver or neither has, so checking the first is enough
    // before reading the second.
    if ((first == nullptr) != (second == nullptr))
        return first ? -1 : 1;
    if (first) {
        const auto keyA = std::tuple(a->driverPriority, first->workingWindow.start,
                                     first->accumulatedWorkingMinutes);
        const auto keyB = std::tuple(b->driverPriority, second->workingWindow.start,
                                     second->accumulatedWorkingMinutes);
        if (const int order = Sign(keyA, keyB))
            return order;
    }
    return Sign(a->row, b->row);
}

void COrderRanks::Set(const COrder& order, int rank)
{
    const int index = order.plan.index;
    if (index < 0)
        return;
    if (static_cast<std::size_t>(index) >= m_ranks.size())
        m_ranks.resize(static_cast<std::size_t>(index) + 1, -1);
    m_ranks[static_cast<std::size_t>(index)] = rank;
}

int COrderRanks::Get(const COrder& order) const
{
    const int index = order.plan.index;
    if (index >= 0 && static_cast<std::size_t>(index) < m_ranks.size() &&
        m_ranks[static_cast<std::size_t>(index)] >= 0)
        return m_ranks[static_cast<std::size_t>(index)];
    // An unranked order competes with its index against the ranks of others: index 3 ties with an
    // order ranked 3.
    return index;
}

int CSortedOrdersByDate::Compare(COrder* a, COrder* b) const
{
    if (const int order = Sign(a->plan.serviceDate.GetValue(), b->plan.serviceDate.GetValue()))
        return order;
    return Sign(ranks.Get(*a), ranks.Get(*b));
}

CSortedOrdersByCapacity::TKey CSortedOrdersByCapacity::KeyOf(const COrder& order) const
{
    TKey key;
    // The cast cuts toward zero, so differences of 0.4 and -0.4 both become 0 and the later fields
    // decide.
    key.quantityDifference = static_cast<int>(m_capacity - order.lines.header.totalQuantity);
    if (UserParameters().ApuraHorarioFactoriaHastaElFinal)
        key.urgencyCents = std::llround((1e6 - order.plan.priority) * 100.0);
    key.sequence = order.plan.predeterminedSequence;
    key.servedFactor = order.plan.servedFactor;
    // An order with neither rank nor index yields -1, which as unsigned is the largest value and
    // sorts last.
    key.rank = static_cast<unsigned>(ranks.Get(order));
    return key;
}

// Compared as numbers: a key written as text would put a difference of -5 before one of -10.
int CSortedOrdersByCapacity::Compare(COrder* a, COrder* b) const
{
    return Sign(KeyOf(*a), KeyOf(*b));
}
