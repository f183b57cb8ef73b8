// The key sets of the demand model: the order (entity kind 1), its lines (kind 2) and the
// customer of an order or of a line (kind 15).

#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "model/VariableRegistration.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <limits>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace {

using namespace model_variables;

// Ties each column key to an accessor, the object that finds the value's address in an order, a
// line or a customer, and registers it with caption, default, width and usage. The templates at
// the top build accessors from member pointers; the three Init functions wrap the Add calls in
// short lambdas and run through the columns. An accessor works on a const entity to read and on a
// mutable one to write, and that difference decides whether shared or separately held data is
// merely looked at or opened for editing. Widths come from the catalogue and some order defaults
// from the user parameters, so both must be loaded before these functions run.
constexpr int kWrittenShown = VAR_USE_WRITE | VAR_USE_SHOWN;
constexpr int kLeadingSecond = kShown | VAR_USE_LEADING_SECOND;
// Passed in place of a catalogue width for texts that have no width key here, such as GROUP_ORDER
// or the product lists.
constexpr int kNoWidth = -1;
// Upper limits for the time windows below. The latest start lies 10000 under the latest end, so a
// window that starts as late as allowed still has room for an end after it.
constexpr int kTimeStartMax = 14390000;
constexpr int kTimeEndMax = 14400000;

// A member of one part of the order: its plan fields, its lines' header, its warehouse copy and
// that copy's place, its customer's place.
template <class Part, class Storage, class Reach>
TVarAccessorPtr Inside(Reach reach, Storage Part::*member)
{
    // Two steps find the value: reach picks the part, then member picks the field in it. Both are
    // captured by value because the accessor is used long after this call has returned. The
    // explicit auto& return matters, as plain auto would hand back a copy and the accessor would
    // point at a temporary.
    return VarNestedField<COrder>(
        [ reach, member ](auto& order) -> auto& { return reach(order).*member; });
}
template <class Storage> TVarAccessorPtr Plan(Storage TOrderPlanFields::*member)
{
    // The parameter is auto& so that one lambda serves a const order and a mutable one; the
    // constness carries through to the field that comes back.
    return Inside(
        [](auto& o) -> auto& { return o.plan; }, member);
}
template <class Storage> TVarAccessorPtr Header(Storage TOrderLinesHeader::*member)
{
    return Inside(
        [](auto& o) -> auto& { return o.lines.header; }, member);
}
template <class Storage> TVarAccessorPtr Lines(Storage COrderLines::*member)
{
    // Stops one level above Header: it reaches members of COrderLines itself, such as the summary
    // texts, while the totals sit one level deeper in lines.header.
    return Inside(
        [](auto& o) -> auto& { return o.lines; }, member);
}
// The warehouse copy: the order's own to write into, the shared one to read. Outside the order
// itself, so its fields have no fixed place in it.
template <class Order> auto& CopyOf(Order& order)
{
    // The choice has to be made at compile time. Order is deduced as const COrder or COrder, so
    // the branch not taken is dropped and the return type follows the remaining one. With a plain
    // if, both returns would have to agree on one type and a const order would have to compile
    // against Edit.
    if constexpr (std::is_const_v<Order>)
        return *order.wareHouse;
    else
        return order.wareHouse.Edit();
}
template <class Storage> TVarAccessorPtr Warehouse(Storage CWareHouse::*member)
{
    // Goes through CopyOf on every access instead of keeping an address, since Edit may give a
    // different object from the one read before. A pointer taken by a read should not be kept
    // across a write to the same order.
    return VarField<COrder>([member](auto& o) -> auto& { return CopyOf(o).*member; });
}
template <class Storage> TVarAccessorPtr WarehousePlace(Storage TLocationData::*member)
{
    return VarField<COrder>([member](auto& o) -> auto& { return CopyOf(o).location.*member; });
}
// A field held apart from the order: reading an order without it makes none.
template <class ReadPart, class EditPart> TVarAccessorPtr HeldPart(ReadPart read, EditPart edit)
{
    return VarField<COrder>([ read, edit ](auto& o) -> auto& {
        // The reference has to be stripped first: decltype(o) is const COrder& for a const order,
        // and is_const is false for any reference type. Without remove_reference_t the edit branch
        // would be picked for reads too, and its COrder& parameter cannot bind to a const order.
        if constexpr (std::is_const_v<std::remove_reference_t<decltype(o)>>)
            return read(o);
        else
            return edit(o);
    });
}
template <class Storage> TVarAccessorPtr Rare(Storage TOrderRareFields::*member)
{
    // Edit runs as soon as a place to write is asked for, before the value is known. Storing a
    // default or an empty list therefore opens the rare part just as a real value does, so callers
    // that only want to look must come in through a const order.
    return HeldPart(
        [member](const COrder& o) -> auto& { return o.rare.Read().*member; },
        [member](COrder & o) -> auto& { return o.rare.Edit().*member; });
}
TVarAccessorPtr TextOfOrder(int which)
{
    // Texts are picked by index, not by member pointer, so the compiler cannot catch a wrong
    // constant. A new text column needs its own index, or two keys will share one text.
    return HeldPart(
        [which](const COrder& o) -> auto& { return o.Text(which); },
        [which](COrder & o) -> auto& { return o.EditText(which); });
}
// The number of the order's lines, shown but never stored: the count lives in the list itself,
// so a value given to the column lands in a scratch copy and changes nothing.
class CLineCountAccessor : public CVarAccessor
{
  public:
    // Offers a place to write only when the entity yields an order through Get, and null
    // otherwise. The address is the same kind of scratch value that LocateRead returns, never part
    // of the order.
    void* Locate(const TEntityRef& entity) const override
    {
        return entity.Get<COrder>() ? Count(entity) : nullptr;
    }
    const void* LocateRead(const TEntityRef& entity) const override { return Count(entity); }
    // Must name the same type as the counter in Count, because the address travels as a bare void
    // pointer and this is what tells the caller how to interpret it.
    const std::type_info& StorageType() const override { return typeid(int32_t); }

