/*
 * Tests the benchmark runner from its command line to its printed and CSV results, without a real
 * route search. ParseRunOptions fills a RunOptions; RunInstances reads the instances it names,
 * asks a PlanFunction for routes, and reports each plan with its gap to the best known and its
 * ratio to a peer. Here the PlanFunction is a lambda with fixed routes, so distances and gaps can
 * be worked out by hand. The settings folder, the comparison with engine figures and the summaries
 * are tested by direct calls.
 */
#include "vrptw/VrptwRun.h"

#include "TempFolder.h"
#include "VrptwSample.h"
#include "vrptw/VrptwReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vrptw;

TEST(VrptwRunTest, CommandLines)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string error; // empty: accepted
    };
    // Rows 1 and 11 are used again by index below, so a row put in before them shifts what those
    // checks read.
    const Case cases[] = {
        {{"C101.txt"}, ""},
        {{"--threads", "2", "--generations", "20", "--seed", "7", "--csv", "out.csv", "--routes",
          "a", "b"},
         ""},
        {{"--time", "2.5", "folder"}, ""},
        {{"--trace", "folder"}, ""},
        {{"--fast", "C101.txt"}, "unknown option --fast"},
        {{"C101.txt", "--threads"}, "--threads needs a value"},
        {{"--threads", "0", "C101.txt"}, "--threads wants a positive whole number, not \"0\""},
        {{"--time", "-1", "C101.txt"}, "--time wants positive seconds, not \"-1\""},
        {{"--seed", "x", "C101.txt"}, "--seed wants a non-negative whole number, not \"x\""},
        {{"--time", "1", "--generations", "5", "C101.txt"},
         "--time and --generations exclude each other"},
        {{"--routes"}, "no instance file or folder given"},
        {{"--set", "Algoritmo Genetico:Poblacion=50", "--set", "A:b c=", "x"}, ""},
        {{"--set", "Poblacion=50", "x"}, "--set wants SECTION:KEY=VALUE, not \"Poblacion=50\""},
        {{"--set", "A:=1", "x"}, "--set wants SECTION:KEY=VALUE, not \"A:=1\""},
        {{"--set", ":k=1", "x"}, "--set wants SECTION:KEY=VALUE, not \":k=1\""},
        {{"--set", "A:k", "x"}, "--set wants SECTION:KEY=VALUE, not \"A:k\""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.front());
        RunOptions options;
        std::string error;
        EXPECT_EQ(ParseRunOptions(testCase.arguments, options, error), testCase.error.empty());
        EXPECT_EQ(error, testCase.error);
    }

    RunOptions defaults;
    std::string error;
    ASSERT_TRUE(ParseRunOptions({"x"}, defaults, error));
    // Zero is the default for threads, though --threads 0 on the command line is refused above.
    EXPECT_EQ(defaults.threads, 0);
    EXPECT_EQ(defaults.seconds, 1.0);
    EXPECT_EQ(defaults.generations, 0);
    EXPECT_EQ(defaults.seed, 314u);
    EXPECT_FALSE(defaults.trace);
    RunOptions traced;
    ASSERT_TRUE(ParseRunOptions({"--trace", "x"}, traced, error));
    EXPECT_TRUE(traced.trace);

    RunOptions given;
    ASSERT_TRUE(ParseRunOptions(cases[1].arguments, given, error));
    EXPECT_EQ(given.threads, 2);
    EXPECT_EQ(given.generations, 20);
    EXPECT_EQ(given.seed, 7u);
    EXPECT_EQ(given.csvPath, "out.csv");
    EXPECT_TRUE(given.printRoutes);
    EXPECT_EQ(given.paths, (std::vector<std::string>{"a", "b"}));

    RunOptions set;
    // A section or key may hold spaces and a value may be empty: "A:b c=" gives key "b c" with an
    // empty value. An empty section or key is refused above.
    ASSERT_TRUE(ParseRunOptions(cases[11].arguments, set, error));
    ASSERT_EQ(set.settings.size(), 2u);
    EXPECT_EQ(set.settings[0].section, "Algoritmo Genetico");
    EXPECT_EQ(set.settings[0].key, "Poblacion");
    EXPECT_EQ(set.settings[0].value, "50");
    EXPECT_EQ(set.settings[1].key, "b c");
    EXPECT_EQ(set.settings[1].value, "");
}

