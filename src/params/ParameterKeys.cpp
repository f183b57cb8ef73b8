// The keys of section "Parameters" as tables: name, type, member, value when absent, the check
// applied after reading, and the order of reading and writing. The block readers and writers
// of CUserParameters walk these tables.

#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <cstdint>
#include <span>
#include <string>

namespace {

using P = CUserParameters;
using IntMember = int P::*;
using FloatMember = float P::*;
using TextMember = std::string P::*;

// How a key's text and its member are converted into each other. ReadEntry and EntryText both
// switch on this, so a new type needs a case in each, and the two must be inverses or a value
// changes its meaning between a load and the next save.
enum class KeyType
{
    Int,         // typed reader, written "%d"
    IntAsFloat,  // typed reader, written "%f" (1.000000 reads back as 1)
    Float,       // typed reader, written "%f"
    Text,        // typed reader, written as it is
    Time,        // "HH:MM" text, held as minutes
    Hours,       // hours in the file, minutes in the member
    DirectInt,   // the given file only, never the maker's override file
    DirectFloat, // the given file only
};

// One key of a block. The member pointer that matches `type` must be set, because ReadEntry and
// EntryText use it without a test: intMember for whole numbers, times and hours, floatMember for
// the two float types, textMember for Text. The builders below keep the pair consistent.
struct KeyEntry
{
    const char* key;
    KeyType type;
    IntMember intMember = nullptr;
    FloatMember floatMember = nullptr;
    TextMember textMember = nullptr;
    // A double holds both the int and the float defaults; ReadEntry casts it back to the type of
    // the member.
    double absent = 0;                     // value when the key is absent (numbers)
    const char* absentText = "";           // value when the key is absent (texts and times)
    // When set, it wins over `absent`. It sees the object half loaded, so the keys it looks at
    // must stand earlier in the same table.
    int (*absentFrom)(const P&) = nullptr; // absent value taken from keys read before
    // Runs after each reading of the key, also when the absent value was used, and never on
    // writing. It may touch other members as well, as CheckWorkingWindow does.
    void (*check)(P&) = nullptr;           // correction applied after reading
    bool read = true;
    bool written = true;
    bool emptyIsUnset = false; // a time whose empty text means -1 (and -1 writes empty)
};

// ---- Entry builders ------------------------------------------------------------------------

KeyEntry Int(const char* key, IntMember member, int absent, void (*check)(P&) = nullptr)
{
    KeyEntry entry{key, KeyType::Int};
    entry.intMember = member;
    entry.absent = absent;
    entry.check = check;
    return entry;
}

// The member stays a whole number and is read like one; only the text written differs, so 3 goes
// to the file as "3.000000".
KeyEntry IntAsFloat(const char* key, IntMember member, int absent)
{
    KeyEntry entry = Int(key, member, absent);
    entry.type = KeyType::IntAsFloat;
    return entry;
}

// The 0 handed to Int is never used, since ReadEntry prefers absentFrom.
KeyEntry IntFrom(const char* key, IntMember member, int (*absentFrom)(const P&),
                 void (*check)(P&) = nullptr)
{
    KeyEntry entry = Int(key, member, 0, check);
    entry.absentFrom = absentFrom;
    return entry;
}

KeyEntry Float(const char* key, FloatMember member, double absent, void (*check)(P&) = nullptr)
{
    KeyEntry entry{key, KeyType::Float};
    entry.floatMember = member;
    entry.absent = absent;
    entry.check = check;
    return entry;
}

KeyEntry Text(const char* key, TextMember member, const char* absent)
{
    KeyEntry entry{key, KeyType::Text};
    entry.textMember = member;
    entry.absentText = absent;
    return entry;
}

// Without a default, a missing key and a blank one give the same empty text, and ReadEntry treats
// them alike.
KeyEntry Time(const char* key, IntMember member, const char* absent = "")
{
    KeyEntry entry{key, KeyType::Time};
    entry.intMember = member;
    entry.absentText = absent;
    return entry;
}

// For keys whose value must come from the file being loaded: ReadEntry skips ChooseParamFile, so
// neither the allowed-keys list nor the override file has a say.
KeyEntry DirectInt(const char* key, IntMember member, int absent)
{
    KeyEntry entry = Int(key, member, absent);
    entry.type = KeyType::DirectInt;
    return entry;
}

KeyEntry DirectFloat(const char* key, FloatMember member, double absent)
{
    KeyEntry entry = Float(key, member, absent);
    entry.type = KeyType::DirectFloat;
    return entry;
}

// Takes a finished entry, so it can wrap the result of the other builders. The key is still loaded
// and remembered; only WriteBlock passes over it, which leaves the file's text for it alone.
KeyEntry ReadOnly(KeyEntry entry)
{
    entry.written = false;
    return entry;
}

// ReadBlock passes over the key, so the member keeps what it held before the load unless the
// loader sets it, as LoadMainParameters does.
KeyEntry WriteOnly(KeyEntry entry)
{
    entry.read = false;
    return entry;
}

// A minute count outside 0..`maximum` becomes `replacement`.
template <IntMember member, int maximum, int replacement> void Limit(P& p)
{
    // Both ends are allowed: with a maximum of 1439 and a replacement of 480, 0 and 1439 stay,
    // while -1 and 1440 become 480. A bad value is replaced, not moved to the nearest end.
    if (p.*member < 0 || p.*member > maximum)
        p.*member = replacement;
}

// 0 means "no limit", which the members hold as -1.
template <FloatMember member> void ZeroIsNone(P& p)
{
    // Exact comparison is enough, since a 0 in the file reads as exactly 0.0f. Small values such
    // as 0.5 are real limits and stay.
    if (p.*member == 0.0f)
        p.*member = -1.0f;
}

// Hangs on WTTo, the second key of the pair, because both ends must have been read before they can
// be compared.
void CheckWorkingWindow(P& p)
{
    // The start must lie within the day, so 1439 is its last value, while the end may be 1440,
    // midnight at the close of the day.
    if (p.WTFrom < 0 || p.WTFrom > 1439)
        p.WTFrom = 540;
    if (p.WTTo < 0 || p.WTTo > 1440)
        p.WTTo = 1020;
    // An inverted window loses both ends, not just one. With WTFrom=1200 in the file and no WTTo,
    // the end defaults to 1020, which lies before 1200, so the window becomes 540 to 1020. Equal
    // ends pass and give a window of length 0.
    if (p.WTTo < p.WTFrom) {
        p.WTFrom = 540;
        p.WTTo = 1020;
    }
}

// Never negative when used during a load, because CheckWorkingWindow has already put the two ends
// in order. The default window gives 1020 - 540 = 480.
int WindowLength(const P& p)
{
    return p.WTTo - p.WTFrom;
}

// A value out of range falls back to the window instead of a fixed number: 2000 with a window of
// 540 to 1020 becomes 480. A window of 0 to 1440 gives 1440, which is above the limit tested here
// but comes out as the same 1440 again.
void CheckMaxWorkingTime(P& p)
{
    if (p.MaxWorkingTime < 0 || p.MaxWorkingTime > 1439)
        p.MaxWorkingTime = WindowLength(p);
}

// -1 is the value for an absent key and has to pass. Anything below it or above 999 becomes 34, so
// a bad entry and a missing one end differently.
void CheckCountry(P& p)
{
    if (p.CountryIDC < -1 || p.CountryIDC > 999)
        p.CountryIDC = 34;
}

// Reduces the member to 0 or 1, so a 5 or a -1 in the file counts as 1.
void CheckRestsAsWork(P& p)
{
    if (p.ContarDescansosComoTrabajo != 0)
        p.ContarDescansosComoTrabajo = 1;
}

// ---- Tables --------------------------------------------------------------------------------

const KeyEntry kServiceTimes[] = {
    Int("LoadTime", &P::LoadTime, 30),
    Int("UnloadTime", &P::UnloadTime, 20),
};
// Names looked up in the table above by WriteBlock, which uses the result of FindEntry without a
// test. Each name must therefore match a table key exactly, and a key left out here is never
// saved.
const char* const kServiceTimesWriteOrder[] = {"UnloadTime", "LoadTime"};

// The order carries meaning: WTFrom, then WTTo, whose check compares the two, then MaxWorkingTime,
// whose absent value and check both use the corrected window. Moving MaxWorkingTime up would
// compute it from the window held before this load.
const KeyEntry kWorkingTime[] = {
    Int("MaxDrivingTime", &P::MaxDrivingTime, 480, Limit<&P::MaxDrivingTime, 1439, 480>),
    Int("WTFrom", &P::WTFrom, 540),
    Int("WTTo", &P::WTTo, 1020, CheckWorkingWindow),
    IntFrom("MaxWorkingTime", &P::MaxWorkingTime, WindowLength, CheckMaxWorkingTime),
    Int("AvailableDays", &P::AvailableDays, 7,
        [](P& p) {
            // 1500 becomes 1000, whereas the minute limits above would put the default in its
            // place.
            if (p.AvailableDays > 1000)
                p.AvailableDays = 1000;
        }),
};

// The file holds hours and the member minutes: 45 is held as 2700 and written as 45 again. The
// factor belongs to the type Hours, so this entry must not be turned into a plain Int.
KeyEntry WeeklyRestHours()
{
    KeyEntry entry = Int("HorasDescansoSemanal", &P::HorasDescansoSemanal, 0);
    entry.type = KeyType::Hours;
    return entry;
}

// For the keys with a Limit, the replacement equals the absent value, so an impossible number
// behaves like a missing key. Change both together. MinimumSleep alone accepts 1440, a whole day.
const KeyEntry kDrivingRest[] = {
    Int("MaxDrivingNoStops", &P::MaxDrivingNoStops, 270, Limit<&P::MaxDrivingNoStops, 1439, 270>),
    Int("MinutesToRest", &P::MinutesToRest, 45, Limit<&P::MinutesToRest, 1439, 45>),
    Int("MinMinutesToBeRest", &P::MinMinutesToBeRest, 15, Limit<&P::MinMinutesToBeRest, 1439, 15>),
    Int("RestAtCustomer", &P::RestAtCustomer, 1),
    Int("RestAtWarehouse", &P::RestAtWarehouse, 1),
    Int("PuedeRetrasarSalida", &P::PuedeRetrasarSalida, 1),
    Int("RelacionadosNoCoincidentesEnCliente", &P::RelacionadosNoCoincidentesEnCliente, 0),
    Int("HayEscobas", &P::HayEscobas, 0),
    ReadOnly(Float("FactorLentitudTransportePublico", &P::FactorLentitudTransportePublico, 2.0)),
    Int("MinimumSleep", &P::MinimumSleep, 540, Limit<&P::MinimumSleep, 1440, 540>),
    WeeklyRestHours(),
    Int("DiasDescansoIntraSemanal", &P::DiasDescansoIntraSemanal, 0),
    Int("MargenTiempoMultidia", &P::MargenTiempoMultidia, 0),
    Int("ContinueWorkingNextDay", &P::ContinueWorkingNextDay, 0),
    Int("FixTimeStartStop", &P::FixTimeStartStop, 0),
    Int("FixTimeStartStopDistance0", &P::FixTimeStartStopDistance0, 0),
    Int("MinimoTiempoTrayecto", &P::MinimoTiempoTrayecto, 0),
};

const KeyEntry kSchedulingDate[] = {
    Int("SchedulingTime", &P::SchedulingTime, 0),
    Int("AskForDate", &P::AskForDate, 1),
    Int("OutOfDate", &P::OutOfDate, 1),
    Int("PastServiceDates", &P::PastServiceDates, 1),
};

// Eight of the keys in kAlwaysAllowedKeys live here, the other two in the main block; for these
// the override file is not consulted. A key added to this table also needs its place in
// kCostFactorsWriteOrder, or it would be read and never saved.
const KeyEntry kCostFactors[] = {
    Int("KmFactor", &P::KmFactor, 1),
    Float("KmFactorCorrection", &P::KmFactorCorrection, 1.0),
    Int("CostFactor", &P::CostFactor, 1),
    Float("CostFactorCorrection", &P::CostFactorCorrection, 1.0),
    Int("CostPerQuantity", &P::CostPerQuantity, 0),
    Float("WorkingFactorCorrection", &P::WorkingFactorCorrection, 1.0),
    Int("TimeRatio", &P::TimeRatio, 0),
    Float("PonderaCostePorTonelada", &P::PonderaCostePorTonelada, 0.0),
    IntAsFloat("PntLate", &P::PntLate, 1),
    Int("WorkingFactor", &P::WorkingFactor, 0),
    IntAsFloat("PntDrive", &P::PntDrive, 1),
    IntAsFloat("PntWork", &P::PntWork, 1),
    IntAsFloat("PntASAP", &P::PntASAP, 1),
    IntAsFloat("EqualizeHours", &P::EqualizeHours, 0),
    IntAsFloat("DivisorMultidayTime", &P::DivisorMultidayTime, 1),
    Int("LongTripFactor", &P::LongTripFactor, 0),
    Int("FarCustomerFactor", &P::FarCustomerFactor, 0),
    Int("FarCustomerMargen", &P::FarCustomerMargen, 0),
    Int("SameNodeFactor", &P::SameNodeFactor, 0),
    Int("SameLocationFactor", &P::SameLocationFactor, 0),
    Int("AmbiguousAsValid", &P::AmbiguousAsValid, 1),
    Int("SameCPFactor", &P::SameCPFactor, 0),
    Int("SameLocationFullFactor", &P::SameLocationFullFactor, 0),
    Int("RompeCompletoFactor", &P::RompeCompletoFactor, 0),
    Float("DistanciaAceleracion", &P::DistanciaAceleracion, 0.0),
    Int("SameSpecialCodeFactor", &P::SameSpecialCodeFactor, 0),
};
// Differs from the reading order, which matters when keys are new to a file. It must name the same
// keys as kCostFactors, since WriteBlock walks this list alone when it is given.
const char* const kCostFactorsWriteOrder[] = {"PntLate",
                                              "PntDrive",
                                              "PntWork",
                                              "PntASAP",
                                              "EqualizeHours",
                                              "DivisorMultidayTime",
                                              "KmFactor",
                                              "KmFactorCorrection",
                                              "CostFactor",
                                              "CostFactorCorrection",
                                              "WorkingFactorCorrection",
                                              "CostPerQuantity",
                                              "TimeRatio",
                                              "PonderaCostePorTonelada",
                                              "WorkingFactor",
                                              "LongTripFactor",
                                              "FarCustomerFactor",
                                              "FarCustomerMargen",
                                              "SameNodeFactor",
                                              "SameLocationFactor",
                                              "AmbiguousAsValid",
                                              "SameLocationFullFactor",
                                              "SameCPFactor",
                                              "RompeCompletoFactor",
                                              "DistanciaAceleracion",
                                              "SameSpecialCodeFactor"};

const KeyEntry kRouting[] = {
    Int("VehTypeForRouting", &P::VehTypeForRouting, 1),
    Int("RouteModeForRouting", &P::RouteModeForRouting, 0),
};
// Holds both keys of kRouting, in the opposite order to the reading.
const char* const kRoutingWriteOrder[] = {"RouteModeForRouting", "VehTypeForRouting"};

// The Text entries go to the file and back without conversion, and none of these keys has a check,
// so whatever number the file holds reaches the member.
const KeyEntry kDisplayOptions[] = {
    Int("AutomaticLoad", &P::AutomaticLoad, 0),
    Int("FlatEditing", &P::FlatEditing, 0),
    Int("PaintOnlyCustomers", &P::PaintOnlyCustomers, 0),
    Int("PintaDesdeHastaBase", &P::PintaDesdeHastaBase, 1),
    Int("PaintDeactivatedOrdersInfo", &P::PaintDeactivatedOrdersInfo, 1),
    Int("OneLinePerTrip", &P::OneLinePerTrip, 0),
    Int("ResourcesAutomaticLoadFromSolution", &P::ResourcesAutomaticLoadFromSolution, 0),
    Int("TomTomFiles", &P::TomTomFiles, 0),
    Text("UrlTomTomWork", &P::UrlTomTomWork, ""),
    Text("CuentaTomTomWork", &P::CuentaTomTomWork, ""),
    Text("UserTomTomWork", &P::UserTomTomWork, ""),
    Text("PassTomTomWork", &P::PassTomTomWork, ""),
    Text("APIKEYTomTomWork", &P::APIKEYTomTomWork, ""),
};
// Only the place of PintaDesdeHastaBase differs from the table; the set of keys has to stay the
// same.
const char* const kDisplayOptionsWriteOrder[] = {
    "AutomaticLoad",       "FlatEditing",
    "PaintOnlyCustomers",  "PaintDeactivatedOrdersInfo",
    "OneLinePerTrip",      "ResourcesAutomaticLoadFromSolution",
    "PintaDesdeHastaBase", "TomTomFiles",
    "UrlTomTomWork",       "CuentaTomTomWork",
    "UserTomTomWork",      "PassTomTomWork",
    "APIKEYTomTomWork"};

// Here -1 has to be told apart from midnight: a missing or blank key gives -1, "0:00" gives 0. The
// other Time entries do not set the flag, so their blank text goes through TimeTextToMinutesOfDay.
KeyEntry NoLunchCostLimit()
{
    KeyEntry entry = Time("MaxWorkingTimeNoLunchCost", &P::MaxWorkingTimeNoLunchCost);
    entry.emptyIsUnset = true;
    return entry;
}

// Supplies the absent value of SiempreAñadirRecursos: a file that sets SiempreAñadirPedidos=0 and
// says nothing about resources gives 0 for both.
int AddingOrders(const P& p)
{
    return p.SiempreAñadirPedidos;
}
// Same rule for IgnorarRecursosYaCargadosAlAgregar, which follows the orders' key until the file
// has a key of its own.
int IgnoringLoadedOrders(const P& p)
{
    return p.IgnorarPedidosYaCargadosAlAgregar;
}
// Same rule for SiempreAñadirRecursosBorrando. As with the other two, the orders' key must stay
// ahead of it in kMainBlock.
int AddingOrdersDeleting(const P& p)
{
    return p.SiempreAñadirPedidosBorrando;
}

// The main block in its writing order; it is read in the same order (the keys whose absent
// value comes from another key follow that key), then the read-only keys.
const KeyEntry kMainBlock[] = {
    Int("CheapestTime", &P::CheapestTime, 300),
    Int("CalidadImpresion", &P::CalidadImpresion, 12000),
    Int("GrosorLinea", &P::GrosorLinea, 2),
    Int("HideDeactivated", &P::HideDeactivated, 0),
    Int("HideNotWorking", &P::HideNotWorking, 0),
    Int("HideRepeatedDrivers", &P::HideRepeatedDrivers, 0),
    Int("HideAuxStopPoints", &P::HideAuxStopPoints, 0),
    Int("ControlStocks", &P::ControlStocks, 0),
    Int("OnlyOneProductOverload", &P::OnlyOneProductOverload, 0),
    Float("CostForCleaning", &P::CostForCleaning, 0.0),
    Float("CostForOverload", &P::CostForOverload, 0.0),
    Float("CostForResourceUsed", &P::CostForResourceUsed, 0.0),
    Float("CostForChangeVehicle", &P::CostForChangeVehicle, 0.0),
    Int("TimeForChangeVehicle", &P::TimeForChangeVehicle, 0),
    Int("TimeForChangeDriver", &P::TimeForChangeDriver, 0),
    Int("TiempoMaximoAnticiparSalidaEnCollections", &P::TiempoMaximoAnticiparSalidaEnCollections,
        0),
    Float("FactorPrimerDesplazamiento", &P::FactorPrimerDesplazamiento, 1.0),
    Int("CountryIDC", &P::CountryIDC, -1, CheckCountry),
    Int("CoordTestCountry", &P::CoordTestCountry, 0),
    Int("MinPorcentajeLlenado", &P::MinPorcentajeLlenado, 0),
    Int("MinPorcentajeLlenadoPrimerViaje", &P::MinPorcentajeLlenadoPrimerViaje, 0),
    Int("MargenLibreLlenado", &P::MargenLibreLlenado, 0),
    Int("EqualizeAcumulatedHours", &P::EqualizeAcumulatedHours, 0),
    Int("EqualizeAcumulatedCost", &P::EqualizeAcumulatedCost, 0),
    Int("EqualizeKm", &P::EqualizeKm, 0),
    Int("EqualTanksPerCent", &P::EqualTanksPerCent, 0),
    Int("Fares", &P::Fares, 0),
    Int("LoadBonusFactor", &P::LoadBonusFactor, 0),
    Float("MaxDstBetweenCustomers", &P::MaxDstBetweenCustomers, 10000.0),
    Float("PorcentajeDistanceBetweenCustomers", &P::PorcentajeDistanceBetweenCustomers, 0.0),
    Int("MaxTimeToWait", &P::MaxTimeToWait, 10000),
    Int("NoEsperarNunca", &P::NoEsperarNunca, 0),
    Int("CastigoMaxViajes", &P::CastigoMaxViajes, 10000),
    Int("OnlyOneLocationType", &P::OnlyOneLocationType, 0),
    Int("OutputFileToImport", &P::OutputFileToImport, 0),
    Int("DistanciaRodeoFactor", &P::DistanciaRodeoFactor, 100000),
    Int("TiempoRodeoFactor", &P::TiempoRodeoFactor, 100000),
    Int("PatrasFactor", &P::PatrasFactor, 100000),
    Int("RodeoDistanciaMinima", &P::RodeoDistanciaMinima, 1000000),
    Int("RodeoTiempoMinimo", &P::RodeoTiempoMinimo, 1000000),
    Float("PenaKmPatras", &P::PenaKmPatras, 1.0),
    Float("PenaKmRodeo", &P::PenaKmRodeo, 1.0),
    Int("FactorRetorno", &P::FactorRetorno, 100000),
    Int("FactorPenalizaTiempoExtraEnCliente", &P::FactorPenalizaTiempoExtraEnCliente, 0),
    Int("SendPCToLocator", &P::SendPCToLocator, 1),
    Int("ShowWholeDirection", &P::ShowWholeDirection, 0),
    Int("TimeForCleaning", &P::TimeForCleaning, 0),
    Int("ClosePointsFactor", &P::ClosePointsFactor, 0),
    Int("ExtraPenaltiesFactor", &P::ExtraPenaltiesFactor, 0),
    Float("ExtraPenaJuntarEspaciados", &P::ExtraPenaJuntarEspaciados, 0.0),
    Int("CastigoSaltarseReglas", &P::CastigoSaltarseReglas, 1000000),
    Int("ControlDiasApertura", &P::ControlDiasApertura, 0),
    Int("IgualarCostesConductorSoloServicios", &P::IgualarCostesConductorSoloServicios, 0),
    Int("TotalNumberOfCustomersBonusFactor", &P::TotalNumberOfCustomersBonusFactor, 0),
    DirectFloat("PremioPorMismoVehiculoFactor", &P::PremioPorMismoVehiculoFactor, 0.0),
    DirectFloat("PremioPresupuesto", &P::PremioPresupuesto, 0.0),
    DirectFloat("FactorLlenado", &P::FactorLlenado, 0.0),
    Float("MaxDstNoDrive", &P::MaxDstNoDrive, 0.0),
    Float("WalkSpeed", &P::WalkSpeed, 5.0),
    Int("UseHabilityForLoadAndUnload", &P::UseHabilityForLoadAndUnload, 0),
    Float("MaxPercentajeToChangePreasignedDriver", &P::MaxPercentajeToChangePreasignedDriver,
          100.0),
    Int("MaximoServiciosVirtual", &P::MaximoServiciosVirtual, 1000000),
    Int("PorcentajeConduccionDisposicion", &P::PorcentajeConduccionDisposicion, 100),
    Int("TimeToChangeCity", &P::TimeToChangeCity, 0),
    Float("PenaltyToChangeCity", &P::PenaltyToChangeCity, 0.0),
    Int("MinPriorityToNotify", &P::MinPriorityToNotify, 10000),
    Int("UpdateLocationOnlyIfSameAddress", &P::UpdateLocationOnlyIfSameAddress, 0),
    Int("RespectPreFixedResource", &P::RespectPreFixedResource, 1),
    Int("RespectPreFixedServiceDate", &P::RespectPreFixedServiceDate, 1),
    Int("PermitirTurnos", &P::PermitirTurnos, 0),
    Float("DiferentProductsInTruckFactor", &P::DiferentProductsInTruckFactor, 0.0),
    Time("NightGapStart", &P::NightGapStart),
    Time("NightGapEnd", &P::NightGapEnd),
    Time("BreakfastGapStart", &P::BreakfastGapStart),
    Time("BreakfastGapEnd", &P::BreakfastGapEnd),
    Time("LunchGapStart", &P::LunchGapStart),
    Time("LunchGapEnd", &P::LunchGapEnd),
    Time("DinnerGapStart", &P::DinnerGapStart),
    Time("DinnerGapEnd", &P::DinnerGapEnd),
    NoLunchCostLimit(),
    Time("MaxFirstTimeToApplyRest", &P::MaxFirstTimeToApplyRest),
    Time("MinTimeToConsiderRest", &P::MinTimeToConsiderRest),
    Time("MaxTimeToConsiderRest", &P::MaxTimeToConsiderRest),
    Time("MinTimeCorte", &P::MinTimeCorte, "0:00"),
    Time("MaxTimeCorte", &P::MaxTimeCorte, "99:00"),
    Int("CastigoHoraCorte", &P::CastigoHoraCorte, 0),
    Int("ContarDescansosComoTrabajo", &P::ContarDescansosComoTrabajo, 0, CheckRestsAsWork),
    Float("OrderMaxCapacity", &P::OrderMaxCapacity, -1.0, ZeroIsNone<&P::OrderMaxCapacity>),
    Float("OrderMaxVolume", &P::OrderMaxVolume, -1.0, ZeroIsNone<&P::OrderMaxVolume>),
    Float("ProductMaxQuantity", &P::ProductMaxQuantity, -1.0, ZeroIsNone<&P::ProductMaxQuantity>),
    Time("StartTimeToday", &P::StartTimeToday),
    Int("PermitirVehiculosSinConductor", &P::PermitirVehiculosSinConductor, 0),
    Int("UnPedidoUnCliente", &P::UnPedidoUnCliente, 0),
    Int("DayOff", &P::DayOff, 0),
    Int("DayOffShow", &P::DayOffShow, 0),
    Int("VariableTimeOnlyOneLine", &P::VariableTimeOnlyOneLine, 0),
    Float("DistanceToFly", &P::DistanceToFly, -1.0),
    Int("TimeForDistanceToFly", &P::TimeForDistanceToFly, -1),
    Float("TwoMuchNigthsOutPenalty", &P::TwoMuchNigthsOutPenalty, 0.0),
    Int("GenerateXML", &P::GenerateXML, 0),
    Int("CalcularNumerosDeAgrupacion", &P::CalcularNumerosDeAgrupacion, 0),
    Int("PartirMatricesDistancias", &P::PartirMatricesDistancias, 0),
    Int("TiempoMaximoReparto", &P::TiempoMaximoReparto, -1),
    Int("SiempreAñadirPedidos", &P::SiempreAñadirPedidos, 1),
    IntFrom("SiempreAñadirRecursos", &P::SiempreAñadirRecursos, AddingOrders),
    Int("UsarProductCodeAlAgregar", &P::UsarProductCodeAlAgregar, 0),
    Int("IgnorarPedidosYaCargadosAlAgregar", &P::IgnorarPedidosYaCargadosAlAgregar, 0),
    IntFrom("IgnorarRecursosYaCargadosAlAgregar", &P::IgnorarRecursosYaCargadosAlAgregar,
            IgnoringLoadedOrders),
    Int("MantenerAsignaciones", &P::MantenerAsignaciones, 1),
    Int("MantenerFechasFrecuenciasYOrdenEnMultidia", &P::MantenerFechasFrecuenciasYOrdenEnMultidia,
        1),
    Int("SimpleFilter", &P::SimpleFilter, 1),
    Int("AskAlwaysFilterForResources", &P::AskAlwaysFilterForResources, 0),
    Int("SiempreAñadirPedidosBorrando", &P::SiempreAñadirPedidosBorrando, 1),
    IntFrom("SiempreAñadirRecursosBorrando", &P::SiempreAñadirRecursosBorrando,
            AddingOrdersDeleting),
    Int("NuncaDuplicarLineas", &P::NuncaDuplicarLineas, 0),
    Int("MostrarInformacionAñadidos", &P::MostrarInformacionAñadidos, 0),
    Int("SalirSiempreCargado", &P::SalirSiempreCargado, 0),
    Int("ContarKmEnVacioDeVirtual", &P::ContarKmEnVacioDeVirtual, 0),
    Int("ContarRetrasosEnElVirtual", &P::ContarRetrasosEnElVirtual, 0),
    Int("ShowDuplicatedLocations", &P::ShowDuplicatedLocations, 1),
    Int("UsarCosteForResourceUsedComoMinimo", &P::UsarCosteForResourceUsedComoMinimo, 0),
    Int("CortesEnLaBase", &P::CortesEnLaBase, 0),
    Int("SegundaOptimizacion", &P::SegundaOptimizacion, 0),
    Int("EvitarDescargasUltimoViaje", &P::EvitarDescargasUltimoViaje, 0),
    Int("DesactivaVirtualesAlPrincipio", &P::DesactivaVirtualesAlPrincipio, 0),
    Int("DesactivarAsignacionesErroneas", &P::DesactivarAsignacionesErroneas, 1),
    Int("SegundosVirtualesDesactivados", &P::SegundosVirtualesDesactivados, 180),
    Float("TiempoNodoMatriz", &P::TiempoNodoMatriz, 1.0),
    Int("ControlDocks", &P::ControlDocks, 0),
    Int("VisualizarTrackVehiculos", &P::VisualizarTrackVehiculos, 0),
    Int("Euclideas", &P::Euclideas, -1),
    Int("PrimerCalculoSinEuclideas", &P::PrimerCalculoSinEuclideas, 0),
    Float("FactorDistanciasEuclideas", &P::FactorDistanciasEuclideas, 1.0),
    Int("CargaRealAlAñadirPedidos", &P::CargaRealAlAñadirPedidos, 0),
    Int("ImpresionMapaBN", &P::ImpresionMapaBN, 1),
    Int("LateTimeAtCustomerExit", &P::LateTimeAtCustomerExit, 0),
    Int("MercanciasPeligrosas", &P::MercanciasPeligrosas, 0),
    Text("PathDatos", &P::PathDatos, "Datos"),
    Int("ComenzarPlanificacionConHoraReal", &P::ComenzarPlanificacionConHoraReal, 0),
    Int("PullOrdersTime", &P::PullOrdersTime, -1),
    Int("PullResources", &P::PullResources, 0),
    Int("MostrarTodosSimbolosCarreteras", &P::MostrarTodosSimbolosCarreteras, 1),
    Float("PorcentajeMargenDiasFrecuencia", &P::PorcentajeMargenDiasFrecuencia, 30.0),
    Float("PenalizacionNoCombinables", &P::PenalizacionNoCombinables, 1.0),
    Int("AplicarordenPorDia", &P::AplicarordenPorDia, 0),
    Int("IncompatibilidadesPorDia", &P::IncompatibilidadesPorDia, 0),
    Int("ApuraHorarioFactoriaHastaElFinal", &P::ApuraHorarioFactoriaHastaElFinal, 0),
    Int("FastestCheapest", &P::FastestCheapest, 0),
    Int("MismoPedidoMismaHora", &P::MismoPedidoMismaHora, 0),
    Int("CastigoProductosUltimoViaje", &P::CastigoProductosUltimoViaje, 30),
    Int("MaxNoChangesTime", &P::MaxNoChangesTime, -1),
    Int("PrimerViajePrecargado", &P::PrimerViajePrecargado, 0),
    Int("NoContarKmBaseFactoria", &P::NoContarKmBaseFactoria, 0),
    Int("PartirPedidosAutomaticamente", &P::PartirPedidosAutomaticamente, 0),
    Int("GrabarWebBDD", &P::GrabarWebBDD, 0),
    Int("MinutosRefrescoWeb", &P::MinutosRefrescoWeb, 0),
    Int("PrioridadTrevantorSobreLocations", &P::PrioridadTrevantorSobreLocations, 0),
    Float("PercentMaximoReducir", &P::PercentMaximoReducir, 0.0),
    Int("RedondeoReducir", &P::RedondeoReducir, 1),
    Int("SaltarBloqueosCarreterasDefecto", &P::SaltarBloqueosCarreterasDefecto, 0),
    Float("DistanciaMaximaTenerEnCuentaZonaCondicionantes",
          &P::DistanciaMaximaTenerEnCuentaZonaCondicionantes, 100000.0),
    DirectInt("LockOrdersToResourcesOnReportGenerate", &P::LockOrdersToResourcesOnReportGenerate,
              0),
    Int("Particiones", &P::Particiones, 0),
    WriteOnly(Int("MostrarAgrupacionesViajes", &P::MostrarAgrupacionesViajes, 0)),
    Int("DocksDisponiblesPorHora", &P::DocksDisponiblesPorHora, 4),
    Int("TipoPenalizacionPorcentajeEficiencia", &P::TipoPenalizacionPorcentajeEficiencia, 0),
    Int("FactorPorcentajeEficiencia", &P::FactorPorcentajeEficiencia, 0),
    Int("FactorPorcentajeEficienciaPrimero", &P::FactorPorcentajeEficienciaPrimero, 0),
    Int("MinimoPorcentajeEficiencia", &P::MinimoPorcentajeEficiencia, 0),
    Int("HoraPrimeraHora", &P::HoraPrimeraHora, 1000000),
    Int("KmViajeLargo", &P::KmViajeLargo, -1),
    DirectInt("StopAndClose", &P::StopAndClose, 1),
    Int("CompruebaEstadoServiciosWebfleet", &P::CompruebaEstadoServiciosWebfleet, 0),
    Int("TiempoCompruebaEstadoServiciosWebfleet", &P::TiempoCompruebaEstadoServiciosWebfleet, 5),
    Int("EnableDragDrop", &P::EnableDragDrop, 1),
    Int("TiempoMaximoAvisoEmailTiempoReal", &P::TiempoMaximoAvisoEmailTiempoReal, 15),
    Int("TiempoRealConfirmacionesAleatorias", &P::TiempoRealConfirmacionesAleatorias, 0),
    ReadOnly(Int("ScheduleDayRealTime", &P::ScheduleDayRealTime, -1)),
};

// ---- "HH:MM" texts -----------------------------------------------------------------------

// "H:M" as minutes: hours x 100 + minutes taken as an unsigned 16-bit number, then split again
// (so "25:00" is 1500 and "13:30" is 810).
int TimeTextToMinutesOfDay(const std::string& text)
{
    // A view into `text`, so the two pieces are parsed without copies.
    std::string_view view(text);
    std::size_t colon = view.find(':');
    int hours = trv::ParseInt(view.substr(0, colon));
    // A text without a colon is taken as whole hours: "8" gives 480 minutes. The test also keeps
    // `colon + 1` from being computed on npos.
    int minutes = colon == std::string_view::npos ? 0 : trv::ParseInt(view.substr(colon + 1));
    // Wide enough that a file's huge hour wraps to 16 bits like any other instead of overflowing.
    auto hhmm = static_cast<std::uint16_t>(std::int64_t{hours} * 100 + minutes);
    // The split happens after the narrowing, so minutes above 59 are kept as they are: "8:75" is
    // 875, then 8 x 60 + 75 = 555. A huge hour wraps: "700:00" is 70000, which becomes 4464, and
    // 44 x 60 + 64 gives 2704.
    return (hhmm / 100) * 60 + hhmm % 100;
}

// The inverse for ordinary times: 810 becomes 1330 and then "13:30". Hours are not cut at 24, so
// 5940 gives "99:00", the default of MaxTimeCorte. The spelling is normalised, so "8:75" would
// come back as "09:15" and "9:5" as "09:05".
std::string MinutesToTimeText(int minutes)
{
    auto hhmm = static_cast<std::uint16_t>(std::int64_t{minutes / 60} * 100 + minutes % 60);
    return trv::FormatC("%02d:%02d", hhmm / 100, hhmm % 100);
}

// ---- Walking the tables --------------------------------------------------------------------

void ReadEntry(P& p, const KeyEntry& entry, const std::string& file)
{
    const std::string section = "Parameters";
    switch (entry.type) {
    case KeyType::Int:
    case KeyType::IntAsFloat:
    case KeyType::Hours: {
        // Computed before the reading and from members already loaded, which is why the table
        // order counts for entries with absentFrom.
        int absent = entry.absentFrom ? entry.absentFrom(p) : static_cast<int>(entry.absent);
        // ReadParamInt applies the three-file rule, so the value may come from the maker's
        // override file although `file` is passed.
        int value = P::ReadParamInt(section, entry.key, file, absent);
        // The factor also applies to the absent value, so a default for an Hours key is given in
        // hours.
        p.*entry.intMember = entry.type == KeyType::Hours ? value * 60 : value;
        break;
    }
    case KeyType::Float:
        p.*entry.floatMember =
            P::ReadParamFloat(section, entry.key, file, static_cast<float>(entry.absent));
        break;
    case KeyType::Text:
        p.*entry.textMember = P::ReadParamString(section, entry.key, file, entry.absentText);
        break;
    case KeyType::Time: {
        std::string text = P::ReadParamString(section, entry.key, file, entry.absentText);
        // Without the emptyIsUnset test, a blank limit would be parsed like any other time and
        // could not be told from one that was set.
        p.*entry.intMember = entry.emptyIsUnset && text.empty() ? -1 : TimeTextToMinutesOfDay(text);
        break;
    }
    // Reads `file` straight through the profile function, past ChooseParamFile; the same goes for
    // DirectFloat below.
    case KeyType::DirectInt:
        p.*entry.intMember =
            trv::GetProfileInt(section, entry.key, static_cast<int>(entry.absent), file);
        break;
    case KeyType::DirectFloat:
        p.*entry.floatMember =
            ReadIniFloat(section, entry.key, file, static_cast<float>(entry.absent));
        break;
    }
    // Correcting at once, and not at the end of the block, lets later keys with absentFrom or a
    // check build on valid values.
    if (entry.check)
        entry.check(p);
}

// The text a key is written with.
std::string EntryText(const P& p, const KeyEntry& entry)
{
    // This text is both what goes to the file and what is compared to detect a change, so two
    // values with the same text count as equal. A float that moves by less than the sixth decimal
    // is therefore not saved.
    switch (entry.type) {
    case KeyType::Int:
    case KeyType::DirectInt:
        return trv::FormatC("%d", p.*entry.intMember);
    case KeyType::IntAsFloat:
        return trv::FormatDouble(static_cast<float>(p.*entry.intMember), 6);
    case KeyType::Hours:
        // Whole-number division drops a part hour: 2730 minutes is written as 45 and reads back as
        // 2700.
        return trv::FormatC("%d", p.*entry.intMember / 60);
    case KeyType::Float:
    case KeyType::DirectFloat:
        return trv::FormatDouble(p.*entry.floatMember, 6);
    case KeyType::Text:
        return p.*entry.textMember;
    case KeyType::Time: {
        const int minutes = p.*entry.intMember;
        // Without this branch -1 would wrap to 65535 in MinutesToTimeText and be written as
        // "655:35".
        return entry.emptyIsUnset && minutes == -1 ? "" : MinutesToTimeText(minutes);
    }
    }
    // Reached only by a type without a case above.
    return {};
}

// Returns a reference, either to the argument or to the global path, so the argument has to
// outlive its use. The block functions hold it only while they run.
const std::string& FileOrDefault(const std::string& file)
{
    return file.empty() ? ParamsFilePath : file;
}

// Fills members in table order. An empty `file` means ParamsFilePath here as in RememberBlock and
// WriteBlock; the three must resolve it alike, because the path is part of the key under which
// loaded texts are remembered.
void ReadBlock(P& p, std::span<const KeyEntry> block, const std::string& file)
{
    const std::string& path = FileOrDefault(file);
    for (const KeyEntry& entry : block)
        if (entry.read)
            ReadEntry(p, entry, path);
}

// What the block's keys hold once read (and adjusted by their loader): a save writes a key only
// when its value has changed since.
void RememberBlock(P& p, std::span<const KeyEntry> block, const std::string& file)
{
    const std::string& path = FileOrDefault(file);
    // Keys that are not read, or not written, are recorded too. A value that came from the maker's
    // override file is recorded under `path`, so an unchanged save does not copy it into the
    // company's file.
    for (const KeyEntry& entry : block)
        p.RememberLoadedKey(entry.key, path, EntryText(p, entry));
}

// Compares the characters of the names, letter case included, and gives nullptr for an unknown
// key. A linear search is enough for tables of this size.
const KeyEntry* FindEntry(std::span<const KeyEntry> block, std::string_view key)
{
    for (const KeyEntry& entry : block)
        if (key == entry.key)
            return &entry;
    return nullptr;
}

// Writes every key of the block, in `order` when given, else in the table's order. Goes on
// after a failed key so that as much as possible is kept, and reports the failure.
bool WriteBlock(P& p, std::span<const KeyEntry> block, const std::string& file,
                const char* blockName, std::span<const char* const> order = {})
{
    const std::string& path = FileOrDefault(file);
    bool written = true;
    auto write = [&](const KeyEntry& entry) {
        if (!entry.written)
            return;
        // A key whose value is still the one read from this file keeps its text there: the
        // maker's values, blank times and the profile's spelling stay as they were.
        const std::string text = EntryText(p, entry);
        // Skips keys in the file they were loaded from. For another path nothing is remembered, so
        // saving under a new name writes each key that is marked as written.
        if (p.IsLoadedKeyText(entry.key, path, text))
            return;
        // A failed key is not remembered, so the next save tries it again, while the keys written
        // before it are already in the file.
        if (!trv::WriteProfileString("Parameters", entry.key, text, path)) {
            TRV_TRACE(1, blockName, "No se ha podido escribir %s en %s", entry.key, path.c_str());
            written = false;
            return;
        }
        // Records the new state at once; otherwise a second save would find the file differing
        // from what was loaded and write the same text again.
        p.RememberLoadedKey(entry.key, path, text);
    };
    if (order.empty()) {
        for (const KeyEntry& entry : block)
            write(entry);
    } else {
        // Keys missing from `order` are not written at all, and a name without a table entry would
        // dereference a null pointer.
        for (const char* key : order)
            write(*FindEntry(block, key));
    }
    return written;
}

} // namespace

