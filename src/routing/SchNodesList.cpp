/*
 * Keeps a numbered list of places for a plan, finds a place by its coordinates, and reads and
 * writes the list as tab-separated text. AssignAllNodes walks the plan and hands locations to
 * AddNode, which answers with the number of a node at the same point or appends a new one.
 * Searches use a grid of small cells plus a map of far-out points, brought up to date only when a
 * search needs it, so code that changes a slot or a coordinate must invalidate that index or file
 * the node itself. The checked list adds a flag, a text and candidates beside its nodes.
 */
#include "routing/SchNodesList.h"

#include "KLV/Geodesy.h"
#include "KLV/Trace.h"
#include "model/Locations.h"
#include "params/Parameters.h"
#include "platform/Text.h"
#include "routing/NodesCheck.h"
#include "routing/PlanLocations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Grid cells a little wider than the 1e-5-degree identity bound: two points that are the same
// node then lie at most one cell apart, whatever the rounding of the scaled coordinates.
constexpr double kCellsPerDegree = 99999.0;
// Points further out than this are kept off the grid so that their keys cannot overflow.
constexpr double kGridLimit = 10000.0;

// A NaN coordinate fails both comparisons and so counts as off the grid, which keeps it away from
// the integer conversion in CellOf.
bool OnGrid(double x, double y)
{
    return std::fabs(x) <= kGridLimit && std::fabs(y) <= kGridLimit;
}

// Rounds down rather than towards zero, so cells stay equally wide across zero: -0.000005 scales
// to -0.499995 and falls in cell -1, while 0.000005 falls in cell 0.
int64_t CellOf(double value)
{
    return static_cast<int64_t>(std::floor(value * kCellsPerDegree));
}

// Column in the high 32 bits, row in the low 32. Within kGridLimit both stay below 10000 * 99999 =
// 999,990,000 in size, which fits a signed 32-bit number, so two cells never share a key. The mask
// stops a negative row from spilling its sign bits over the column: column 1, row -1 gives
// 0x00000001ffffffff.
uint64_t GridKey(int64_t column, int64_t row)
{
    return (static_cast<uint64_t>(column) << 32) ^ static_cast<uint64_t>(row & 0xffffffff);
}

} // namespace

// Overwrites the place of the location but leaves its nodeIndex as it was.
void CNode::ApplyToLocation(TLocationData& location) const
{
    location.postcode = postcode;
    location.city = city;
    location.coordinates.longitude = x;
    location.coordinates.latitude = y;
    location.id = nodeCode;
}

bool CNode::HasPoint() const
{
    return x != kNotLocatedCoordinate && y != kNotLocatedCoordinate;
}

// Compares each axis by itself: up to 1e-5 degrees apart in both x and y is the same point. The
// relation does not chain: of three points 0.8e-5 apart in a row, the outer two differ. A NaN on
// either side makes the answer false, even for a node compared with itself.
bool CNode::IsSamePoint(double otherX, double otherY) const
{
    const double dx = x - otherX;
    const double dy = y - otherY;
    return dx * dx <= 1e-10 && dy * dy <= 1e-10;
}

CSchNodesList::CSchNodesList() : m_collected(std::make_unique<TCollectedLocations>()) {}
CSchNodesList::~CSchNodesList() = default;

void CSchNodesList::RemoveAll()
{
    ClearNodes();
    m_collected->Clear();
}

// An indexed count of 0 says that the empty index is current, while a negative count asks for a
// rebuild. The highest index of -1 makes Save write no lines.
void CSchNodesList::ClearNodes()
{
    m_nodes.clear();
    m_maxIndex = -1;
    m_grid.clear();
    m_outsideGrid.clear();
    m_indexedCount = 0;
}

// Compares slot by slot, so the order and the empty slots must agree too. Only coordinates count:
// nodes with other names at the same points are still the same.
bool CSchNodesList::SameNodes(const CSchNodesList& other) const
{
    if (m_nodes.size() != other.m_nodes.size())
        return false;
    for (std::size_t index = 0; index < m_nodes.size(); ++index) {
        const CNode* mine = m_nodes[index].get();
        const CNode* theirs = other.m_nodes[index].get();
        if ((mine == nullptr) != (theirs == nullptr))
            return false;
        if (mine != nullptr && !mine->IsSamePoint(theirs->x, theirs->y))
            return false;
    }
    return true;
}

