// The statistics window's figures on fixture totals: the texts of the totals and cost points,
// the run's times and rate, the shares of the cost components and the profile's ratios.

#include "reports/StatisticsFigures.h"

#include "KLV/Translate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// Rows read as text in failures.
void PrintTo(const TStatisticsRatioRow& row, std::ostream* out)
{
    *out << '"' << row.caption << "\" \"" << row.value << '"';
}

namespace {

// A plan of five orders' worth of round figures: cost 1200 over 500 km, 5000 of quantity 1.
TStatisticsTotals FixtureTotals()
{
    // Several amounts are chosen so that the expected texts can be worked out by hand. A change
    // here moves the literals in the tests below, which are written out rather than computed from
    // these fields.
    TStatisticsTotals t;
    // Value is penalties less bonus: 2520.5 - 20 = 2500.5. The bars divide by the sum of the two
    // parts instead, 2540.5, so the sign of the bonus matters.
    t.value = 2500.5f;
    t.penalties = 2520.5f;
    t.bonus = 20;
    t.cost = 1200;
    t.costDeduction = 200;
    t.km = 500;
    t.emptyKm = 100;
    t.quantity1 = 5000;
    t.quantity2 = 4000;
    // The fills are totals over the used lorries, not percentages yet: 150 / 3 lorries gives the
    // 50.00 % ratio and 90 / 3 gives 30.00 %.
    t.fill1 = 150;
    t.fill2 = 90;
    t.trips = 4;
    t.customers = 10;
    t.drivingMinutes = 300;
    t.workingMinutes = 1500;
    // The time ratio figure agrees with (900 - 100) x 1000 / 5000 of quantity 1 = 160.00, the text
    // of 1201, and of 1211 once timeRatio is on.
    t.ratioMinutes = 900;
    t.ratioDeduction = 100;
    t.extraWorkingMinutes = 30;
    t.extraWorkingMinutes2 = 10;
    t.extraDrivingMinutes = 20;
    // Both late counters are equal, so 1202 shows one time. A second time in brackets appears when
    // they differ, which a case below brings about with 61.
    t.lateMinutes = 45;
    t.lateMinutes2 = 45;
    t.nights = 2;
    t.nights2 = 1;
    // Same number as quantity 1, so the plain table cannot tell which of them 1293 shows. The case
    // with a budget that is no number ties that figure to this field.
    t.budget = 5000;
    t.extraWorkAmount = 3;
    t.extraDrivingAmount = 2;
    t.lateAmount = 5;
    t.asapAmount = 1;
    t.equalisationAmount = 4;
    t.extraPenaltiesAmount = 6;
    t.sameNode = 1;
    t.sameLocation = 2;
    t.samePostcode = 3;
    // Misses are shown as shares of the scheduled orders: 1 of 10 gives 10.0 % for the resource, 2
    // of 10 gives 20.0 % for the day.
    t.resourceMisses = 1;
    t.dayMisses = 2;
    t.usedLorries = 3;
    t.scheduledOrders = 10;
    t.pairCount = 5;
    t.orderCount = 12;
    t.orderQuantity1 = 6000;
    t.orderQuantity2 = 4500;
    return t;
}

// F1 with two decimals, F2 with three, so each figure shows which one it went through.
TStatisticsSettings FixtureSettings()
{
    TStatisticsSettings s;
    // The arguments are the decimal separator, the thousands separator, the decimals and whether
    // to group. With grouping 0, 2500.5 reads 2500.50 without a comma.
    s.format1.Set('.', ',', 2, 0);
    s.format2.Set('.', ',', 3, 0);
    TCostWeights& w = s.weights;
    w.kmFactor = 2;
    // The expected km points fit 500 km x 2 x 0.5 = 500, which happens to equal the distance
    // itself.
    w.kmFactorCorrection = 0.5f;
    w.workingFactor = 1;
    w.lateFactor = 10;
    w.extraWorkFactor = 3;
    w.extraDrivingFactor = 4;
    w.asapFactor = 5;
    w.extraPenaltiesFactor = 2;
    w.equalisationFactor = 1;
    // B = (2 x 3 + 3 x 0 + 1 x 1) x 2 = 14.
    w.closePointsFactor = 2;
    w.sameLocationFactor = 3;
    w.samePostcodeFactor = 0;
    w.sameNodeFactor = 1;
    s.threads = 2;
    s.processors = 8;
    return s;
}

// Holds one set of totals and settings that a test may alter before asking for texts. GoogleTest
// builds a new fixture object for each test, so such changes do not reach the next one.
class StatisticsFiguresTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The dictionary outlives a single test, so it is emptied before the entries are set and
        // again in TearDown. Otherwise captions translated by one test would show up in another.
        trv::ResetDictionary();
        SetTranslation("Of", "of");
        // This translation is a printf-style format that takes the two shares in order, resource
        // then day. The doubled percent signs print as one, and a changed number or type of
        // placeholders would no longer match the values.
        SetTranslation("Cumplimientos", "resource %.1f %%, day %.1f %%");
        SetTranslation("Statistics", "Estadisticas");
    }
    void TearDown() override { trv::ResetDictionary(); }

    // Computes the texts afresh from the members on each call, so a test can change a setting
    // between two calls and compare. The 3725 seconds feed figure 1072: 3600 + 120 + 5 reads
    // 01:02:05.
    std::string Figure(int id) const
    {
        return StatisticsFigureTexts(totals, settings, 3725).Text(id);
    }
    // Works on a copy of the settings holding the one line, so the member's own lines stay as they
    // were. If no row came back, at(0) would throw and fail the test instead of reading past the
    // end.
    std::string Ratio(const std::string& line) const
    {
        TStatisticsSettings withLine = settings;
        withLine.ratioLines = {line};
        return StatisticsRatioRows(totals, withLine).at(0).value;
    }

    TStatisticsTotals totals = FixtureTotals();
    TStatisticsSettings settings = FixtureSettings();
};