// ---- Block readers and writers ---------------------------------------------------------------

namespace {

// What the file itself holds under the key, told apart from an absent key.
std::string StoredText(const std::string& key, const std::string& file)
{
    // The default is a control character that an ordinary value does not contain. A blank key
    // gives "" and a missing one gives "\x01", so adding or removing a blank key counts as a
    // change of the file.
    return trv::GetProfileString("Parameters", key, "\x01", file);
}

} // namespace

void CUserParameters::RememberLoadedKey(const std::string& key, const std::string& file,
                                        std::string text)
{
    // Keeps two texts for each key and file: the member's value in its written form, and what the
    // file holds. They often differ. With LoadTime missing, `value` is "30" and `stored` is
    // "\x01"; with WTFrom=-5, `value` is "540" and `stored` is "-5". The line break separates key
    // and path, as neither part of an INI entry's name can contain one. Remembering again replaces
    // the earlier pair.
    m_loadedKeyTexts[key + '\n' + file] = {std::move(text), StoredText(key, file)};
}

bool CUserParameters::IsLoadedKeyText(const std::string& key, const std::string& file,
                                      const std::string& text) const
{
    // A file changed since by someone else gets the value again.
    const auto found = m_loadedKeyTexts.find(key + '\n' + file);
    // Both halves must hold: the member is unchanged since it was remembered, and the file still
    // says what it said then. For the missing LoadTime, an untouched 30 matches and the key stays
    // out of the file; 35 does not match and is written. A key never loaded gives false, so the
    // first save of a new object writes it. The file is read again on each call.
    return found != m_loadedKeyTexts.end() && found->second.value == text &&
           found->second.stored == StoredText(key, file);
}

