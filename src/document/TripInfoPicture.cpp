/*
 * Gathers what one trip carries into a plain content structure, then turns that structure into
 * rectangles for a given drawing size. BuildTripInfo looks up the trip and hands it to BuildTanks
 * or BuildSeats according to the kind. The layout functions work from the content alone, so a new
 * size needs no second look at the plan. Tank loads refer to products by row number and seat boxes
 * refer to stops by position; TripPastelColor maps such numbers to colours.
 */
#include "document/TripInfoPicture.h"

#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr ColorRef kPastels[12] = {
    MakeRgb(255, 204, 153), MakeRgb(255, 153, 221), MakeRgb(179, 255, 179), MakeRgb(255, 230, 128),
    MakeRgb(204, 221, 255), MakeRgb(236, 179, 255), MakeRgb(255, 209, 179), MakeRgb(204, 255, 204),
    MakeRgb(255, 230, 204), MakeRgb(204, 230, 255), MakeRgb(255, 255, 204), MakeRgb(255, 221, 204),
};

// The trailer of the trip's vehicle, from its first order stop; a trip without orders still
// shows its vehicle's empty compartments or seats. A published plan's stops name no vehicle: the
// pair's own trailer is taken then.
const CTrailer* TripTrailer(const CTrip& trip, const CTrailer* pairTrailer)
{
    const CLorry* lorry = nullptr;
    for (const CStopPoint& stop : trip.stops) {
        if (stop.lorry == nullptr)
            continue;
        if (stop.HasOrder())
            return stop.lorry->trailer;
        if (lorry == nullptr)
            lorry = stop.lorry;
    }
    // The pair's trailer is used only when no stop names a vehicle. A named vehicle without a
    // trailer yields null, which both builders check for.
    return lorry != nullptr ? lorry->trailer : pairTrailer;
}

// Keeps line order and repeats a product found on two lines: A, B, A gives "A|B|A". An order
// without lines gives an empty string.
std::string JoinProducts(const COrder& order)
{
    std::string joined;
    for (int line = 0; line < order.lines.GetSize(); ++line) {
        if (line > 0)
            joined += '|';
        joined += order.lines[line]->productName;
    }
    return joined;
}

// Binary search, so the rows must already be sorted by product with the same string comparison. A
// name without a row gives -1.
int ProductIndex(const std::vector<TTripProductRow>& products, const std::string& name)
{
    const auto found = std::lower_bound(
        products.begin(), products.end(), name,
        [](const TTripProductRow& row, const std::string& key) { return row.product < key; });
    return found != products.end() && found->product == name
               ? static_cast<int>(found - products.begin())
               : -1;
}

// The order a stop serves; null for a stop that serves none, and for one that only names its
// order, such as the wait for a closed customer's next open day.
const COrder* ServedOrder(const CStopPoint& stop, const TOrderScope& scope)
{
    return stop.HasOrder() && IsOrderStopType(stop.type) ? scope.Resolve(stop.order) : nullptr;
}

