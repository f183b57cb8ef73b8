/*
 * Turns a plan's totals, with the weights and formats of a TStatisticsSettings, into display
 * texts, bar fractions and ratio rows. Derive computes the per-quantity values first, and both
 * CFigureTexts and the bars build on them, while the ratios work straight from the totals through
 * a table of keys and functions. A value that cannot be computed travels as NaN through the
 * arithmetic and ends as "--" in a text or 0 in a bar. CurrentStatisticsSettings gathers the
 * settings beforehand and leaves the thread count to its caller.
 */
#include "reports/StatisticsFigures.h"

#include "KLV/AppGlobals.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>

namespace {

constexpr const char* kNoFigure = "--";
constexpr float kNotComputed = std::numeric_limits<float>::quiet_NaN();
// The float just below 1000: the cost function's per-quantity constant.
constexpr float kPerThousand = 999.99994f;
// Brings a quantity to thousands before it is divided by km or minutes: 12000 over 300 km gives 12
// / 300 = 0.04.
constexpr float kThousandth = 0.001f;

// A quotient that cannot be computed is NaN, never a division by zero.
float Quotient(float numerator, float denominator)
{
    // A zero divisor gives NaN whatever the numerator, 0/0 included, and the formatting functions
    // turn that into "--".
    return denominator == 0.0f ? kNotComputed : numerator / denominator;
}

std::string Number(double value, const TNumberFormat& format)
{
    // Infinity is caught as well as NaN, so an overflowing figure also reads "--".
    return std::isfinite(value) ? format.FormatWithLeadingZero(value) : kNoFigure;
}

// printf's fixed notation in the C locale; "--" for a value that is no number.
std::string Fixed(double value, int decimals)
{
    return std::isfinite(value) ? trv::FormatC("%.*f", decimals, value) : kNoFigure;
}

// Only appends the sign: the value must already be a percentage, since nothing is multiplied by
// 100 here.
std::string Percent(double value, const TNumberFormat& format)
{
    return std::isfinite(value) ? format.FormatWithLeadingZero(value) + " %" : kNoFigure;
}

// The values the cost function derives from the totals, in single precision as it computes them.
struct TStatisticsDerived
{
    float perThousand = kNotComputed; // K
    float perQuantityCost = kNotComputed;
    float timeRatioMinutes = kNotComputed;
    float closePointsBonus = 0;
};

// Shared by the texts and the bars, so both use the same K and the same bonus. With quantity1 at
// 0, K is NaN and so are the cost per quantity and the time ratio; the close points bonus does not
// depend on K.
TStatisticsDerived Derive(const TStatisticsTotals& totals, const TCostWeights& weights)
{
    TStatisticsDerived derived;
    const float k = Quotient(kPerThousand, totals.quantity1);
    derived.perThousand = k;
    // Without quantitiesControl the deduction is itself scaled by K before it is subtracted. With
    // cost 500, deduction 100 and K about 0.5, the control gives 400 * 0.5 = 200, and its absence
    // (500 - 50) * 0.5 = 225.
    derived.perQuantityCost = weights.quantitiesControl
                                  ? (totals.cost - totals.costDeduction) * k
                                  : (totals.cost - k * totals.costDeduction) * k;
    derived.timeRatioMinutes = static_cast<float>(totals.ratioMinutes - totals.ratioDeduction) * k;
    // Wide integers: large counts and factors must not wrap.
    const std::int64_t closePoints =
        (std::int64_t{totals.sameLocation} * weights.sameLocationFactor +
         std::int64_t{totals.samePostcode} * weights.samePostcodeFactor +
         std::int64_t{totals.sameNode} * weights.sameNodeFactor) *
        weights.closePointsFactor;
    // The counts are weighted one by one and the sum is scaled last: 3 at factor 2 and 1 at factor
    // 5, times a closePointsFactor of 10, give (6 + 5) * 10 = 110.
    derived.closePointsBonus = static_cast<float>(closePoints);
    return derived;
}

// Weighs either the minutes per quantity or the plain working minutes, as timeRatio says. Under
// timeRatio a plan without quantity yields NaN, so the text reads "--" and the bar stays empty.
// The product is taken in 64 bits so that many minutes times a large factor do not wrap.
float WorkingPoints(const TStatisticsTotals& totals, const TStatisticsDerived& derived,
                    const TCostWeights& weights)
{
    const float working =
        weights.timeRatio
            ? derived.timeRatioMinutes * static_cast<float>(weights.workingFactor)
            : static_cast<float>(std::int64_t{totals.workingMinutes} * weights.workingFactor);
    return weights.workingFactorCorrection * working;
}

float KmPoints(const TStatisticsTotals& totals, const TCostWeights& weights)
{
    return totals.km * weights.kmFactorCorrection * static_cast<float>(weights.kmFactor);
}

float Weighed(float amount, int factor)
{
    return amount * static_cast<float>(factor);
}

// Builds the figures of one plan in a single use. The totals and settings are held by reference
// and must outlive the object; StatisticsFigureTexts creates and drops it within one expression.
class CFigureTexts
{
  public:
    CFigureTexts(const TStatisticsTotals& totals, const TStatisticsSettings& settings)
        : t(totals), s(settings), w(settings.weights), d(Derive(totals, settings.weights))
    {
    }