// The two steps keep this order in each Load method: RememberBlock takes its texts from the
// members, so running it first would record the values from before the load, and the next save
// would take the loaded ones for changes.
void CUserParameters::LoadServiceTimes(const std::string& file)
{
    ReadBlock(*this, kServiceTimes, file);
    RememberBlock(*this, kServiceTimes, file);
}

// True also when nothing needed writing. False means that at least one key failed, while others
// may have been saved. The other Save methods report in the same way.
bool CUserParameters::SaveServiceTimes(const std::string& file)
{
    return WriteBlock(*this, kServiceTimes, file, "CUserParameters::SaveServiceTimes",
                      kServiceTimesWriteOrder);
}

// On return the window is in order and MaxWorkingTime is filled in from it if the file had none.
// Such corrections stay in memory, as RememberBlock records the corrected values as unchanged.
void CUserParameters::LoadWorkingTime(const std::string& file)
{
    ReadBlock(*this, kWorkingTime, file);
    RememberBlock(*this, kWorkingTime, file);
}

// The checks do not run on saving. A MaxDrivingTime set to 1500 in memory is written as 1500 and
// becomes 480 at the next load, so callers have to keep to the ranges themselves.
bool CUserParameters::SaveWorkingTime(const std::string& file)
{
    return WriteBlock(*this, kWorkingTime, file, "CUserParameters::SaveWorkingTime");
}