struct FigureCase
{
    int id;
    const char* text;
};

} // namespace

// Pins the text of each listed control id on the untouched fixture. The number of decimals tells
// the format used: two for format1, three for format2, as in 1229 and 1193, which show the same
// cost.
TEST_F(StatisticsFiguresTest, EveryFigureOfAPlan)
{
    const FigureCase cases[] = {
        {1071, "2500.50"},     {1072, "01:02:05"},    {1193, "1200.000"}, {1229, "1200.00"},
        {1293, "5000.000"},    {1191, "2.40"},        {1288, "240.000"},  {1197, "232.00"},
        {1201, "160.00"},      {1199, "0.87%"},       {1292, "50.00"},    {1291, "0.010"},
        {1192, "0.01"},        {1294, "0.00"},        {1075, "2/8"},      {1286, "500.00 (100.00)"},
        {1227, "500.00"},      {1290, "25:00"},       {1211, "1500.00"},  {1195, "00:30 (00:10)"},
        {1204, "9.00"},        {1198, "05:00"},       {1200, "00:20"},    {1205, "8.00"},
        {1202, "00:45"},       {1206, "50.00"},       {1207, "5.00"},     {1212, "4.00"},
        {1803, "12.00"},       {1686, "-14.00"},      {1687, "-6.00"},    {1289, "4"},
        {1567, "3 of 5"},      {1568, "10 of 12"},    {1731, ""},         {1867, ""},
        {1063, "4000 (4500)"}, {1064, "5000 (6000)"},
    };
    const TStatisticsFigureTexts figures = StatisticsFigureTexts(totals, settings, 3725);
    for (const FigureCase& test : cases)
        EXPECT_EQ(figures.Text(test.id), test.text) << test.id;
    // The fixture leaves multiDay at its default, so the nights figure 1867 is empty and its flag
    // is off.
    EXPECT_FALSE(figures.nightsShown);
}