    // The order of the calls is the order of the entries in the result. The collected texts are
    // moved out at the end, so Build is to be called once per object.
    TStatisticsFigureTexts Build(std::int64_t lastChangeRunSeconds)
    {
        Put(1071, Number(t.value, s.format1));
        Put(1072, StatisticsSpanText(lastChangeRunSeconds));
        AddCostRows();
        AddQuantityRows();
        AddPointRows();
        AddCountRows();
        return std::move(m_out);
    }

  private:
    // Appends without looking for an id already present; TStatisticsFigureTexts::Text returns the
    // first entry that matches.
    void Put(int id, std::string text) { m_out.texts.emplace_back(id, std::move(text)); }
    std::string F1(double value) const { return Number(value, s.format1); }
    std::string F2(double value) const { return Number(value, s.format2); }
    std::string Minutes(int minutes) const { return FormatTimeOfDay(minutes, s.minutesFormat); }

    void AddCostRows()
    {
        Put(1193, F2(t.cost));
        // With costPerQuantity on and no quantity the base is NaN, and the cost points read "--"
        // rather than falling back to the plain cost.
        const float costBase = w.costPerQuantity ? d.perQuantityCost : t.cost;
        Put(1229, F1(w.costFactorCorrection * static_cast<float>(w.costFactor) * costBase));
        Put(1293, F2(t.budget));
        Put(1191, F1(Quotient(t.cost, t.km)));
        const bool withQuantity = t.quantity1 != 0.0f;
        // The cost of a thousand units: cost 500 for a quantity of 2000 gives 500 * 1000 / 2000 =
        // 250.
        Put(1288, withQuantity ? F2(Quotient(t.cost * 1000.0f, t.quantity1)) : kNoFigure);
        Put(1197, withQuantity ? F1(d.perQuantityCost) : kNoFigure);
        Put(1201, withQuantity ? F1(d.timeRatioMinutes) : kNoFigure);
        // With deduction 100, cost 500, quantity 24000 and 10 trips this is 0.2 * 24000 / 240 / 10
        // = 2. A cost or trip count of 0 makes it NaN.
        const float efficiency = Quotient(t.costDeduction, t.cost) * t.quantity1 *
                                 Quotient(1.0f / 240.0f, static_cast<float>(t.trips));
        // Finiteness is tested before formatting because the sign is appended afterwards;
        // otherwise the text would be "--%".
        Put(1199, withQuantity && std::isfinite(efficiency) ? F1(efficiency) + "%" : kNoFigure);
    }

