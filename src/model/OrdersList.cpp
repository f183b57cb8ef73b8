// The plan's order list: adding, removing, lookups by code and by line, counters and manual
// assignment.

#include "KLV/Trace.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

// Joins the two parts with a control character so that different pairs cannot run together: code
// "A1" with partition 2 and code "A" with partition 12 would both read "A12" without it.
std::string PartitionKey(const std::string& code, int partition)
{
    std::string key = code;
    key += '\x1f';
    key += std::to_string(partition);
    return key;
}

// A plain substring search with no item boundaries: "12" is found in "3124", and an empty text is
// found in every value.
bool ListContains(std::string_view value, std::string_view text)
{
    return value.find(text) != std::string_view::npos;
}

} // namespace

// Only the value is uppercased, so the caller must pass the text in uppercase already. The value
// is cut to its first characters before the comparison: "abc123" with length 3 becomes "ABC",
// which equals "ABC" in an exact match. A length of -1, or one not shorter than the value, leaves
// it whole.
bool MatchText(const std::string& value, const std::string& text, bool exact, int length)
{
    std::string upper = trv::ToUpper(value);
    if (length != -1 && length >= 0 && static_cast<size_t>(length) < trv::Length(upper))
        upper = trv::Left(upper, static_cast<size_t>(length));
    return exact ? upper == text : ListContains(upper, text);
}

// Looks up the order's own warehouse and its distribution platform again by code. The plan holds
// positions in the warehouse list, so they must be refreshed when that list changes.
bool COrder::UpdateWarehouseIndexes()
{
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    const int warehouse = wareHouses.FindWareHouse(wareHouse->location.code);
    const int platform = wareHouses.FindWareHouse(Text(PLATAFORMA_DISTRIBUCION_CODE));
    // Compared before the two assignments below, which overwrite the old positions.
    const bool changed =
        warehouse != plan.warehouseIndex || platform != plan.platformWarehouseIndex;
    plan.warehouseIndex = warehouse;
    plan.platformWarehouseIndex = platform;
    return changed;
}

// ---- Adding and removing ------------------------------------------------------------------------

COrder* COrders::AddOrder()
{
    auto* order = new COrder;
    Add(order);
    // Appended orders join the code index at the next lookup, once their code is read.
    return order;
}

// Accepts 0 up to and including the size. With 5 orders, 5 appends and 6 is traced and gives null,
// so callers must check the result.
COrder* COrders::InsertOrderAt(int index)
{
    if (index < 0 || index > GetSize()) {
        TRV_TRACE(1, "COrders::InsertOrderAt", "position %d is beyond the %d orders: not inserted",
                  index, GetSize());
        return nullptr;
    }
    if (index == GetSize())
        return AddOrder();
    auto* order = new COrder;
    InsertAt(index, order);
    // The orders from the insertion point on have moved up by one, so their stored positions and
    // the code index no longer hold.
    Renumber(index);
    return order;
}

// Removes the order itself as well as its lines, and later orders move down by one. Positions a
// caller kept beyond this index are then out of date. An index out of range changes nothing and
// does not raise the changed flag.
void COrders::RemoveOrderLines(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    (*this)[index]->lines.RemoveAllLines();
    RemoveAt(index);
    Renumber(index);
    ordersChanged = 1;
}

void COrders::ShareWarehouseCopies(uint64_t stage)
{
    for (COrder* order : *this)
        order->wareHouse.ShareSince(stage);
}

void COrders::EditWarehouseCopies(const std::function<void(CWareHouse&)>& edit)
{
    // Opened before any edit, because the copies edited below are shared from this stage on.
    const uint64_t stage = CWareHouseCopy::OpenStage();
    // Each shared copy is edited once, by the first order that holds it.
    std::unordered_map<const CWareHouse*, const COrder*> editedBy;
    for (COrder* order : *this) {
        CWareHouseCopy& copy = order->wareHouse;
        // Taken before the edit, as this address is what the other holders of the same copy still
        // point to. It serves as the lookup key; an unshared copy gives null and is always edited
        // by itself.
        const CWareHouse* before = copy.IsShared() ? &*copy : nullptr;
        if (const auto found = editedBy.find(before); before && found != editedBy.end()) {
            // If orders 0 and 2 hold the same copy, order 0 runs the edit and order 2 takes the
            // result here, so the edit is not applied twice.
            copy.ShareWith(found->second->wareHouse);
            continue;
        }
        edit(copy.Edit());
        copy.ShareSince(stage);
        // Recorded only if the result is itself shared; otherwise the next holder of the old copy
        // runs the edit for itself.
        if (before && copy.IsShared())
            editedBy.emplace(before, order);
    }
}

