/*
 * Groups lorry-driver pairs and orders into classes, gives node indexes shared between classes
 * separate numbers, and keeps the table that turns a node index into a matrix class and row.
 * SeparaEnEquivalentes builds the classes, AsignaMatrizPedido turns their positions into lookup
 * numbers, and RegeneraINodeNumber relies on those numbers, so they run in that order. The table
 * is filled by SetSingleMatrixTranslation, which needs classes to exist, or from disk by Init.
 * Entries are written through GetEntry, which renews the stamp that tells readers of a change.
 */
#include "routing/ParticionMatrices.h"

#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "model/Locations.h"
#include "params/Parameters.h"
#include "platform/Text.h"
#include "routing/PlanLocations.h"
#include "routing/SchNodesList.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

constexpr uint32_t kOrderNotLocated = 0x100;
constexpr uint32_t kPairNotLocated = 0x200;

} // namespace

// Pairs are taken one by one, merging classes as links appear. A pair without linked orders keeps
// a class of its own, and an order rejected for all pairs ends in no class. Unpartitioned, the
// first pair takes all the orders and later pairs merge into its class.
void CClasificacionNodos::SeparaEnEquivalentes(const CPlanLocations& plan)
{
    m_classes.clear();
    const bool partitioned = UserParameters().PartirMatricesDistancias != 0;
    const int orderCount = plan.GetOrderCount();
    // The class holding each order.
    std::vector<TNodeClass*> owner(static_cast<std::size_t>(std::max(orderCount, 0)), nullptr);
    std::vector<TNodeClass*> merge;
    for (int pair = 0; pair < plan.GetPairCount(); ++pair) {
        auto created = std::make_unique<TNodeClass>();
        // Merging removes classes, so identifiers can repeat: when pair 3 joins classes 0 and 1 of
        // 0, 1 and 2, two classes remain and the next pair gets 2 again. The position in
        // m_classes, not this value, serves as the class number.
        created->identifier = GetClassCount();
        created->pairs.push_back(pair);
        TNodeClass* current = created.get();
        m_classes.push_back(std::move(created));
        merge.clear();
        for (int order = 0; order < orderCount; ++order) {
            if (partitioned) {
                const uint32_t mask = plan.GetRejectionMask(order, pair);
                // The mask is compared as a whole: exactly 0x100 or 0x200 still links order and
                // pair, while 0x101 carries a further reason and does not.
                if (mask != 0 && mask != kOrderNotLocated && mask != kPairNotLocated)
                    continue;
            }
            // Taken by reference so that a first claim is written into the owner table. A holder
            // found here is a class from an earlier pair, which the current pair now connects.
            TNodeClass*& holder = owner[static_cast<std::size_t>(order)];
            if (holder == nullptr) {
                holder = current;
                current->orders.push_back(order);
            } else if (std::find(merge.begin(), merge.end(), holder) == merge.end()) {
                merge.push_back(holder);
            }
        }
        if (merge.empty())
            continue;
        // The pair links classes met before: all of them join the first met.
        merge.push_back(current);
        // If the pair links orders held by classes A and B, the merge list is A, B, current: B and
        // current are emptied into A, which keeps its identifier.
        TNodeClass* target = merge.front();
        for (std::size_t position = 1; position < merge.size(); ++position) {
            TNodeClass* merged = merge[position];
            if (merged == target)
                continue;
            for (int order : merged->orders) {
                // The owner is redirected before the erase below destroys the merged class;
                // otherwise the next pair would follow a dangling pointer.
                owner[static_cast<std::size_t>(order)] = target;
                target->orders.push_back(order);
            }
            target->pairs.insert(target->pairs.end(), merged->pairs.begin(), merged->pairs.end());
            std::erase_if(m_classes, [merged](const std::unique_ptr<TNodeClass>& record) {
                return record.get() == merged;
            });
        }
    }
    const CUserParameters& parameters = UserParameters();
    if (!m_classes.empty() && parameters.LoadingProblem == 3 && !partitioned)
        for (int warehouse = 0; warehouse < plan.GetWarehouseCount(); ++warehouse)
            m_classes.front()->warehouses.push_back(warehouse);
}