// Each case spoils a fresh copy of the fixture in one respect and lists ids that must turn into
// dashes. The lists are what is checked, not a full account of what the change affects.
TEST_F(StatisticsFiguresTest, FiguresThatCannotBeComputedShowTwoDashes)
{
    struct GuardCase
    {
        const char* name;
        std::function<void(TStatisticsTotals&, TStatisticsSettings&)> change;
        std::vector<int> dashed;
    };
    // A check for a zero divisor does not catch these inputs: the last case puts NaN or infinity
    // in the amount itself, which must not reach the screen as "nan" or "inf".
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<GuardCase> cases = {
        {"no quantity 1",
         [](TStatisticsTotals& t, TStatisticsSettings&) { t.quantity1 = 0; },
         {1288, 1197, 1201, 1199, 1291, 1192, 1294, 1196}},
        {"no km", [](TStatisticsTotals& t, TStatisticsSettings&) { t.km = 0; }, {1191, 1291, 1192}},
        {"no customers",
         [](TStatisticsTotals& t, TStatisticsSettings&) { t.customers = 0; },
         {1292}},
        {"no working time",
         [](TStatisticsTotals& t, TStatisticsSettings&) { t.workingMinutes = 0; },
         {1294, 1196}},
        {"no cost", [](TStatisticsTotals& t, TStatisticsSettings&) { t.cost = 0; }, {1199}},
        {"no trips", [](TStatisticsTotals& t, TStatisticsSettings&) { t.trips = 0; }, {1199}},
        {"cost per quantity without quantity",
         [](TStatisticsTotals& t, TStatisticsSettings& s) {
             t.quantity1 = 0;
             // Without this flag 1229 shows the plain cost points and needs no quantity. With it
             // the cost is divided by quantity 1, so the zero above matters.
             s.weights.costPerQuantity = true;
         },
         {1229}},
        {"no ordered quantities",
         [](TStatisticsTotals& t, TStatisticsSettings&) {
             t.orderQuantity1 = 0;
             t.orderQuantity2 = 0;
         },
         {1063, 1064}},
        {"totals that are no number",
         [nan](TStatisticsTotals& t, TStatisticsSettings&) {
             t.value = nan;
             t.cost = std::numeric_limits<float>::infinity();
             t.budget = nan;
         },
         {1071, 1193, 1293}},
    };
    for (const GuardCase& test : cases) {
        TStatisticsTotals t = FixtureTotals();
        TStatisticsSettings s = FixtureSettings();
        test.change(t, s);
        const TStatisticsFigureTexts figures = StatisticsFigureTexts(t, s, 0);
        for (int id : test.dashed)
            EXPECT_EQ(figures.Text(id), "--") << test.name << " " << id;
    }
}

// Covers texts whose shape depends on a setting or on a second counter. Ten scheduled orders with
// 3 optional ones served split into 7+3, and without a company file the split disappears although
// the 3 remain in the totals.
TEST_F(StatisticsFiguresTest, CountsAndTimesFollowTheirConditions)
{
    struct CountCase
    {
        const char* name;
        std::function<void(TStatisticsTotals&, TStatisticsSettings&)> change;
        int id;
        const char* text;
    };
    const std::vector<CountCase> cases = {
        {"served optional orders",
         [](TStatisticsTotals& t, TStatisticsSettings&) { t.servedOptionalOrders = 3; }, 1568,
         "10 (7+3) of 12"},
        {"no company file",
         [](TStatisticsTotals& t, TStatisticsSettings& s) {
             t.servedOptionalOrders = 3;
             s.companyFile = false;
         },
         1568, "10 of 12"},
        {"both pre-fixings respected", [](TStatisticsTotals&, TStatisticsSettings&) {}, 1731, ""},
        {"pre-fixed day free",
         [](TStatisticsTotals&, TStatisticsSettings& s) { s.respectPrefixedDay = false; }, 1731,
         "resource 10.0 %, day 20.0 %"},
        {"nothing scheduled",
         [](TStatisticsTotals& t, TStatisticsSettings& s) {
             // One pre-fixing left free is enough for 1731 to have a text. With no scheduled
             // orders its shares would divide by zero, so dashes replace the whole text.
             s.respectPrefixedResource = false;
             t.scheduledOrders = 0;
         },
         1731, "--"},
        {"multi-day planning",
         [](TStatisticsTotals&, TStatisticsSettings& s) { s.multiDay = true; }, 1867, "2 (1)"},
        {"second late counter differs",
         [](TStatisticsTotals& t, TStatisticsSettings&) { t.lateMinutes2 = 61; }, 1202,
         "00:45 (01:01)"},
        {"time ratio working points",
         [](TStatisticsTotals&, TStatisticsSettings& s) { s.weights.timeRatio = true; }, 1211,
         "160.00"},
    };
    for (const CountCase& test : cases) {
        TStatisticsTotals t = FixtureTotals();
        TStatisticsSettings s = FixtureSettings();
        test.change(t, s);
        const TStatisticsFigureTexts figures = StatisticsFigureTexts(t, s, 0);
        EXPECT_EQ(figures.Text(test.id), test.text) << test.name;
        // Checked in every case, so a change to some other condition that switched the nights on
        // would be caught too.
        EXPECT_EQ(figures.nightsShown, s.multiDay) << test.name;
    }
}