void COrders::RemoveAllOrders()
{
    SetSize(0);
    // The indexed count still has its old value, so without this, orders added afterwards would be
    // skipped until the list outgrew it.
    m_codesValid = false;
}

// Restores the rule that each order's plan index equals its position. Callers pass the first
// position that shifted. The code index is dropped too, since it stores positions.
void COrders::Renumber(int from)
{
    for (int i = std::max(from, 0); i < GetSize(); ++i)
        (*this)[i]->plan.index = i;
    m_codesValid = false;
}

// ---- The code index -----------------------------------------------------------------------------

void COrders::EnsureCodeIndex() const
{
    // Orders appended since the last build are indexed now; a stale entry (a code changed in
    // place, positions shifted) makes the lookup rebuild the whole index.
    if (!m_codesValid) {
        m_byCode.clear();
        m_byCodeAndPartition.clear();
        m_indexedCount = 0;
        m_codesValid = true;
    }
    // Continues where the last build stopped: with 5 orders indexed and 2 added, only positions 5
    // and 6 are read. Going upwards keeps each position list ascending, which the binary searches
    // in the lookups need.
    for (int i = m_indexedCount; i < GetSize(); ++i) {
        const COrder& order = *(*this)[i];
        m_byCode[order.Text(ORDER_CODE)].push_back(i);
        m_byCodeAndPartition[PartitionKey(order.Text(ORDER_CODE), order.plan.partitionNumber)]
            .push_back(i);
    }
    m_indexedCount = GetSize();
}

// The pointer leads into the index and must not be used after a rebuild, which clears the map.
const std::vector<int>* COrders::Positions(const std::string& code) const
{
    EnsureCodeIndex();
    const auto found = m_byCode.find(code);
    return found == m_byCode.end() ? nullptr : &found->second;
}

// Checks each stored position against the live list, the bounds first because the list may have
// shrunk since the index was built.
bool COrders::IndexHolds(const std::vector<int>& positions, const std::string& code) const
{
    return std::all_of(positions.begin(), positions.end(), [&](int i) {
        return i < GetSize() && (*this)[i]->Text(ORDER_CODE) == code;
    });
}

// ---- Lookups ------------------------------------------------------------------------------------

int COrders::FindOrderByCode(const std::string& code, int& count, int start, bool backwards) const
{
    // Counts the matches from the start to the end of the search direction, including the one
    // returned. With matches at 2, 5 and 9 and start 6, a forward search returns 9 with count 1, a
    // backward one returns 5 with count 2.
    count = 0;
    if (start < 0 || start >= GetSize())
        return -1;
    const std::string upper = trv::ToUpper(code);
    const std::vector<int>* positions = Positions(upper);
    if (positions && !IndexHolds(*positions, upper)) {
        // Forces a full rebuild; the positions must then be fetched again because the old pointer
        // has lost its target.
        m_codesValid = false;
        positions = Positions(upper);
    }
    if (!positions)
        return -1;
    if (backwards) {
        // The upper bound lies just past the start, so an order at the start itself still counts
        // as a match.
        const auto end = std::upper_bound(positions->begin(), positions->end(), start);
        count = static_cast<int>(end - positions->begin());
        return count > 0 ? *(end - 1) : -1;
    }
    const auto first = std::lower_bound(positions->begin(), positions->end(), start);
    count = static_cast<int>(positions->end() - first);
    return count > 0 ? *first : -1;
}