void CClasificacionNodos::AsignaMatrizPedido(const CPlanLocations& plan)
{
    // Starting from -1 makes an order outside all classes read as having none. Warehouses stay at
    // -1 when matrices are partitioned.
    m_orderClass.assign(static_cast<std::size_t>(std::max(plan.GetOrderCount(), 0)), -1);
    m_pairClass.assign(static_cast<std::size_t>(std::max(plan.GetPairCount(), 0)), -1);
    m_warehouseClass.assign(static_cast<std::size_t>(std::max(plan.GetWarehouseCount(), 0)), -1);
    for (int position = 0; position < GetClassCount(); ++position) {
        const TNodeClass& record = *m_classes[static_cast<std::size_t>(position)];
        for (int order : record.orders)
            if (order >= 0 && static_cast<std::size_t>(order) < m_orderClass.size())
                m_orderClass[static_cast<std::size_t>(order)] = position;
        for (int pair : record.pairs)
            if (pair >= 0 && static_cast<std::size_t>(pair) < m_pairClass.size())
                m_pairClass[static_cast<std::size_t>(pair)] = position;
    }
    // Without a partition every warehouse serves every class; it keeps the last number.
    const CUserParameters& parameters = UserParameters();
    if (parameters.LoadingProblem == 3 && parameters.PartirMatricesDistancias == 0 &&
        GetClassCount() > 0)
        std::fill(m_warehouseClass.begin(), m_warehouseClass.end(), GetClassCount() - 1);
}

// The first class to reach a node index keeps it, so orders take precedence over pairs, and pairs
// over warehouses. With a highest index of 9 and node 4 used by classes 0 and then 1, class 0
// keeps 4 and class 1 gets 10, also for its other locations at node 4.
void CClasificacionNodos::RegeneraINodeNumber(CPlanLocations& plan, CSchNodesList& nodes,
                                              bool addCopies)
{
    const int classCount = GetClassCount();
    int nextFree = nodes.GetMaxIndex() + 1;
    // Per original node index, the index each class uses for it.
    std::map<int, std::vector<int>> indexes;
    const auto visit = [&](TLocationData* location, int matrixClass) {
        // Locations whose order, pair or warehouse has class -1 keep their index.
        if (location == nullptr || location->nodeIndex < 0 || matrixClass < 0 ||
            matrixClass >= classCount)
            return;
        const int node = location->nodeIndex;
        const auto [found, created] = indexes.try_emplace(node);
        std::vector<int>& perClass = found->second;
        // A location already renumbered to 10 and met again in the same class arrives here as
        // unseen node 10, and so keeps it.
        if (created) {
            perClass.assign(static_cast<std::size_t>(classCount), -1);
            perClass[static_cast<std::size_t>(matrixClass)] = node;
            return;
        }
        int& index = perClass[static_cast<std::size_t>(matrixClass)];
        if (index < 0) {
            index = nextFree++;
            if (addCopies) {
                const CNode* original = static_cast<const CSchNodesList&>(nodes).GetNode(node);
                CNode* copy = nodes.GetOrCreateNode(index);
                if (original != nullptr)
                    *copy = *original;
                // Set after the copy, which would otherwise overwrite it with the original's
                // state.
                copy->state = CNode::STATE_ADDED;
            }
        }
        location->nodeIndex = index;
    };

    const int loadingProblem = UserParameters().LoadingProblem;
    std::vector<TLocationData*> deliveries;
    for (int order = 0; order < plan.GetOrderCount(); ++order) {
        const int matrixClass = GetOrderClass(order);
        deliveries.clear();
        plan.GetOrderDeliveries(order, deliveries);
        for (TLocationData* delivery : deliveries)
            visit(delivery, matrixClass);
        if (loadingProblem == 2)
            visit(plan.GetOrderOrigin(order), matrixClass);
    }
    for (int pair = 0; pair < plan.GetPairCount(); ++pair) {
        const int matrixClass = GetPairClass(pair);
        const TPairLocations locations = plan.GetPairLocations(pair);
        visit(locations.truckBase, matrixClass);
        visit(locations.trailerBase, matrixClass);
        visit(locations.truckEndBase, matrixClass);
        visit(locations.trailerEndBase, matrixClass);
        visit(locations.driverBase, matrixClass);
    }
    if (loadingProblem == 3)
        for (int warehouse = 0; warehouse < plan.GetWarehouseCount(); ++warehouse)
            visit(plan.GetWarehouseLocation(warehouse), GetWarehouseClass(warehouse));
}

