#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// One matrix cell: what the optimiser reads for every travel.
struct TDistanceCell
{
    float km = 0.0f;
    int32_t minutes = 0;
};
static_assert(sizeof(TDistanceCell) == 8, "cells are read and written as two 4-byte words");

// Where a node's cells are: the matrix (class) and its row and column in it. {-1, -1}: none.
struct TTranslationEntry
{
    int32_t matrixClass = -1;
    int32_t row = -1;

    bool Exists() const { return matrixClass >= 0 && row >= 0; }
};

// One square matrix's cells, row by row; no cells: nothing.
struct TLegMatrix
{
    const TDistanceCell* cells = nullptr;
    int32_t nodes = 0;
};

// A node's row of cells in its class's matrix; no cells: it has none.
struct TLegRow
{
    const TDistanceCell* cells = nullptr;
    int32_t length = 0;
};

// The row of the node that entry places; matrixOf(class) gives that class's TLegMatrix.
template <class MatrixOf>
[[gnu::always_inline]] inline TLegRow LegRowOf(TTranslationEntry entry, std::size_t matrixCount,
                                               MatrixOf&& matrixOf)
{
    if (!entry.Exists() || static_cast<std::size_t>(entry.matrixClass) >= matrixCount)
        return {};
    const TLegMatrix matrix = matrixOf(entry.matrixClass);
    if (matrix.cells == nullptr || entry.row >= matrix.nodes)
        return {};
    return {matrix.cells +
                static_cast<std::size_t>(entry.row) * static_cast<std::size_t>(matrix.nodes),
            matrix.nodes};
}

// The column of the node that entry places, in any matrix; -1 without one.
inline int32_t LegColumnOf(TTranslationEntry entry)
{
    return entry.Exists() ? entry.row : -1;
}

// The cell at column in row; null outside it (a column of -1 among them).
[[gnu::always_inline]] inline const TDistanceCell* LegCellAt(TLegRow row, int32_t column)
{
    return static_cast<uint32_t>(column) < static_cast<uint32_t>(row.length) ? row.cells + column
                                                                             : nullptr;
}

// A stamp no node list has had before. Whoever writes a node list's entries takes a new one, so
// that a view tells the list it indexed, as it stood, from any other list or later state.
inline std::uint64_t NewEntriesStamp()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The matrices' cells as they stand, read without a call per leg: valid while nothing changes
// the matrices or their node list (one decoding). The matrices fill entries and matrices
// (CModelDistances::FillLegView); Index then works out each node's row and column, so that a
// leg is two loads.
struct TLegView
{
    struct TNode
    {
        TLegRow row;
        int32_t column = -1;
    };

    const TTranslationEntry* entries = nullptr;
    std::size_t entryCount = 0;
    // The entries' stamp (NewEntriesStamp); 0: none, the entries are compared one by one.
    std::uint64_t entriesStamp = 0;
    std::vector<TLegMatrix> matrices; // by class
    std::vector<TNode> nodes;
    // What nodes were worked out from.
    const TTranslationEntry* indexedEntriesData = nullptr;
    std::uint64_t indexedStamp = 0;
    std::vector<TTranslationEntry> indexedEntries;
    std::vector<TLegMatrix> indexedMatrices;

    void Index()
    {
        // A decoding after another over the same node list and matrices, the search's every
        // one, finds its nodes worked out already.
        if (IndexStands())
            return;
        indexedEntriesData = entries;
        indexedStamp = entriesStamp;
        indexedEntries.assign(entries, entries + entryCount);
        indexedMatrices = matrices;
        nodes.resize(entryCount);
        for (std::size_t node = 0; node < entryCount; ++node)
            nodes[node] = {
                LegRowOf(entries[node], matrices.size(),
                         [this](int32_t c) { return matrices[static_cast<std::size_t>(c)]; }),
                LegColumnOf(entries[node])};
    }
    // True when nodes were worked out from these very entries and matrices (their places and
    // sizes: what the cells hold does not matter to a row or a column). A stamped list that
    // kept its stamp, place and size is not compared entry by entry.
    bool IndexStands() const
    {
        if (indexedEntries.size() != entryCount || indexedMatrices.size() != matrices.size())
            return false;
        for (std::size_t c = 0; c < matrices.size(); ++c)
            if (matrices[c].cells != indexedMatrices[c].cells ||
                matrices[c].nodes != indexedMatrices[c].nodes)
                return false;
        if (entriesStamp == 0)
            return EntriesStand();
        const bool stands = entriesStamp == indexedStamp && entries == indexedEntriesData;
        assert(!stands || EntriesStand()); // a writer that took no new stamp
        return stands;
    }
    // True when the entries are those nodes were worked out from, compared one by one.
    bool EntriesStand() const
    {
        static_assert(std::has_unique_object_representations_v<TTranslationEntry>,
                      "entries compare as bytes");
        return indexedEntries.size() == entryCount &&
               (entryCount == 0 ||
                std::memcmp(entries, indexedEntries.data(), entryCount * sizeof(*entries)) == 0);
    }
    // The cell of the leg in the matrix of the first node, or null when either has no place there.
    [[gnu::always_inline]] const TDistanceCell* Find(int fromNode, int toNode) const
    {
        const std::size_t count = nodes.size();
        if (static_cast<std::size_t>(fromNode) >= count ||
            static_cast<std::size_t>(toNode) >= count)
            return nullptr;
        return LegCellAt(nodes[static_cast<std::size_t>(fromNode)].row,
                         nodes[static_cast<std::size_t>(toNode)].column);
    }
};

// What the demand and fleet models ask of the distance matrices. The routing library implements
// it over its node list and matrices; nothing installed means no matrices.
class CModelDistances
{
  public:
    virtual ~CModelDistances() = default;

    // True once the matrices of the plan are built.
    virtual bool MatricesExist() const = 0;
    // Kilometres and driving minutes from one planning node to another, through the matrix that
    // holds the first node. False when either node has no place in the matrices.
    virtual bool GetKmAndMinutes(int fromNode, int toNode, float& km, int& minutes) const = 0;
    // A hint that the leg is asked for soon: large matrices bring its cell into the caches
    // meanwhile. Nothing is read or checked.
    virtual void PrefetchLeg(int /*fromNode*/, int /*toNode*/) const {}
    // Position of a speed level among the first matrix's levels; -1 without a matrix or level.
    virtual int FindSpeedLevel(int speedLevelId) const = 0;
    // The number of nodes of the first matrix; 0 without one.
    virtual int GetFirstMatrixNodeCount() const { return 0; }
    // Fills view with the matrices' cells, whose legs are GetKmAndMinutes's. False when they
    // can't be read so: the legs are asked one by one.
    virtual bool FillLegView(TLegView& /*view*/) const { return false; }
};