// The running time comes from runSeconds, while the rate uses now minus startTime. The last case
// keeps them apart: 25 hours of running against 100 seconds since the start.
TEST_F(StatisticsFiguresTest, TheRunsTimesRateAndTitle)
{
    struct RunCase
    {
        std::int64_t generation;
        std::int64_t startTime;
        std::int64_t now;
        std::int64_t runSeconds;
        std::int64_t lastChange;
        const char* running;
        // Generations per minute, then new plans per minute. 120 generations in 60 s give 120, and
        // 6 new ones in each give 720; 5 in the minimum of one second give 300 and 1800.
        const char* rate;
        // Running time less the run time at the last change: 90000 - 3661 = 86339 seconds, which
        // reads 23:58:59.
        const char* unchanged;
    };
    const RunCase cases[] = {
        {120, 1000, 1060, 60, 30, "00:01:00", "120/720", "00:00:30"},
        // No time since the start counts as one second.
        {5, 1000, 1000, 0, 0, "00:00:00", "300/1800", "00:00:00"},
        {5, 1000, 900, 0, 0, "00:00:00", "300/1800", "00:00:00"},
        // Whole hours, not reduced to a day.
        {0, 0, 100, 25 * 3600, 3600 + 61, "25:00:00", "0/0", "23:58:59"},
    };
    for (const RunCase& test : cases) {
        TStatisticsRun run;
        run.generation = test.generation;
        run.newPerGeneration = 6;
        run.startTime = test.startTime;
        run.now = test.now;
        run.runSeconds = test.runSeconds;
        run.lastChangeRunSeconds = test.lastChange;
        run.planningDate = trv::OleDate(2024, 3, 5);
        const TStatisticsRunTexts texts = StatisticsRunTexts(run);
        EXPECT_EQ(texts.running, test.running) << test.running;
        EXPECT_EQ(texts.rate, test.rate) << test.now;
        EXPECT_EQ(texts.unchanged, test.unchanged) << test.lastChange;
        // The title joins the translated "Statistics" with the planning date, day first: 5 March
        // 2024 becomes 05/03/2024.
        EXPECT_EQ(texts.title, "Estadisticas: 05/03/2024");
    }
}