// Leaves HorasDescansoSemanal in minutes, unlike the number in the file, and the rest limits
// within their ranges.
void CUserParameters::LoadDrivingRest(const std::string& file)
{
    ReadBlock(*this, kDrivingRest, file);
    RememberBlock(*this, kDrivingRest, file);
}

// FactorLentitudTransportePublico is loaded with this block but not saved with it, so a change
// made in memory lasts only as long as the object or until the next load.
bool CUserParameters::SaveDrivingRest(const std::string& file)
{
    return WriteBlock(*this, kDrivingRest, file, "CUserParameters::SaveDrivingRest");
}

void CUserParameters::LoadSchedulingDate(const std::string& file)
{
    ReadBlock(*this, kSchedulingDate, file);
    RememberBlock(*this, kSchedulingDate, file);
}

bool CUserParameters::SaveSchedulingDate(const std::string& file)
{
    return WriteBlock(*this, kSchedulingDate, file, "CUserParameters::SaveSchedulingDate");
}

// The values may come from two files at once: the keys the planner may change from `file`, the
// others from the maker's override file where it holds them.
void CUserParameters::LoadCostFactors(const std::string& file)
{
    ReadBlock(*this, kCostFactors, file);
    RememberBlock(*this, kCostFactors, file);
}

// Writes the penalties first, as whole numbers in float form. A changed key that the maker
// overrides still goes to `file`, but the next load takes the override again.
bool CUserParameters::SaveCostFactors(const std::string& file)
{
    return WriteBlock(*this, kCostFactors, file, "CUserParameters::SaveCostFactors",
                      kCostFactorsWriteOrder);
}