// Settings go to a copy of the program's Config.ini beside links to its other files; the
// program's own file is untouched, and the run names what it searches with.
TEST(VrptwRunTest, SettingsOverAProgramFolderCopy)
{
    trv::test::TempFolder program;
    trv::test::TempFolder work;
    const std::string original = "[Algoritmo Genetico]\nPoblacion=100\nBombeo=12500\n"
                                 "[Other]\nx=1\n";
    // Written in lower case but read back as Config.ini from the copy, so the program's file must
    // be found whatever the case of its name.
    program.Write("config.ini", original);
    program.Write("FileNames.ini", "[Files]\n");
    const std::string home = program.Path().string() + "/";
    // With no settings there is nothing to copy and the program's own folder is returned.
    EXPECT_EQ(ProgramFolderWithSettings(home, {}, work.Path().string()), home);

    const std::vector<Setting> settings = {{"Algoritmo Genetico", "Poblacion", "50"},
                                           {"Other", "y", "2"}};
    const std::string folder = ProgramFolderWithSettings(home, settings, work.Path().string());
    EXPECT_NE(folder, home);
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "FileNames.ini"));
    EXPECT_EQ(trv::test::ReadFileBytes(program.File("config.ini")), original);
    // The [Algoritmo Genetico] section is listed whole, from the file as changed, with 50 in the
    // place of 100; of [Other] just the key that was set is listed, so x=1 is absent.
    EXPECT_EQ(SettingsText(folder + "Config.ini", settings),
              "settings [Algoritmo Genetico]: Poblacion=50; Bombeo=12500\n"
              "settings [Other]: y=2\n");
    // A second run in the same work folder starts again from the program's file.
    const std::string again = ProgramFolderWithSettings(
        home, {{"Algoritmo Genetico", "Bombeo", "7"}}, work.Path().string());
    // Poblacion is 100 again: had the first copy been edited further, it would still be 50.
    EXPECT_EQ(SettingsText(again + "Config.ini", {}),
              "settings [Algoritmo Genetico]: Poblacion=100; Bombeo=7\n");
}

// A folder's files run in name order; a truncated one fails alone, naming its file and line,
// and makes the exit code 1.
TEST(VrptwRunTest, AFolderRunsEveryFileAndABrokenOneFailsAlone)
{
    trv::test::TempFolder folder;
    const std::string text = TinyInstanceText();
    folder.Write("A1.txt", text);
    const std::string broken =
        folder.Write("B1.txt", text.substr(0, text.find("    2      6") + 20));
    folder.Write("C1.txt", text);
    folder.Write("notes.md", "not an instance");
    // A1's best of 50 gives (60 - 50) / 50 = 20%; C1's best of 60 gives 0%. Neither this table nor
    // notes.md is run as an instance.
    folder.Write("BKS.csv", "instance,bks_dist_vehicles,bks_dist_distance\nA1,2,50\nC1,2,60\n");

    RunOptions options;
    options.paths = {folder.Path().string()};
    options.csvPath = folder.File("out.csv");
    options.printRoutes = true;
    int calls = 0;
    // The empty third route is not a vehicle: each plan still counts 2, and 4 over both good
    // instances.
    const PlanFunction plan = [&](const VrptwInstance&, const RunOptions&) {
        return PlannedRoutes{{{1, 2}, {3, 4}, {}}};
    };
    std::ostringstream out;
    EXPECT_EQ(RunInstances(options, plan, out), 1);
    const std::string printed = out.str();
    // The match stops before the seconds, which differ from run to run.
    EXPECT_NE(printed.find("A1 2 60.00 20.00% yes 0 "), std::string::npos) << printed;
    EXPECT_NE(printed.find("  route 1: 1 2\n  route 2: 3 4\n"), std::string::npos);
    EXPECT_NE(printed.find("B1 failed: " + broken + ": line 12: expected 7 values"),
              std::string::npos)
        << printed;
    EXPECT_LT(printed.find("A1 "), printed.find("B1 "));
    EXPECT_LT(printed.find("B1 "), printed.find("C1 "));
    EXPECT_NE(printed.find("C1 2 60.00 0.00% yes 0 "), std::string::npos);
    // The broken B1 counts among the 3 instances and against the feasible ones, but the mean,
    // median and 1/2 cover just A1 and C1, which have a gap.
    EXPECT_NE(printed.find("all: 3 instances, mean gap 10.00%, median 10.00%, worst 20.00% (A1), "
                           "at or below best known 1/2, vehicles 4"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("all feasible no (1 not)"), std::string::npos);
    const std::string csv = trv::test::ReadFileBytes(options.csvPath);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "instance,vehicles,distance,gap_percent,feasible,unassigned,seconds,peer");
    EXPECT_NE(csv.find("\nA1,2,60.00,20.00,yes,0,"), std::string::npos) << csv;
    // The failure text stands in the feasible column; vehicles, distance and gap stay empty.
    EXPECT_NE(csv.find("\nB1,,,,\"failed: "), std::string::npos) << csv;

    // Every instance good: exit 0; an unserved customer: exit 1.
    options.paths = {folder.File("C1.txt")};
    options.csvPath.clear();
    EXPECT_EQ(RunInstances(options, plan, out), 0);
    // Customers 3 and 4 are left out, which the checker does not call a violation, so the exit
    // code must take the unserved count into account.
    const PlanFunction partial = [&](const VrptwInstance&, const RunOptions&) {
        ++calls;
        return PlannedRoutes{{{1, 2}}};
    };
    EXPECT_EQ(RunInstances(options, partial, out), 1);
    EXPECT_EQ(calls, 1);
}

