// The key sets of a plan: the stop point (entity kind 11), a planned vehicle's load state
// (entity kind 9) and its evaluated totals (entity kind 10). Result writing reads them.

#include "KLV/Translate.h"
#include "model/TruckTrips.h"
#include "model/VariableBuilders.h"
#include "model/VariableRegistration.h"
#include "params/TrevantorVariables.h"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

using namespace model_variables;

namespace {

// Keys registered with this value are written and shown but carry no read bit; a key that also has
// to be read needs VAR_USE_READ added, as in InitTripTotalsVariables.
constexpr int kWritten = VAR_USE_WRITE | VAR_USE_SHOWN;

// One row of a registration table. Storage belongs to the type, so a float member put into an
// integer list does not compile. The explanation comes last with an empty default, so a row may
// stop after its caption.
template <class Entity, class Storage> struct TKeyBinding
{
    const char* key;
    Storage Entity::*member;
    const char* caption;
    const char* explanation = "";
};

// Registers the rows in the order listed. Entity can't be deduced from nested braces, so each call
// has to name it, as in AddFloats<S>.
template <class Entity>
void AddFloats(CTrevantorVariablesKeys& keys,
               std::initializer_list<TKeyBinding<Entity, float>> list)
{
    for (const auto& b : list)
        keys.AddFloat(b.key, VarMember(b.member), b.caption, b.explanation, 0, 0, 0, kWritten);
}

// Takes the same float rows as AddFloats but registers them through AddFloatAltFormat, so moving a
// row between the two helpers changes how the key is formatted, not where its value is stored.
template <class Entity>
void AddCosts(CTrevantorVariablesKeys& keys, std::initializer_list<TKeyBinding<Entity, float>> list)
{
    for (const auto& b : list)
        keys.AddFloatAltFormat(b.key, VarMember(b.member), b.caption, b.explanation, 0, 0, 0,
                               kWritten);
}

// Counts and times share the row type TKeyBinding<Entity, int32_t>, so the compiler accepts a row
// in either list. The choice between this helper and AddTimes alone decides how the number is
// treated.
template <class Entity>
void AddInts(CTrevantorVariablesKeys& keys,
             std::initializer_list<TKeyBinding<Entity, int32_t>> list)
{
    for (const auto& b : list)
        keys.AddInt(b.key, VarMember(b.member), b.caption, b.explanation, 0, 0, kWritten);
}

template <class Entity>
void AddTimes(CTrevantorVariablesKeys& keys,
              std::initializer_list<TKeyBinding<Entity, int32_t>> list)
{
    for (const auto& b : list)
        keys.AddTime(b.key, VarMember(b.member), b.caption, b.explanation, 0, 0, kWritten);
}

// The load state's fields, reached through the plan that holds it.
template <class Storage> TVarAccessorPtr LoadState(Storage TVehicleLoadCounters::*member)
{
    // The lambda takes the plan as auto& so that one body serves a constant and a modifiable plan.
    // It returns auto& because plain auto would hand out a copy instead of the plan's own member.
    // The member pointer is captured by value since it has to outlast this call.
    return VarNestedField<CTruckTrips>([member](auto& plan) -> auto& {
        return plan.loadState.*member;
    });
}

// A text held apart: reading an entity without texts reads an empty one and makes none.
template <class Entity, class Texts>
TVarAccessorPtr HeldText(CHeldApart<Texts> Entity::*held, std::string Texts::*member)
{
    return VarField<Entity>([ held, member ](auto& entity) -> auto& {
        // The constness of the deduced entity type picks the branch at compile time. The rejected
        // return then plays no part in deducing the result, so one branch can yield a constant
        // string and the other a modifiable one; an ordinary if would leave two conflicting return
        // types.
        if constexpr (std::is_const_v<std::remove_reference_t<decltype(entity)>>)
            return (entity.*held).Read().*member;
        else
            return (entity.*held).Edit().*member;
    });
}

TVarAccessorPtr StopText(std::string TStopTexts::*member)
{
    return HeldText(&CStopPoint::texts, member);
}

// A stop's arrival and departure minutes, two members of the stop, as one time window.
class CStopTimesAccessor : public CVarAccessor
{
  public:
    // The storage handed out is the whole stop, since the window spans two of its members. The
    // other methods cast the untyped pointer straight back to CStopPoint, so they may be given
    // only what Locate or LocateRead returned.
    void* Locate(const TEntityRef& entity) const override { return entity.Get<CStopPoint>(); }
    const void* LocateRead(const TEntityRef& entity) const override
    {
        return entity.Read<CStopPoint>();
    }
    const std::type_info& StorageType() const override { return typeid(CStopPoint); }
    // A stop has one window even when both minutes are unset, so GetWindow can ignore the index it
    // is passed.
    int GetWindowCount(const void*) const override { return 1; }
    void GetWindow(const void* storage, int, int32_t& startMinute,
                   int32_t& endMinute) const override
    {
        startMinute = Of(storage).start;
        endMinute = Of(storage).end;
    }
    // With a single slot, clearing is the same as overwriting both minutes with kUnsetTime.
    void ResetWindows(void* storage) const override { AddWindow(storage, kUnsetTime, kUnsetTime); }
    // Replaces the window instead of adding a second one: after 480 to 540 and then 600 to 660,
    // the stop holds 600 to 660. The order of start and end is not checked.
    void AddWindow(void* storage, int32_t startMinute, int32_t endMinute) const override
    {
        static_cast<CStopPoint*>(storage)->start = startMinute;
        static_cast<CStopPoint*>(storage)->end = endMinute;
    }
    std::string WindowsText(const void* storage, const std::string& pattern,
                            const std::string& separator) const override
    {
        return CTimeWindow(Of(storage).start, Of(storage).end).ToText(pattern, separator);
    }

