// The key sets of places: the warehouse (entity kind 14), the locations-table entry (entity kind
// 13) and the location (entity kind 12), which is written but never read.

#include "model/Locations.h"
#include "model/VariableBuilders.h"
#include "model/VariableRegistration.h"
#include "model/WareHouses.h"
#include "params/TrevantorVariables.h"

using namespace model_variables;

// Binds each WAREHOUSE_ key to a field of CWareHouse: its own members through VarMember, the
// fields of the location it holds through the at helper. No warehouse is read or written here. The
// calls only hand accessors, captions, defaults and usage bits to keys, so a field that is renamed
// or moved has to be followed up in this list.
void InitWarehouseVariables(CTrevantorVariables& catalogue, CTrevantorVariablesKeys& keys)
{
    // One member pointer cannot name a field inside a nested structure, so LocationMember takes
    // two: first the warehouse's location, then the field wanted inside it.
    auto at = [](auto member) { return LocationMember(&CWareHouse::location, member); };
    // Widths are asked for under the origin keys, so a warehouse text shares the limit of the
    // matching origin text. The catalogue has to be able to answer for those keys when this runs.
    auto width = [&](const char* key) { return catalogue.GetMaxChars(key); };
    // The default of -1 keeps a number of docks that was not given apart from a stated 0.
    keys.AddInt("WAREHOUSE_AVAILABLE_DOCKS", VarMember(&CWareHouse::availableDocks),
                "AvailableDocks", "", -1, 0, kReadWrite);
    keys.AddInt("WAREHOUSE_MINIMUM_PRODUCT_LOAD", VarMember(&CWareHouse::minimumProductLoad),
                "MinimumProductLoad", "", 0, 0, kShown);
    keys.AddString("WAREHOUSE_ID", at(&TLocationData::id), width("ORIGIN_ID"), "", "", "", 0,
                   kReadWrite);
    keys.AddString("WAREHOUSE_CODE", at(&TLocationData::code), width("ORIGIN_CODE"), "FactoryCode",
                   "", "", 0, kShown | VAR_USE_LEADING_SECOND);
    // The dock code belongs to the warehouse itself and not to its location, hence VarMember. It
    // takes its width from ORIGIN_CODE, as WAREHOUSE_CODE does, so a change of that limit reaches
    // both.
    keys.AddString("WAREHOUSE_DOCK_CODE", VarMember(&CWareHouse::dockCode), width("ORIGIN_CODE"),
                   "DockCode", "", "", 0, kShown | VAR_USE_LEADING_SECOND);
    keys.AddString("WAREHOUSE_NAME", at(&TLocationData::name), width("ORIGIN_NAME"), "FactoryName",
                   "", "", 0, kShownSecond);
    keys.AddString("WAREHOUSE_CITY", at(&TLocationData::city), width("ORIGIN"), "FactoryTown", "",
                   "", 0, kShownSecond);
    keys.AddString("WAREHOUSE_CP", at(&TLocationData::postcode), width("CP_ORIGIN"),
                   "FactoryPostcode", "", "", 0, kShownSecond);
    keys.AddString("WAREHOUSE_STREET", at(&TLocationData::street), width("ORIGIN_STREET"),
                   "FactoryAddress1", "", "", 0, kShownSecond);
    keys.AddInt("WAREHOUSE_COUNTRY", at(&TLocationData::country), "FactoryCountry", "", -1, 0,
                kShownSecond);
    keys.AddCoordinates("WAREHOUSE_COORDINATES",
                        Names({"WAREHOUSE_LONGITUDE", "WAREHOUSE_LATITUDE", "WAREHOUSE_HEIGHT"}),
                        at(&TLocationData::coordinates), "WareHouse Coordinates",
                        "WareHouseCoordinatesExplanation", 0, kShownSecond, 12345678);
    keys.AddString("WAREHOUSE_NODE_CODE", at(&TLocationData::nodeCode), width("ORIGIN_NODE_CODE"),
                   "", "", "", 0, kReadWrite);
    // The visit time defaults to kUnsetTime, so a time that was not given stays distinct from 0
    // minutes. Parking and cleaning times simply default to 0.
    keys.AddInt("WAREHOUSE_TIME", at(&TLocationData::serviceMinutes), "TimeInFactoryMin",
                "TimeInFactoryExplanation", kUnsetTime, 0, kShown);
    keys.AddInt("WAREHOUSE_PARKING_TIME", at(&TLocationData::parkingMinutes),
                "ParkingTimeInFactoryMin", "ParkingTimeInFactoryExplanation", 0, 0, kShown);
    keys.AddString("WAREHOUSE_FEEDBACK_CODE", at(&TLocationData::feedbackCode),
                   width("ORIGIN_NODE_CODE"), "WarehouseFeedbackCode", "", "", 0, kReadWrite);
    keys.AddInt("WAREHOUSE_INODENUMBER", at(&TLocationData::nodeIndex), "", "", -1, 0, kReadWrite);
    keys.AddString("WAREHOUSE_PHONE_NUMBER", at(&TLocationData::phoneNumber),
                   width("ORIGIN_PHONE_NUMBER"), "FactoryPhoneNumber", "", "", 0, kShownSecond);
    keys.AddInt("WAREHOUSE_CLEAN_TIME", at(&TLocationData::cleaningMinutes),
                "CleanTimeInFactoryMin", "CleanTimeInFactoryExplanation", 0, 0, kShown);
    keys.AddFloat("WAREHOUSE_PERCENT_REDUCE_CAPACITY",
                  VarMember(&CWareHouse::capacityReducePercent), "PercentReduceCapacity",
                  "PercentReduceCapacityExplanation", 0, 0, 0, kShown);
    // The timetable lies one level down, so a lambda reaches it. The explicit auto& return type is
    // needed: without it the lambda would return a copy of the opening hours instead of the field
    // itself.
    keys.AddTimeTable(
        "WAREHOUSE_TIMETABLE", Names({"WAREHOUSE_START_TIME", "WAREHOUSE_END_TIME"}),
        VarTimeTableField<CWareHouse>([](auto& w) -> auto& { return w.location.openingHours; }),
        "OpeningTimesFactory", "", 0, kShownSecond, -MinutesPerDay, -1, -1);
    keys.AddWordList("WAREHOUSE_FIXED_TIME_HOURS", VarMember(&CWareHouse::fixedTimes),
                     "TimeInFactorySusceptibleFixTime", "", 0, 0, kShown);
    keys.AddRequirements("WAREHOUSE_REQUIREMENTS", VarMember(&CWareHouse::requirements), "", "", 0,
                         kShown);
}