TEST_F(StatisticsFiguresTest, TheProcessLocaleChangesNoText)
{
    // These two settings give 1867 and 1731 a text, so both take part in the comparison. The
    // shares in 1731 have a decimal point, the place where a German locale would put a comma.
    settings.multiDay = true;
    settings.respectPrefixedDay = false;
    const TStatisticsFigureTexts inC = StatisticsFigureTexts(totals, settings, 3725);
    settings.ratioLines = {"KM_EN_VACIO_VS_KM", "COSTE_VS_CANTIDAD1"};
    const std::vector<TStatisticsRatioRow> ratiosInC = StatisticsRatioRows(totals, settings);
    // Calling setlocale with a null locale only queries it. The returned storage may be
    // overwritten by the next call, so the name is copied before the locale is changed.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A null result leaves the current locale in place, so skipping here has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE locale on this machine";
    const TStatisticsFigureTexts inGerman = StatisticsFigureTexts(totals, settings, 3725);
    const std::vector<TStatisticsRatioRow> ratiosInGerman = StatisticsRatioRows(totals, settings);
    // Restored before the expectations, so the comparisons and later tests in the process run
    // under the locale they started with.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(inGerman.texts, inC.texts);
    EXPECT_EQ(ratiosInGerman, ratiosInC);
    EXPECT_EQ(inC.Text(1286), "500.00 (100.00)");

    // The catalogue's separators are the ones shown.
    settings.format1.Set(',', '.', 2, 1);
    totals.cost = 12345.5f;
    EXPECT_EQ(StatisticsFigureTexts(totals, settings, 0).Text(1229), "12.345,50");
}

// Each bar is one weighted component times f, the inverse of penalties plus bonus: the cost bar is
// 1200 / 2540.5, about 0.47.
TEST_F(StatisticsFiguresTest, EachBarIsItsComponentsShareOfTheValue)
{
    const float f = 1.0f / (2520.5f + 20.0f);
    // After cost, km and late come the working points, then the amounts times their weights, such
    // as 3 x 3 = 9, 2 x 4 = 8 and 6 x 2 = 12. The 14 of the close points is positive here, whereas
    // figure 1686 shows it as -14.00.
    const float expected[kStatisticsBarCount] = {1200, 500, 50, 1500, 9, 8, 5, 4, 12, 14, 6};
    const auto bars = StatisticsBarFractions(totals, settings);
    for (std::size_t bar = 0; bar < kStatisticsBarCount; ++bar)
        EXPECT_FLOAT_EQ(bars[bar], expected[bar] * f) << bar;

    // Per quantity, the bar leaves "QuantitiesControl" out where points 1229 take it in.
    settings.weights.costPerQuantity = true;
    // The 200 agrees with the cost less its deduction per thousand of quantity 1: (1200 - 200) x
    // 1000 / 5000.
    EXPECT_FLOAT_EQ(StatisticsBarFractions(totals, settings)[0], 200.0f * f);
    EXPECT_EQ(Figure(1229), "232.00");
    settings.weights.quantitiesControl = true;
    EXPECT_FLOAT_EQ(StatisticsBarFractions(totals, settings)[0], 200.0f * f);
    EXPECT_EQ(Figure(1229), "200.00");

    // Without a quantity the per-quantity bar is empty, not infinite.
    totals.quantity1 = 0;
    EXPECT_EQ(StatisticsBarFractions(totals, settings)[0], 0.0f);
    // A value whose two parts cancel leaves every bar empty.
    totals.penalties = -20;
    for (float bar : StatisticsBarFractions(totals, settings))
        EXPECT_EQ(bar, 0.0f);
}