    void AddQuantityRows()
    {
        Put(1292, F1(Quotient(t.km, static_cast<float>(t.customers))));
        // One condition governs both rows: without a positive quantity1 the quantity2 figure reads
        // "--" too. The working-time pair below follows the same pattern.
        const bool perKm = t.km != 0.0f && t.quantity1 > 0.0f;
        Put(1291, perKm ? F2(t.quantity1 * kThousandth / t.km) : kNoFigure);
        Put(1192, perKm ? F1(t.quantity2 * kThousandth / t.km) : kNoFigure);
        const bool perWork = t.workingMinutes != 0 && t.quantity1 > 0.0f;
        const auto working = static_cast<float>(t.workingMinutes);
        Put(1294, perWork ? F1(t.quantity1 * kThousandth / working) : kNoFigure);
        Put(1196, perWork ? F1(t.quantity2 * kThousandth / working) : kNoFigure);
        Put(1075, trv::FormatC("%d/%d", s.threads, s.processors));
    }

    void AddPointRows()
    {
        // Goes through Fixed, so these distances have two decimals whatever the catalogue's number
        // formats say.
        Put(1286, Fixed(t.km, 2) + " (" + Fixed(t.emptyKm, 2) + ")");
        Put(1227, F1(KmPoints(t, w)));
        Put(1290, Minutes(t.workingMinutes));
        Put(1211, F1(WorkingPoints(t, d, w)));
        Put(1195, Minutes(t.extraWorkingMinutes) + " (" + Minutes(t.extraWorkingMinutes2) + ")");
        Put(1204, F1(Weighed(t.extraWorkAmount, w.extraWorkFactor)));
        Put(1198, Minutes(t.drivingMinutes));
        Put(1200, Minutes(t.extraDrivingMinutes));
        Put(1205, F1(Weighed(t.extraDrivingAmount, w.extraDrivingFactor)));
        // The second value appears in brackets only when it differs from the first.
        Put(1202, t.lateMinutes2 != t.lateMinutes
                      ? Minutes(t.lateMinutes) + " (" + Minutes(t.lateMinutes2) + ")"
                      : Minutes(t.lateMinutes));
        Put(1206, F1(Weighed(t.lateAmount, w.lateFactor)));
        Put(1207, F1(Weighed(t.asapAmount, w.asapFactor)));
        Put(1212, F1(Weighed(t.equalisationAmount, w.equalisationFactor)));
        Put(1803, F1(Weighed(t.extraPenaltiesAmount, w.extraPenaltiesFactor)));
        // Bonuses are shown as negative points. A bonus of 150 with 110 from close points gives
        // -110 here and 110 - 150 = -40 in the next row, together -150. The bars use the same two
        // parts with a positive sign.
        Put(1686, F1(-d.closePointsBonus));
        Put(1687, F1(d.closePointsBonus - t.bonus));
    }

    void AddCountRows()
    {
        const std::string of = Translate(" Of ");
        Put(1289, FormatInt(t.trips));
        Put(1567, FormatInt(t.usedLorries) + of + FormatInt(t.pairCount));
        Put(1568, ScheduledOrdersText() + of + FormatInt(t.orderCount));
        Put(1731, ComplianceText());
        m_out.nightsShown = s.multiDay;
        // Outside multi-day planning the entry is still added, with an empty text, and nightsShown
        // tells the window to leave the label out.
        Put(1867, s.multiDay ? trv::FormatC("%d (%d)", t.nights, t.nights2) : std::string());
        Put(1063, QuantityText(t.quantity2, t.orderQuantity2));
        Put(1064, QuantityText(t.quantity1, t.orderQuantity1));
    }

    std::string ScheduledOrdersText() const
    {
        const int served = t.scheduledOrders;
        const int optional = t.servedOptionalOrders;
        // The split needs both the company file and at least one optional order served: 12 served
        // with 3 optional reads "12 (9+3)", otherwise just "12".
        if (!s.companyFile || optional <= 0)
            return FormatInt(served);
        return trv::FormatC("%d (%d+%d)", served, served - optional, optional);
    }

