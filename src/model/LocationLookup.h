#pragma once

#include "model/Locations.h"

#include <string>
#include <string_view>

// The rules of the address fields of the editor pages, apart from their widgets: which kind of
// place a page edits, when a typed code or name is looked up, the condition a name is looked up
// by, and what a changed address loses.

// The kinds of place a page edits (the node check's kinds).
enum LocationFieldsKind : int
{
    LOCATION_FIELDS_CUSTOMER = 0,
    LOCATION_FIELDS_LOADING_POINT = 1,
    LOCATION_FIELDS_VEHICLE_BASE = 2,
};

// The dictionary key that names a kind in the location chooser; "Undefined" for other values.
const char* LocationKindKey(int kind);
// The message key when the check finds no code on a page of the kind.
const char* MissingCodeMessageKey(int kind);

// Whether a typed code or name is the one loaded last, case ignored: nothing to look up.
bool SameLookupText(std::string_view typed, std::string_view previous);

// The condition that selects the locations-table rows of a name (and kind, unless
// "OnlyOneLocationType"), the name written as the filter language quotes it.
std::string LocationNameFilter(int kind, const std::string& name);

// The kind the node check takes for a page's kind: every kind at once with
// "OnlyOneLocationType".
int NodeCheckKind(int kind);

// Whether the location is no longer the one loaded: its code, name or address differ, case
// ignored.
bool LocationChanged(const TLocationData& location, const TLocationData& snapshot);

// A changed address no longer stands where it stood: no identifier, no node, not located.
void ClearGeographicIdentity(TLocationData& location);
