#pragma once

#include "KLV/Utils.h"
#include "model/HeldApart.h"
#include "model/OrderLine.h"
#include "optimiser/TravelMinutes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct TLocationData;

// Warning bits of a vehicle and of its stops.
inline constexpr uint32_t kWarningBadAssignment = 0x20;
inline constexpr uint32_t kWarningRule = 0x40;

// What a check found against an order, held on the vehicle until the order's stop is recorded:
// its kind bits, its reason code and its text (built only in a detail evaluation).
struct TPendingWarning
{
    uint32_t flags = 0;
    int32_t reason = 0;
    CKeptApart<std::string> text;

    void Clear()
    {
        flags = 0;
        reason = 0;
        text.Empty();
    }
};

// With relations kept apart at their places ("RelacionadosNoCoincidentesEnCliente" 2 to 5): the
// orders a vehicle served in the evaluation and the minute of each, which moves with a later
// departure.
struct TServedRelations
{
    std::vector<int32_t> orders;
    std::vector<int32_t> minutes;
};

// The plain values of a trip's admission record, set back in one assignment.
struct TTripAdmissionFigures
{
    static constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

    int32_t tripGroup = 0;            // the group of the orders served, 0 none
    int32_t groupIndex = 0;           // their "GROUPING_INDEX", 0 none
    int32_t groupingNumber = -1;      // "AGRUPACION" of the trip, when positive
    int32_t classMark = 0;            // 1 after a last-order-of-trip order, 2 after a fixed one
    int32_t warehouse = -1;           // the warehouse the trip loads at; -1 none
    int32_t startSite = -1;           // the problem's site the trip starts from; -1 none
    int32_t deliveryEarliest = -1440; // the trip's delivery and collection windows
    int32_t deliveryLatest = 14400;   //
    int32_t collectionEarliest = -1440;
    int32_t collectionLatest = 14400;
    int32_t endLimits[2] = {14400, 14400};
    int32_t lastOrder = -1; // order indexes; -1 none
    int32_t lastDelivery = -1;
    int32_t lastCollection = -1;
    int32_t firstCollection = -1;
    int32_t platformDelivery = -1; // the delivery of the distribution-platform segment
    int32_t segmentReference = -1; // the order the current segment is measured from
    const TLocationData* lastCustomer = nullptr; // null while the trip has served no customer
    int32_t lastCustomerNode = -1;    // its node, as the problem holds it (never read through it)
    int32_t indivisibleNumber = 0;    //
    int32_t customers = 0;            // customers served in the trip
    int32_t customerLimit = kNoLimit; // the smallest limit of its orders
    int32_t productsOnBoard = 0;      // lines of the orders on board
    int32_t specialCodesOnBoard = 0;  //
    int32_t firstSequence = 0;        // "PREDETERMINATED_SEQ" of largest magnitude
    int32_t firstServiceMinute = kUnsetTime; //
    const COrder* loadedForDay = nullptr;    // its lines joined the day's at the trip's loading
    int32_t smallestMaxFirstLast = kNoLimit; // the orders' smallest "MAX_TIME_FIRST_LAST"
    float carried[3] = {0, 0, 0};            // quantity, volume and surface of the orders served
};

// What the admission checks know of a vehicle's current trip. One per home pair row in every
// workspace; a new trip starts it over without freeing its lists, so steady decoding allocates
// nothing. The vehicle's warnings and its day's lines outlive the trip. What only some rules or
// a detail evaluation use is held apart: most vehicles of most workspaces never make it.
struct TTripAdmission : TTripAdmissionFigures
{
    std::vector<uint8_t> specialCodeOnBoard; // by special code index
    std::vector<int32_t> sequenceValues;     // per sequence group: the largest magnitude served
    std::vector<int32_t> orders;             // served in the trip, in order
    // The lines served in the vehicle's day, with incompatibilities checked per day.
    CKeptApart<CTruckOrderLines> dayLines;
    CKeptApart<TServedRelations> served;
    // By last-trip group: loaded in an earlier trip (or in the tanks before the first one).
    CKeptApart<std::vector<uint8_t>> lastTripLoaded;
    CKeptApart<std::string> vehicleText; // the vehicle's warning text, detail only
    TPendingWarning pending;
    uint32_t vehicleFlags = 0;
    int32_t vehicleState = 0;
    bool lastTripLoadedKnown = false; // filled from the trailer's tanks once per evaluation

    TTripAdmission() = default;
    TTripAdmission(const TTripAdmission&) = default;
    TTripAdmission(TTripAdmission&&) noexcept = default;
    TTripAdmission& operator=(TTripAdmission&&) noexcept = default;
    // A decoding's state is copied for every vehicle at once (CopyDecodingState), most of these
    // lists empty on both sides: those are passed over without a call. Every member is copied
    // here: a new one goes here too.
    TTripAdmission& operator=(const TTripAdmission& other)
    {
        static_cast<TTripAdmissionFigures&>(*this) = other;
        AssignList(specialCodeOnBoard, other.specialCodeOnBoard);
        AssignList(sequenceValues, other.sequenceValues);
        AssignList(orders, other.orders);
        dayLines = other.dayLines;
        served = other.served;
        lastTripLoaded = other.lastTripLoaded;
        vehicleText = other.vehicleText;
        pending.flags = other.pending.flags;
        pending.reason = other.pending.reason;
        pending.text = other.pending.text;
        vehicleFlags = other.vehicleFlags;
        vehicleState = other.vehicleState;
        lastTripLoadedKnown = other.lastTripLoadedKnown;
        return *this;
    }

    // Back to an empty trip; the lists keep their storage and take the given sizes.
    void StartTrip(std::size_t specialCodes, std::size_t sequenceGroups)
    {
        static_cast<TTripAdmissionFigures&>(*this) = TTripAdmissionFigures{};
        specialCodeOnBoard.assign(specialCodes, 0);
        sequenceValues.assign(sequenceGroups, 0);
        orders.clear();
    }
    // Back to an empty trip of a vehicle without warnings (the start of an evaluation).
    void Reset(std::size_t specialCodes, std::size_t sequenceGroups)
    {
        StartTrip(specialCodes, sequenceGroups);
        ClearDayLines();
        served.Empty();
        lastTripLoadedKnown = false;
        vehicleFlags = 0;
        vehicleState = 0;
        vehicleText.Empty();
        pending.Clear();
    }
    // A new day: products that may not meet within a day may meet again.
    void ClearDayLines()
    {
        if (CTruckOrderLines* lines = dayLines.Held())
            lines->Clear();
    }

  private:
    template <class TList> static void AssignList(TList& to, const TList& from)
    {
        if (!to.empty() || !from.empty())
            to = from;
    }
};

// A sequence value's magnitude.
inline int32_t Magnitude(int32_t value)
{
    return value < 0 ? -value : value;
}