// A start of -1 asks for the last match in the list; from 0 on, the first match at or after the
// start is returned.
int COrders::FindOrderByCodeAndPartition(const std::string& code, int partition, int start) const
{
    if (start >= GetSize() || start < -1)
        return -1;
    const std::string upper = trv::ToUpper(code);
    const std::string key = PartitionKey(upper, partition);
    auto lookup = [&]() -> const std::vector<int>* {
        EnsureCodeIndex();
        const auto found = m_byCodeAndPartition.find(key);
        return found == m_byCodeAndPartition.end() ? nullptr : &found->second;
    };
    const std::vector<int>* positions = lookup();
    // The partition number is checked as well as the code, since either can change in place and
    // leave the entry under an old key.
    const bool stale = positions && std::any_of(positions->begin(), positions->end(), [&](int i) {
                           return i >= GetSize() || (*this)[i]->Text(ORDER_CODE) != upper ||
                                  (*this)[i]->plan.partitionNumber != partition;
                       });
    if (stale) {
        m_codesValid = false;
        positions = lookup();
    }
    if (!positions || positions->empty())
        return -1;
    if (start == -1)
        return positions->back();
    const auto first = std::lower_bound(positions->begin(), positions->end(), start);
    return first == positions->end() ? -1 : *first;
}

// Walks the list without the code index and compares both codes exactly, case included. A negative
// start counts as 0.
int COrders::FindOrderWithLine(const std::string& code, const std::string& productCode,
                               int start) const
{
    for (int i = std::max(start, 0); i < GetSize(); ++i) {
        const COrder& order = *(*this)[i];
        if (order.Text(ORDER_CODE) != code)
            continue;
        for (const COrderLine* line : order.lines)
            if (line->productCode == productCode)
                return i;
    }
    return -1;
}

// Returns the order's position and sets the line to the first one with the product, ignoring case.
// Both are -1 if nothing matches.
int COrders::FindOrderByLineProduct(const std::string& productCode, int partition, int& line) const
{
    line = -1;
    for (int i = 0; i < GetSize(); ++i) {
        const COrder& order = *(*this)[i];
        if (order.plan.partitionNumber != partition)
            continue;
        for (int l = 0; l < order.lines.GetSize(); ++l)
            if (trv::EqualsNoCase(order.lines[l]->productCode, productCode)) {
                line = l;
                return i;
            }
    }
    return -1;
}

int COrders::FindOrderByLineProductAnyPartition(const std::string& productCode, int& line) const
{
    line = -1;
    for (int i = 0; i < GetSize(); ++i) {
        const COrder& order = *(*this)[i];
        for (int l = 0; l < order.lines.GetSize(); ++l)
            if (trv::EqualsNoCase(order.lines[l]->productCode, productCode)) {
                line = l;
                return i;
            }
    }
    return -1;
}

int COrders::FindOrderByRelationCode(const std::string& text, int start) const
{
    const std::string upper = trv::ToUpper(text);
    for (int i = std::max(start, 0); i < GetSize(); ++i)
        if (trv::ToUpper((*this)[i]->Text(RELATION_CODE)) == upper)
            return i;
    return -1;
}

int COrders::FindOrderByPattern(const std::string& pattern, int start, bool exact, int length,
                                bool backwards) const
{
    const int step = backwards ? -1 : 1;
    // The start is tried first, and one outside the list ends the loop at once, giving -1.
    for (int i = start; i >= 0 && i < GetSize(); i += step)
        if (MatchCustomerCode(pattern, i, exact, length) >= 0)
            return i;
    return -1;
}

namespace {

// Whether the order's customer, or with customers in the lines any line's, passes the test.
template <class Test> bool AnyCustomer(const COrder& order, Test test)
{
    if (!UserParameters().CustomerInOrderLines)
        return test(order.customer.location);
    return std::any_of(order.lines.begin(), order.lines.end(),
                       [&](const COrderLine* line) { return test(line->customer.location); });
}

} // namespace

// Returns the index itself on a match, so callers test for a result of 0 or more. When customers
// are kept in the lines, an order without lines never matches.
int COrders::MatchCustomer(int index, const std::function<bool(const TLocationData&)>& test) const
{
    if (index < 0 || index >= GetSize())
        return -1;
    return AnyCustomer(*(*this)[index], test) ? index : -1;
}