  private:
    static int32_t* Count(const TEntityRef& entity)
    {
        // Uses Read even when called from Locate, since counting needs no write access to the
        // order.
        const COrder* order = entity.Read<COrder>();
        if (!order)
            return nullptr;
        // One counter per thread, so threads do not overwrite each other, but all orders on a
        // thread share it. Locate an order with 3 lines, then one with 5, and both pointers now
        // read 5. Copy the value out before the next call.
        thread_local int32_t count = 0;
        // Refreshed on each call, which is also what discards a number written into the scratch
        // copy earlier.
        count = order->lines.GetSize();
        return &count;
    }
};
template <class Storage> TVarAccessorPtr Place(Storage TLocationData::*member)
{
    // The place is part of the customer object, so the nested form fits here, unlike the
    // warehouse's place, which is reached through a separately held copy.
    return VarNestedField<CCustomer>([member](auto& c) -> auto& { return c.location.*member; });
}

} // namespace

// Registers the order's columns, including those of its loading warehouse. Defaults taken from the
// parameters are passed on as plain values at this moment, so a parameter changed later does not
// alter a default already registered; the key set would have to be built again.
void InitOrderVariables(CTrevantorVariables& catalogue, CTrevantorVariablesKeys& keys)
{
    const CUserParameters& parameters = UserParameters();
    // Looks up a width by a key that need not be the column's own. An unrelated-looking rename in
    // the catalogue can therefore affect a column here, above all the warehouse ones.
    auto width = [&](const char* key) { return catalogue.GetMaxChars(key); };
    auto text = [&](const char* key, int which, const char* caption, const char* explanation,
                    int usage, int chars) {
        keys.AddString(key, TextOfOrder(which), chars, caption, explanation, "", 0, usage);
    };
    // The accessor is moved on because each column owns a freshly built one; nothing here uses it
    // after the call.
    auto flag = [&](const char* key, TVarAccessorPtr member, int defaultValue, const char* caption,
                    const char* explanation = "", int usage = kShown) {
        keys.AddBool(key, std::move(member), caption, explanation, defaultValue, 0, usage);
    };
    // The minimum is -1 unless the caller says otherwise, because many columns use -1 as their
    // default and a higher floor would shut out that default. OBLIGATED_SAME_VEHICLE_TYPE is the
    // one that raises it to 0.
    auto integer = [&](const char* key, TVarAccessorPtr member, int defaultValue,
                       const char* caption, const char* explanation = "", int usage = kShown,
                       int minimum = -1) {
        keys.AddInt(key, std::move(member), caption, explanation, defaultValue, 0, usage, minimum);
    };
    // Full precision writes every decimal.
    auto decimal = [&](const char* key, TVarAccessorPtr member, float defaultValue,
                       const char* caption, const char* explanation = "", int usage = kShown,
                       bool fullPrecision = false) {
        keys.AddFloat(key, std::move(member), caption, explanation, defaultValue, 0,
                      fullPrecision ? 1 : 0, usage);
    };
    // Dates take no default from the caller: each starts from a default-constructed OleDate, and
    // all share the kShown usage.
    auto date = [&](const char* key, TVarAccessorPtr member, const char* caption) {
        keys.AddDate(key, std::move(member), caption, "", trv::OleDate(), 0, kShown);
    };

    // The one column here registered with the leading-second flag on top of kShown; the other
    // texts take kShown or kShownSecond.
    text("ORDER_CODE", ORDER_CODE, "ServiceCode", "", kLeadingSecond, width("ORDER_CODE"));
    integer("PARTITION_NUMBER", Plan(&TOrderPlanFields::partitionNumber), 0, "PartitionNumber", "",
            kShownSecond);
    text("SERVICE_COLOR", SERVICE_COLOR, "ServiceColor", "", kShown, width("SERVICE_COLOR"));
    text("SERVICE_COMMENTS1", SERVICE_COMMENTS1, "ServiceComments1", "", kShown,
         width("SERVICE_COMMENTS1"));
    text("SERVICE_COMMENTS2", SERVICE_COMMENTS2, "ServiceComments2", "", kShown,
         width("SERVICE_COMMENTS2"));
    flag("ORDER_DEACTIVATED", Plan(&TOrderPlanFields::deactivated), 0, "DeactivatedOrder",
         "DeactivatedServiceExplanation");
    flag("ORDER_USER_CHANGE_STATE", Plan(&TOrderPlanFields::changedByUser), 0, "UserChangeState");
    flag("ORDER_AVOID_UNLOAD", Plan(&TOrderPlanFields::avoidUnloading), 0, "EvitarDescargaOrder",
         "EvitarDescargaServiceExplanation");
    decimal("ORDER_BUDGET", Plan(&TOrderPlanFields::budget), 0, "OrderBudget", "", kShown, true);
    flag("DELETE_IF_EXISTS", Plan(&TOrderPlanFields::deleteIfExists), 0, "DeleteIfExists");

    // The order's own copy of its loading warehouse, under the warehouse's older width keys.
    keys.AddString("WAREHOUSE_ID", WarehousePlace(&TLocationData::id), width("ORIGIN_ID"), "", "",
                   "", 0, kReadWrite);
    keys.AddString("WAREHOUSE_CODE", WarehousePlace(&TLocationData::code), width("ORIGIN_CODE"),
                   "FactoryCode", "", "", 0, kShownSecond);
    keys.AddString("WAREHOUSE_DOCK_CODE", Warehouse(&CWareHouse::dockCode), width("ORIGIN_CODE"),
                   "DockCode", "", "", 0, kShownSecond);
    integer("WAREHOUSE_AVAILABLE_DOCKS", Warehouse(&CWareHouse::availableDocks), -1,
            "AvailableDocks", "", kReadWrite);
    keys.AddWordList("LISTA_PAX_DOCKS", Warehouse(&CWareHouse::docksPerSlot), "PaxDocsArray", "", 0,
                     0, kReadWrite);
    flag("ORDER_CONSIDER_DOCKS", Plan(&TOrderPlanFields::considerDocks), 0, "ConsiderDocks", "",
         kReadWrite);
    keys.AddString("WAREHOUSE_NAME", WarehousePlace(&TLocationData::name), width("ORIGIN_NAME"),
                   "FactoryName", "", "", 0, kShownSecond);
    keys.AddString("WAREHOUSE_CITY", WarehousePlace(&TLocationData::city), width("ORIGIN"),
                   "FactoryTown", "", "", 0, kShownSecond);
    keys.AddString("WAREHOUSE_CP", WarehousePlace(&TLocationData::postcode), width("CP_ORIGIN"),
                   "FactoryPostcode", "", "", 0, kShownSecond);
    keys.AddString("WAREHOUSE_STREET", WarehousePlace(&TLocationData::street),
                   width("ORIGIN_STREET"), "FactoryAddress1", "", "", 0, kShownSecond);
    integer("WAREHOUSE_COUNTRY", WarehousePlace(&TLocationData::country), -1, "FactoryCountry", "",
            kShownSecond);
    // One stored coordinates value spread over three columns. The names carry no tag beyond their
    // position, so the order longitude, latitude, height has to stay as it is, and it matches the
    // customer's coordinates further down.
    keys.AddCoordinates("WAREHOUSE_COORDINATES",
                        Names({"WAREHOUSE_LONGITUDE", "WAREHOUSE_LATITUDE", "WAREHOUSE_HEIGHT"}),
                        WarehousePlace(&TLocationData::coordinates), "WareHouse Coordinates",
                        "WareHouseCoordinatesExplanation", 0, kShownSecond, 12345678);
    keys.AddString("WAREHOUSE_NODE_CODE", WarehousePlace(&TLocationData::nodeCode),
                   width("ORIGIN_NODE_CODE"), "", "", "", 0, kReadWrite);
    // Defaults to kUnsetTime, while the parking and cleaning times default to 0. That keeps a
    // service time nobody gave apart from one given as zero minutes.
    integer("WAREHOUSE_TIME", WarehousePlace(&TLocationData::serviceMinutes), kUnsetTime,
            "TimeInFactoryMin", "TimeInFactoryExplanation");
    integer("WAREHOUSE_PARKING_TIME", WarehousePlace(&TLocationData::parkingMinutes), 0,
            "ParkingTimeInFactoryMin", "ParkingTimeInFactoryExplanation");
    keys.AddString("WAREHOUSE_FEEDBACK_CODE", WarehousePlace(&TLocationData::feedbackCode),
                   width("ORIGIN_NODE_CODE"), "WarehouseFeedbackCode", "", "", 0, kReadWrite);
    integer("WAREHOUSE_INODENUMBER", WarehousePlace(&TLocationData::nodeIndex), -1, "", "",
            kReadWrite);
    keys.AddString("WAREHOUSE_PHONE_NUMBER", WarehousePlace(&TLocationData::phoneNumber),
                   width("ORIGIN_PHONE_NUMBER"), "", "", "", 0, kReadWrite);
    integer("WAREHOUSE_CLEAN_TIME", WarehousePlace(&TLocationData::cleaningMinutes), 0,
            "CleanTimeInFactoryMin", "CleanTimeInFactoryExplanation");
    // The warehouse's own caption, as its key set shows it.
    decimal("WAREHOUSE_PERCENT_REDUCE_CAPACITY", Warehouse(&CWareHouse::capacityReducePercent), 0,
            "PercentReduceCapacity");

    integer("PREDETERMINATED_SEQ", Plan(&TOrderPlanFields::predeterminedSequence), 0,
            "OrdenDentroDelViaje", "OrdenDentroDelViajeDescription");
    flag("APLICAR_ORDEN_POR_DIA", Plan(&TOrderPlanFields::applyOrderPerDay), 0,
         "AplicarOrdenPorDia");
    text("GROUP_ORDER", GROUP_ORDER, "Nombre Grupo Ordenado", "Nombre Grupo Ordenado Explanation",
         kShown, kNoWidth);
    integer("PREDETERMINATED_SEQ_GROUP", Plan(&TOrderPlanFields::predeterminedSequenceGroup), 0,
            "OrdenDentroDelViajeGrupo", "OrdenDentroDelViajeGrupoDescription");
    integer("ASSIGNED", Plan(&TOrderPlanFields::assigned), 0, "Assigned", "AssigmedExplanation",
            kReadWrite);
    text("ASSIGNED_TRUCK", ASSIGNED_TRUCK, "AssignedTruck", "", kShown, width("ASSIGNED_TRUCK"));
    text("ASSIGNED_TRAILER", ASSIGNED_TRAILER, "AssignedTrailer", "", kShown,
         width("ASSIGNED_TRAILER"));
    text("ASSIGNED_DRIVER", ASSIGNED_DRIVER, "AssignedDriver", "", kShown,
         width("ASSIGNED_DRIVER"));
    text("ASSIGNED_ESCOBADO", ASSIGNED_ESCOBADO, "AssignedEscobado", "", kShown,
         width("ASSIGNED_ESCOBADO"));
    integer("ASSIGNED_TRIP", Plan(&TOrderPlanFields::assignedTrip), -1, "AssignedTrip");
    integer("ASSIGNED_SUBTRIP", Plan(&TOrderPlanFields::assignedSubtrip), -1, "AssignedSubtrip");
    flag("REAL_TIME_LOADED", Plan(&TOrderPlanFields::realTimeLoaded), 0, "RealTimeLoadedName",
         "RealTimeLoadedExplanation");
    integer("REAL_TIME_LOAD_POOL_NUMBER", Plan(&TOrderPlanFields::realTimeLoadPool), -1,
            "RealTimeLoadPoolNumber");
    flag("REAL_TIME_SERVED", Plan(&TOrderPlanFields::realTimeServed), 0, "RealTimeServedName",
         "RealTimeServedExplanation");
    // A single window in the plan fields fills two columns, start and end. Its lower limit is 0,
    // and kUnsetTime marks a side that has not been assigned.
    keys.AddTimeWindow(
        "ASSIGNED_WAREHOUSE_TIMETABLE",
        Names({"ASSIGNED_WAREHOUSE_START_TIME", "ASSIGNED_WAREHOUSE_END_TIME"}),
        VarTimeWindowField<COrder>([](auto& o) -> auto& { return o.plan.assignedLoadingWindow; }),
        0, kTimeStartMax, kTimeEndMax, "AssignedLoadingTimes", "", 0, kShown, kUnsetTime);
    date("FROM_DAY", Plan(&TOrderPlanFields::fromDay), "From");
    date("TO_DAY", Plan(&TOrderPlanFields::toDay), "To");
    date("PREFIXED_DAY", Plan(&TOrderPlanFields::prefixedDay), "PrefixedDay");
    // The opening hours belong to the warehouse copy, so they too go through CopyOf: reading
    // leaves the shared warehouse alone, and writing changes the hours for this order.
    keys.AddTimeTable(
        "WAREHOUSE_TIMETABLE", Names({"WAREHOUSE_START_TIME", "WAREHOUSE_END_TIME"}),
        VarTimeTableField<COrder>([](auto& o) -> auto& { return CopyOf(o).location.openingHours; }),
        "OpeningTimesFactory", "", 0, kShown, -MinutesPerDay, -1, -1);
    date("WAREHOUSE_FROM_DAY", Warehouse(&CWareHouse::dateFrom), "WarehouseFrom");
    date("WAREHOUSE_TO_DAY", Warehouse(&CWareHouse::dateTo), "WarehouseTo");
    // Takes its own accessor class because no int32_t member holds this number. The usage is
    // VAR_USE_SHOWN alone, without the write flag that the totals below carry.
    integer("NUM_LINEAS", std::make_shared<CLineCountAccessor>(), 0, "NumLineas", "",
            VAR_USE_SHOWN);

    // Totals and summaries the lines derive: written and shown, never read.
    decimal("TOTAL_QUANTITY", Header(&TOrderLinesHeader::totalQuantity), 0, "TotalQuantity1", "",
            kWrittenShown);
    decimal("TOTAL_VOLUME", Header(&TOrderLinesHeader::totalVolume), 0, "TotalVolume", "",
            kWrittenShown);
    decimal("TOTAL_SURFACE", Header(&TOrderLinesHeader::totalSurface), 0, "TotalSurface", "",
            kWrittenShown);
    // The largest float means no upper limit in practice, so an order without this value is not
    // capped. A default of 0 would turn a missing value into the tightest limit possible.
    decimal("ORDER_MAX_QUANTITY", Header(&TOrderLinesHeader::maximumQuantity),
            std::numeric_limits<float>::max(), "OrderMaxQuantity");
    decimal("ORDER_MIN_QUANTITY_TO_GROUP", Header(&TOrderLinesHeader::minimumQuantityToGroup), 0,
            "OrderMinQuantityToGroup");
    keys.AddString("LISTA_CANTIDADES", Lines(&COrderLines::quantitiesText), kNoWidth, "Cantidades",
                   "", "", 0, kWrittenShown);
    keys.AddString("LISTA_PRODUCTOS", Lines(&COrderLines::productsText), kNoWidth, "Productos", "",
                   "", 0, kWrittenShown);
    keys.AddString("LISTA_INFOS", Lines(&COrderLines::infosText), kNoWidth, "Infos", "", "", 0,
                   kWrittenShown);
    decimal("EXTRA_QUANTITY", Plan(&TOrderPlanFields::extraQuantity), 0, "OrderExtraQuantity", "",
            kShown, true);
    integer("TIENE_OTRO_PEDIDO_DE_REGRESO", Header(&TOrderLinesHeader::hasReturnOrder), 0,
            "TieneOtroPedidoDeRegreso", "", kWrittenShown);
    // Shown only, like NUM_LINEAS, but unlike that count it has real storage, in COrderLines.
    keys.AddString("PRODUCT_QUANTITIES_STRING", Lines(&COrderLines::productQuantitiesText),
                   width("PRODUCT_QUANTITIES_STRING"), "Products_Quantities_List",
                   "Products_Quantities_List_Explanation", "", 0, VAR_USE_SHOWN);
    flag("PUEDE_PARTIR", Header(&TOrderLinesHeader::maySplit), 0, "PuedePartir");
    keys.AddRequirements("ORDER_REQUIREMENTS", VarMember(&COrder::requirements), "", "", 0, kShown);
    keys.AddVariableOfKind("ORDER_INFORMATIVE_VALUES", VarMember(&COrder::informativeValues),
                           VAR_ORDER_INFO, "", "", 0, kShown);
    // The names have to be filled in before AddEnum receives them. They give the column its
    // choices, so their order has to agree with the order kind values stored in the plan.
    CSmartStringArray kindNames;
    COrder::GetOrderKindNames(kindNames);
    // An order that gives no kind becomes a collection when DeliveryProblem is exactly 1, and a
    // delivery for every other value, 0 and 2 alike.
    keys.AddEnum("ORDER_TYPE", Plan(&TOrderPlanFields::kind), kindNames, 0,
                 parameters.DeliveryProblem == 1 ? ORDER_COLLECTION : ORDER_DELIVERY, "ServiceType",
                 "", 0, kShown);
    // Four columns over one set of permission lists. As with the coordinates, the names are
    // matched by position: the two denied lists come first, resources before drivers, then the two
    // allowed lists in the same order. Reordering them would turn a ban into a permission.
    keys.AddItemsVariable("ALLOWED_AND_NON_RESOURCES", VAR_RESOURCE_PERMISSIONS,
                          Names({"NON_ALLOWED_RESOURCES", "NON_ALLOWED_DRIVERS",
                                 "ALLOWED_RESOURCES", "ALLOWED_DRIVERS"}),
                          kPermissionItems, VarField<COrder>([](auto& o) -> auto& {
                              // The lists are a base class of the order, not a member, so no
                              // member pointer can name them and the accessor has to go through
                              // the base instead.
                              return AsBase<CPermissionListsVariable>(o);
                          }),
                          width("PRODUCTS"), "", "", 0, kReadWrite);
    // Held in the rare fields, as are the return fares, the incompatible zones and WEBFLEETID.
    // Orders that use none of these need not carry storage for them.
    keys.AddFloatList("ORDER_FIXED_FARES", Rare(&TOrderRareFields::fixedFares), "OrderFixCost", "",
                      0, 0, kShown);
    keys.AddFloatList("ORDER_FIXED_FARES_RETURN", Rare(&TOrderRareFields::fixedReturnFares),
                      "OrderFixCostReturn", "", 0, 0, kShown);
    decimal("ORDER_FARE_KM_COST", Plan(&TOrderPlanFields::fareKmCost), 0, "OrderFareKmCost");
    decimal("ORDER_PAY_TO_DRIVER", Plan(&TOrderPlanFields::payToDriver), 0, "OrderPayToDriver");
    flag("NOTBESERVED_ALLOWED", Plan(&TOrderPlanFields::mayStayUnserved), 0, "NotBeServedAllowed");
    integer("ORDER_PRIORITY", Plan(&TOrderPlanFields::priority), 0, "OrderPriority");
    integer("ORDER_SERVED_FACTOR", Plan(&TOrderPlanFields::servedFactor), 0,
            "OrderServedPriorityFactor");
    flag("INVERT_CUSTOMERS", Plan(&TOrderPlanFields::invertCustomers), 0, "");
    flag("AUTO_ORDENAR_DESTINOS", Plan(&TOrderPlanFields::sortDestinations), 0, "");
    // One of three order flags that start switched on, with ORDER_APPLY_MARGEN_LLENADO and
    // AUTOASIGNABLE. Leaving the column out therefore means yes, and only an explicit 0 turns it
    // off.
    flag("AUTOFUSIONAR", Plan(&TOrderPlanFields::mergeAutomatically), 1, "Autofusionar");
    text("RELATION_CODE", RELATION_CODE, "RelationCode", "", kShown, width("RELATION_CODE"));
    integer("OBLIGATED_SAME_VEHICLE_TYPE", Plan(&TOrderPlanFields::sameVehicleType), 0,
            "ObligatedSameVehicleType", "", kShown, 0);
    integer("RELATION_CODE_ORDER", Plan(&TOrderPlanFields::relationPosition), -1,
            "RelationCodeOrder");
    integer("MIN_DAYS_BETWEEN_RELATIONED", Plan(&TOrderPlanFields::minimumDaysBetweenRelated), 0,
            "MinDaysBetweenRelationed");
    // With the minimum above at 0, a default of 10000 days leaves related orders practically free:
    // gaps of 0, 30 or 900 days all fall inside the range.
    integer("MAX_DAYS_BETWEEN_RELATIONED", Plan(&TOrderPlanFields::maximumDaysBetweenRelated),
            10000, "MaxDaysBetweenRelationed");
    // The default comes from the user's general setting, so an order that says nothing follows it,
    // and a value in the column overrides it for that order. TIME_TO_CHANGE_CITY works the same
    // way.
    integer("MAX_TIME_FIRST_LAST", Plan(&TOrderPlanFields::maximumMinutesFirstToLast),
            parameters.TiempoMaximoReparto, "MaxTimeFirstLast");
    integer("TIME_TO_CHANGE_CITY", Plan(&TOrderPlanFields::minutesToChangeCity),
            parameters.TimeToChangeCity, "TimeToChangeCity");
    integer("ORDER_PENA_SERVICE_BEFORE", Plan(&TOrderPlanFields::penaltyEarlyService), 1,
            "PenaServiceBefore");
    integer("ORDER_PENA_SERVICE_AFTER", Plan(&TOrderPlanFields::penaltyLateService), 1,
            "PenaServiceAfter");
    integer("ORDER_AGRUPATION_CODE", Plan(&TOrderPlanFields::groupingCode), -1,
            "OrderAgrupationCode");
    text("PREFIXED_RESOURCE", PREFIXED_RESOURCE, "PrefixedResource", "", kShown,
         width("PREFIXED_RESOURCE"));
    // Reduced to 0 or 1 because SchedulingTime is compared with 1 rather than used as a flag: a
    // setting of 2 gives 0 here. TimeWindowsIsArrivalAndLeave below is passed on as it stands.
    flag("LOAD_UNLOAD_SAME_DAY", Plan(&TOrderPlanFields::loadUnloadSameDay),
         parameters.SchedulingTime == 1 ? 1 : 0, "LoadUnloadSameDay");
    flag("ALLOW_PAST_DATES", Plan(&TOrderPlanFields::allowPastDates), 0, "AllowPastDates");
    // Not the count that NUM_LINEAS shows. This is a stored plan field with -1 for not given, so
    // it can differ from the real size of the line list.
    integer("ORDER_NUMBER_OF_LINES", Plan(&TOrderPlanFields::numberOfLines), -1,
            "OrderNumberOfLines", "", kShownSecond);
    flag("TIME_WINDOW_IS_ARRIVAL_AND_LEAVE", Plan(&TOrderPlanFields::windowIsArrivalAndLeave),
         parameters.TimeWindowsIsArrivalAndLeave, "TimeWindowIsArrivalAndLeave");
    text("ZONA_COMPATIBILIDAD", ZONA_COMPATIBILIDAD, "ZonaCompatibilidad", "", kShown,
         width("ZONA_COMPATIBILIDAD"));
    text("ZONA2", ZONA2, "Zona2", "", kShown, width("ZONA2"));
    text("GRUPO_ZONA", GRUPO_ZONA, "GrupoZona", "", kShown, width("GRUPO_ZONA"));
    keys.AddStringList("LISTA_ZONAS_INCOMPATIBILIDAD", Rare(&TOrderRareFields::incompatibleZones),
                       "ListaZonasIncompatibilidad", "", 0, kShown);
    // Defaults to 1, the neutral value for a factor, where the plain amounts around it default to
    // 0.
    decimal("ORDER_ZONA_SPEED_FACTOR", Plan(&TOrderPlanFields::zoneSpeedFactor), 1,
            "OrderZonaSpeedFactor");
    flag("CHECKED_BY_MANAGER", Plan(&TOrderPlanFields::checkedByManager), 0, "CheckedByManager");
    // The largest 32-bit integer, so the comparison with a real number of customers never limits
    // an order that left this out. MAX_SPECIAL_CODES does the same.
    integer("MAX_CLIENTS", Plan(&TOrderPlanFields::maximumCustomers), 2147483647, "MaxClients", "",
            kShownSecond);
    integer("MAX_SPECIAL_CODES", Plan(&TOrderPlanFields::maximumSpecialCodes), 2147483647,
            "MaxSpecialCodes", "", kShownSecond);
    text("SPECIAL_CODE", SPECIAL_CODE, "SpecialCode", "", kShown, width("SPECIAL_CODE"));
    flag("ORDER_APPLY_MARGEN_LLENADO", Plan(&TOrderPlanFields::applyFillMargin), 1,
         "ApplyMargenLlenado");
    text("ORDER_FARE_ID", ORDER_FARE_ID, "Order_Fare_Id", "Order_Fare_Id_Explanation", kShown,
         kNoWidth);
    decimal("ORDER_PALLET_WEIGHT", Plan(&TOrderPlanFields::palletWeight), 0, "OrderPalletWeight");
    text("ZONA_PEAJE", ZONA_PEAJE, "ZonaPeaje", "", kShown, width("ZONA_PEAJE"));
    // Here the largest integer is the default of an index, not of a limit. Code looking for a
    // missing toll zone has to test for this value, not for the -1 that columns such as
    // UNLOAD_SPEED_INDEX use.
    integer("ZONA_PEAJE_ID", Plan(&TOrderPlanFields::tollZoneIndex), 2147483647, "ZonaPeajeID", "",
            kShownSecond);
    decimal("PRECIO_PEAJE", Plan(&TOrderPlanFields::tollPrice), 0, "PrecioPeaje");
    text("SECCION_ORIGINAL", SECCION_ORIGINAL, "SeccionOrigen", "", kShown, kNoWidth);
    integer("ASSIGNED_CHANGED", Plan(&TOrderPlanFields::assignmentChanged), 0, "AssignedChanged");
    decimal("ORDER_DISTANCE_RETORNO_MAX", Plan(&TOrderPlanFields::maximumReturnDistance), 0.5f,
            "OrderDistanceRetornoMax");
    flag("NO_REDUCIR_CANTIDADES_SALIDA", Plan(&TOrderPlanFields::doNotReduceQuantities), 0,
         "NoReducirCantidades");
    flag("PRIORITARIO_REDUCIR_CANTIDADES_SALIDA", Plan(&TOrderPlanFields::reduceQuantitiesFirst), 0,
         "PrioritarioReducirCantidades");
    flag("LINEAS_ORDENADAS_POR_GENETICO", Plan(&TOrderPlanFields::linesOrderedBySortingEngine), 0,
         "LineasOrdenadasPorGenetico");
    decimal("KM_TO_WAREHOUSE", Plan(&TOrderPlanFields::kmToWarehouse), 0, "KmToWarehouse", "",
            kShown, true);
    // Takes the same usage as the derived totals, so it is an output, while the distance to the
    // warehouse just above takes kShown.
    integer("TIME_TO_WAREHOUSE", Plan(&TOrderPlanFields::minutesToWarehouse), 0, "TimeToWarehouse",
            "", kWrittenShown);
    decimal("TOTAL_QUANTITY_ZONE_AGRUPACION", Plan(&TOrderPlanFields::zoneGroupingQuantity), 0,
            "TotalQuantityZoneAgrupacion", "", kShown, true);
    decimal("TOTAL_QUANTITY_ZONE2_AGRUPACION", Plan(&TOrderPlanFields::secondZoneGroupingQuantity),
            0, "TotalQuantityZone2Agrupacion", "", kShown, true);
    flag("AUTOASIGNABLE", Plan(&TOrderPlanFields::autoAssignable), 1, "AutoAsignable");
    integer("AGRUPACION", Plan(&TOrderPlanFields::grouping), -1, "Agrupacion", "", kWrittenShown);
    flag("ROUNDTRIP", Plan(&TOrderPlanFields::roundTrip), 0, "RoundTrip");
    flag("PENALTY_BY_LOCATION", Plan(&TOrderPlanFields::penaltyByLocation), 0, "PenaltyByLocation");
    text("GROUPING_INDEX", GROUPING_INDEX, "GroupingIndex", "", kShown, kNoWidth);
    text("GROUPING_CODE_INDIVISIBLE", GROUPING_CODE_INDIVISIBLE, "GroupingCodeIndivisible", "",
         kShown, kNoWidth);
    flag("LAST_ORDER_OF_TRIP", Plan(&TOrderPlanFields::lastOrderOfTrip), 0, "LastOrderOfTrip");
    text("PLATAFORMA_DISTRIBUCION_CODE", PLATAFORMA_DISTRIBUCION_CODE, "PlataformaDistribucionCode",
         "", kShownSecond, width("PLATAFORMA_DISTRIBUCION_CODE"));
    decimal("PLATAFORMA_DISTRIBUCION_COST", Plan(&TOrderPlanFields::distributionPlatformCost), 0,
            "PlataformaDistribucionCost", "", kShown, true);
    decimal("KM_EXTRAS", Plan(&TOrderPlanFields::extraKm), 0, "KmExtras", "", kShown, true);
    // The range ends at MinutesPerDay - 1, which is 1439 minutes or 23 hours 59. A full extra day
    // of 1440 minutes is already outside it.
    keys.AddDuration("EXTRA_DRIVE_TIME", Plan(&TOrderPlanFields::extraDrivingMinutes), 0,
                     MinutesPerDay - 1, "ExtraDriveTime", "", 0, 0, kShownSecond);
    integer("UNLOAD_SPEED_INDEX", Plan(&TOrderPlanFields::unloadSpeedIndex), -1, "UnloadSpeedIndex",
            "", kShownSecond);
    // This flag and the real arrival time below are members of COrder itself, not of the plan
    // fields, hence VarMember instead of Plan.
    flag("ORDER_ALREADY_EXPORTED", VarMember(&COrder::alreadyExported), 0, "AlreadyExportedOrder",
         "AlreadyExportedExplanation");
    integer("HORA_REAL_LLEGADA_MATADERO", VarMember(&COrder::realArrivalTime), -1,
            "HoraRealLlegadaMatadero", "", kShownSecond);
    // The width is fixed at 20 here instead of being looked up, so changing the catalogue does not
    // affect it.
    keys.AddString("WEBFLEETID", Rare(&TOrderRareFields::fleetServiceId), 20, "IdWebfleet",
                   "IdWebFleetExplanation", "", 0, kShownSecond);
    // Comes last because it works on the key set as a whole; a key added after it would be missed.
    ExplainByCaption(keys);
}