// A peer table beside the set's folder (../peers/vroom-<set>.csv) gives each instance it lists
// the plan's distance over the peer's, and the summaries their mean; an instance it does not
// list has none.
TEST(VrptwRunTest, APeerTableGivesTheDistanceOverThePeers)
{
    trv::test::TempFolder folder;
    const std::filesystem::path set = folder.Path() / "tiny";
    std::filesystem::create_directories(set);
    std::filesystem::create_directories(folder.Path() / "peers");
    const std::string text = TinyInstanceText();
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before they are read.
    for (const char* name : {"A1.txt", "B1.txt"})
        std::ofstream(set / name) << text;
    std::ofstream(folder.Path() / "peers" / "vroom-tiny.csv")
        << "instance,vehicles,distance,feasible,seconds\nA1,2,48.00,yes,0.1\nZ9,1,1,yes,0.1\n";
    // The set's name is taken from the folder path, and a trailing slash must not make it empty.
    EXPECT_EQ(ReadPeerDistances(set.string() + "/").at("A1"), 48.0);
    EXPECT_TRUE(ReadPeerDistances((folder.Path() / "elsewhere").string()).empty());
    EXPECT_THROW(ParsePeerDistances("instance,vehicles\nA1,2\n", "peer.csv"), VrptwFormatError);

    RunOptions options;
    options.paths = {set.string()};
    options.csvPath = folder.File("out.csv");
    const PlanFunction plan = [&](const VrptwInstance&, const RunOptions&) {
        return PlannedRoutes{{{1, 2}, {3, 4}}};
    };
    std::ostringstream out;
    EXPECT_EQ(RunInstances(options, plan, out), 0);
    const std::string printed = out.str();
    // There is no best known table here, hence the dash for the gap; the peer ratio is 60 / 48 =
    // 1.250.
    EXPECT_NE(printed.find("A1 2 60.00 - yes 0 "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" peer 1.250\n"), std::string::npos) << printed;
    // B1 is not in the peer table, so its line is cut out and searched alone; A1's line does hold
    // the word.
    const std::size_t b1 = printed.find("B1 2 60.00 - yes 0 ");
    ASSERT_NE(b1, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(b1, printed.find('\n', b1) - b1).find("peer"), std::string::npos);
    EXPECT_NE(printed.find("all: 2 instances, peer 1.250x, vehicles 4"), std::string::npos)
        << printed;
    const std::string csv = trv::test::ReadFileBytes(options.csvPath);
    EXPECT_NE(csv.find("\nA1,2,60.00,,yes,0,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",1.250\nB1,2,60.00,,yes,0,"), std::string::npos) << csv;
}

// The engine's own figures must agree with the checker's: its km with the exact distance, its
// cost with its km and its vehicles' fixed costs on a plan on time, its lateness with the
// checker's.
TEST(VrptwRunTest, EngineFiguresThatDisagreeWithTheCheckerFailThePlan)
{
    const VrptwInstance instance = ParseVrptwInstance(TinyInstanceText(), "tiny.txt");
    struct Case
    {
        std::vector<Route> routes;
        float cost;
        float km;
        float lateness;
        std::string disagreement;
        float vehicleCost = 0;
    };
    // A difference of 0.005 passes and 0.1 does not. Two vehicles at 10 each make 60 km cost 80,
    // so a cost of 70 is reported. Once the engine itself gives a lateness, its cost is not held
    // against its km: 1e6 passes for 60 km.
    const Case cases[] = {
        {{{1, 2}, {3, 4}}, 60.0f, 60.0f, 0, ""},
        {{{1, 2}, {3, 4}}, 60.005f, 60.005f, 0, ""},
        {{{1, 2}, {3, 4}}, 60.1f, 60.1f, 0, "engine km 60.10 for a distance of 60.00"},
        {{{1, 2}, {3, 4}}, 61.0f, 60.0f, 0, "engine cost 61.00 for 60.00 km"},
        {{{1, 2}, {3, 4}}, 80.0f, 60.0f, 0, "", 10.0f},
        {{{1, 2}, {3, 4}},
         70.0f,
         60.0f,
         0,
         "engine cost 70.00 for 60.00 km and 20.00 of vehicles",
         10.0f},
        {{{2, 1}, {3, 4}}, 1e6f, 60.0f, 5e5f, ""},
        {{{2, 1}, {3, 4}},
         60.0f,
         60.0f,
         0,
         "engine finds it on time: customer 1 late: starts 26.00, due 10.00"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.disagreement);
        // The true marks the figures after it as an engine's; the plan at the end leaves it out
        // and is not compared, though customer 1 is late in it.
        PlannedRoutes plan{testCase.routes,     true, testCase.cost, testCase.km, testCase.lateness,
                           testCase.vehicleCost};
        const CheckResult check = CheckRoutes(instance, plan.routes);
        EXPECT_EQ(EngineDisagreement(plan, check), testCase.disagreement);
    }
    // Plans of no engine have nothing to disagree with.
    EXPECT_EQ(EngineDisagreement(PlannedRoutes{{{2, 1}}}, CheckRoutes(instance, {{2, 1}})), "");
}

TEST(VrptwRunTest, SummariesPerClassAndTheVehiclesFirstSets)
{
    // The class is the letters and the first digit, in capitals, so R101 and r1_2_1 both fall in
    // R1.
    EXPECT_EQ(ClassOf("R101"), "R1");
    EXPECT_EQ(ClassOf("RC208"), "RC2");
    EXPECT_EQ(ClassOf("rc1_10_1"), "RC1");

    std::vector<InstanceResult> results;
    for (const auto& [name, gap] : std::vector<std::pair<std::string, double>>{
             {"R101", 1}, {"R102", 4}, {"R103", 2}, {"C101", 0}}) {
        InstanceResult result;
        result.instance = name;
        result.feasible = "yes";
        result.gapPercent = gap;
        result.best.distance = 100;
        result.distance = 100 + gap;
        results.push_back(result);
    }
    // best.distance stays unset, so this instance has no gap: it adds to the instance and vehicle
    // counts but not to the mean, the median or the best known count.
    InstanceResult large;
    large.instance = "r1_2_1";
    large.feasible = "yes";
    large.vehicles = 20;
    large.distance = 4800;
    large.best.hierarchicalVehicles = 18;
    large.best.hierarchicalDistance = 4784.11;
    results.push_back(large);
    EXPECT_EQ(InstanceLine(large), "r1_2_1 20 4800.00 - yes 0 0.00 (best known vehicles first: 18 "
                                   "4784.11)");

    std::ostringstream out;
    WriteSummaries(out, results);
    // Over the gaps 0, 1, 2 and 4 the mean is 1.75 and the median the middle pair's mean, 1.5; R1
    // alone has 1, 2 and 4, mean 7 / 3 = 2.33. Classes come out by name, C1 first though R101 was
    // given first.
    EXPECT_EQ(out.str(),
              "all: 5 instances, mean gap 1.75%, median 1.50%, worst 4.00% (R102), at or below "
              "best known 1/4, vehicles 20, time 0.0 s, all feasible yes\n"
              "C1: 1 instances, mean gap 0.00%, median 0.00%, worst 0.00% (C101), at or below "
              "best known 1/1, vehicles 0, time 0.0 s, all feasible yes\n"
              "R1: 4 instances, mean gap 2.33%, median 2.00%, worst 4.00% (R102), at or below "
              "best known 0/3, vehicles 20, time 0.0 s, all feasible yes\n");
}
