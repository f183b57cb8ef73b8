#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class CModelDistances;
class COrder;
class IGenEngine;
struct TLegView;

// A cluster: the indexes of its orders, in the order they joined.
using TCluster = std::vector<unsigned>;

// The orders of one matrix class and their clusters while they merge. Clusters keep their
// relative order: a merge appends the later cluster's orders to the earlier one's.
struct TClusterGroup
{
    int matrixClass = 0;
    std::vector<TCluster> clusters;
};

// Agglomerative clustering of the orders on road km relative to their warehouse km: near orders
// come out next to each other. Orders of different matrix classes never meet (one group per
// class), and the closest pair is searched over the whole group with ties to the lowest indexes,
// so the list is the same whatever the thread count.
class COrderClustering
{
  public:
    // No distance between two clusters.
    static constexpr float kNoDistance = std::numeric_limits<float>::max();

    // threadCount threads (at least 1) at the worker priority share the pair distances.
    COrderClustering(int threadCount, int threadPriority);
    ~COrderClustering();
    COrderClustering(const COrderClustering&) = delete;
    COrderClustering& operator=(const COrderClustering&) = delete;

    // The rows of sums that spare merged clusters the walk of their history hold at most
    // share * n * n floats for a group of n orders (0: none), and one row more that each merge
    // lends; 1/32 unless set. The clusters do not depend on it. Takes effect at the next
    // BuildInitialClusters.
    void SetSumRowShare(double share) { m_sumRowShare = share; }
    // Whether a group whose legs are all the same both ways keeps its sums one way (on unless
    // set). The clusters do not depend on it. Takes effect at the next BuildInitialClusters.
    void SetSymmetryCheck(bool check) { m_symmetryCheck = check; }
    // A loop of less work (in distances) runs on the calling thread; 1 << 12 unless set. A loop
    // on the team costs a few thousand distances on a quiet machine and many times that when
    // other work holds its members off their processors. A higher bound kept most merges of a
    // few thousand orders on one thread but made 50,000 orders' clustering slower (48 s against
    // 27 s, quiet). The clusters do not depend on it.
    void SetParallelWork(double work) { m_parallelWork = work; }

    // Clusters the program-wide orders and appends the plannable ones to list, cluster by
    // cluster; in drip mode every listed order is deactivated (the drip feed brings it back).
    void ClusterOrders(std::vector<int>& list, bool dripMode);
    // Clusters the program-wide orders into Groups(), each group's tables given back as it ends.
    void Cluster();

    // ---- Steps ---------------------------------------------------------------------------------
    // One group per matrix class, each order with a node a cluster of its own, by order index.
    void BuildInitialClusters();
    // The distance of the clusters at positions a and b (a before b) of the group; depotMean
    // receives their mean warehouse km (at least 0.01). kNoDistance when some pair of their
    // orders has none.
    double ClusterDistance(int a, int b, int group, double& depotMean) const;
    // The mean distance over every ordered pair of different clusters of the group (pairs without
    // a distance left out); depotMean the mean of their depot means.
    double MeanClusterDistance(int group, double& depotMean);
    // The closest pair of the group, a before b, ties to the lowest a then b; false when no pair
    // has a distance.
    bool FindClosestClusters(int& a, int& b, int group) const;
    // Merges the cluster at position b into the one at a (a before b) and updates the distances.
    void MergeClusters(int a, int b, int group);
    // Every plannable order, group by group, cluster by cluster.
    void CollectClusteredOrders(std::vector<int>& list, bool dripMode) const;
    // Every order of every group learns its cluster's position within its group.
    void StoreClusterNumbers() const;

    const std::vector<TClusterGroup>& Groups() const { return m_groups; }
    // The loops handed to the thread team so far: each pays the team's start and wait.
    long long TeamLoops() const { return m_teamLoops; }
    // Whether the group keeps its sums one way: its legs are the same both ways.
    bool SumsOneWay(int group) const;
    // Empties the groups and their distance tables.
    void Clear();

  private:
    struct TGroupTables;
    struct TRowSums;
    struct TRowScan;