// Registers the columns of one order line. Every field is a direct member of COrderLine, so the
// lambdas take typed member pointers and build the accessor themselves. A text passed to integer,
// or a float to flag, fails to compile, which the order's accessor-based lambdas cannot promise.
void InitOrderLineVariables(CTrevantorVariables& catalogue, CTrevantorVariablesKeys& keys)
{
    auto width = [&](const char* key) { return catalogue.GetMaxChars(key); };
    auto text = [&](const char* key, std::string COrderLine::*member, const char* caption,
                    const char* explanation, int chars) {
        keys.AddString(key, VarMember(member), chars, caption, explanation, "", 0, kShown);
    };
    auto integer = [&](const char* key, int32_t COrderLine::*member, int defaultValue,
                       const char* caption) {
        keys.AddInt(key, VarMember(member), caption, "", defaultValue, 0, kShown);
    };
    // Has no default parameter: every decimal of a line starts at 0, the two multiplicative
    // factors included, and none is written at full precision. Code that multiplies by a factor
    // has to expect 0 on a line that gave none.
    auto decimal = [&](const char* key, float COrderLine::*member, const char* caption,
                       const char* explanation = "", int usage = kShown) {
        keys.AddFloat(key, VarMember(member), caption, explanation, 0, 0, 0, usage);
    };
    auto flag = [&](const char* key, int32_t COrderLine::*member, int defaultValue,
                    const char* caption) {
        keys.AddBool(key, VarMember(member), caption, "", defaultValue, 0, kShown);
    };
    const char* groupExplanation = "ProductIncompatibilityGroupExplanation";

    integer("PRODUCT_LINE_ID", &COrderLine::lineId, 0, "ProductLineID");
    text("PRODUCT_CODE", &COrderLine::productCode, "ProductCode", "", width("PRODUCT_CODE"));
    text("PRODUCT_NAME", &COrderLine::productName, "ProductName", "", width("PRODUCT_NAME"));
    text("PRODUCT_INFO", &COrderLine::productInfo, "ProductInfo", "", width("PRODUCT_INFO"));
    decimal("PRODUCT_QUANTITY", &COrderLine::quantity, "Quantity1", "Quantity1ServiceExplanation");
    decimal("PRODUCT_VOLUME", &COrderLine::volume, "Volume", "VolumeServiceExplanation");
    decimal("PRODUCT_SURFACE", &COrderLine::surface, "Surface", "SurfaceServiceExplanation");
    integer("PRODUCT_HEIGHT", &COrderLine::height, 0, "ProductHeight");
    integer("PRODUCT_LENGTH", &COrderLine::length, 0, "ProductLength");
    // The adjusted quantity and volume are results, written and shown but not read in, so they
    // stay apart from the entered quantity and volume above.
    decimal("PRODUCT_ADJUSTED_QUANTITY", &COrderLine::adjustedQuantity,
            "CantidadAjustada_Sobrecarga", "", kWrittenShown);
    decimal("PRODUCT_ADJUSTED_VOLUME", &COrderLine::adjustedVolume, "VolumenAjustado_Sobrecarga",
            "", kWrittenShown);
    flag("PRODUCT_IN_BULK", &COrderLine::inBulk, 0, "ProductInBulk");
    flag("PRODUCT_MIX_BULK", &COrderLine::mixBulk, 0, "ProductMixBulk");
    integer("PRODUCT_TYPE", &COrderLine::productType, 0, "ProductType");
    text("PRODUCT_TYPE_GROUP", &COrderLine::typeGroup, "ProductTypeGroup", "", kNoWidth);
    text("PRODUCT_INCOMPATIBILITY_GROUP", &COrderLine::incompatibilityGroup,
         "ProductIncompatibilityGroup", "", kNoWidth);
    // The trip and unload groups share one explanation text, so an edit to it changes both
    // columns.
    text("PRODUCT_CONDITIONED_INCOMPATIBILITY_GROUP_LAST_TRIP", &COrderLine::lastTripGroup,
         "ProductIncompatibilityGroupLastTrip", groupExplanation, kNoWidth);
    text("PRODUCT_CONDITIONED_INCOMPATIBILITY_GROUP_LAST_UNLOAD", &COrderLine::lastUnloadGroup,
         "ProductIncompatibilityGroupLastUnload", groupExplanation, kNoWidth);
    integer("PRODUCT_PRIORITY_COMPARTMENT", &COrderLine::compartmentPriority, 0,
            "ProductPriorityCompartment");
    integer("PRODUCT_PARTITION", &COrderLine::partition, 0, "ProductPartition");
    decimal("PRODUCT_PAY_TO_DRIVER", &COrderLine::payToDriver, "ProductPayToDriver");
    decimal("PRODUCT_MULTIPLICATIVE1", &COrderLine::factor, "Multiplicative1");
    decimal("PRODUCT_MULTIPLICATIVE_VOLUME", &COrderLine::volumeFactor, "MultiplicativeVolume");
    decimal("PRODUCT_NUMBER_OF_ITEMS", &COrderLine::items, "NumberOfItems");
    decimal("PRODUCT_ORIGINAL_NUMBER_OF_ITEMS", &COrderLine::firstItemCount,
            "OriginalNumberOfItems");
    keys.AddFloatList("PRODUCT_NUMBER_OF_ITEMS_PER_DAY", VarMember(&COrderLine::itemsPerDay),
                      "NumberOfItemsPerDay", "", 0, 0, kShown);
    keys.AddFloatList("PRODUCT_NUMBER_OF_SURFACES_PER_DAY", VarMember(&COrderLine::surfacesPerDay),
                      "NumberOfSurfacesPerDay", "", 0, 0, kShown);
    flag("QUANTITY_CHANGED_MANUALLY", &COrderLine::changedByHand, 0, "QuantityChangedManually");
    integer("PRODUCT_TIME_AT_WAREHOUSE", &COrderLine::minutesAtWarehouse, 0,
            "OrderLineTimeAtWarehouse");
    integer("PRODUCT_TIME_AT_CUSTOMER", &COrderLine::minutesAtCustomer, 0,
            "OrderLineTimeAtCustomer");
    keys.AddVariableOfKind("ORDER_LINE_INFORMATIVE_VALUES",
                           VarMember(&COrderLine::informativeValues), VAR_ORDER_LINE_INFO, "", "",
                           0, kShown);
    keys.AddStringList("PRODUCT_POSSIBLE_WAREHOUSES", VarMember(&COrderLine::possibleWarehouses),
                       "ProductPossibleWarehouses", "ProductPossibleWarehousesDescription", 0,
                       kShown);
    text("PRODUCT_AUX_STRING", &COrderLine::auxiliaryText, "ProductAuxString", "", kNoWidth);
    // The only line flag that starts at 1; a line without this column counts as scoopable.
    flag("PRODUCT_CUCHARABLE", &COrderLine::scoopable, 1, "ProductCucharable");
    // The only integer of a line with -1 as default, which keeps a stock of 0 distinct from a
    // stock nobody gave.
    integer("STOCK_PARA_AUTOASIGNABLE", &COrderLine::stockForAutoAssign, -1,
            "StockParaAutoAsignable");
    text("PRODUCT_LOAD_GROUP", &COrderLine::loadGroup, "ProductLoadGroup", "", kNoWidth);
    ExplainByCaption(keys);
}

