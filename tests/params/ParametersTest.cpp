/*
 * Exercises the user parameters from Load through correction and derived values to Save, using
 * real files. A typical test writes Params.ini, resets the shared object, loads it, then checks
 * fields, saved text or the timers built from them. Load needs a readable penalty table, so the
 * fixture supplies one. The object, the file paths and the profile cache are shared by the whole
 * process and have to be reset around each test; the bundled configuration test has no fixture and
 * does this itself.
 */
#include "params/Parameters.h"

#include "ParamsTestSupport.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "params/ParameterTimers.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

class ParametersTest : public ParamsFolderTest
{
  protected:
    void SetUp() override
    {
        // The base must run first, because it resets the paths and then aims them at the folder
        // that the next lines fill.
        ParamsFolderTest::SetUp();
        // "Config.ini beside the program" is this folder's.
        home.Set("TREVANTOR_HOME", folder.Path().string());
        WriteFile("TablaPen.txt", PenaltyLine(1, 30, "0100", 5, "2") + "\n");
    }

    // A fresh object loaded from Params.ini holding `lines` in section "Parameters".
    CUserParameters& LoadParameters(const std::string& lines)
    {
        WriteFile("Params.ini", "[Parameters]\n" + lines);
        // The reset keeps values of an earlier case from surviving in keys that `lines` leaves
        // out. The result refers to the shared object, so use it before the next call.
        ResetUserParameters();
        EXPECT_TRUE(UserParameters().Load());
        return UserParameters();
    }

    trv::test::EnvironmentOverride home;
};

TEST_F(ParametersTest, MissingOrBadPenaltyFileStopsTheLoad)
{
    WriteFile("Params.ini", "[Parameters]\nLoadTime=99\n");
    const struct
    {
        const char* penaltyFile; // null: no file
        const char* messageKey;
    } cases[] = {{nullptr, "FileCannotOpen"}, {"too short\n", "FileReadingError"}};
    for (const auto& c : cases) {
        std::filesystem::remove(Path("TablaPen.txt"));
        if (c.penaltyFile)
            WriteFile("TablaPen.txt", c.penaltyFile);
        trv::RecordingUserPrompt prompt;
        ResetUserParameters();
        EXPECT_FALSE(UserParameters().Load());
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, c.messageKey);
        // LoadTime keeps the 30 of a fresh object although Params.ini says 99: a failed penalty
        // table stops Load before the keys are taken over.
        EXPECT_EQ(UserParameters().LoadTime, 30);
        EXPECT_EQ(UserParameters().PenaltyTable.GetCount(), 0);
    }
}

