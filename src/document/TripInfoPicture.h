#pragma once

#include "KLV/Utils.h"

#include <string>
#include <vector>

class CTrailer;
class CTruckTrips;
struct TOrderScope;

// What the trip information window shows of one trip, gathered once from the plan (while the
// caller may read it) and then painted at any size: the tank picture (the trailer's compartments
// with the products loaded in each) or the seat picture (the passengers in seat boxes), with the
// customers list and, for tanks, the products list. Nothing here knows Qt.

enum class TTripPictureKind
{
    none,
    tanks,
    seats,
};

// The pastel colour of product or stop k: the table's entry k mod 12.
ColorRef TripPastelColor(int k);

struct TTripCustomerRow
{
    std::string customer;
    std::string products; // joined by "|"
    int colorIndex = -1;  // -1: on white
};

struct TTripProductRow
{
    std::string product;
    float total = 0;
};

struct TTankLoad
{
    int product = -1; // into the products rows
    float volume = 0;
};

struct TTankContent
{
    float capacity = 0;
    std::vector<TTankLoad> loads;
};

struct TTripInfoContent
{
    TTripPictureKind kind = TTripPictureKind::none;
    std::vector<TTripCustomerRow> customers;
    std::vector<TTripProductRow> products; // sorted, each product once
    std::vector<TTankContent> tanks;
    // Seats: the colour index each box is filled with, -1 empty; one entry per seat.
    std::vector<int> seats;
};

// The picture the problem settings choose: tanks with quantities control and tanks, else seats
// with "ApuraHorarioFactoriaHastaElFinal", else none.
TTripPictureKind TripPictureKindOfProgram();

// The content of trip `trip` of the plan for the kind; an empty content outside the plan.
// `pairTrailer` is the pair's trailer, for stops that name no vehicle (a published plan's). Read
// by the document from the plan it published.
TTripInfoContent BuildTripInfo(const CTruckTrips& plan, int trip, const TOrderScope& scope,
                               TTripPictureKind kind, const CTrailer* pairTrailer = nullptr);

// ---- Geometry at a client size ------------------------------------------------------------------

struct TPictureRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TPictureRect&) const = default;
};

struct TTankFill
{
    TPictureRect rect; // clipped to the bar
    int product = -1;
};

struct TTankBar
{
    TPictureRect bar;
    std::vector<TTankFill> fills; // each load stacked on those below it
    float capacity = 0;
    float fillPercent = 0;
};

// The bars of the tanks; a compartment without capacity (or a trailer whose largest is 0) has
// none.
std::vector<TTankBar> LayOutTanks(const TTripInfoContent& content, int width, int height);

struct TSeatBox
{
    TPictureRect rect;
    int colorIndex = -1;
};

// The seat boxes, four to a column; none without seats.
std::vector<TSeatBox> LayOutSeats(const TTripInfoContent& content, int width, int height);