void CUserParameters::LoadRoutingParams(const std::string& file)
{
    ReadBlock(*this, kRouting, file);
    // The vehicle type is chosen per route by the routing provider, never from the file.
    VehTypeForRouting = 0;
    // Has to follow the reset above. The remembered text is then "0", so a save into the same file
    // leaves its VehTypeForRouting as it stands, whatever number was read.
    RememberBlock(*this, kRouting, file);
}

// VehTypeForRouting reaches the loaded file only if something sets it to a value other than 0
// after the load; saved to another path, it is written as it stands.
bool CUserParameters::SaveRoutingParams(const std::string& file)
{
    return WriteBlock(*this, kRouting, file, "CUserParameters::SaveRoutingParams",
                      kRoutingWriteOrder);
}

void CUserParameters::LoadDisplayOptions(const std::string& file)
{
    ReadBlock(*this, kDisplayOptions, file);
    RememberBlock(*this, kDisplayOptions, file);
}

bool CUserParameters::SaveDisplayOptions(const std::string& file)
{
    return WriteBlock(*this, kDisplayOptions, file, "CUserParameters::SaveDisplayOptions",
                      kDisplayOptionsWriteOrder);
}

// Reads the largest block, then settles values that depend on other files or are fixed by the
// program, and only then remembers the result. EuclideanInEffect is derived here and has no key in
// the table, so it is not saved, and a later change to Euclideas does not update it until the next
// load.
void CUserParameters::LoadMainParameters(const std::string& file)
{
    ReadBlock(*this, kMainBlock, file);

    // -1 means that the parameters file leaves the choice open. Any other number, 0 included, is
    // taken over as it is, and the configuration file is not asked.
    if (Euclideas != -1) {
        EuclideanInEffect = Euclideas;
    } else {
        // ReadParamString applies the three-file rule here as well, so the maker's override file
        // may hold [DISTANCE] Euclidean, with ConfigurationFile() as the file given.
        std::string text =
            trv::ToUpper(ReadParamString("DISTANCE", "Euclidean", ConfigurationFile(), "NO"));
        // Only the first letter counts, in either case: "yes" and "Y" give 1, while "NO", "1" and
        // a blank text give 0. The empty test comes first so that text[0] is read only when there
        // is a letter.
        EuclideanInEffect = !text.empty() && text[0] == 'Y' ? 1 : 0;
    }
    // The same meaning of -1: the [TIMER] entry is asked only when the parameters file has no
    // value, and -1 remains if neither has one. A value found there is remembered as loaded, so an
    // unchanged save does not copy it into the parameters file.
    if (PullOrdersTime == -1)
        PullOrdersTime = trv::GetProfileInt("TIMER", "PullOrdersTime", -1,
                                            trv::JoinPath(trv::GetProgramFolder(), "Config.ini"));

    // Switched off whatever the file says. The first was read and is overwritten here; the second
    // is write-only, so this line is what gives it a defined value after a load.
    PartirMatricesDistancias = 0;
    MostrarAgrupacionesViajes = 0;
    // Last on purpose: the zeros and the [TIMER] value above are recorded as loaded, and a save
    // without changes leaves the file's own texts for these keys in place.
    RememberBlock(*this, kMainBlock, file);
}

// Uses the table's own order, so new keys reach a file in the sequence of kMainBlock. Euclideas is
// saved as the file gave it: a -1 stays -1 and goes on deferring to the configuration file,
// whatever EuclideanInEffect became.
bool CUserParameters::SaveMainParameters(const std::string& file)
{
    return WriteBlock(*this, kMainBlock, file, "CUserParameters::SaveMainParameters");
}