// Each case gives raw lines and the values expected after Load. Some bad values fall back to a
// default (WTTo=1441 gives 1020, while 1440 is still accepted), some are clamped
// (AvailableDays=5000 gives 1000), and HorasDescansoSemanal is converted from hours, 45 x 60 =
// 2700.
TEST_F(ParametersTest, OutOfRangeValuesAreCorrected)
{
    using Check = std::function<void(const CUserParameters&)>;
    const struct
    {
        const char* lines;
        Check check;
    } cases[] = {
        {"WTFrom=600\nWTTo=500\n",
         [](const CUserParameters& p) {
             // The start lies after the end, so both are replaced together, and the working time
             // follows the new window: 1020 - 540 = 480.
             EXPECT_EQ(p.WTFrom, 540);
             EXPECT_EQ(p.WTTo, 1020);
             EXPECT_EQ(p.MaxWorkingTime, 480);
         }},
        {"WTFrom=0\nWTTo=1440\n", [](const CUserParameters& p) { EXPECT_EQ(p.WTTo, 1440); }},
        {"WTTo=1441\n", [](const CUserParameters& p) { EXPECT_EQ(p.WTTo, 1020); }},
        {"WTFrom=480\nWTTo=1080\nMaxWorkingTime=2000\nMaxDrivingTime=500\n",
         [](const CUserParameters& p) {
             // The window from 480 to 1080 lasts 600 minutes and caps the 2000; the 500 below fits
             // and stays.
             EXPECT_EQ(p.MaxWorkingTime, 600);
             EXPECT_EQ(p.MaxDrivingTime, 500);
         }},
        {"MaxDrivingTime=1440\n",
         [](const CUserParameters& p) { EXPECT_EQ(p.MaxDrivingTime, 480); }},
        {"MinMinutesToBeRest=-5\nMinutesToRest=30\n",
         [](const CUserParameters& p) {
             EXPECT_EQ(p.MinMinutesToBeRest, 15);
             EXPECT_EQ(p.MinutesToRest, 30);
         }},
        {"HorasDescansoSemanal=45\n",
         [](const CUserParameters& p) { EXPECT_EQ(p.HorasDescansoSemanal, 2700); }},
        {"AvailableDays=-3\n", [](const CUserParameters& p) { EXPECT_EQ(p.AvailableDays, -3); }},
        {"AvailableDays=5000\n",
         [](const CUserParameters& p) { EXPECT_EQ(p.AvailableDays, 1000); }},
        {"CountryIDC=1000\n", [](const CUserParameters& p) { EXPECT_EQ(p.CountryIDC, 34); }},
        {"CountryIDC=-2\n", [](const CUserParameters& p) { EXPECT_EQ(p.CountryIDC, 34); }},
        {"", [](const CUserParameters& p) { EXPECT_EQ(p.CountryIDC, -1); }},
        {"OrderMaxVolume=0\nOrderMaxCapacity=12.5\n",
         [](const CUserParameters& p) {
             // Zero is turned into -1, while a positive limit such as 12.5 is kept.
             EXPECT_EQ(p.OrderMaxVolume, -1.0f);
             EXPECT_EQ(p.OrderMaxCapacity, 12.5f);
         }},
        {"ContarDescansosComoTrabajo=5\n",
         [](const CUserParameters& p) { EXPECT_EQ(p.ContarDescansosComoTrabajo, 1); }},
        {"PartirMatricesDistancias=1\nMostrarAgrupacionesViajes=1\nVehTypeForRouting=2\n",
         [](const CUserParameters& p) {
             EXPECT_EQ(p.PartirMatricesDistancias, 0);
             EXPECT_EQ(p.MostrarAgrupacionesViajes, 0);
             EXPECT_EQ(p.VehTypeForRouting, 0);
         }},
        {"SiempreAñadirPedidos=0\nIgnorarPedidosYaCargadosAlAgregar=1\n",
         [](const CUserParameters& p) {
             // The keys say Pedidos where the fields say Recursos. The third value, absent from
             // the lines, comes out as 1.
             EXPECT_EQ(p.SiempreAñadirRecursos, 0);
             EXPECT_EQ(p.IgnorarRecursosYaCargadosAlAgregar, 1);
             EXPECT_EQ(p.SiempreAñadirRecursosBorrando, 1);
         }},
        {"PntLate=5.000000\n", [](const CUserParameters& p) { EXPECT_EQ(p.PntLate, 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        c.check(LoadParameters(c.lines));
    }
}

TEST_F(ParametersTest, TimesOfDayReadAndWriteAsHoursAndMinutes)
{
    CUserParameters& p = LoadParameters("LunchGapStart=13:30\nLunchGapEnd=25:00\n");
    // Hours times 60 plus minutes: 13 x 60 + 30 = 810. Hours past 24 are not rejected, so 25:00 is
    // 1500.
    EXPECT_EQ(p.LunchGapStart, 810);
    EXPECT_EQ(p.LunchGapEnd, 1500);
    EXPECT_EQ(p.NightGapStart, 0);
    EXPECT_EQ(p.MaxWorkingTimeNoLunchCost, -1);
    EXPECT_EQ(p.MaxTimeCorte, 5940);

    ASSERT_TRUE(p.Save(Path("Saved.ini")));
    EXPECT_EQ(trv::GetProfileString("Parameters", "LunchGapStart", "?", Path("Saved.ini")),
              "13:30");
    EXPECT_EQ(trv::GetProfileString("Parameters", "LunchGapEnd", "?", Path("Saved.ini")), "25:00");
    // An unset -1 is written as a blank entry. The "?" default would come back if the key were
    // missing, so the empty answer shows that it was written.
    EXPECT_EQ(
        trv::GetProfileString("Parameters", "MaxWorkingTimeNoLunchCost", "?", Path("Saved.ini")),
        "");
    EXPECT_EQ(trv::GetProfileString("Parameters", "HorasDescansoSemanal", "?", Path("Saved.ini")),
              "0");
}

TEST_F(ParametersTest, TimesOfDayOutOfRangeWrapToSixteenBitsWithoutOverflow)
{
    CUserParameters& p = LoadParameters("NightGapStart=99999999:00\n");
    // The expected value fits hours x 100 + minutes cut to sixteen bits: 9999999900 leaves 58268,
    // read as 582 hours and 68 minutes, and 582 x 60 + 68 = 34988.
    EXPECT_EQ(p.NightGapStart, 34988);
    // Assigned straight to the fields, these bypass whatever Load corrects, so Save has to format
    // the ends of the int range.
    p.LunchGapStart = std::numeric_limits<int>::min();
    p.LunchGapEnd = std::numeric_limits<int>::max();
    ASSERT_TRUE(p.Save(Path("Saved.ini")));
    EXPECT_EQ(trv::GetProfileString("Parameters", "LunchGapStart", "?", Path("Saved.ini")),
              "436:96");
    // The maximum is 35791394 hours and 7 minutes; 3579139407 cut to sixteen bits is 21839, hence
    // 218:39.
    EXPECT_EQ(trv::GetProfileString("Parameters", "LunchGapEnd", "?", Path("Saved.ini")), "218:39");
}

TEST_F(ParametersTest, SaveThenLoadGivesTheSameParameters)
{
    // The bundled parameters, as shipped.
    std::filesystem::copy_file(trv::test::ProgramDir() + "/Params.ini", Path("Params.ini"),
                               std::filesystem::copy_options::overwrite_existing);
    // The copy does not go through WriteFile, so cached text for Params.ini must be dropped by
    // hand.
    trv::ClearProfileCache();
    CUserParameters& first = UserParameters();
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(first.Save(Path("Once.ini")));

    // Without the reset, a value that Save leaves out could survive from the first load and hide
    // the loss.
    ResetUserParameters();
    CUserParameters& second = UserParameters();
    ASSERT_TRUE(second.Load(Path("Once.ini")));
    ASSERT_TRUE(second.Save(Path("Twice.ini")));
    // Equal bytes show a stable round trip, not a right one, so values are checked as well.
    // HorasDescansoSemanal stays 2700 only if Save writes 45 hours, as Load multiplies by 60.
    EXPECT_EQ(ReadFile("Once.ini"), ReadFile("Twice.ini"));
    EXPECT_EQ(second.WTFrom, 360);
    EXPECT_EQ(second.HorasDescansoSemanal, 2700);
    EXPECT_EQ(second.LunchGapStart, 780);
    EXPECT_EQ(second.MaxWorkingTimeNoLunchCost, 360);
    EXPECT_EQ(second.PntLate, 5);
    EXPECT_FLOAT_EQ(second.CostForResourceUsed, 150.0f);
    EXPECT_EQ(second.Profile, "STANDARD");
}

TEST_F(ParametersTest, ASaveWritesOnlyTheKeysWhoseValueChanged)
{
    WriteFile("Params-Corvane.ini", "[Parameters]\nCastigoMaxViajes=150000\n");
    const std::string kept = "Profile=Tank trucks\nNightGapStart=\nCastigoMaxViajes=5\n";
    CUserParameters& p = LoadParameters(kept + "LoadTime=25\n");
    // No ShowParams.ini allows this key, so the override's 150000 is in effect although the
    // planner's file says 5.
    ASSERT_EQ(p.CastigoMaxViajes, 150000);
    p.LoadTime = 40;
    // Without a path, Save updates the planner's file. Only LoadTime differs from what was loaded,
    // so the 150000 is not copied into it.
    ASSERT_TRUE(p.Save());
    std::vector<std::string> lines;
    ASSERT_TRUE(trv::GetProfileSection("Parameters", ParamsFilePath, lines));
    // The maker's value, the blank time and the profile's spelling stay; no absent key appears.
    EXPECT_EQ(lines, (std::vector<std::string>{"Profile=Tank trucks", "NightGapStart=",
                                               "CastigoMaxViajes=5", "LoadTime=40"}));
    // A value set back to the file's is written back.
    p.LoadTime = 25;
    // 25 equals the value first loaded but no longer the 40 now in the file, so the comparison has
    // to be with the last save.
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(trv::GetProfileString("Parameters", "LoadTime", "", ParamsFilePath), "25");
}

TEST_F(ParametersTest, PlanCopyCarriesTheRunInfoButNeverTheMultipliers)
{
    WriteFile("Params.ini", "[Parameters]\nLoadTime=25\n"
                            "[Multipliers]\nWeightMultiplier=2.5\nWeightOffset=abc\n"
                            "[Info]\nTiempoSolucion=77\n");
    CUserParameters& p = UserParameters();
    ASSERT_TRUE(p.Load());
    EXPECT_FLOAT_EQ(p.WeightMultiplier, 2.5f);
    // Text without digits reads as 0, whereas an absent multiplier gets its neutral 1.
    EXPECT_FLOAT_EQ(p.WeightOffset, 0.0f);
    EXPECT_FLOAT_EQ(p.CapacityMultiplier, 1.0f);

    // No run: "Info" stays as it was.
    ASSERT_TRUE(p.Save());
    // Save puts the multipliers in memory back to 1 but leaves the file's 2.5, so code that needs
    // them after a save must load again.
    EXPECT_FLOAT_EQ(p.WeightMultiplier, 1.0f);
    EXPECT_EQ(trv::GetProfileString("Info", "TiempoSolucion", "", ParamsFilePath), "77");
    EXPECT_EQ(trv::GetProfileString("Multipliers", "WeightMultiplier", "", ParamsFilePath), "2.5");

    const std::string plan = Path("Plan.opt.ini");
    // The four extra arguments describe a run and go into Info: 12 as TiempoIncumbente, 340 as
    // TiempoSolucion, and the two floats with two decimals.
    ASSERT_TRUE(p.Save(plan, 12, 340, 1234.5f, 1000.25f));
    std::vector<std::string> entries;
    EXPECT_FALSE(trv::GetProfileSection("Multipliers", plan, entries));
    EXPECT_EQ(trv::GetProfileString("Info", "ValorIncumbente", "", plan), "1234.50");
    EXPECT_EQ(trv::GetProfileString("Info", "ValorMejorGen", "", plan), "1000.25");
    EXPECT_EQ(trv::GetProfileString("Version", "MapsVersion", "", plan), "0.0.0.0");

    ResetUserParameters();
    ASSERT_TRUE(UserParameters().Load(plan));
    EXPECT_EQ(UserParameters().LoadTime, 25);
    EXPECT_EQ(UserParameters().TiempoIncumbente, "12");
    EXPECT_EQ(UserParameters().TiempoSolucion, "340");

    // Reloading the planner's file brings its multipliers back.
    ASSERT_TRUE(UserParameters().Load());
    EXPECT_FLOAT_EQ(UserParameters().WeightMultiplier, 2.5f);
}

TEST_F(ParametersTest, FailedSaveIsReportedAsFailure)
{
    CUserParameters& p = LoadParameters("");
    EXPECT_FALSE(p.Save(Path("no such folder/Params.ini")));
    EXPECT_FALSE(p.SaveWorkingTime(Path("no such folder/Params.ini")));
}

TEST_F(ParametersTest, DirectKeysIgnoreTheMakersFile)
{
    WriteFile("Params-Corvane.ini", "[Parameters]\nPremioPresupuesto=9\nCastigoMaxViajes=7\n");
    CUserParameters& p = LoadParameters("PremioPresupuesto=3\nCastigoMaxViajes=5\n");
    // Both keys are in both files, yet only CastigoMaxViajes takes the override's value.
    EXPECT_FLOAT_EQ(p.PremioPresupuesto, 3.0f);
    EXPECT_EQ(p.CastigoMaxViajes, 7);
}

TEST_F(ParametersTest, ConstructorAndAbsentValuesDiffer)
{
    // Read before any Load, these are the constructor's values. Loading an empty section then
    // applies a second set of defaults, turning this 0 into 1.
    EXPECT_FLOAT_EQ(UserParameters().FactorPrimerDesplazamiento, 0.0f);
    EXPECT_EQ(UserParameters().LunchGapStart, kUnsetTime);
    CUserParameters& p = LoadParameters("");
    EXPECT_FLOAT_EQ(p.FactorPrimerDesplazamiento, 1.0f);
    EXPECT_FLOAT_EQ(p.WalkSpeed, 5.0f);
    EXPECT_EQ(p.PathDatos, "Datos");
    EXPECT_EQ(p.TiempoCompruebaEstadoServiciosWebfleet, 5);
}

TEST_F(ParametersTest, StraightLineDistancesFollowTheConfigurationWhenUnset)
{
    const struct
    {
        const char* parameters;
        const char* configuration;
        int inEffect;
    } cases[] = {
        {"Euclideas=-1\n", "yes", 1}, {"Euclideas=-1\n", "no", 0}, {"Euclideas=-1\n", "", 0},
        {"Euclideas=0\n", "YES", 0},  {"Euclideas=1\n", "NO", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parameters) + c.configuration);
        // A -1 hands the choice to Config.ini, where yes turns it on and no or a blank leaves it
        // off; an explicit 0 or 1 wins over either. Config.ini is written first because
        // EuclideanInEffect is worked out during Load.
        WriteFile("Config.ini", std::string("[DISTANCE]\nEuclidean=") + c.configuration + "\n");
        EXPECT_EQ(LoadParameters(c.parameters).EuclideanInEffect, c.inEffect);
    }
}

TEST_F(ParametersTest, TimersFollowTheirKeys)
{
    WriteFile("Config.ini", "[TIMER]\nPullOrdersTime=10\n");
    // Minutes become milliseconds: MinutosRefrescoWeb=2 gives 120000. The first case takes its 10
    // minutes from Config.ini, so the others set PullOrdersTime=0 to keep that timer out.
    // MaxNoChangesTime=120 starts a timer with a period of 5000, and the zero and negative keys
    // start none.
    const struct
    {
        const char* lines;
        std::vector<TParameterTimer> timers;
    } cases[] = {
        {"", {{kTimerPullOrders, 600000}}},
        {"PullOrdersTime=0\nMaxNoChangesTime=120\n", {{kTimerNoImprovementStop, 5000}}},
        {"PullOrdersTime=0\nCompruebaEstadoServiciosWebfleet=1\n",
         {{kTimerFleetServicePoll, 300000}}},
        {"PullOrdersTime=0\nMinutosRefrescoWeb=2\nScheduleDayRealTime=30\n",
         {{kTimerWebExport, 120000}, {kTimerRealTimeDate, 1800000}}},
        {"PullOrdersTime=0\nMinutosRefrescoWeb=-1\nScheduleDayRealTime=0\nMaxNoChangesTime=-1\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::vector<TParameterTimer> timers = GetParameterTimers(LoadParameters(c.lines));
        ASSERT_EQ(timers.size(), c.timers.size());
        for (std::size_t i = 0; i < timers.size(); ++i) {
            EXPECT_EQ(timers[i].id, c.timers[i].id);
            EXPECT_EQ(timers[i].periodMs, c.timers[i].periodMs);
        }
    }
}

TEST_F(ParametersTest, DecimalPrecisionDefaultsToTwo)
{
    WriteFile("Params.ini", "[Formats]\nDecimalPrecision=3\n");
    // A static read straight from the file, so no Load is needed; a file that does not exist gives
    // 2.
    EXPECT_EQ(CUserParameters::GetDecimalPrecision(), 3);
    EXPECT_EQ(CUserParameters::GetDecimalPrecision(Path("none.ini")), 2);
}

} // namespace

namespace {

// The bundled program folder with the sample company's configuration loads as shipped.
TEST(BundledConfigurationTest, SampleCompanyLoads)
{
    const std::string program = trv::test::ProgramDir();
    const std::string company = trv::test::TestDataDir() + "/../../samples/Demo/Configuration/";
    trv::ClearProfileCache();
    // The resets come before the assignments, which they would otherwise undo.
    ResetParameterFilePaths();
    ResetUserParameters();
    ParamsFilePath = company + "DemoParams.ini";
    ShowParamsFilePath = company + "ShowParams.ini";
    CustomPntTableFilePath = company + "CustomTablaPen.txt";
    SpeedTableFilePath = company + "SpeedTable.ini";
    CustomerLabelsFilePath = company + "Labels.ini";
    PntTableFilePath = program + "/TablaPen.txt";
    SchedulerIniFilePath = program + "/Config.ini";
    SystemProfilesDir = program + "/Profiles/System/";
    // The sample's own profile comes with its program folder.
    UserProfilesDir = trv::test::TestDataDir() + "/../../samples/Program/Profiles/User/";

    trv::RecordingUserPrompt prompt;
    CUserParameters& p = UserParameters();
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(p.WTFrom, 330);
    // A batch run that loads its data by itself, over days with the customers' days off, on
    // compartment trailers.
    EXPECT_EQ(p.AutomaticLoad, 1);
    EXPECT_EQ(p.SchedulingTime, 1);
    EXPECT_EQ(p.DayOff, 1);
    // Its days-off pages are shown in the editors.
    EXPECT_EQ(p.DayOffShow, 1);
    EXPECT_EQ(p.Profile, "FUEL");
    EXPECT_EQ(p.Tanks, 1);
    // A fuel distributor delivers: its profile is one of deliveries only, each order loading at
    // the depot it names, so the depots have their grid and editor.
    EXPECT_EQ(p.DeliveryProblem, 0);
    EXPECT_EQ(p.LoadingProblem, 3);
    EXPECT_EQ(p.PenaltyTable.GetCount(), 5);
    // Row 4 comes from the company's own penalty file at a quarter of the standard rate.
    EXPECT_FLOAT_EQ(p.PenaltyTable.GetPenalty(4, 10), 2.5f);
    EXPECT_EQ(p.EuclideanInEffect, 0);

    // Later tests share these globals, and there is no fixture here to reset them.
    ResetParameterFilePaths();
    ResetUserParameters();
    trv::ClearProfileCache();
}

} // namespace