void CSchNodesList::CopyNodes(const CSchNodesList& other)
{
    // The collected locations are not the nodes': they stay until the next collection.
    ClearNodes();
    m_nodes.reserve(other.m_nodes.size());
    for (const std::unique_ptr<CNode>& node : other.m_nodes)
        m_nodes.push_back(node ? std::make_unique<CNode>(*node) : nullptr);
    m_maxIndex = other.m_maxIndex;
    InvalidateIndex();
}

const CNode* CSchNodesList::GetNode(int index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_nodes[static_cast<std::size_t>(index)].get();
}

// The caller may move the node through this pointer, so the index is given up beforehand. A
// pointer kept across a later search must not be used to change coordinates, as the index would
// then hold the old ones; fetch it again first. For reading, use the const overload, which keeps
// the index.
CNode* CSchNodesList::GetNode(int index)
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    InvalidateIndex();
    return m_nodes[static_cast<std::size_t>(index)].get();
}

// Files one slot under its present coordinates. It does not look for an earlier entry of the same
// slot, so an occupied slot must not be filed twice without a rebuild between.
void CSchNodesList::IndexNode(int index) const
{
    const CNode* node = m_nodes[static_cast<std::size_t>(index)].get();
    if (node == nullptr || !node->HasPoint())
        return;
    if (!OnGrid(node->x, node->y)) {
        // A point with a NaN coordinate is the same as no other: it is never found.
        if (!std::isnan(node->x) && !std::isnan(node->y))
            m_outsideGrid.emplace(node->x, index);
        return;
    }
    // A cell lists its nodes by rising index, whatever order they were put in.
    std::vector<int>& cell = m_grid[GridKey(CellOf(node->x), CellOf(node->y))];
    cell.insert(std::upper_bound(cell.begin(), cell.end(), index), index);
}

// Rebuilds everything after an invalidation, otherwise files only the slots added since the last
// search. It is const but writes the index, so searches of one list from several threads need a
// lock held by the caller.
void CSchNodesList::RefreshIndex() const
{
    if (m_indexedCount < 0) {
        m_grid.clear();
        m_outsideGrid.clear();
        m_indexedCount = 0;
    }
    for (; m_indexedCount < GetSize(); ++m_indexedCount)
        IndexNode(m_indexedCount);
}

// Gives the lowest index among the matching nodes, or -1. The lowest is needed because the
// same-point test does not chain, so several nodes can match one point.
int CSchNodesList::FindPoint(double x, double y) const
{
    if (x == kNotLocatedCoordinate || y == kNotLocatedCoordinate)
        return -1;
    RefreshIndex();
    int found = -1;
    const auto consider = [&](int index) {
        if ((found < 0 || index < found) &&
            m_nodes[static_cast<std::size_t>(index)]->IsSamePoint(x, y))
            found = index;
    };
    if (std::isnan(x) || std::isnan(y))
        return -1;
    // Only points within the same-point tolerance of x can match (see CNode::IsSamePoint).
    const auto last = m_outsideGrid.upper_bound(x + 2e-5);
    // The range of 2e-5 is wider than the tolerance of 1e-5, so rounding at its ends loses no
    // match; IsSamePoint then decides. This also runs for a point on the grid, whose match may lie
    // just past the limit.
    for (auto off = m_outsideGrid.lower_bound(x - 2e-5); off != last; ++off)
        consider(off->second);
    if (!OnGrid(x, y))
        return found;
    const int64_t column = CellOf(x);
    const int64_t row = CellOf(y);
    // A match can lie across a cell border, so the eight neighbours are searched too: 5.000005
    // scales to 499995.499995 and 5.000012 to 499996.199988, which are different cells although
    // the points are only 0.7e-5 apart.
    for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
            const auto cell = m_grid.find(GridKey(column + dx, row + dy));
            if (cell == m_grid.end())
                continue;
            // A cell lists its nodes by rising index: its first match is its lowest.
            for (int index : cell->second) {
                if (found >= 0 && index >= found)
                    break;
                if (m_nodes[static_cast<std::size_t>(index)]->IsSamePoint(x, y)) {
                    found = index;
                    break;
                }
            }
        }
    }
    return found;
}

int CSchNodesList::FindNode(const TLocationData& location) const
{
    return FindPoint(location.coordinates.longitude, location.coordinates.latitude);
}