  private:
    static const CStopPoint& Of(const void* storage)
    {
        return *static_cast<const CStopPoint*>(storage);
    }
};

} // namespace

// Registers the stop keys in `keys`; `catalogue` serves only to look up the widths of the four
// texts.
void InitStopPointVariables(CTrevantorVariables& catalogue, CTrevantorVariablesKeys& keys)
{
    using S = CStopPoint;
    CSmartStringArray typeNames;
    FillStopTypeNames(typeNames);
    std::string listed;
    // Unnamed types are left out of the explanation, so the names A, empty, B give "A, B". The
    // array itself goes to AddEnum with its gaps, which keeps each name at the position
    // FillStopTypeNames gave it.
    for (const std::string& name : typeNames)
        if (!name.empty())
            listed += (listed.empty() ? "" : ", ") + name;
    keys.AddEnum("STOP_POINT_TYPE", VarMember(&S::type), typeNames, 0, 0, "Type",
                 TranslateFormat("TypeExplanation", listed), 0, kWritten);
    AddFloats<S>(keys,
                 {{"STOP_POINT_KM", &S::km, "DistanceUnit", "DistanceUnitStopPointExplanation"},
                  {"STOP_POINT_EXTRA_KM", &S::extraKm, "ExtraDistanceUnit",
                   "ExtraDistanceUnitStopPointExplanation"}});
    // The arrival minute counted from the planning day; the dates add it to the planning date.
    keys.AddIntAsMinutes("STOP_DAYS", VarMember(&S::start), "", "", 0, 0, VAR_USE_WRITE);
    // An arrival at minute 1500 is 01:00 on the day after the planning date. This expression and
    // the two below refer to STOP_DAYS by text, so the compiler does not notice when that key is
    // renamed.
    keys.AddDateExpression("SCHEDULING_DATE + STOP_DAYS", "DayUpper", "", trv::OleDate(), 0,
                           kWritten);
    keys.AddWeekNumber("#WEEK#SCHEDULING_DATE + STOP_DAYS", "SchedulingDateWeek", "",
                       trv::OleDate(), 0, kWritten);
    keys.AddDayOfWeek("#DAYOFWEEK#SCHEDULING_DATE + STOP_DAYS", "DayOfWeek", "", trv::OleDate(), 0,
                      kWritten);
    // One key covers both minutes, which is why the stop needs its own accessor: VarMember binds a
    // single member. The two listed names stand for the start and the end.
    keys.AddTimeWindow("STOP_POINT_TIME_WINDOW", Names({"STOP_POINT_START", "STOP_POINT_END"}),
                       std::make_shared<CStopTimesAccessor>(), 0, 14390000, 14400000, "Time", "", 0,
                       kWritten, 0);
    AddFloats<S>(
        keys, {{"STOP_POINT_QUANTITY", &S::quantity, "Quantity1", "Quantity1StopPointExplanation"},
               {"STOP_POINT_VOLUME", &S::volume, "Volume", "VolumeStopPointExplanation"},
               {"STOP_POINT_SURFACE", &S::surface, "Surface", "SurfaceStopPointExplanation"},
               {"STOP_POINT_FARE_COST", &S::fareCost, "FareCost", "FareCostStopPointExplanation"},
               {"STOP_POINT_UNITARY_FARE_COST", &S::unitaryFareCost, "UnitaryFareCost",
                "UnitaryFareCostStopPointExplanation"},
               {"STOP_POINT_PURE_FARE_COST", &S::pureFareCost, "PureFareCost",
                "PureFareCostStopPointExplanation"},
               {"STOP_POINT_UNITARY_PURE_FARE_COST", &S::unitaryPureFareCost, "UnitaryPureFareCost",
                "UnitaryPureFareCostStopPointExplanation"},
               {"STOP_POINT_COST_FARE_ORDER", &S::costFareOrder, "CostFareOrder"}});
    // Registered as a plain integer, not through AddTimes, although its key speaks of time.
    AddInts<S>(keys, {{"STOP_POINT_COST_TIME_ORDER", &S::costTimeOrder, "CostTimeOrder"}});
    keys.AddBool("STOP_POINT_CHANGED_DAY", VarMember(&S::changedDay), "ChangedDay", "", 0, 0,
                 kWritten);
    keys.AddBool("STOP_POINT_CHANGED_VEHICLE", VarMember(&S::changedVehicle), "ChangedVehicle", "",
                 0, 0, kWritten);
    AddInts<S>(keys, {{"STOP_POINT_VALID", &S::validFlags, "StopPointValid"},
                      {"STOP_POINT_TRIP_NUMBER", &S::tripNumber, "TripNumber"},
                      {"STOP_POINT_SUBTRIP_NUMBER", &S::subTripNumber, "SubTripNumber"}});
    // The texts' widths are kept under their names without the stop prefix.
    const struct
    {
        const char* key;
        std::string TStopTexts::*member;
        const char* caption;
        const char* widthKey;
    } texts[] = {
        {"STOP_POINT_REAL_LOADED", &TStopTexts::realLoaded, "RealLoaded", "REAL_LOADED"},
        {"STOP_POINT_REAL_REMAIN", &TStopTexts::realRemain, "RealRemain", "REAL_REMAIN"},
        {"STOP_POINT_PRODUCT_QUANTITIES", &TStopTexts::productQuantities, "ProductQuantities",
         "PRODUCT_QUANTITIES"},
        {"STOP_POINT_CONDUCTORES_CON_ESCOBA", &TStopTexts::escobaDrivers, "ConductoresConEscoba",
         "CONDUCTORES_CON_ESCOBA"},
    };
    // Widths are looked up while the keys are being registered, so the catalogue must know them
    // before this runs. STOP_POINT_REAL_LOADED, for example, takes the width of REAL_LOADED.
    for (const auto& text : texts)
        keys.AddString(text.key, StopText(text.member), catalogue.GetMaxChars(text.widthKey),
                       text.caption, "", "", 0, kWritten);
    // KMENVACIO_VS_KM is registered again by InitTripTotalsVariables, there for emptyKmPercent of
    // the totals. The two entries belong to different entities, and this one yields the figure of
    // a single stop.
    AddFloats<S>(keys, {{"STOP_POINT_PORCENTAJE_LLENADO_CANTIDAD1", &S::fillingPercent1,
                         "PorcentajeLlenadoCantidad1"},
                        {"STOP_POINT_PORCENTAJE_LLENADO_CANTIDAD2", &S::fillingPercent2,
                         "PorcentajeLlenadoCantidad2"},
                        {"STOP_POINT_PORCENTAJE_EFICIENCIA", &S::efficiencyPercent,
                         "Porcentaje Eficiencia", "PorcentajeEficienciaExplanation"},
                        {"KMENVACIO_VS_KM", &S::emptyKmRatio, "KmEnVacioVsKm"}});
    AddInts<S>(keys, {{"EMPTY_TANKS", &S::emptyTanks, "TanksVacios"}});
}

