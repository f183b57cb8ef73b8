/*
 * Writes menus and planned trips as JSON text for remote clients. Menus go through one recursive
 * function that appends to a shared string, each level writing its own brackets. Trips are written
 * by walking vehicles, trips and stops, matching the plan's rows with the vehicle pairs of the
 * same index.
 */
#include "services/WebServiceMenus.h"

#include "KLV/Geodesy.h"
#include "KLV/Utils.h"
#include "document/PlanMenus.h"
#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "platform/Text.h"
#include "services/WebServiceTexts.h"

#include <string_view>
#include <vector>

namespace {

// A label as the menu's 1000-character buffer holds it: at most 999 bytes, never cut inside a
// character.
constexpr size_t kLabelLimit = 999;

std::string_view CutLabel(std::string_view label)
{
    if (label.size() <= kLabelLimit)
        return label;
    size_t end = kLabelLimit;
    // label[end] is the first byte dropped; if it is a UTF-8 continuation byte, the cut would
    // split a character. With a three-byte character at 998 to 1000, end falls from 999 to 998 and
    // the whole character goes.
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
        --end;
    return label.substr(0, end);
}

void AppendItems(std::string& out, const std::vector<TMenuItem>& items)
{
    if (items.empty()) {
        out += "[]";
        return;
    }
    // Starts false so that the first position always writes an object, even for a separator; that
    // puts the '[' in the text exactly once.
    bool afterSeparator = false;
    for (size_t position = 0; position < items.size(); ++position) {
        const TMenuItem& item = items[position];
        const char prefix = position == 0 ? '[' : ',';
        const bool submenu = !item.items.empty();
        // A submenu takes -1 whatever its own id, so neither an id of 0 nor an excluded one turns
        // it into a separator.
        const int command = submenu ? -1 : item.id;
        // Commands 5, 32824, a separator and 7 come out as command 5, one separator object and
        // command 7.
        if (item.separator || command == 0 || IsWebExcludedCommand(command)) {
            if (!afterSeparator) {
                out += prefix;
                out += "{\"separator\":true}";
            }
            afterSeparator = true;
            continue;
        }
        out += prefix;
        out += "{\"label\":";
        AppendQuoted(out, CutLabel(item.text));
        out += trv::FormatC(",\"commandID\":%d", command);
        if (!item.enabled)
            out += ",\"disabled\":true";
        if (submenu) {
            out += ",\"items\":";
            AppendItems(out, item.items);
        }
        out += '}';
        afterSeparator = false;
    }
    out += ']';
}

} // namespace

bool IsWebExcludedCommand(int command)
{
    // Show route, print the panel, no combining with the previous order, all rejections.
    return command == 32824 || command == 33093 || command == 33128 || command == 32810;
}

std::string GetMenuText(const TMenu& menu)
{
    std::string text;
    AppendItems(text, menu.items);
    return text;
}

std::string GetTripsLines(const TPlanSnapshot* plan)
{
    // Strict JSON: a comma between two elements, none after the last.
    std::string text = "[";
    const CLorriesDrivers& pairs = Resources().pairs;
    // Each row indexes both the plan and the pairs, so the smaller count bounds the loop. Without
    // a plan it is 0 and the null pointer is never followed.
    const int vehicles = plan != nullptr ? std::min(plan->PairCount(), pairs.GetSize()) : 0;
    for (int row = 0; row < vehicles; ++row) {
        if (row > 0)
            text += ',';
        text += trv::FormatC("{\"Vehicle\":%d,\"Color\":\"#%s\",\"Trips\":[", row,
                             ColorToHex(pairs[row]->GetColor()).c_str());
        bool firstTrip = true;
        for (const TSnapshotTrip& trip : plan->PairTrips(row)) {
            // A trip whose stops are all left out still writes "[]", so trips keep their positions
            // in the array.
            text += firstTrip ? "[" : ",[";
            firstTrip = false;
            bool first = true;
            for (const TSnapshotStop& stop : plan->TripStops(trip)) {
                // A place never located has no point to draw (its coordinates hold the marker).
                if (stop.place == nullptr ||
                    stop.place->coordinates.longitude == kNotLocatedCoordinate)
                    continue;
                const TGeoCoordinate& point = stop.place->coordinates;
                text += trv::FormatC("%s{\"point\":[%f,%f],\"name\":", first ? "" : ",",
                                     point.longitude, point.latitude);
                AppendQuoted(text, stop.place->name);
                text += trv::FormatC(",\"type\":%d}", stop.kind);
                // Cleared only once a stop is written, so places skipped at the start of a trip
                // leave no leading comma.
                first = false;
            }
            text += ']';
        }
        text += "]}";
    }
    return text + "]";
}