void BuildTanks(const CTrip& trip, const TOrderScope& scope, const CTrailer* pairTrailer,
                TTripInfoContent& content)
{
    std::vector<std::string> names;
    for (const CStopPoint& stop : trip.stops) {
        const COrder* order = ServedOrder(stop, scope);
        if (order == nullptr)
            continue;
        // One row per served stop, so an order served at two stops is listed twice. The -1 keeps
        // the row white, since colours belong to products in this picture.
        content.customers.push_back({order->customer.location.name, JoinProducts(*order), -1});
        for (int line = 0; line < order->lines.GetSize(); ++line)
            names.push_back(order->lines[line]->productName);
    }
    // Sorting puts duplicates side by side, where unique can drop them, and gives ProductIndex the
    // order it needs. The rows must be final before the tanks are read, because loads store row
    // numbers.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (std::string& name : names)
        content.products.push_back({std::move(name), 0.0f});

    const CTrailer* trailer = TripTrailer(trip, pairTrailer);
    // Without a trailer the customers and products stay listed, with totals of 0 and no
    // compartments.
    if (trailer == nullptr)
        return;
    // What each order line has still to take of the loads shared by several orders.
    std::unordered_map<const COrderLine*, float> lineLeft;
    for (int tank = 0; tank < trailer->tanks.GetSize(); ++tank) {
        TTankContent& compartment = content.tanks.emplace_back();
        compartment.capacity = trailer->tanks[tank]->capacity;
        // The trip may hold fewer load lists than the trailer has tanks; the remaining
        // compartments keep their capacity and stay empty.
        const CProductsInTank* loads =
            tank < trip.productsInTanks.GetSize() ? trip.productsInTanks[tank] : nullptr;
        if (loads == nullptr)
            continue;
        for (int entry = 0; entry < loads->GetSize(); ++entry) {
            const COrderLine* line = (*loads)[entry];
            const float volume = entry < loads->quantities.GetSize() ? loads->quantities[entry] : 0;
            if (line == nullptr)
                continue;
            const int product = ProductIndex(content.products, line->productName);
            // A load whose product has no row is kept with -1: it still takes up room in the
            // compartment but adds to no total.
            compartment.loads.push_back({product, volume});
            if (product < 0)
                continue;
            if (line->representedLines.GetSize() <= 1) {
                content.products[static_cast<std::size_t>(product)].total += volume;
                continue;
            }
            // Shares the load among the represented lines of the same product, each up to its own
            // volume. With lines of 300 and 500, a first tank of 600 takes 300 + 300 and a second
            // of 400 takes the last 200, so the total is 800 and the other 200 is not counted.
            float left = volume;
            for (int index = 0; index < line->representedLines.GetSize() && left > 0; ++index) {
                const COrderLine* own = line->representedLines[index];
                if (own == nullptr || own->productName != line->productName)
                    continue;
                // The full volume is entered only the first time a line is met; later loads, in
                // this tank or another, find what is left.
                float& ownLeft = lineLeft.try_emplace(own, own->volume).first->second;
                const float taken = std::min(left, ownLeft);
                ownLeft -= taken;
                left -= taken;
                content.products[static_cast<std::size_t>(product)].total += taken;
            }
        }
    }
}

void BuildSeats(const CTrip& trip, const TOrderScope& scope, const CTrailer* pairTrailer,
                TTripInfoContent& content)
{
    const CTrailer* trailer = TripTrailer(trip, pairTrailer);
    const int seatCount =
        trailer != nullptr ? std::max(0, static_cast<int>(trailer->capacity[0])) : 0;
    // A missing trailer or a negative capacity gives no boxes, yet the customers are still listed.
    content.seats.assign(static_cast<std::size_t>(seatCount), -1);
    int seated = 0;
    for (int position = 0; position < trip.GetStopCount(); ++position) {
        const CStopPoint& stop = trip.stops[static_cast<std::size_t>(position)];
        const COrder* order = ServedOrder(stop, scope);
        if (order == nullptr)
            continue;
        const float passengers = order->lines.header.totalQuantity;
        // The colour index is the stop's position in the whole trip, counting stops that serve no
        // order, and the same number marks its seat boxes.
        content.customers.push_back(
            {trv::FormatC("%s (PAX %d)", order->customer.location.name.c_str(),
                          static_cast<int>(passengers)),
             JoinProducts(*order), position});
        if (passengers <= 0)
            continue;
        // Whole boxes: the next customer starts on a box of its own.
        const int boxes = static_cast<int>(std::ceil(passengers));
        for (int box = seated; box < seated + boxes && box < seatCount; ++box)
            content.seats[static_cast<std::size_t>(box)] = position;
        // Advances by the full count even past the last seat. With 8 seats, 6 taken and 4 to
        // place, boxes 6 and 7 are filled, seated becomes 10 and later customers get no box.
        seated += boxes;
    }
}

} // namespace

ColorRef TripPastelColor(int k)
{
    // The second modulo brings negative k into range: -1 gives entry 11. White for -1 is therefore
    // not decided here.
    return kPastels[((k % 12) + 12) % 12];
}

TTripPictureKind TripPictureKindOfProgram()
{
    const CUserParameters& parameters = UserParameters();
    if (parameters.QuantitiesControl != 0 && parameters.Tanks != 0)
        return TTripPictureKind::tanks;
    if (parameters.ApuraHorarioFactoriaHastaElFinal != 0)
        return TTripPictureKind::seats;
    return TTripPictureKind::none;
}