    std::string ComplianceText() const
    {
        // Empty only when both settings are on. With just one of them on, both percentages are
        // still given: 2 misses among 40 served orders count as 5.
        if (s.respectPrefixedResource && s.respectPrefixedDay)
            return {};
        if (t.scheduledOrders <= 0)
            return kNoFigure;
        const double served = t.scheduledOrders;
        return TranslateFormat("Cumplimientos", t.resourceMisses * 100.0 / served,
                               t.dayMisses * 100.0 / served);
    }

    static std::string QuantityText(float planned, double ordered)
    {
        // Written as a negation so that a NaN ordered quantity also gives "--".
        if (!(ordered > 0))
            return kNoFigure;
        return Fixed(planned, 0) + " (" + Fixed(ordered, 0) + ")";
    }

    const TStatisticsTotals& t;
    const TStatisticsSettings& s;
    const TCostWeights& w;
    const TStatisticsDerived d;
    TStatisticsFigureTexts m_out;
};

// ---- Ratios -------------------------------------------------------------------------------------

struct TRatioInputs
{
    const TStatisticsTotals& t;
    const TStatisticsSettings& s;
};

using TRatioValue = std::string (*)(const TRatioInputs&);

// Cost over a quantity truncated to a whole number, as the ratios divide it.
std::string CostPerWholeQuantity(const TRatioInputs& in, float quantity, float scale)
{
    // Tests the quantity before truncation. A quantity of 0.4 passes here, truncates to 0 and
    // becomes "--" through Quotient, while 2000.7 divides as 2000.
    if (quantity == 0.0f)
        return kNoFigure;
    return Number(Quotient(in.t.cost * scale, std::trunc(quantity)), in.s.format2);
}

std::string PerKm(const TRatioInputs& in, float value)
{
    // No scaling to thousands here, unlike the per-km rows of CFigureTexts: 12000 over 300 km
    // gives 40, not 0.04.
    return in.t.km != 0.0f ? Number(value / in.t.km, in.s.format1) : kNoFigure;
}

std::string FillPercent(const TRatioInputs& in, float fill)
{
    // A plan without distance shows no fill, even if lorries are counted as used; no used lorries
    // gives "--" through Quotient.
    if (in.t.km == 0.0f)
        return kNoFigure;
    return Percent(Quotient(fill, static_cast<float>(in.t.usedLorries)), in.s.format1);
}

std::string PerWorkingTime(const TRatioInputs& in, float quantity)
{
    if (in.t.workingMinutes == 0 || !(quantity > 0.0f))
        return kNoFigure;
    return Number(quantity * kThousandth / static_cast<float>(in.t.workingMinutes), in.s.format1);
}

// The value is a plain function pointer, which is why the lambdas of the table capture nothing and
// take their data through TRatioInputs.
struct TRatioKey
{
    std::string_view key;
    TRatioValue value;
};

// The keys are matched against the profile's lines exactly, case included. Changing one makes
// existing lines that use it show "--".
constexpr TRatioKey kRatioKeys[] = {
    {"COSTE_VS_CANTIDAD1",
     [](const TRatioInputs& in) { return CostPerWholeQuantity(in, in.t.quantity1, 1.0f); }},
    {"COSTE_VS_CANTIDAD2",
     [](const TRatioInputs& in) { return CostPerWholeQuantity(in, in.t.quantity2, 1.0f); }},
    {"1000xCOSTE_VS_CANTIDAD1",
     [](const TRatioInputs& in) { return CostPerWholeQuantity(in, in.t.quantity1, 1000.0f); }},
    {"1000xCOSTE_VS_CANTIDAD2",
     [](const TRatioInputs& in) { return CostPerWholeQuantity(in, in.t.quantity2, 1000.0f); }},
    {"COSTE_VS_DISTANCIA", [](const TRatioInputs& in) { return PerKm(in, in.t.cost); }},
    {"DISTANCIA_VS_CLIENTES",
     [](const TRatioInputs& in) {
         return Number(Quotient(in.t.km, static_cast<float>(in.t.customers)), in.s.format1);
     }},
    {"CANTIDAD1_VS_DISTANCIA", [](const TRatioInputs& in) { return PerKm(in, in.t.quantity1); }},
    {"CANTIDAD2_VS_DISTANCIA", [](const TRatioInputs& in) { return PerKm(in, in.t.quantity2); }},
    {"SUBVIAJE_VS_VIAJE",
     [](const TRatioInputs& in) {
         return Number(
             Quotient(static_cast<float>(in.t.scheduledOrders), static_cast<float>(in.t.trips)),
             in.s.format1);
     }},
    {"KM_EN_VACIO_VS_KM",
     [](const TRatioInputs& in) {
         // 30 empty km of 120 give 25 %. The test on km comes first because this division does not
         // go through Quotient.
         return in.t.km != 0.0f ? Percent(in.t.emptyKm / in.t.km * 100.0f, in.s.format1)
                                : std::string(kNoFigure);
     }},
    {"PORCENTAJE_LLENADO_CANTIDAD1",
     [](const TRatioInputs& in) { return FillPercent(in, in.t.fill1); }},
    {"PORCENTAJE_LLENADO_CANTIDAD2",
     [](const TRatioInputs& in) { return FillPercent(in, in.t.fill2); }},
    {"CANTIDAD1_VS_TIEMPO",
     [](const TRatioInputs& in) { return PerWorkingTime(in, in.t.quantity1); }},
    {"CANTIDAD2_VS_TIEMPO",
     [](const TRatioInputs& in) { return PerWorkingTime(in, in.t.quantity2); }},
};

// Returns a view into the caller's text, which must stay alive while the result is used. Trimming
// '\r' lets lines with Windows endings match a key.
std::string_view TrimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string RatioValue(std::string_view line, const TRatioInputs& in)
{
    const std::string_view key = TrimBlanks(line);
    // The whole trimmed line must equal a key, so a key followed by further text finds nothing.
    for (const TRatioKey& ratio : kRatioKeys)
        if (ratio.key == key)
            return ratio.value(in);
    return kNoFigure;
}

} // namespace