// Binds the LOCATION_ keys to CLocation, whose place fields sit in its data member.
// InitLocationVariables registers many of the same key names for a bare TLocationData, so a change
// to a shared key usually has to be weighed in both functions.
void InitLocationEntryVariables(CTrevantorVariables& catalogue, CTrevantorVariablesKeys& keys)
{
    auto at = [](auto member) { return LocationMember(&CLocation::data, member); };
    auto width = [&](const char* key) { return catalogue.GetMaxChars(key); };
    // The type is a member of the table entry itself and not of its data, so it bypasses the at
    // helper. This key has no counterpart in InitLocationVariables.
    keys.AddInt("LOCATION_TYPE", VarMember(&CLocation::locationType), "", "", -1, 0, kReadWrite);
    keys.AddString("LOCATION_ID", at(&TLocationData::id), width("LOCATION_ID"), "", "", "", 0,
                   kReadWrite);
    keys.AddString("LOCATION_CODE", at(&TLocationData::code), width("LOCATION_CODE"), "", "", "", 0,
                   kReadWrite);
    keys.AddString("LOCATION_NAME", at(&TLocationData::name), width("LOCATION_NAME"), "", "", "", 0,
                   kReadWrite);
    keys.AddString("LOCATION_STREET", at(&TLocationData::street), width("LOCATION_STREET"), "", "",
                   "", 0, kReadWrite);
    keys.AddString("LOCATION_SUBURB", at(&TLocationData::suburb), width("LOCATION_SUBURB"), "", "",
                   "", 0, kReadWrite);
    keys.AddInt("LOCATION_STREETNR", at(&TLocationData::streetNumber), "", "", 0, 0, kReadWrite);
    keys.AddInt("LOCATION_COUNTRY", at(&TLocationData::country), "Country", "", -1, 0, kReadWrite);
    keys.AddString("LOCATION_CITY", at(&TLocationData::city), width("LOCATION_CITY"), "", "", "", 0,
                   kReadWrite);
    // The width key is LOCATION_PC although the variable is LOCATION_CP. InitLocationVariables
    // uses the same pair of names, so the two keep one limit.
    keys.AddString("LOCATION_CP", at(&TLocationData::postcode), width("LOCATION_PC"), "", "", "", 0,
                   kReadWrite);
    // Every entry of the locations table states its times.
    keys.AddInt("LOCATION_TIME", at(&TLocationData::serviceMinutes), "", "", kUnsetTime, 3, kShown);
    keys.AddInt("LOCATION_PARKING_TIME", at(&TLocationData::parkingMinutes), "", "", 0, 3, kShown);
    // The feedback code is limited here by the width of LOCATION_CODE, whereas
    // InitLocationVariables asks for LOCATION_FEEDBACK_CODE.
    keys.AddString("LOCATION_FEEDBACK_CODE", at(&TLocationData::feedbackCode),
                   width("LOCATION_CODE"), "LocationFeedbackCode", "", "", 0, kReadWrite);
    keys.AddString("LOCATION_PHONE_NUMBER", at(&TLocationData::phoneNumber),
                   width("LOCATION_PHONE_NUMBER"), "", "", "", 0, kReadWrite);
    keys.AddCoordinates("LOCATION_COORDINATES",
                        Names({"LOCATION_LONGITUDE", "LOCATION_LATITUDE", "LOCATION_HEIGHT"}),
                        at(&TLocationData::coordinates), "Location Coordinates",
                        "LocationCoordinatesExplanation", 0, kShownSecond, 12345678);
    // With 1440 minutes in a day the last three numbers are -1440, 2879 and 2880.
    // InitLocationVariables passes the same three for its timetable.
    keys.AddTimeTable(
        "LOCATION_TIMETABLE", Names({"LOCATION_START_TIME", "LOCATION_END_TIME"}),
        VarTimeTableField<CLocation>([](auto& e) -> auto& { return e.data.openingHours; }), "", "",
        0, kReadWrite, -MinutesPerDay, 2 * MinutesPerDay - 1, 2 * MinutesPerDay);
    // The window's two ends live in one deliveryWindow field but carry a key name each. kUnsetTime
    // is passed last, and the numeric arguments match those in InitLocationVariables.
    keys.AddTimeWindow(
        "LOCATION_DELIVERY_TIME_WINDOW",
        Names({"LOCATION_DELIVERY_START_TIME", "LOCATION_DELIVERY_END_TIME"}),
        VarTimeWindowField<CLocation>([](auto& e) -> auto& { return e.data.deliveryWindow; }), 0,
        14390000, 14400000, "OpeningServiceTime", "", 0, kReadWrite, kUnsetTime);
}