TTripInfoContent BuildTripInfo(const CTruckTrips& plan, int trip, const TOrderScope& scope,
                               TTripPictureKind kind, const CTrailer* pairTrailer)
{
    TTripInfoContent content;
    content.kind = kind;
    // When no trip is found, the content keeps the requested kind with empty lists.
    const CTrip* found = trip >= 0 ? plan.GetTrip(trip) : nullptr;
    if (found == nullptr)
        return content;
    if (kind == TTripPictureKind::tanks)
        BuildTanks(*found, scope, pairTrailer, content);
    else if (kind == TTripPictureKind::seats)
        BuildSeats(*found, scope, pairTrailer, content);
    return content;
}

std::vector<TTankBar> LayOutTanks(const TTripInfoContent& content, int width, int height)
{
    std::vector<TTankBar> bars;
    const int count = static_cast<int>(content.tanks.size());
    float largest = 0;
    for (const TTankContent& tank : content.tanks)
        largest = std::max(largest, tank.capacity);
    // A positive largest capacity is needed below, where bar heights are divided by it.
    if (count == 0 || largest <= 0)
        return bars;
    const int bottom = height - 10;
    const int pitch = width / (count + 1);
    const int barWidth = pitch / 2;
    // Centres the bars on multiples of the pitch: width 500 with 4 tanks gives pitch 100, bar
    // width 50 and a first x of 75. A tank skipped for lack of capacity still advances x, leaving
    // a gap, so a bar's index may differ from its tank's.
    int x = pitch - barWidth / 2;
    for (int index = 0; index < count; ++index, x += pitch) {
        const TTankContent& tank = content.tanks[static_cast<std::size_t>(index)];
        if (tank.capacity <= 0)
            continue;
        TTankBar& bar = bars.emplace_back();
        // The largest tank reaches from the base line to the top edge and the others scale to it:
        // with bottom 190, a tank of 500 beside one of 1000 is 95 high.
        const int barHeight = static_cast<int>(static_cast<int>(bottom * tank.capacity) / largest);
        bar.bar = {x, bottom - barHeight, barWidth, barHeight};
        bar.capacity = tank.capacity;
        float level = 0;
        for (const TTankLoad& load : tank.loads) {
            const float below = level;
            level += load.volume;
            // Both edges come from running levels, so stacked fills meet without rounding gaps. In
            // a bar 100 high with capacity 1000, two loads of 255 end at 25 and 51, giving fills
            // of 25 and 26.
            const auto heightOf = [&](float volume) {
                return std::clamp(static_cast<int>(barHeight * volume / tank.capacity), 0,
                                  barHeight);
            };
            const int top = bottom - heightOf(level);
            const int base = bottom - heightOf(below);
            // Loads too small for a pixel, or lying wholly above the bar's top, get no fill.
            if (base > top)
                bar.fills.push_back({{x, top, barWidth, base - top}, load.product});
        }
        // Not clamped, unlike the fills: 1200 loaded in 1000 gives 120.
        bar.fillPercent = level / tank.capacity * 100.0f;
    }
    return bars;
}

std::vector<TSeatBox> LayOutSeats(const TTripInfoContent& content, int width, int height)
{
    std::vector<TSeatBox> boxes;
    const int count = static_cast<int>(content.seats.size());
    if (count == 0)
        return boxes;
    // Leaves a margin of one pitch on the left: 10 seats at width 400 give pitch 100 and columns
    // at x 100, 200 and 300.
    const int pitch = width / ((count + 4) / 4 + 1);
    const int rowHeight = (height - 4) / 5;
    const int boxWidth = std::min(pitch - 5, 76);
    boxes.reserve(content.seats.size());
    // Fills each column downwards before starting the next: seat 5 is in the second column, second
    // row.
    for (int seat = 0; seat < count; ++seat)
        boxes.push_back(
            {{pitch + (seat / 4) * pitch, (seat % 4 + 1) * rowHeight, boxWidth, rowHeight - 10},
             content.seats[static_cast<std::size_t>(seat)]});
    return boxes;
}