// Takes any index from 0 up and fills a gap with empty slots: index 5 in a list of 3 leaves slots
// 3 and 4 null and the size at 6. An empty node raises m_maxIndex as well, so Save keeps its line.
// The search index is left to the caller.
void CSchNodesList::SetSlot(int index, std::unique_ptr<CNode> node)
{
    if (index >= GetSize())
        m_nodes.resize(static_cast<std::size_t>(index) + 1);
    m_nodes[static_cast<std::size_t>(index)] = std::move(node);
    m_maxIndex = std::max(m_maxIndex, index);
}

// The node should have its coordinates before it is handed over, since it may be filed at once.
// The list owns it from here on.
CNode* CSchNodesList::PutNode(int index, std::unique_ptr<CNode> node)
{
    // Looking through a const reference picks the GetNode overload that does not invalidate the
    // index. Only replacing an existing node needs a rebuild, because the old node's entry would
    // otherwise stay in its cell.
    const CSchNodesList& self = *this;
    if (self.GetNode(index) != nullptr)
        InvalidateIndex();
    CNode* placed = node.get();
    SetSlot(index, std::move(node));
    // Slots from the indexed count on are filed at the next search.
    if (m_indexedCount >= 0 && index < m_indexedCount)
        IndexNode(index);
    return placed;
}

// An existing node is changed in place, so pointers to it stay valid, at the price of an index
// rebuild. A new node is filled before it is placed and can be filed without one.
CNode* CSchNodesList::PutNode(int index, const TCollectedLocation& location)
{
    const CSchNodesList& self = *this;
    if (self.GetNode(index) != nullptr) {
        CNode* node = GetOrCreateNode(index);
        node->SetFromLocation(location);
        return node;
    }
    auto node = std::make_unique<CNode>();
    node->SetFromLocation(location);
    return PutNode(index, std::move(node));
}

// The node is returned blank for the caller to fill, so it cannot be filed yet and the index is
// rebuilt at the next search.
CNode* CSchNodesList::AddNewNode()
{
    SetSlot(GetSize(), std::make_unique<CNode>());
    InvalidateIndex();
    return m_nodes.back().get();
}

CNode* CSchNodesList::GetOrCreateNode(int index)
{
    if (index < 0)
        return nullptr;
    InvalidateIndex();
    if (index < GetSize() && m_nodes[static_cast<std::size_t>(index)])
        return m_nodes[static_cast<std::size_t>(index)].get();
    SetSlot(index, std::make_unique<CNode>());
    return m_nodes[static_cast<std::size_t>(index)].get();
}

// Returns the node's index, or -1 for a location without postcode, city and node code, even if it
// has coordinates. A match goes by coordinates alone, so the node keeps the names of the location
// that came first. Locations without coordinates match nothing and get a node each.
int CSchNodesList::AddNode(const TLocationData& location)
{
    if (location.postcode.empty() && location.city.empty() && location.nodeCode.empty())
        return -1;
    const int found = FindNode(location);
    if (found >= 0)
        return found;
    auto node = std::make_unique<CNode>();
    node->SetFromLocation(location);
    const int index = GetSize();
    SetSlot(index, std::move(node));
    // The index stays current: the new node is filed without a rebuild.
    if (m_indexedCount == index) {
        IndexNode(index);
        ++m_indexedCount;
    }
    return index;
}

// Adds to the nodes already in the list, so clear it first for a fresh numbering. The answer is
// false when some delivery got no node; origins, warehouses and truck locations get their
// nodeIndex but do not affect the answer.
bool CSchNodesList::AssignAllNodes(CPlanLocations& plan)
{
    const CUserParameters& parameters = UserParameters();
    const auto assign = [this](TLocationData* location) {
        if (location != nullptr)
            location->nodeIndex = AddNode(*location);
        return location == nullptr || location->nodeIndex >= 0;
    };
    bool everyOrderLocated = true;
    std::vector<TLocationData*> deliveries;
    for (int order = 0; order < plan.GetOrderCount(); ++order) {
        deliveries.clear();
        plan.GetOrderDeliveries(order, deliveries);
        // assign stands first so that it runs for every delivery; the other way round, the first
        // failure would short-circuit the rest and leave their nodeIndex unset.
        for (TLocationData* delivery : deliveries)
            everyOrderLocated = assign(delivery) && everyOrderLocated;
        TLocationData* origin = plan.GetOrderOrigin(order);
        if (parameters.LoadingProblem == 2 || parameters.LoadingProblem == 4)
            assign(origin);
        else if (origin != nullptr)
            origin->nodeIndex = -1;
    }
    if (parameters.LoadingProblem == 3)
        for (int warehouse = 0; warehouse < plan.GetWarehouseCount(); ++warehouse)
            assign(plan.GetWarehouseLocation(warehouse));
    for (int pair = 0; pair < plan.GetPairCount(); ++pair) {
        const TPairLocations locations = plan.GetPairLocations(pair);
        assign(locations.truckBase);
        assign(locations.truckEndBase);
        assign(locations.truckWarehouse);
    }
    return everyOrderLocated;
}