// The entity of these keys is the whole CTruckTrips, while the values lie one level deeper in its
// load state. VarMember does not reach them, hence the local helpers built on LoadState in place
// of AddFloats and its relatives.
void InitLorryTotalsVariables(CTrevantorVariables&, CTrevantorVariablesKeys& keys)
{
    using L = TVehicleLoadCounters;
    auto decimal = [&](const char* key, float L::*member, const char* caption,
                       const char* explanation = "") {
        keys.AddFloat(key, LoadState(member), caption, explanation, 0, 0, 0, kWritten);
    };
    auto time = [&](const char* key, int32_t L::*member, const char* caption) {
        keys.AddTime(key, LoadState(member), caption, "", 0, 0, kWritten);
    };
    auto integer = [&](const char* key, int32_t L::*member, const char* caption,
                       int usage = kWritten) {
        keys.AddInt(key, LoadState(member), caption, "", 0, 0, usage);
    };
    decimal("TOTAL_KM", &L::totalKm, "DistanceUnit", "DistanceUnitOptDataExplanation");
    decimal("KM_EN_VACIO", &L::emptyKm, "KmEnVacio");
    time("EXTRA_WORKING_TIME", &L::extraWorkingMinutes, "WorkPnt");
    time("EXTRA_WORKING_TIME_END_TIME", &L::extraWorkingEndMinutes, "WorkEndTimePnt");
    time("EXTRA_DRIVING_TIME", &L::extraDrivingMinutes, "DrivePnt");
    time("TIME_OUT_OF_TIME_WINDOWS", &L::minutesOutOfWindows, "OrderPnt");
    keys.AddFloatAltFormat("DRIVER_COST", LoadState(&L::driverCost), "DriverCost", "", 0, 0, 0,
                           kWritten);
    // Bound to the state's current time, which InitPair sets to the driver's start, so the key
    // gives whatever minute the clock has reached when it is read. It is written without being
    // shown.
    integer("ARRIVAL_TIME_TO_DEPOT", &L::currentTime, "", VAR_USE_WRITE);
    integer("NUMBER_OF_TRIPS", &L::numberOfTrips, "TotalTrips");
    integer("NUMBER_OF_LOADS", &L::numberOfLoads, "TotalLoads");
    integer("NUMBER_OF_CUSTOMERS", &L::numberOfCustomers, "NumberOfCustomers");
    integer("DURACION_PARADA", &L::stopMinutes, "DuracionParada");
}

