#pragma once

#include "model/Locations.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CCheckedNodesList;
class CLocator;
class CPlanLocations;
class CRouting;
class CSchNodesList;

// Location kinds of the node collection.
inline constexpr int kLocationCustomer = 0;  // an order's or order line's delivery point
inline constexpr int kLocationWarehouse = 1; // an order's origin, a warehouse
inline constexpr int kLocationBase = 2;      // a truck's or driver's base, a transport card
inline constexpr int kLocationAnyKind = 3;   // every kind in one map ("OnlyOneLocationType")

// What the node check reads of a collected location. The collection lives as long as the plan
// (the next check and the vehicle pane read it): a whole location record would also hold times,
// opening hours and phone for every place. The fields are named as the location's.
struct TCollectedLocation
{
    struct TPoint
    {
        double longitude = kNotLocatedCoordinate; // degrees
        double latitude = kNotLocatedCoordinate;
    };

    TCollectedLocation() = default;
    // Takes the fields the check reads.
    TCollectedLocation(const TLocationData& location);
    bool IsLocated() const;

    std::string id;
    std::string code;
    std::string name;
    std::string city;
    std::string postcode;
    std::string suburb;
    std::string street;
    std::string feedbackCode;
    std::string nodeCode;
    TPoint coordinates;
    int32_t country = -1;
    int32_t streetNumber = 0;
    int32_t nodeIndex = -1;
};

// A location's place in the collection order: its kind and its stored record (a map's records
// stay where they are while others are added).
struct TLocationKey
{
    int kind = kLocationCustomer;
    TCollectedLocation* location = nullptr;
};

// The plan's locations by kind and upper-cased code, the order the codes were first met in and
// the collection's messages. With "OnlyOneLocationType" every kind is kept in the first map.
struct TCollectedLocations
{
    TCollectedLocations() = default;
    // The order points into the maps.
    TCollectedLocations(const TCollectedLocations&) = delete;
    TCollectedLocations& operator=(const TCollectedLocations&) = delete;

    std::array<std::unordered_map<std::string, TCollectedLocation>, 3> maps;
    std::vector<TLocationKey> order;
    std::vector<std::string> errors;

    void Clear();
    std::unordered_map<std::string, TCollectedLocation>& Map(int kind);
    // The stored location of the code; null when none.
    TCollectedLocation* Find(int kind, const std::string& code);
};

// What the node check needs of the windows; the application shell fills it, headless there is
// none.
class CNodeCheckUi
{
  public:
    virtual ~CNodeCheckUi() = default;
    virtual void EnableMainWindow(bool enable) = 0;
    // The locator pane is created when needed and shown.
    virtual void ShowLocatorPane() = 0;
    // The locator pane's list is filled again from the locator's entries.
    virtual void RefillLocatorList() = 0;
    // Offers the unresolved nodes of the check and their candidates. In single choice the
    // chosen candidate's postcode and city are handed back. True when every node was resolved.
    virtual bool ChoosePossibleNodes(CCheckedNodesList& checked, const CSchNodesList& nodes,
                                     bool singleChoice, std::string& postcode,
                                     std::string& city) = 0;
};

// What the node check reads of the plan's document.
struct TNodeCheckHost
{
    CPlanLocations* plan = nullptr;
    // The document's locator; the check geocodes through it in locator mode.
    CLocator* locator = nullptr;
    bool locatorMode = true;
    // 3 and 4 are road routing; the check refuses any other outside locator mode.
    int routingMethod = 3;
    // The map view's routing provider; null when none.
    CRouting* routing = nullptr;
    CNodeCheckUi* ui = nullptr;
    // The document's busy flags: a distance update, a node check.
    std::atomic<int> distancesBusy{0};
    std::atomic<int> nodeCheckBusy{0};
};

// How a node check runs.
struct TNodeCheckOptions
{
    bool noDialog = false; // no node error dialog
    bool silent = false;   // the locator pane stays hidden
    // Indexes given before stay: new points are numbered after the previous list's last.
    bool keepIndexes = false;
    bool showPane = false; // the build shows the locator pane
};

// What a node check tells back.
struct TNodeCheckResult
{
    bool sameNodes = false;
    // Every collected location was left without a node.
    bool noneLocated = false;
    // Nodes numbered after the previous list's last.
    int added = 0;
    // Fresh index -> final index, when indexes are kept and the nodes changed.
    std::vector<int> translation;
};
