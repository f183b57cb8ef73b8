#pragma once

#include "KLV/Geodesy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CClasificacionNodos;
class CDistancesArray;
class CLocator;
class CPlanLocations;
struct TCollectedLocation;
struct TCollectedLocations;
struct TLocationData;
struct TNodeCheckHost;
struct TNodeCheckOptions;
struct TNodeCheckResult;

// One planning node: a point a vehicle can drive to.
class CNode
{
  public:
    enum State
    {
        STATE_NEW = 0,
        STATE_IN_USE = 1,
        STATE_RESET = 2,
        STATE_ADDED = 3,
    };

    // Postcode, city, feedback code and point of the location (a location record or the node
    // check's copy of one); its node code when it has one.
    template <typename Location> void SetFromLocation(const Location& location)
    {
        postcode = location.postcode;
        city = location.city;
        feedbackCode = location.feedbackCode;
        x = savedX = location.coordinates.longitude;
        y = savedY = location.coordinates.latitude;
        if (!location.nodeCode.empty())
            nodeCode = location.nodeCode;
    }
    // Postcode, city and point into the location; the node code becomes its identifier.
    void ApplyToLocation(TLocationData& location) const;
    bool HasPoint() const;
    // Both coordinate differences squared at most 1e-10.
    bool IsSamePoint(double otherX, double otherY) const;

    std::string postcode;
    std::string city;
    std::string feedbackCode;
    double x = kNotLocatedCoordinate; // longitude, degrees
    double y = kNotLocatedCoordinate; // latitude, degrees
    double savedX = kNotLocatedCoordinate;
    double savedY = kNotLocatedCoordinate;
    std::string nodeCode;
    int state = STATE_NEW;
};

// Travel figures measured between customer zones, read from "CUSTOMER_FEEDBACK_BY_ZONES".
struct TFeedbackTable
{
    static constexpr int kNoTime = -1;
    static constexpr int kNoDifferential = 2147483647;
    static constexpr int kNoDistance = -1;

    std::vector<std::string> firstZones;
    std::vector<std::string> secondZones;
    // firstZones x secondZones cells, first-zone position x second-zone count + second position.
    std::vector<int> times;
    std::vector<int> differentials;
    std::vector<int> distances;

    void Clear();
    // Position of a zone in its list, -1 when absent.
    int FindFirstZone(const std::string& zone) const;
    int FindSecondZone(const std::string& zone) const;
    // The zone lists must already hold both zones.
    void Set(const std::string& firstZone, const std::string& secondZone, int minutes,
             int differentialMinutes, int km);
};

// The plan's planning nodes: the index in the list is the node's identity shared by locations
// and matrices; slots may be empty.
class CSchNodesList
{
  public:
    CSchNodesList();
    virtual ~CSchNodesList();
    CSchNodesList(const CSchNodesList&) = delete;
    CSchNodesList& operator=(const CSchNodesList&) = delete;

    // Deletes every node and the collected locations; maximum index -1.
    virtual void RemoveAll();
    // Same length and, slot by slot, both empty or both the same point.
    virtual bool SameNodes(const CSchNodesList& other) const;
    // Deep copy of the nodes, empty slots kept, and of the maximum index; the collected
    // locations are not copied and stay.
    void CopyNodes(const CSchNodesList& other);

    int GetSize() const { return static_cast<int>(m_nodes.size()); }
    int GetMaxIndex() const { return m_maxIndex; }
    // Null for an empty slot or an index outside the list.
    const CNode* GetNode(int index) const;
    CNode* GetNode(int index);

    // The first node in index order at the location's point; -1 when none or not located.
    int FindNode(const TLocationData& location) const;
    int FindPoint(double x, double y) const;
    // A new empty node at the end.
    CNode* AddNewNode();
    // The node at an index, created (the list grown) when empty or past the end.
    CNode* GetOrCreateNode(int index);
    // The node of the location, a new one when none is at its point; -1 when the location has
    // neither postcode, city nor node code.
    int AddNode(const TLocationData& location);
    // Gives every location of the plan its node. False when an order's delivery location has
    // none.
    bool AssignAllNodes(CPlanLocations& plan);

    // The node file: one tab-separated line per index, numbers in the C locale.
    bool Save(const std::string& path) const;
    // Save to the plan's name with ".nod".
    bool Export(const std::string& planPath) const;
    // Appends the file's lines as nodes (a line whose first four fields are empty is an empty
    // slot); false when it cannot be read.
    bool Load(const std::string& path);
    // RemoveAll then Load.
    bool Init(const std::string& path);

    // The zone feedback table; false (traced) when its definition cannot be opened.
    bool ReadFeedBackCodesInformation();
    // Reads the feedback table and applies it to the program-wide matrices.
    bool ApplyFeedBackCodes();
    // Overrides matrix cells between nodes of different zones with the table's figures.
    void ApplyFeedBackTable(const CClasificacionNodos& translation,
                            std::vector<std::unique_ptr<CDistancesArray>>& matrices) const;
    TFeedbackTable& GetFeedbackTable() { return m_feedback; }