TStatisticsSettings CurrentStatisticsSettings(const CUserParameters& parameters)
{
    TStatisticsSettings settings;
    settings.weights = ResolveCostWeights(parameters);
    // Only the value 1 turns these switches on; other values count as off.
    settings.respectPrefixedResource = parameters.RespectPreFixedResource == 1;
    settings.respectPrefixedDay = parameters.RespectPreFixedServiceDate == 1;
    settings.multiDay = parameters.SchedulingTime == 1;
    for (const std::string& line : parameters.Ratios)
        settings.ratioLines.push_back(line);
    const CTrevantorVariables& catalogue = TrevantorVariables();
    settings.format1 = catalogue.m_numberFormat1;
    settings.format2 = catalogue.m_numberFormat2;
    settings.minutesFormat = catalogue.m_strMinutesFormat;
    settings.companyFile = trv::HasCompanyFile();
    // The standard library may return 0 here when the number of processors cannot be told.
    settings.processors = static_cast<int>(std::thread::hardware_concurrency());
    return settings;
}

std::string StatisticsSpanText(std::int64_t seconds)
{
    if (seconds < 0)
        return kNoFigure;
    // Hours are not reduced to days: 90061 seconds read 25:01:01.
    return trv::FormatC("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                        static_cast<long long>(seconds / 60 % 60),
                        static_cast<long long>(seconds % 60));
}