// Binds the LOCATION_ keys straight to TLocationData, so plain member pointers are enough and no
// nested access is needed. LOCATION_CLUSTER and LOCATION_NODE_CODE exist only in this set,
// LOCATION_TYPE only in the one for table entries.
void InitLocationVariables(CTrevantorVariables& catalogue, CTrevantorVariablesKeys& keys)
{
    auto width = [&](const char* key) { return catalogue.GetMaxChars(key); };
    // The usual bits for this set are writing and showing. The id and the feedback code pass
    // kReadWrite instead.
    constexpr int kWrittenShown = VAR_USE_WRITE | VAR_USE_SHOWN;
    // The typed member pointer lets the compiler reject a field that is not a string. The width
    // key is separate from the variable's key because the two can differ, as for LOCATION_CP and
    // LOCATION_PC.
    auto text = [&](const char* key, std::string TLocationData::*member, const char* caption,
                    int usage, const char* widthKey) {
        keys.AddString(key, VarMember(member), width(widthKey), caption, "", "", 0, usage);
    };
    // Here the default comes before the caption, the reverse of AddInt. The usage is fixed to
    // kWrittenShown, so an integer key with other bits has to call AddInt directly.
    auto integer = [&](const char* key, int32_t TLocationData::*member, int defaultValue,
                       const char* caption) {
        keys.AddInt(key, VarMember(member), caption, "", defaultValue, 0, kWrittenShown);
    };
    text("LOCATION_CODE", &TLocationData::code, "Code", kWrittenShown, "LOCATION_CODE");
    text("LOCATION_NAME", &TLocationData::name, "Name", kWrittenShown, "LOCATION_NAME");
    text("LOCATION_CITY", &TLocationData::city, "Town", kWrittenShown, "LOCATION_CITY");
    text("LOCATION_CP", &TLocationData::postcode, "PostalCode", kWrittenShown, "LOCATION_PC");
    text("LOCATION_STREET", &TLocationData::street, "Address1", kWrittenShown, "LOCATION_STREET");
    text("LOCATION_SUBURB", &TLocationData::suburb, "Suburb", kWrittenShown, "LOCATION_SUBURB");
    integer("LOCATION_STREETNR", &TLocationData::streetNumber, 0, "Address2");
    integer("LOCATION_CLUSTER", &TLocationData::cluster, 0, "Cluster");
    integer("LOCATION_COUNTRY", &TLocationData::country, -1, "Country");
    keys.AddCoordinates("LOCATION_COORDINATES",
                        Names({"LOCATION_LONGITUDE", "LOCATION_LATITUDE", "LOCATION_HEIGHT"}),
                        VarMember(&TLocationData::coordinates), "Location Coordinates",
                        "LocationCoordinatesExplanation", 0, kWrittenShown | VAR_USE_SHOWN_SECOND,
                        12345678);
    text("LOCATION_NODE_CODE", &TLocationData::nodeCode, "NodeCode", kWrittenShown,
         "LOCATION_NODE_CODE");
    text("LOCATION_ID", &TLocationData::id, "", kReadWrite, "LOCATION_ID");
    // As in the table entries, a visit time that was not given is kUnsetTime, while a missing
    // parking time counts as 0.
    integer("LOCATION_TIME", &TLocationData::serviceMinutes, kUnsetTime, "TimeIn");
    integer("LOCATION_PARKING_TIME", &TLocationData::parkingMinutes, 0, "ParkingTimeIn");
    text("LOCATION_FEEDBACK_CODE", &TLocationData::feedbackCode, "LocationFeedbackCode", kReadWrite,
         "LOCATION_FEEDBACK_CODE");
    text("LOCATION_PHONE_NUMBER", &TLocationData::phoneNumber, "PhoneNumber", kWrittenShown,
         "LOCATION_PHONE_NUMBER");
    keys.AddTimeTable("LOCATION_TIMETABLE", Names({"LOCATION_START_TIME", "LOCATION_END_TIME"}),
                      VarTimeTable(&TLocationData::openingHours), "LocationTime", "", 0,
                      kWrittenShown, -MinutesPerDay, 2 * MinutesPerDay - 1, 2 * MinutesPerDay);
    keys.AddTimeWindow("LOCATION_DELIVERY_TIME_WINDOW",
                       Names({"LOCATION_DELIVERY_START_TIME", "LOCATION_DELIVERY_END_TIME"}),
                       VarTimeWindow(&TLocationData::deliveryWindow), 0, 14390000, 14400000,
                       "OpeningServiceTime", "", 0, kWrittenShown, kUnsetTime);
}