int COrders::MatchCustomerCode(const std::string& text, int index, bool exact, int length) const
{
    return MatchCustomer(index, [&](const TLocationData& place) {
        return MatchText(place.code, text, exact, length);
    });
}

int COrders::MatchCustomerName(const std::string& text, int index) const
{
    return MatchCustomer(
        index, [&](const TLocationData& place) { return MatchText(place.name, text, false, -1); });
}

int COrders::MatchCustomerCity(const std::string& text, int index) const
{
    return MatchCustomer(
        index, [&](const TLocationData& place) { return MatchText(place.city, text, false, -1); });
}

// ---- Counters -----------------------------------------------------------------------------------

namespace {

// An assigned order is ruled out only if its assigned subtrip is above 0; with subtrip 0 it still
// counts.
bool IsSchedulable(const COrder& order)
{
    return !order.plan.deactivated && !(order.plan.assigned && order.plan.assignedSubtrip > 0) &&
           order.IsLocated() && order.plan.possibleRow >= 0;
}

} // namespace

int COrders::CountSchedulableOrders() const
{
    return static_cast<int>(
        std::count_if(begin(), end(), [](const COrder* order) { return IsSchedulable(*order); }));
}

int COrders::CountSplittableOrders() const
{
    return static_cast<int>(std::count_if(begin(), end(), [](const COrder* order) {
        return IsSchedulable(*order) && order->lines.header.maySplit;
    }));
}

// Gives 0 both when no order has the code and when the highest partition is 0. It scans the orders
// directly, so a stale index cannot affect it.
int COrders::GetMaxPartitionNumber(const std::string& code) const
{
    int highest = 0;
    for (const COrder* order : *this)
        if (order->Text(ORDER_CODE) == code)
            highest = std::max(highest, order->plan.partitionNumber);
    return highest;
}

int COrders::GetMaxProductPartition(const std::string& code, const std::string& productName) const
{
    int highest = 0;
    for (const COrder* order : *this) {
        if (order->Text(ORDER_CODE) != code)
            continue;
        // The partition compared here is the line's own, not that of the order's plan.
        for (const COrderLine* line : order->lines)
            if (line->productName == productName)
                highest = std::max(highest, line->partition);
    }
    return highest;
}

// ---- Changes ------------------------------------------------------------------------------------

void COrders::SetLinesStockForAutoAssign(const std::string& productName, int stock)
{
    for (COrder* order : *this)
        for (COrderLine* line : order->lines)
            if (line->productName == productName)
                line->stockForAutoAssign = stock;
}

int COrders::AssignOrder(int orderIndex, int linePosition, int pairRow,
                         const std::string& truckCode, const std::string& trailerCode,
                         const std::string& driverCode, int trip, int subtrip, bool fixed,
                         const CTimeWindow& customerWindow,
                         const CTimeWindow& deliveryLoadingWindow,
                         const CTimeWindow& collectionLoadingWindow, const std::string& planText)
{
    if (orderIndex < 0 || orderIndex >= GetSize()) {
        TRV_TRACE(1, "COrders::AssignOrder", "no order %d among %d", orderIndex, GetSize());
        return 1;
    }
    (*this)[orderIndex]->SetAssignment(linePosition, pairRow, truckCode, trailerCode, driverCode,
                                       trip, subtrip, fixed, customerWindow, deliveryLoadingWindow,
                                       collectionLoadingWindow, planText);
    return 1;
}

int COrders::AssignOrderToResource(int orderIndex, int pairRow, const std::string& truckCode,
                                   const std::string& trailerCode, const std::string& driverCode,
                                   int trip, int subtrip, bool fixed, const std::string& planText)
{
    // One default window stands in for all three, and the line position is passed as -1.
    const CTimeWindow unset;
    return AssignOrder(orderIndex, -1, pairRow, truckCode, trailerCode, driverCode, trip, subtrip,
                       fixed, unset, unset, unset, planText);
}

bool COrders::ResolveWarehouseIndexes()
{
    bool changed = false;
    // The update stands before the "or" so that it runs for every order; the other way round, the
    // first change would stop the remaining orders from being refreshed.
    for (COrder* order : *this)
        changed = order->UpdateWarehouseIndexes() || changed;
    return changed;
}