void CClasificacionNodos::SetSingleMatrixTranslation(const CSchNodesList& nodes)
{
    // Shared by all classes, so a node is listed once, under the first class; later classes get
    // the last row but no nodes.
    std::vector<char> met(static_cast<std::size_t>(nodes.GetSize()), 0);
    for (std::unique_ptr<TNodeClass>& record : m_classes) {
        for (int node = 0; node < nodes.GetSize(); ++node) {
            const CNode* point = nodes.GetNode(node);
            if (point == nullptr || point->x < -1234 || point->x > 1234 || point->y < -1234 ||
                point->y > 1234)
                continue;
            GetEntry(node) = {0, node};
            if (met[static_cast<std::size_t>(node)])
                continue;
            met[static_cast<std::size_t>(node)] = 1;
            record->nodes.push_back(node);
            m_allNodes.push_back(node);
        }
        // Rows equal node indexes, so skipped nodes still take up a row: with five nodes and node
        // 2 skipped, the rows used are 0, 1, 3 and 4, and the last row is 4.
        record->lastRow = nodes.GetSize() - 1;
    }
}

// The node must not be negative. The reference holds until the table next grows or is cleared.
TTranslationEntry& CClasificacionNodos::GetEntry(int node)
{
    m_entriesStamp = NewEntriesStamp();
    if (static_cast<std::size_t>(node) >= m_entries.size())
        m_entries.resize(static_cast<std::size_t>(node) + 1);
    TTranslationEntry& entry = m_entries[static_cast<std::size_t>(node)];
    if (!entry.Exists())
        entry = {0, 0};
    return entry;
}

bool CClasificacionNodos::Save(const std::string& path) const
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        TRV_TRACE(1, "CClasificacionNodos::Save",
                  "TraduccionPosRealMatriz::Save, No se ha podido abrir el fichero %s",
                  path.c_str());
        return false;
    }
    std::string text;
    // Nodes without an entry still get a line, because Load takes the line number as the node
    // index.
    for (const TTranslationEntry& entry : m_entries)
        text += entry.Exists() ? trv::FormatC("%d\t%d\n", entry.matrixClass, entry.row)
                               : std::string("-1\t-1\n");
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // failures in flushing buffered data.
    return std::fclose(file) == 0 && written;
}

bool CClasificacionNodos::Load(const std::string& path)
{
    std::string text;
    if (!trv::ReadFileBytes(path, text)) {
        TRV_TRACE(1, "CClasificacionNodos::Load",
                  "TraduccionPosRealMatriz::Load, no se ha podido abrir el fichero %s",
                  path.c_str());
        return false;
    }
    std::string_view rest = text;
    // The node number advances on skipped lines too: "0\t5", "-1\t-1", "0\t7" set nodes 0 and 2. A
    // blank line ends the reading.
    for (int node = 0; !rest.empty(); ++node) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty())
            break;
        const std::size_t tab = line.find('\t');
        const int matrixClass = trv::ParseInt(line.substr(0, tab));
        const int row = tab == std::string_view::npos ? 0 : trv::ParseInt(line.substr(tab + 1));
        if (matrixClass == -1 && row == -1)
            continue;
        TTranslationEntry& entry = GetEntry(node);
        entry.matrixClass = matrixClass;
        entry.row = row;
    }
    return true;
}

bool CClasificacionNodos::Init(const std::string& planPath)
{
    m_entries.clear();
    // Stamped here because Load renews the stamp only through GetEntry, which an empty file never
    // reaches.
    m_entriesStamp = NewEntriesStamp();
    const std::string path = PlanFileStem(planPath) + ".ttm";
    if (!Load(path)) {
        TRV_TRACE(1, "CClasificacionNodos::Init",
                  "No se ha podido cargar el fichero de tabla de traduccion de matrices %s",
                  path.c_str());
        return false;
    }
    // The copy's result is ignored, so failing to write it does not fail the load.
    Save(CreateTempFolder() + "TablaTraducDist.dat");
    return true;
}

const std::vector<int>* CClasificacionNodos::GetClassNodes(int position) const
{
    const TNodeClass* record = GetClass(position);
    return record != nullptr ? &record->nodes : nullptr;
}

int CClasificacionNodos::GetClassLastRow(int position) const
{
    const TNodeClass* record = GetClass(position);
    return record != nullptr ? record->lastRow : -1;
}

// The pointer stays owned by this object and dies when its class is merged away or removed.
const TNodeClass* CClasificacionNodos::GetClass(int position) const
{
    if (position < 0 || position >= GetClassCount())
        return nullptr;
    return m_classes[static_cast<std::size_t>(position)].get();
}

// Classes keep their own node lists and last rows; RemoveAll drops those as well.
void CClasificacionNodos::Clear()
{
    m_entries.clear();
    m_entriesStamp = NewEntriesStamp();
    m_allNodes.clear();
}

void CClasificacionNodos::RemoveAll()
{
    Clear();
    m_classes.clear();
    m_orderClass.clear();
    m_pairClass.clear();
    m_warehouseClass.clear();
}