// Checks each ratio twice through the fixture's totals: once with its value, once after a single
// change that must turn it into dashes.
TEST_F(StatisticsFiguresTest, EachRatioWithItsValueAndCondition)
{
    struct RatioCase
    {
        const char* key;
        const char* value;
        // Edits the fixture's own totals, because Ratio reads them from there. It may spoil the
        // numerator as well as the divisor: a zero quantity 1 also dashes quantity over time.
        std::function<void(TStatisticsTotals&)> breakCondition;
    };
    const std::vector<RatioCase> cases = {
        {"COSTE_VS_CANTIDAD1", "0.240", [](TStatisticsTotals& t) { t.quantity1 = 0; }},
        {"COSTE_VS_CANTIDAD2", "0.300", [](TStatisticsTotals& t) { t.quantity2 = 0; }},
        {"1000xCOSTE_VS_CANTIDAD1", "240.000", [](TStatisticsTotals& t) { t.quantity1 = 0; }},
        {"1000xCOSTE_VS_CANTIDAD2", "300.000", [](TStatisticsTotals& t) { t.quantity2 = 0; }},
        {"COSTE_VS_DISTANCIA", "2.40", [](TStatisticsTotals& t) { t.km = 0; }},
        {"DISTANCIA_VS_CLIENTES", "50.00", [](TStatisticsTotals& t) { t.customers = 0; }},
        {"CANTIDAD1_VS_DISTANCIA", "10.00", [](TStatisticsTotals& t) { t.km = 0; }},
        {"CANTIDAD2_VS_DISTANCIA", "8.00", [](TStatisticsTotals& t) { t.km = 0; }},
        {"SUBVIAJE_VS_VIAJE", "2.50", [](TStatisticsTotals& t) { t.trips = 0; }},
        {"KM_EN_VACIO_VS_KM", "20.00 %", [](TStatisticsTotals& t) { t.km = 0; }},
        {"PORCENTAJE_LLENADO_CANTIDAD1", "50.00 %", [](TStatisticsTotals& t) { t.km = 0; }},
        {"PORCENTAJE_LLENADO_CANTIDAD2", "30.00 %", [](TStatisticsTotals& t) { t.km = 0; }},
        {"CANTIDAD1_VS_TIEMPO", "0.02", [](TStatisticsTotals& t) { t.quantity1 = 0; }},
        {"CANTIDAD2_VS_TIEMPO", "0.02", [](TStatisticsTotals& t) { t.workingMinutes = 0; }},
        // The guards the ratios leave open.
        {"COSTE_VS_CANTIDAD1", "0.240", [](TStatisticsTotals& t) { t.quantity1 = 0.5f; }},
        {"PORCENTAJE_LLENADO_CANTIDAD1", "50.00 %",
         [](TStatisticsTotals& t) { t.usedLorries = 0; }},
    };
    // With the fixture's 1500 minutes, 5000 / 1500 / 1000 would show as 0.00. At 250 minutes the
    // two time ratios are 0.020 and 0.016, and both read 0.02.
    totals.workingMinutes = 250;
    for (const RatioCase& test : cases) {
        EXPECT_EQ(Ratio(test.key), test.value) << test.key;
        const TStatisticsTotals kept = totals;
        test.breakCondition(totals);
        // The case with quantity 1 at 0.5 shows that the condition is stricter than being
        // non-zero.
        EXPECT_EQ(Ratio(test.key), "--") << test.key << " without its condition";
        // Puts back the full totals, so a spoiled field does not carry over into the next ratio.
        totals = kept;
    }
}

// One row comes out for each configured line, in order, with duplicates, unknown keys and empty
// lines included. A line that is no known key keeps its text as caption and has dashes as value.
TEST_F(StatisticsFiguresTest, RatioLinesKeepTheirRowsWhateverTheyHold)
{
    SetTranslation("COSTE_VS_DISTANCIA", "Cost per km");
    SetTranslation("KM_EN_VACIO_VS_KM", "Empty km");
    // The line of percent signs must come back as plain text: used as a printf format, its %n
    // would write to memory. The last line shows that spaces and a carriage return are ignored
    // when looking up the ratio but kept in the caption.
    settings.ratioLines = {"COSTE_VS_DISTANCIA",
                           "COSTE_VS_DISTANCIA",
                           "COSTE_VS_DISTANCIA=3",
                           "UNKNOWN",
                           "%s%n%s%n",
                           "",
                           " KM_EN_VACIO_VS_KM\r"};
    const std::vector<TStatisticsRatioRow> expected = {
        {"Cost per km", "2.40"},    {"Cost per km", "2.40"}, {"COSTE_VS_DISTANCIA=3", "--"},
        {"UNKNOWN", "--"},          {"%s%n%s%n", "--"},      {"", "--"},
        {" Empty km\r", "20.00 %"},
    };
    EXPECT_EQ(StatisticsRatioRows(totals, settings), expected);
    // No lines at all give no rows, unlike the single empty line above, which keeps a row of its
    // own.
    settings.ratioLines.clear();
    EXPECT_TRUE(StatisticsRatioRows(totals, settings).empty());
}