// Writes one line per slot, empty ones included, so that a line's position is the node's index and
// Load into an empty list restores the same numbering.
bool CSchNodesList::Save(const std::string& path) const
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        TRV_TRACE(1, "CSchNodesList::Save", "The node file %s cannot be opened for writing",
                  path.c_str());
        return false;
    }
    // Line by line through the stream's buffer: a large list is never held twice.
    bool written = true;
    std::string line;
    for (int index = 0; index <= m_maxIndex && written; ++index) {
        line.clear();
        if (const CNode* node = GetNode(index)) {
            line.append(node->postcode).append(1, '\t').append(node->city).append(1, '\t');
            line.append(node->nodeCode).append(1, '\t');
            line.append(trv::FormatDouble(node->x, 20)).append(1, '\t');
            line.append(trv::FormatDouble(node->y, 20)).append(1, '\t');
            line.append(node->feedbackCode).append("\t\n");
        } else {
            line = "\t\t\t\t\t\t\n";
        }
        written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    // The close comes first so that the file is closed even after a failed write. It also flushes
    // the buffer, so a full disk may show only here.
    return std::fclose(file) == 0 && written;
}

bool CSchNodesList::Export(const std::string& planPath) const
{
    return Save(PlanFileStem(planPath) + ".nod");
}

// Appends after the nodes already there; Init empties the list first. If the file cannot be read,
// the list is unchanged.
bool CSchNodesList::Load(const std::string& path)
{
    std::string text;
    if (!trv::ReadTextFile(path, text)) {
        TRV_TRACE(1, "CSchNodesList::Load", "The node file %s cannot be read", path.c_str());
        return false;
    }
    // The line and its fields are views into text, which must stay alive and unchanged until they
    // are copied into the node.
    std::string_view rest = text;
    int index = GetSize();
    std::vector<std::string_view> fields;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // This also strips the tabs of empty fields at the end, so a line may split into fewer
        // than six fields; the resize below pads them with empty ones.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        fields.clear();
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        fields.resize(std::max<std::size_t>(fields.size(), 6));
        for (int field = 0; field < 3; ++field)
            fields[field] = trv::Trim(fields[field]);
        // The line still uses up an index, so the nodes after it keep their numbers.
        if (fields[0].empty() && fields[1].empty() && fields[2].empty() && fields[3].empty()) {
            SetSlot(index++, nullptr);
            continue;
        }
        auto node = std::make_unique<CNode>();
        node->postcode = fields[0];
        node->city = fields[1];
        node->nodeCode = fields[2];
        node->x = node->savedX = trv::ParseDouble(fields[3]);
        node->y = node->savedY = trv::ParseDouble(fields[4]);
        node->feedbackCode = fields[5];
        SetSlot(index++, std::move(node));
    }
    InvalidateIndex();
    return true;
}

bool CSchNodesList::Init(const std::string& path)
{
    RemoveAll();
    if (Load(path))
        return true;
    TRV_TRACE(1, "CSchNodesList::Init", "The node file %s could not be loaded", path.c_str());
    return false;
}

// Flags, texts and candidates are matched to the nodes by position, so they have to be emptied
// together with them.
void CCheckedNodesList::RemoveAll()
{
    m_checked.clear();
    m_texts.clear();
    m_candidates.clear();
    CSchNodesList::RemoveAll();
}

