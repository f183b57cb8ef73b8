#pragma once

#include <cstdint>
#include <vector>

// What the assignment chooser is asked for.
enum class TAssignmentChoiceKind
{
    // One order to a pair, with a trip and a sub-trip.
    order,
    // A whole trip (its orders, in trip order) to a pair, with a trip number.
    trip,
    // Several orders to a pair.
    orders,
    // One pair for every trip of a pair (the orders are the pair's, the proposal the pair).
    pair,
    // Several pairs for one order (the rejections of an order); the answer is `pairs`.
    severalPairs,
};

// What the chooser shows and proposes. Rows are rows of the program-wide lists.
struct TAssignmentRequest
{
    TAssignmentChoiceKind kind = TAssignmentChoiceKind::order;
    // The orders concerned, in the order shown (a trip's in trip order, repeats once).
    std::vector<int> orders;
    // The pair proposed (the selected one, or the trip's own); -1 none.
    int proposedPair = -1;
    // Trip number and sub-trip proposed; 0 none.
    int proposedTrip = 0;
    int proposedSubtrip = 0;
    // A fixed assignment proposed (the order is "ASSIGNED" 2).
    bool proposedFixed = false;
};

// What the planner chose; meaningful only when the chooser was closed with OK.
struct TAssignmentChoice
{
    // The chosen pair's row; -1 none.
    int pair = -1;
    // Trip number and sub-trip chosen; 0 none.
    int trip = 0;
    int subtrip = 0;
    // Fixed: the orders get "ASSIGNED" 2 rather than 1.
    bool fixed = false;
    // The trip is closed after the assignment ("CloseTrip"; only with a trip number).
    bool closeTrip = false;
    // The pairs chosen in the several-pairs kind.
    std::vector<int> pairs;
    // The rejection reasons (REJECT_* bits) of the chosen pair for the orders; 0 none.
    std::uint32_t rejectionReasons = 0;
};

// The assignment chooser: a pair (and a trip and sub-trip) for an order, a trip or a list of
// orders, or several pairs. The plan views supply the window; tests install a fake.
class AssignmentChooser
{
  public:
    virtual ~AssignmentChooser() = default;

    // Shows the chooser for `request`; false when cancelled (then `choice` is not to be read).
    virtual bool DoModal(const TAssignmentRequest& request, TAssignmentChoice& choice) = 0;
};