    // Collects the plan's locations by kind and code (NodesCheck.h); false when the planner
    // cancelled over two addresses with one code.
    bool CollectLocations(CPlanLocations& plan);
    // Files one location of the collection; false when the planner cancelled.
    bool AddLocation(int kind, const std::string& owner, const TLocationData& location);
    TCollectedLocations& Collected() { return *m_collected; }

    // Builds `fresh` from the collected locations (this list holds the previous nodes) and
    // gives the plan's locations their nodes. The number of nodes numbered after the previous
    // ones.
    int BuildNodes(TNodeCheckHost& host, const TNodeCheckOptions& options, CSchNodesList& fresh,
                   TNodeCheckResult& result, bool firstLocateBuild = false);
    // Translates every previous node in use to the first fresh node in use at its point; false
    // when one has none.
    bool UsedIn(const CSchNodesList& fresh, std::vector<int>& translation) const;
    // Builds, collects, geocodes through the locator and builds again: 2 while located entries
    // remain to be put right, 1 when none, -2 when cancelled.
    int LocateAndBuildNodes(TNodeCheckHost& host, const TNodeCheckOptions& options,
                            CSchNodesList& fresh, TNodeCheckResult& result);
    // Rebuilds and checks the plan's nodes into this list: -2 cancelled, 0 refused, 2 when
    // something is left to put right, else 1.
    int CheckTodayNodes(TNodeCheckHost& host, const TNodeCheckOptions& options,
                        TNodeCheckResult& result);
    // Checks one location (kind as collected); `chosen` tells whether it was located or a
    // candidate chosen.
    int CheckOneNode(TNodeCheckHost& host, int kind, TLocationData& location, bool& chosen);
    // Each fresh node to its translated index, then the result becomes this list.
    void RenumberFrom(const CSchNodesList& fresh, const std::vector<int>& translation);

  private:
    // Deletes every node; the collected locations stay.
    void ClearNodes();
    // Gives the location its node in this list: 1 when it is not located, else 0.
    int AddOneNodeToList(CLocator* locator, TCollectedLocation& location, int indexHint,
                         bool locatorMode, bool mark);
    bool AddNodesFromLocations(TCollectedLocations& collected, CLocator* locator, bool locatorMode,
                               bool mark);
    // Puts the node at the index (the list grown as needed); the spatial index stays current
    // when the slot was empty.
    CNode* PutNode(int index, std::unique_ptr<CNode> node);
    // The location's node at the index: a new one, or the one there overwritten.
    CNode* PutNode(int index, const TCollectedLocation& location);
    // The collected locations take the locator's data; `moved` gets those whose point changed.
    void RefreshFromLocator(CLocator& locator, bool keepIndexes, bool firstLocateBuild,
                            std::unordered_set<const TCollectedLocation*>& moved);
    void AddToLocator(CLocator& locator, bool keepIndexes);

    void SetSlot(int index, std::unique_ptr<CNode> node);
    // The spatial index answers FindPoint; any node handed out for change makes it stale.
    void InvalidateIndex() const { m_indexedCount = -1; }
    void IndexNode(int index) const;
    void RefreshIndex() const;

    std::vector<std::unique_ptr<CNode>> m_nodes;
    int m_maxIndex = -1;
    TFeedbackTable m_feedback;
    std::unique_ptr<TCollectedLocations> m_collected;

    mutable std::unordered_map<uint64_t, std::vector<int>> m_grid;
    // Points too far out for the grid's keys, by longitude: damaged files can hold many.
    mutable std::multimap<double, int> m_outsideGrid;
    mutable int m_indexedCount = 0;
};

// A node list with, per index, whether the node check accepted it and its candidate points.
class CCheckedNodesList : public CSchNodesList
{
  public:
    void RemoveAll() override;
    bool SameCheckedNodes(const CCheckedNodesList& other) const;
    // Appends a copy of a node (an empty node for null) with its checked flag.
    void AppendChecked(const CNode* node, bool checked);
    bool IsChecked(int index) const;
    // Nodes below both this list's and `nodes`' length that the check did not accept.
    int CountUnresolved(const CSchNodesList& nodes) const;

    // The candidate points the check offers for a node; null when it offers none.
    void SetCandidates(int index, std::unique_ptr<CSchNodesList> candidates);
    const CSchNodesList* GetCandidates(int index) const;
    // The unresolved nodes below both lengths, in index order; -1 past the last.
    int FirstUnresolved(const CSchNodesList& nodes) const;
    int NextUnresolved(const CSchNodesList& nodes, int index) const;
    // Moves every order and truck location at the node's postcode and city (compared exactly)
    // to the candidate; the number of locations changed.
    static int ApplyCandidate(CPlanLocations& plan, const CNode& node, const CNode& candidate);

  private:
    std::vector<uint8_t> m_checked;
    std::vector<std::string> m_texts;
    std::vector<std::unique_ptr<CSchNodesList>> m_candidates;
};

// The plan's path without its extension (the stem every file of the plan set is named by).
std::string PlanFileStem(const std::string& planPath);