// Registers the customer's columns, nearly all of them fields of the same location type the
// order's warehouse uses. The warehouse columns are registered separately in InitOrderVariables,
// so a field new to TLocationData needs an entry in both places to appear for both.
void InitCustomerVariables(CTrevantorVariables& catalogue, CTrevantorVariablesKeys& keys)
{
    // The width key is a separate parameter because it is not always the column's key:
    // CUSTOMER_FEEDBACK_CODE borrows the width of CUSTOMER_NODE_CODE.
    auto text = [&](const char* key, std::string TLocationData::*member, const char* caption,
                    int usage, const char* widthKey) {
        keys.AddString(key, Place(member), catalogue.GetMaxChars(widthKey), caption, "", "", 0,
                       usage);
    };
    auto integer = [&](const char* key, int32_t TLocationData::*member, int defaultValue,
                       const char* caption, const char* explanation, int usage) {
        keys.AddInt(key, Place(member), caption, explanation, defaultValue, 0, usage);
    };

    text("CUSTOMER_ID", &TLocationData::id, "", kReadWrite, "CUSTOMER_ID");
    text("CUSTOMER_CODE", &TLocationData::code, "CustomerCode", kShownSecond, "CUSTOMER_CODE");
    text("CUSTOMER_NAME", &TLocationData::name, "CustomerName", kShownSecond, "CUSTOMER_NAME");
    text("CUSTOMER_CITY", &TLocationData::city, "CustomerTown", kShownSecond, "CUSTOMER_CITY");
    text("CUSTOMER_CP", &TLocationData::postcode, "CustomerPostcode", kShownSecond, "CUSTOMER_CP");
    text("CUSTOMER_STREET", &TLocationData::street, "CustomerAddress1", kShownSecond,
         "CUSTOMER_STREET");
    integer("CUSTOMER_COUNTRY", &TLocationData::country, -1, "CustomerCountry", "", kShownSecond);
    integer("CUSTOMER_CLUSTER", &TLocationData::cluster, -1, "CustomerCluster", "", kShownSecond);
    keys.AddCoordinates("CUSTOMER_COORDINATES",
                        Names({"CUSTOMER_LONGITUDE", "CUSTOMER_LATITUDE", "CUSTOMER_HEIGHT"}),
                        Place(&TLocationData::coordinates), "Customer Coordinates",
                        "CustomerCoordinatesExplanation", 0, kShownSecond, 12345678);
    text("CUSTOMER_NODE_CODE", &TLocationData::nodeCode, "", kReadWrite, "CUSTOMER_NODE_CODE");
    integer("CUSTOMER_TIME", &TLocationData::serviceMinutes, kUnsetTime, "TimeInCustomerMin",
            "TimeInCustomerExplanation", kShownSecond);
    integer("CUSTOMER_PARKING_TIME", &TLocationData::parkingMinutes, 0, "ParkingTimeInCustomerMin",
            "ParkingTimeInCustomerExplanation", kShownSecond);
    text("CUSTOMER_FEEDBACK_CODE", &TLocationData::feedbackCode, "CustomerFeedbackCode", kReadWrite,
         "CUSTOMER_NODE_CODE");
    integer("CUSTOMER_INODENUMBER", &TLocationData::nodeIndex, -1, "", "", kReadWrite);
    text("CUSTOMER_PHONE_NUMBER", &TLocationData::phoneNumber, "CustomerPhoneNumber", kShownSecond,
         "CUSTOMER_PHONE_NUMBER");
    integer("CUSTOMER_PRODUCT_CHANGE_TIME", &TLocationData::productChangeMinutes, 0,
            "ProductChangeTimeInCustomerMin", "", kShownSecond);
    keys.AddTimeTable(
        "CUSTOMER_TIMETABLE", Names({"CUSTOMER_START_TIME", "CUSTOMER_END_TIME"}),
        VarTimeTableField<CCustomer>([](auto& c) -> auto& { return c.location.openingHours; }),
        "OpeningTimesCustomer", "", 0, kShownSecond, -MinutesPerDay, -1, -1);
    // The mask lives inside the same opening hours object that CUSTOMER_TIMETABLE fills, so the
    // two columns describe one timetable between them. The default 0 has no bit set.
    keys.AddInt("CUSTOMER_DIAS_APERTURA", VarNestedField<CCustomer>([](auto& c) -> auto& {
                    return c.location.openingHours.weekDayMask;
                }),
                "DiasApertura", "", 0, 0, kShownSecond);
    // This window belongs to the customer object itself, not to its location, so a member pointer
    // is enough. It shares its limits with the order's assigned warehouse window.
    keys.AddTimeWindow("ASSIGNED_CUSTOMER_TIME_WINDOW",
                       Names({"ASSIGNED_CUSTOMER_START_TIME", "ASSIGNED_CUSTOMER_END_TIME"}),
                       VarTimeWindow(&CCustomer::assignedWindow), 0, kTimeStartMax, kTimeEndMax,
                       "AssignedCustomerTimes", "", 0, kShown, kUnsetTime);
    // The lower limit is one day below zero, unlike the assigned window above: a start of -120 is
    // within range here and outside it there.
    keys.AddTimeWindow(
        "CUSTOMER_DELIVERY_TIME_WINDOW",
        Names({"CUSTOMER_DELIVERY_START_TIME", "CUSTOMER_DELIVERY_END_TIME"}),
        VarTimeWindowField<CCustomer>([](auto& c) -> auto& { return c.location.deliveryWindow; }),
        -MinutesPerDay, kTimeStartMax, kTimeEndMax, "OpeningServiceTimeCustomer", "", 0,
        kShownSecond, kUnsetTime);
    ExplainByCaption(keys);
}