    void ClusterGroup(int group);
    // The best later partner of each cluster of ids, by scanning its row.
    void ScanRows(TGroupTables& tables, const std::vector<int>& ids) const;
    // ScanRows in three steps: the parts of the rows, one part's scan, the rows' candidates.
    void PlanScan(const TGroupTables& tables, std::vector<int> ids, TRowScan& scan) const;
    void ScanPart(const TGroupTables& tables, TRowScan& scan, std::size_t part) const;
    void FinishScan(TGroupTables& tables, const TRowScan& scan) const;
    // The mean distance of the group's clusters; the first scan also finds every row's partners.
    void MeasureRows(TGroupTables& tables, bool firstScan) const;
    // The first scan's row at position row of a group whose clusters all have one order.
    void MeasureFirstRow(TGroupTables& tables, int row, TRowSums& sums) const;
    // The sums of the cluster with id kept become those of kept and gone together: with the
    // other merged clusters, and in its row of sums with the clusters of one order (a row of its
    // own where the budget allows, else one lent until the merge's scans are done).
    void MergeSums(TGroupTables& tables, int kept, int gone) const;
    // MergeSums' sums with the other merged clusters first .. last - 1.
    void MergeSlotSums(TGroupTables& tables, int kept, int gone, int keptSlot, bool fresh,
                       const std::vector<int>& others, std::size_t first, std::size_t last) const;
    // The rows' columns for the clusters of one order still alive only.
    void CompactColumns(TGroupTables& tables) const;
    // After a merge into kept, kept's row scanned and the rows ahead of gone whose best partner
    // may have changed: each compared with kept, or (rescans) to be scanned again.
    void UpdateBestPartners(TGroupTables& tables, int kept, int gone,
                            std::vector<int>& rescans) const;
    // body(begin, end) over the ranges of 0 .. count - 1, on the team when work (about one
    // distance each) pays for it, on this thread otherwise. Each index is one task's alone, so
    // the results do not depend on the threads.
    template <class Body> void ForRanges(std::int64_t count, double work, Body&& body) const;
    // body(task) for each task 0 .. count - 1 as ForRanges, a task at a time to whichever
    // thread is free: for tasks of unequal work.
    template <class Body> void ForTasks(std::int64_t count, double work, Body&& body) const;

    // Whether every leg between the group's nodes is the same both ways, to the bit.
    bool LegsSymmetric(const TGroupTables& tables) const;
    // The matrices' cells for the distances' reads, where they offer them.
    void ReadLegs(const CModelDistances* distances);

    int m_threadCount = 1;
    int m_threadPriority = 0;
    double m_sumRowShare;
    bool m_symmetryCheck = true;
    double m_parallelWork = 1 << 12;
    std::vector<TClusterGroup> m_groups;
    std::vector<TGroupTables> m_tables;
    std::unique_ptr<TLegView> m_legs;
    mutable std::unique_ptr<TRowScan> m_keptScan; // UpdateBestPartners' scan of kept's row
    mutable long long m_teamLoops = 0;
};

// The node an order is clustered by: its own, or in line mode the first line's when every line
// has one; -1 none.
int ClusterNode(const COrder& order);

// Appends the plannable orders to list with near orders next to each other; in drip mode the
// listed orders are deactivated. The engine's threads (one without an engine) share the
// distances. While a CClusteredAhead lives, the list outside drip mode comes from its clusters.
void ClusterOrders(IGenEngine* engine, std::vector<int>& list, bool dripMode = false);

// The orders clustered before the engine is made, for its first plan's insertion while this
// lives: the clustering's tables and the engine's genes and workspaces are never held at once.
// The orders must not change meanwhile.
class CClusteredAhead
{
  public:
    CClusteredAhead(int threadCount, int threadPriority);
    ~CClusteredAhead();
    CClusteredAhead(const CClusteredAhead&) = delete;
    CClusteredAhead& operator=(const CClusteredAhead&) = delete;

  private:
    std::vector<TClusterGroup> m_groups;
};