TStatisticsRunTexts StatisticsRunTexts(const TStatisticsRun& run)
{
    TStatisticsRunTexts texts;
    texts.running = StatisticsSpanText(run.runSeconds);
    // At least 1, so a clock that stands at or before the start time cannot cause a division by
    // zero.
    const std::int64_t elapsed = run.now > run.startTime ? run.now - run.startTime : 1;
    // Multiplied before dividing to keep precision in whole numbers: 150 generations in 40 seconds
    // give 9000 / 40 = 225 per minute, and with 20 new ones each the text is "225/4500".
    const std::int64_t perMinute = run.generation * 60 / elapsed;
    texts.rate = trv::FormatC("%lld/%lld", static_cast<long long>(perMinute),
                              static_cast<long long>(perMinute * run.newPerGeneration));
    // Reads "--" if the last change is later than the running time, as the span is then negative.
    texts.unchanged = StatisticsSpanText(run.runSeconds - run.lastChangeRunSeconds);
    texts.title = Translate("Statistics: ") + run.planningDate.Format("%d/%m/%Y");
    return texts;
}

std::string TStatisticsFigureTexts::Text(int id) const
{
    for (const auto& [control, text] : texts)
        if (control == id)
            return text;
    return {};
}

TStatisticsFigureTexts StatisticsFigureTexts(const TStatisticsTotals& totals,
                                             const TStatisticsSettings& settings,
                                             std::int64_t lastChangeRunSeconds)
{
    return CFigureTexts(totals, settings).Build(lastChangeRunSeconds);
}

std::array<float, kStatisticsBarCount> StatisticsBarFractions(const TStatisticsTotals& totals,
                                                              const TStatisticsSettings& settings)
{
    std::array<float, kStatisticsBarCount> bars{};
    const float whole = totals.penalties + totals.bonus;
    // Leaves all bars at 0 when there is nothing to share out or the sum is no finite number,
    // before its inverse is taken.
    if (whole == 0.0f || !std::isfinite(whole))
        return bars;
    const float f = 1.0f / whole;
    const TCostWeights& w = settings.weights;
    const TStatisticsDerived d = Derive(totals, w);
    const float costFactor = static_cast<float>(w.costFactor);
    // The per-quantity cost here never depends on "QuantitiesControl", unlike points 1229.
    const float cost = w.costPerQuantity
                           ? (totals.cost - totals.costDeduction) * d.perThousand * costFactor
                           : costFactor * totals.cost;
    // The order is that of the window's bars, so a component must keep its position. The last two
    // are the close points part of the bonus and the rest of it, which add up to totals.bonus.
    const float components[kStatisticsBarCount] = {
        w.costFactorCorrection * cost,
        KmPoints(totals, w),
        Weighed(totals.lateAmount, w.lateFactor),
        WorkingPoints(totals, d, w),
        Weighed(totals.extraWorkAmount, w.extraWorkFactor),
        Weighed(totals.extraDrivingAmount, w.extraDrivingFactor),
        Weighed(totals.asapAmount, w.asapFactor),
        Weighed(totals.equalisationAmount, w.equalisationFactor),
        Weighed(totals.extraPenaltiesAmount, w.extraPenaltiesFactor),
        d.closePointsBonus,
        totals.bonus - d.closePointsBonus,
    };
    for (std::size_t bar = 0; bar < kStatisticsBarCount; ++bar) {
        const float fraction = components[bar] * f;
        // A component that is NaN, such as a per-quantity cost without quantity, empties only its
        // own bar. Fractions are not limited to the range 0 to 1 here.
        bars[bar] = std::isfinite(fraction) ? fraction : 0.0f;
    }
    return bars;
}

std::vector<TStatisticsRatioRow> StatisticsRatioRows(const TStatisticsTotals& totals,
                                                     const TStatisticsSettings& settings)
{
    const TRatioInputs in{totals, settings};
    std::vector<TStatisticsRatioRow> rows;
    rows.reserve(settings.ratioLines.size());
    // Rows keep the order of the lines, unknown ones included. The caption translates the line as
    // it stands, while RatioValue trims it before the lookup.
    for (const std::string& line : settings.ratioLines)
        rows.push_back({Translate(line), RatioValue(line, in)});
    return rows;
}