// Here the entity is the TTripTotals itself, passed by CTruckTrips::WriteRecord as its third part,
// so members bind directly. The keys give what the totals hold at that moment, which is why
// WriteRecord runs CalculateSummary first.
void InitTripTotalsVariables(CTrevantorVariables&, CTrevantorVariablesKeys& keys)
{
    using T = TTripTotals;
    // Adds the read bit for HORA_PARADA and AVERAGE_SPEED; the other totals go without it.
    constexpr int kReadWritten = VAR_USE_READ | kWritten;
    AddTimes<T>(keys,
                {{"WORKING_TIME", &T::workingMinutes, "Rpt_WorkingTime", "WorkTimeExplanation"},
                 {"DRIVING_TIME", &T::drivingMinutes, "DriveTime"},
                 {"REALTIME_DRIVING_TIME", &T::realTimeDrivingMinutes, "RealTimeDriveTime"},
                 {"REALTIME_WORKING_TIME", &T::realTimeWorkingMinutes, "RealTimeWorkTime",
                  "RealTimeWorTimeExplanation"}});
    AddFloats<T>(keys, {{"REALTIME_KM", &T::realTimeKm, "RealTimeKm"}});
    AddTimes<T>(keys, {{"BREACH_TIME", &T::breachMinutes, "BreachTime"},
                       {"START_TIME", &T::startTime, "StartTime"},
                       {"END_TIME", &T::endTime, "EndTime"},
                       {"TOTAL_TIME", &T::totalTime, "TotalTime"}});
    AddCosts<T>(
        keys, {{"VEHICLE_COST", &T::vehicleCost, ""}, {"TOTAL_COST", &T::totalCost, "CostsUnit"}});
    AddFloats<T>(keys, {{"FARE_LORRY_COST", &T::fareLorryCost, "LorryFareCost"},
                        {"PURE_FARE_LORRY_COST", &T::pureFareLorryCost, "LorryPureFareCost"}});
    AddInts<T>(keys,
               {{"NUMBER_OF_NIGHTS", &T::numberOfNights, "NumberOfNights"},
                {"NUMBER_OF_NIGHTS_OUT_HOME", &T::numberOfNightsOutHome, "NumberOfNightsOutHome"}});
    AddCosts<T>(keys, {{"TOTAL_DIETAS", &T::totalAllowances, "TotalDietas"},
                       {"COBRADO_SERVICIOS", &T::chargedServices, "CobradoServicios"}});
    keys.AddDuration("HORA_PARADA", VarMember(&T::stopDuration), 0, 1439, "HoraParada", "", 0, 0,
                     kReadWritten);
    // The average speed is written with every decimal.
    keys.AddFloat("AVERAGE_SPEED", VarMember(&T::averageSpeed), "AverageSpeed", "", 0, 0, 1,
                  kReadWritten);
    // Ratios are bound like any stored number, so a change to a quantity or to the kilometres does
    // not reach them until they are calculated again.
    AddFloats<T>(
        keys,
        {{"CANTIDAD1_VIAJES", &T::quantity1Trips, "Cantidad1Viajes"},
         {"CANTIDAD2_VIAJES", &T::quantity2Trips, "Cantidad2Viajes"},
         {"KM_VS_ENTREGAS", &T::kmPerDelivery, "KmVsEntregas"},
         {"CANTIDAD1_VS_KM", &T::quantity1PerKm, "Cantidad1VsKm"},
         {"CANTIDAD2_VS_KM", &T::quantity2PerKm, "Cantidad2VsKm"},
         {"CANTIDAD1_VS_TIEMPOTRABAJO", &T::quantity1PerWorkingTime, "Cantidad1VsTiempoTrabajo"},
         {"CANTIDAD2_VS_TIEMPOTRABAJO", &T::quantity2PerWorkingTime, "Cantidad2VsTiempoTrabajo"},
         {"CUSTOMERS_VS_TRIPS", &T::customersPerTrip, "CustomerVsTrips"},
         {"PORCENTAJE_LLENADO_CANTIDAD1", &T::fillingPercent1, "PorcentajeLlenadoCantidad1"},
         {"PORCENTAJE_LLENADO_CANTIDAD2", &T::fillingPercent2, "PorcentajeLlenadoCantidad2"},
         {"KMENVACIO_VS_KM", &T::emptyKmPercent, "KmEnVacioVsKm"},
         {"PORCENTAJE_EFICIENCIA", &T::efficiencyPercent, "Porcentaje Eficiencia Vehiculo",
          "PorcentajeEficienciaVehiculoExplanation"}});
    // ClearTotals keeps the held texts, so these two keys retain their contents when the figures
    // are reset. Both pass -1 where the stop texts pass a width from the catalogue.
    keys.AddString("TRAILERS_USED_BY_DRIVER", HeldText(&T::texts, &TTripTotalsTexts::trailersUsed),
                   -1, "TrailersUsedByDriver", "", "", 0, kWritten);
    keys.AddString("TRUCKS_USED_BY_DRIVER", HeldText(&T::texts, &TTripTotalsTexts::trucksUsed), -1,
                   "TrucksUsedByDriver", "", "", 0, kWritten);
}