// Candidates are compared by their coordinates and order; m_texts is not compared.
bool CCheckedNodesList::SameCheckedNodes(const CCheckedNodesList& other) const
{
    if (!SameNodes(other) || m_checked != other.m_checked ||
        m_candidates.size() != other.m_candidates.size())
        return false;
    for (std::size_t index = 0; index < m_candidates.size(); ++index) {
        const CSchNodesList* mine = m_candidates[index].get();
        const CSchNodesList* theirs = other.m_candidates[index].get();
        if ((mine == nullptr) != (theirs == nullptr))
            return false;
        if (mine != nullptr && !mine->SameNodes(*theirs))
            return false;
    }
    return true;
}

// Grows the nodes and the three side lists by one entry each, which keeps their positions in step.
// A null source still takes a position, with a blank node.
void CCheckedNodesList::AppendChecked(const CNode* source, bool checked)
{
    CNode* node = AddNewNode();
    if (source != nullptr)
        *node = *source;
    m_checked.push_back(checked ? 1 : 0);
    m_texts.emplace_back();
    m_candidates.emplace_back();
}

int CCheckedNodesList::CountUnresolved(const CSchNodesList& nodes) const
{
    const int count = std::min(nodes.GetSize(), static_cast<int>(m_checked.size()));
    int unresolved = 0;
    for (int index = 0; index < count; ++index)
        if (m_checked[static_cast<std::size_t>(index)] == 0)
            ++unresolved;
    return unresolved;
}

// An index out of range counts as not checked.
bool CCheckedNodesList::IsChecked(int index) const
{
    return index >= 0 && index < static_cast<int>(m_checked.size()) &&
           m_checked[static_cast<std::size_t>(index)] != 0;
}

// Takes ownership and destroys the former candidates, so pointers from GetCandidates for this
// index end here. With an index out of range the new candidates are dropped.
void CCheckedNodesList::SetCandidates(int index, std::unique_ptr<CSchNodesList> candidates)
{
    if (index >= 0 && index < static_cast<int>(m_candidates.size()))
        m_candidates[static_cast<std::size_t>(index)] = std::move(candidates);
}

const CSchNodesList* CCheckedNodesList::GetCandidates(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_candidates.size()))
        return nullptr;
    return m_candidates[static_cast<std::size_t>(index)].get();
}

int CCheckedNodesList::FirstUnresolved(const CSchNodesList& nodes) const
{
    return NextUnresolved(nodes, -1);
}

// Searches after index without wrapping round, and gives -1 at the end. With flags 1, 0, 1, 0
// FirstUnresolved gives 1, the next call 3 and the one after that -1. The shorter of the two lists
// sets the limit, so the result is valid in both.
int CCheckedNodesList::NextUnresolved(const CSchNodesList& nodes, int index) const
{
    const int count = std::min(nodes.GetSize(), static_cast<int>(m_checked.size()));
    for (int next = std::max(index + 1, 0); next < count; ++next)
        if (m_checked[static_cast<std::size_t>(next)] == 0)
            return next;
    return -1;
}

// Finds the plan's locations by exact postcode and city, not by coordinates, and returns how many
// it rewrote. Their nodeIndex stays as it was, so AssignAllNodes has to run again before the
// indexes reflect the new place.
int CCheckedNodesList::ApplyCandidate(CPlanLocations& plan, const CNode& node,
                                      const CNode& candidate)
{
    int changed = 0;
    auto apply = [&](TLocationData* location) {
        if (location == nullptr || location->postcode != node.postcode ||
            location->city != node.city)
            return;
        candidate.ApplyToLocation(*location);
        ++changed;
    };
    std::vector<TLocationData*> deliveries;
    for (int order = 0; order < plan.GetOrderCount(); ++order) {
        deliveries.clear();
        plan.GetOrderDeliveries(order, deliveries);
        for (TLocationData* location : deliveries)
            apply(location);
        apply(plan.GetOrderOrigin(order));
    }
    for (int pair = 0; pair < plan.GetPairCount(); ++pair) {
        const TPairLocations locations = plan.GetPairLocations(pair);
        apply(locations.truckBase);
        apply(locations.truckEndBase);
        apply(locations.truckWarehouse);
    }
    return changed;
}

// A dot counts as the start of an extension only after the last slash: "a.b/plan.x" gives
// "a.b/plan", but "a.b/plan" is returned whole.
std::string PlanFileStem(const std::string& planPath)
{
    const std::size_t slash = planPath.find_last_of('/');
    const std::size_t dot = planPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return planPath;
    return planPath.substr(0, dot);
}
