/*
 * Decides for address fields which message key, filter text and node check kind apply, and whether
 * a location differs from its snapshot. The functions keep no state; the name filter and the node
 * check kind read "OnlyOneLocationType" at each call, so both follow the same setting.
 */
#include "model/LocationLookup.h"

#include "KLV/FetchFilter.h"
#include "params/Parameters.h"
#include "platform/Text.h"

const char* LocationKindKey(int kind)
{
    switch (kind) {
    case LOCATION_FIELDS_CUSTOMER:
        return "LocsCustomerDest";
    case LOCATION_FIELDS_LOADING_POINT:
        return "LocsLoadingPoint";
    case LOCATION_FIELDS_VEHICLE_BASE:
        return "LocsVehicleBase";
    default:
        return "Undefined";
    }
}

const char* MissingCodeMessageKey(int kind)
{
    switch (kind) {
    case LOCATION_FIELDS_LOADING_POINT:
        return "NotAbleToCheckWithoutAPickUpName";
    case LOCATION_FIELDS_VEHICLE_BASE:
        return "NotAbleToCheckWithoutADepotName";
    // An unknown kind gets the customer message, whereas LocationKindKey answers "Undefined".
    default:
        return "NotAbleToCheckWithoutACustomerCode";
    }
}

bool SameLookupText(std::string_view typed, std::string_view previous)
{
    return trv::ToUpper(typed) == trv::ToUpper(previous);
}

std::string LocationNameFilter(int kind, const std::string& name)
{
    const std::string nameCondition = "LOCATION_NAME=" + QuoteFilterValue(name);
    if (UserParameters().OnlyOneLocationType)
        return nameCondition;
    // The enum's number goes into the condition as it is: a loading point gives LOCATION_TYPE=1,
    // so renumbering the kinds changes what is selected.
    return "LOCATION_TYPE=" + std::to_string(kind) + " AND " + nameCondition;
}

int NodeCheckKind(int kind)
{
    // The node check's "any kind" (kLocationAnyKind of the routing layer).
    constexpr int anyKind = 3;
    return UserParameters().OnlyOneLocationType ? anyKind : kind;
}

bool LocationChanged(const TLocationData& location, const TLocationData& snapshot)
{
    return !SameLookupText(location.code, snapshot.code) ||
           !SameLookupText(location.name, snapshot.name) || !location.IsSameLocation(snapshot);
}

void ClearGeographicIdentity(TLocationData& location)
{
    // The address text stays; IsLocated is false afterwards.
    location.reference = -1;
    location.nodeCode.clear();
    location.coordinates.longitude = kNotLocatedCoordinate;
    location.coordinates.latitude = kNotLocatedCoordinate;
}
