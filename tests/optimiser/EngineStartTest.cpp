/*
 * Checks how the search's settings are read from the genetic section of a Config.ini, and that
 * plans with too many items are refused. Most tests are tables: a row's text is written to a
 * temporary file, the profile cache is cleared, and the readers' results are compared with the
 * row's expected values. The cache must be cleared after each write, because the rows reuse one
 * path and a reader could otherwise return the previous row's values. The tables cover absent
 * keys, accepted values and values outside the accepted set, and many tests end by reading the
 * shipped configuration, so editing that file can fail them. Readers that take an order count also
 * scale a value or switch it at a plan size.
 */
#include "optimiser/EngineStart.h"

#include "TempFolder.h"
#include "TestPaths.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using trv::test::TempFolder;
using trv::test::WriteFileBytes;

// The block's fields that the configuration sets, in the block's order.
std::vector<int> ConfiguredFields(const TParametrosPoblacion& block)
{
    // The position in this list is what the expected vectors below rely on, including the indexes
    // 8 and 9 used for the shipped file. A field inserted in the middle shifts them all.
    return {block.survivors,
            block.populationSize,
            block.fullReseedCount,
            block.stagnationForReseed,
            block.watchedRankOffset,
            block.reseedStart,
            block.badTribesReseedCount,
            block.goodTribesReseedCount,
            block.localSearchStart,
            block.localSearchStep,
            block.mostKeptGoodGenes,
            block.workerThreadPriority,
            block.randomFirstGene};
}
} // namespace

TEST(EngineStartTest, TheSearchBlockComesFromTheGeneticSection)
{
    // The first value, survivors, is derived: it is the population less the calculations per
    // generation. With neither key written, 100 - 76 gives a default of 24 calculations.
    const std::vector<int> defaults{76,    100,  25000, 12500, 15, 10, 7500,
                                    10000, 7000, 7000,  5,     -2, 0};
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    struct Case
    {
        const char* name;
        // Null means that no file is written, which tests the defaults without a configuration.
        const char* text;
        std::vector<int> fields;
    };
    // In the second row survivors are 60 - 20 = 40, and the values 1 to 9 run in the block's
    // order, so two swapped keys would show up. The third row sets the population alone and gets
    // 30 - 24 = 6 survivors; its lower-case section name also shows that case does not matter
    // there.
    const Case cases[] = {
        {"no file", nullptr, defaults},
        {"other values",
         "[Algoritmo Genetico]\nPoblacion=60\nCalculosPorGeneracion=20\nNueva Poblacion=1\n"
         "Bombeo=2\nPosicion Bombeo=3\nDesde donde bombeo=4\nIncorporacionTribusMalas=5\n"
         "IncorporacionTribusBuenas=6\nInicio intercambios=7\nStep intercambios=8\n"
         "Buenos Maximos=9\nPrioridad=0\nAzar=1\n",
         {40, 60, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
        {"survivors follow the population alone",
         "[algoritmo genetico]\nPoblacion=30\n",
         {6, 30, 25000, 12500, 15, 10, 7500, 10000, 7000, 7000, 5, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous row left, so a row with null text really runs without a file.
        // Removing a file that does not exist is not an error.
        std::filesystem::remove(file);
        if (c.text)
            WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        const TParametrosPoblacion block = ReadGeneticParameters(file);
        // Vectors are compared whole, so a failure prints the complete block beside the expected
        // one.
        EXPECT_EQ(ConfiguredFields(block), c.fields);
        // Fields the configuration never sets keep the block's own values.
        EXPECT_EQ(block.geneLength, 20);
        EXPECT_EQ(block.breedingRetries, 60);
        EXPECT_EQ(block.longestMovedSegment, 10);
        EXPECT_EQ(block.reseedBest, 0);
    }

    // The shipped configuration starts the local search at once; the program folder's file is
    // the one read.
    std::vector<int> shipped = defaults;
    // Indexes 8 and 9 are localSearchStart and localSearchStep, whose defaults are 7000; the other
    // eleven fields are expected at their defaults.
    shipped[8] = 1; // "Inicio intercambios"
    shipped[9] = 1; // "Step intercambios"
    trv::ClearProfileCache();
    EXPECT_EQ(ConfiguredFields(ReadGeneticParameters(trv::test::ProgramDir() + "/Config.ini")),
              shipped);
    // Called without a path, the reader must give the same block as when it is given the program
    // folder's file.
    EXPECT_EQ(ConfiguredFields(ReadGeneticParameters()), shipped);
}

// The construction's choices: absent keys keep the original rules, the shipped file takes the
// cluster order and the nearest 15 orders' places; unknown or negative values fall back.
TEST(EngineStartTest, TheConstructionChoicesComeFromTheGeneticSection)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    struct Case
    {
        const char* text;
        EInsertionOrder order;
        int neighbours;
        int localSearchNeighbours;
        bool aroundBest;
        int perturbation;
        int vehiclePerturbation;
        TGenEngine::EPerturbationEmptying emptying;
        bool joinOnTime;
        bool perVehicle;
        int growth;
        // The fallback here is 1, not 0: both the absent key and the value -2 give one chain.
        int chains;
        int longestEmptied;
        int stall;
        // Expected for a plan of 100 orders, where the seconds equal the number written in the
        // file.
        double longRunSeconds;
        int longRunStall;
    };
    // The rows are: keys absent, every key set to an accepted value, and every key out of range.
    // The last must give the same results as the first. On/off keys take 1 alone as on, so their
    // value 2 reads as false.
    const Case cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", EInsertionOrder::DateThenCapacity, 0, 0, false, 0,
         0, TGenEngine::EPerturbationEmptying::EveryRound, false, false, 0, 1, 0, 0, 0, 0},
        {"[Algoritmo Genetico]\nOrden insercion=1\nVecinos insercion=8\n"
         "Vecinos busqueda local=12\nPoblacion desde el mejor=1\nPerturbacion=9\n"
         "Perturbacion vehiculos=3\nVaciado tras perturbacion=2\nHilos a tiempo=1\n"
         "Evaluacion por vehiculo=1\nPerturbacion creciente=20\nCadenas busqueda local=3\n"
         "Vaciado pedidos maximo=15\nCadenas tras estancamiento=40\n"
         "Cadenas ejecucion larga=25\nCadenas tras estancamiento ejecucion larga=2\n",
         EInsertionOrder::DateThenCluster, 8, 12, true, 9, 3,
         TGenEngine::EPerturbationEmptying::Once, true, true, 20, 3, 15, 40, 25, 2},
        {"[Algoritmo Genetico]\nOrden insercion=7\nVecinos insercion=-3\n"
         "Vecinos busqueda local=-1\nPoblacion desde el mejor=2\nPerturbacion=-4\n"
         "Perturbacion vehiculos=-2\nVaciado tras perturbacion=3\nHilos a tiempo=2\n"
         "Evaluacion por vehiculo=2\nPerturbacion creciente=-1\nCadenas busqueda local=-2\n"
         "Vaciado pedidos maximo=-3\nCadenas tras estancamiento=-5\n"
         "Cadenas ejecucion larga=-20\nCadenas tras estancamiento ejecucion larga=-1\n",
         EInsertionOrder::DateThenCapacity, 0, 0, false, 0, 0,
         TGenEngine::EPerturbationEmptying::EveryRound, false, false, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadInsertionOrder(file), c.order);
        EXPECT_EQ(ReadInsertionNeighbours(file), c.neighbours);
        EXPECT_EQ(ReadLocalSearchNeighbours(file), c.localSearchNeighbours);
        EXPECT_EQ(ReadSearchAroundBest(file), c.aroundBest);
        EXPECT_EQ(ReadPerturbation(file), c.perturbation);
        EXPECT_EQ(ReadVehiclePerturbation(file), c.vehiclePerturbation);
        EXPECT_EQ(ReadPerturbationEmptying(file), c.emptying);
        EXPECT_EQ(ReadThreadsJoinOnTime(file), c.joinOnTime);
        EXPECT_EQ(ReadMovesDecodedPerVehicle(file), c.perVehicle);
        EXPECT_EQ(ReadPerturbationGrowth(file), c.growth);
        EXPECT_EQ(ReadLocalSearchChains(file), c.chains);
        EXPECT_EQ(ReadLongestRunEmptied(file), c.longestEmptied);
        EXPECT_EQ(ReadChainsAfterStall(file), c.stall);
        // The long run's seconds are per 100 orders.
        const TLongRunChains longRun = ReadLongRunChains(file, 100);
        EXPECT_EQ(longRun.seconds, c.longRunSeconds);
        EXPECT_EQ(longRun.chainsAfterStall, c.longRunStall);
        // At 250 orders the seconds grow by 250 / 100, so 25 becomes 62.5. The stall count read
        // beside it is checked as written. Exact comparison works because 2.5 has an exact binary
        // form.
        EXPECT_EQ(ReadLongRunChains(file, 250).seconds, c.longRunSeconds * 2.5);
    }
    // From here the shipped file is read. The calls without arguments rely on the readers' default
    // path, while the later ones name the file.
    trv::ClearProfileCache();
    EXPECT_EQ(ReadInsertionOrder(), EInsertionOrder::DateThenCluster);
    EXPECT_EQ(ReadInsertionNeighbours(), 15);
    EXPECT_EQ(ReadLocalSearchNeighbours(), 14);
    EXPECT_TRUE(ReadSearchAroundBest());
    EXPECT_EQ(ReadPerturbation(), 12);
    EXPECT_EQ(ReadVehiclePerturbation(), 3);
    EXPECT_EQ(ReadPerturbationEmptying(), TGenEngine::EPerturbationEmptying::Once);
    EXPECT_TRUE(ReadThreadsJoinOnTime());
    EXPECT_TRUE(ReadMovesDecodedPerVehicle());
    // GetProgramFolder already ends with a separator, so the file name is appended directly;
    // ProgramDir, used elsewhere, needs the slash added.
    const std::string shipped = trv::GetProgramFolder() + "Config.ini";
    EXPECT_EQ(ReadPerturbationGrowth(shipped), 10);
    EXPECT_FALSE(ReadGrowthWithinNearItems(shipped));
    EXPECT_EQ(ReadLocalSearchChains(shipped), 3);
    EXPECT_EQ(ReadLongestRunEmptied(shipped), 15);
    EXPECT_TRUE(ReadEmptyingEjection(shipped));
    EXPECT_EQ(ReadChainsAfterStall(shipped), 150);
    EXPECT_EQ(ReadStallWalk(shipped), 30);
    EXPECT_EQ(ReadPerturbationCut(shipped), 0);
    // These three readers take the order count as well; at 100 orders the scaling leaves the
    // written number unchanged.
    EXPECT_EQ(ReadShortestWalkingRun(shipped, 100), 2.0);
    EXPECT_EQ(ReadStallWalkPerSecond(shipped, 100), 0.0);
    EXPECT_EQ(ReadLongRunChains(shipped, 100).seconds, 0.0);
}

// An emptied vehicle's orders that fit nowhere may eject a near order only with the key at 1.
TEST(EngineStartTest, TheEmptyingEjectionComesFromTheGeneticSection)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    const struct
    {
        // The first row has the section but not the key, which tests an absent key apart from an
        // absent section.
        const char* text;
        bool eject;
    } cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", false},
        {"[Algoritmo Genetico]\nVaciado con expulsion=0\n", false},
        {"[Algoritmo Genetico]\nVaciado con expulsion=1\n", true},
        {"[Algoritmo Genetico]\nVaciado con expulsion=2\n", false},
        {"[Algoritmo Genetico]\nVaciado con expulsion=-1\n", false},
    };
    // The rows 2 and -1 show that the value is compared with 1 rather than tested for being
    // nonzero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadEmptyingEjection(file), c.eject);
    }
}

// The search after a perturbation gives up hopeless trials at the factor as written; absent or
// negative, never.
TEST(EngineStartTest, ThePerturbationCutComesFromTheGeneticSection)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    const struct
    {
        const char* text;
        // A count rather than a switch, so 2 comes through as 2. Absent, zero and negative all
        // give 0, and a caller cannot tell them apart.
        int cut;
    } cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", 0},
        {"[Algoritmo Genetico]\nPoda tras perturbacion=0\n", 0},
        {"[Algoritmo Genetico]\nPoda tras perturbacion=2\n", 2},
        {"[Algoritmo Genetico]\nPoda tras perturbacion=-1\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadPerturbationCut(file), c.cut);
    }
}

// A grown perturbation keeps within the near orders only with the key at 1.
TEST(EngineStartTest, TheGrowthBoundComesFromTheGeneticSection)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    const struct
    {
        const char* text;
        // As with the other switches, 2 reads as false; a new meaning for a higher value would
        // have to change this table.
        bool within;
    } cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", false},
        {"[Algoritmo Genetico]\nPerturbacion creciente tope=0\n", false},
        {"[Algoritmo Genetico]\nPerturbacion creciente tope=1\n", true},
        {"[Algoritmo Genetico]\nPerturbacion creciente tope=2\n", false},
        {"[Algoritmo Genetico]\nPerturbacion creciente tope=-1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadGrowthWithinNearItems(file), c.within);
    }
}

// The walk after a stall takes the count as written; absent or negative, none. Its shortest
// run is seconds per 100 orders, scaled up by the plan's orders, its count per second one of 100
// orders, scaled down; absent or negative, 0.
TEST(EngineStartTest, TheStallWalkComesFromTheGeneticSection)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    const struct
    {
        const char* text;
        // The three results come from three separate keys. A row that sets one of them expects 0
        // from the other two, so a reader looking up the wrong key fails.
        int walk;
        double shortestRun;
        // Defaulted so that rows which do not set the rate can leave it out.
        double perSecond = 0.0;
    } cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", 0, 0.0},
        {"[Algoritmo Genetico]\nVehiculo abierto tras estancamiento=0\n", 0, 0.0},
        {"[Algoritmo Genetico]\nVehiculo abierto tras estancamiento=30\n", 30, 0.0},
        {"[Algoritmo Genetico]\nVehiculo abierto tras estancamiento=-5\n", 0, 0.0},
        {"[Algoritmo Genetico]\nVehiculo abierto ejecucion minima=2\n", 0, 2.0},
        {"[Algoritmo Genetico]\nVehiculo abierto ejecucion minima=-2\n", 0, 0.0},
        {"[Algoritmo Genetico]\nVehiculo abierto tras estancamiento por segundo=2\n", 0, 0.0, 2.0},
        {"[Algoritmo Genetico]\nVehiculo abierto tras estancamiento por segundo=-2\n", 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadStallWalk(file), c.walk);
        EXPECT_EQ(ReadShortestWalkingRun(file, 100), c.shortestRun);
        // A written 2 gives 2 seconds at 100 orders and 2 * 250 / 100 = 5 at 250, so larger plans
        // need a longer run.
        EXPECT_EQ(ReadShortestWalkingRun(file, 250), c.shortestRun * 2.5);
        EXPECT_EQ(ReadStallWalkPerSecond(file, 100), c.perSecond);
        // The rate scales the other way: a written 2 is 2 per second at 100 orders and 2 * 100 /
        // 400 = 0.5 at 400. Swapping the two scalings would pass at 100 orders and fail here.
        EXPECT_EQ(ReadStallWalkPerSecond(file, 400), c.perSecond / 4);
    }
}

// The insertion's fallback widens in steps only with the key at 1 or 2 (short vehicles' starts
// only); shipped at 2.
TEST(EngineStartTest, TheInsertionWideningComesFromTheGeneticSection)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    const struct
    {
        const char* text;
        // A three-way choice: 1 and 2 select a widening, while 0, 3, -1 and an absent key all give
        // AllPositions. A further enumerator would need its own row, and the value 3 would stop
        // being the unknown one.
        EInsertionWidening widening;
    } cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", EInsertionWidening::AllPositions},
        {"[Algoritmo Genetico]\nAmpliacion insercion=0\n", EInsertionWidening::AllPositions},
        {"[Algoritmo Genetico]\nAmpliacion insercion=1\n", EInsertionWidening::EndsAndNearer},
        {"[Algoritmo Genetico]\nAmpliacion insercion=2\n",
         EInsertionWidening::EndsShortStartsAndNearer},
        {"[Algoritmo Genetico]\nAmpliacion insercion=3\n", EInsertionWidening::AllPositions},
        {"[Algoritmo Genetico]\nAmpliacion insercion=-1\n", EInsertionWidening::AllPositions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadInsertionWidening(file), c.widening);
    }
    trv::ClearProfileCache();
    // This expected value differs from the fallback, so the check fails if the shipped file loses
    // the key or is not found.
    EXPECT_EQ(ReadInsertionWidening(trv::GetProgramFolder() + "Config.ini"),
              EInsertionWidening::EndsShortStartsAndNearer);
}

// The vehicle the emptying perturbation takes: the drawn order's without the key, in the shipped
// file and for an unknown value, a short one otherwise.
TEST(EngineStartTest, TheEmptiedVehicleComesFromTheGeneticSection)
{
    using Emptied = TGenEngine::EEmptiedVehicle;
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    struct Case
    {
        const char* text;
        // The numbers map to enumerators one by one: 1 to ShortestNear and 2 to ShortestDrawn.
        // Values on either side of that range fall back to DrawnItem instead of being cast to the
        // enum.
        Emptied emptied;
    };
    const Case cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", Emptied::DrawnItem},
        {"[Algoritmo Genetico]\nVehiculo vaciado=0\n", Emptied::DrawnItem},
        {"[Algoritmo Genetico]\nVehiculo vaciado=1\n", Emptied::ShortestNear},
        {"[Algoritmo Genetico]\nVehiculo vaciado=2\n", Emptied::ShortestDrawn},
        {"[Algoritmo Genetico]\nVehiculo vaciado=3\n", Emptied::DrawnItem},
        {"[Algoritmo Genetico]\nVehiculo vaciado=-1\n", Emptied::DrawnItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadEmptiedVehicle(file), c.emptied);
    }
    trv::ClearProfileCache();
    // The shipped choice equals the fallback, so this holds whether the file writes the key as 0
    // or omits it.
    EXPECT_EQ(ReadEmptiedVehicle(trv::GetProgramFolder() + "Config.ini"), Emptied::DrawnItem);
}

// Where the perturbations and the emptying put an order: also beside its nearest by windows at
// 1, only there at 2, beside its near orders alone without the key, in the shipped file and for
// another value.
TEST(EngineStartTest, TheReinsertionPlacesComeFromTheGeneticSection)
{
    using Places = TGenEngine::EReinsertionPlaces;
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    struct Case
    {
        const char* text;
        // Note the mapping: 1 gives Both and 2 gives Reinsertion alone, so a higher number does
        // not mean more places.
        Places places;
    };
    const Case cases[] = {
        {"[Algoritmo Genetico]\nPoblacion=30\n", Places::Near},
        {"[Algoritmo Genetico]\nReinsercion por horario=0\n", Places::Near},
        {"[Algoritmo Genetico]\nReinsercion por horario=1\n", Places::Both},
        {"[Algoritmo Genetico]\nReinsercion por horario=2\n", Places::Reinsertion},
        {"[Algoritmo Genetico]\nReinsercion por horario=3\n", Places::Near},
        {"[Algoritmo Genetico]\nReinsercion por horario=-1\n", Places::Near},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadReinsertionPlaces(file), c.places);
    }
    // The shipped file was not rewritten, but the cache is cleared anyway so that the read starts
    // from disk.
    trv::ClearProfileCache();
    EXPECT_EQ(ReadReinsertionPlaces(trv::GetProgramFolder() + "Config.ini"), Places::Near);
}

// Large plans ("Pedidos plan grande") take their own insertion neighbours and, with "Vecinos por
// horario" 2, near orders that weigh the windows; smaller ones keep the others' choices.
TEST(EngineStartTest, LargePlansTakeTheirOwnNeighbours)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    struct Case
    {
        const char* text;
        // windowsFrom is the order count from which the windows are weighed: 0 for no plan, 1 for
        // plans of any size. The other two are the insertion neighbours just below and exactly at
        // the large-plan size of 400.
        int windowsFrom, at399, at400;
    };
    // The second row turns both large-plan choices on, giving 400, 15 and 40. The third lacks the
    // plan size, so its 40 neighbours and its choice 2 have no effect. The fourth has a size but
    // no neighbours of its own for large plans, which therefore keep 15. In the last, the negative
    // count and the unknown choice 3 both come out as 0.
    const Case cases[] = {
        {"[Algoritmo Genetico]\nVecinos insercion=15\n", 0, 15, 15},
        {"[Algoritmo Genetico]\nVecinos insercion=15\nPedidos plan grande=400\n"
         "Vecinos insercion plan grande=40\nVecinos por horario=2\n",
         400, 15, 40},
        {"[Algoritmo Genetico]\nVecinos insercion=15\nVecinos insercion plan grande=40\n"
         "Vecinos por horario=2\n",
         0, 15, 15},
        {"[Algoritmo Genetico]\nVecinos insercion=15\nPedidos plan grande=400\n"
         "Vecinos por horario=1\n",
         1, 15, 15},
        {"[Algoritmo Genetico]\nPedidos plan grande=400\nVecinos insercion plan grande=-3\n"
         "Vecinos por horario=3\n",
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadNearByWindows(file), c.windowsFrom);
        // The pair 399 and 400 pins the threshold as inclusive: a plan of exactly the configured
        // size already counts as large.
        EXPECT_EQ(ReadInsertionNeighbours(file, 399), c.at399);
        EXPECT_EQ(ReadInsertionNeighbours(file, 400), c.at400);
    }
    trv::ClearProfileCache();
    EXPECT_EQ(ReadNearByWindows(), 1000);
    const std::string shipped = trv::test::ProgramDir() + "/Config.ini";
    // The same boundary in the shipped file, at 1000 orders: 999 still takes 15 neighbours and
    // 1000 takes 40.
    EXPECT_EQ(ReadInsertionNeighbours(shipped, 999), 15);
    EXPECT_EQ(ReadInsertionNeighbours(shipped, 1000), 40);
}

// The search's choices that follow the plan's size: a focus on large plans only, and a gate of
// growing perturbations that counts more of them on more orders; plans of the scale's size or
// fewer keep the count as written.
TEST(EngineStartTest, LargePlansFocusTheirPassesAndWaitLongerToGrow)
{
    TempFolder folder;
    const std::string file = (folder.Path() / "Config.ini").string();
    using Focus = TGenEngine::EFocus;
    struct Case
    {
        const char* text;
        int orders;
        Focus focus;
        // The growth gate expected for this row's order count, after scaling.
        int growth;
    };
    // One text shared by four rows, so that only the order count varies between them: large from
    // 400 orders, and a gate of 10 for every 100 orders.
    const char* const large = "[Algoritmo Genetico]\nPedidos plan grande=400\n"
                              "Busqueda local enfocada=3\nPerturbacion creciente=10\n"
                              "Perturbacion creciente pedidos=100\n";
    // The gate is count * orders / scale, rounded down: 10 * 399 / 100 is 39. Without a scale,
    // 1000 orders keep 10. Focus 3 needs the large-plan size, but focus 2 applies without one. In
    // the last row 2000000000 * 60000 exceeds an int, and the result stops at 2147483647 instead
    // of wrapping.
    const Case cases[] = {
        {large, 100, Focus::None, 10},
        {large, 399, Focus::None, 39},
        {large, 400, Focus::All, 40},
        {large, 1000, Focus::All, 100},
        {"[Algoritmo Genetico]\nBusqueda local enfocada=3\nPerturbacion creciente=10\n", 1000,
         Focus::None, 10},
        {"[Algoritmo Genetico]\nBusqueda local enfocada=2\nPerturbacion creciente pedidos=100\n",
         1000, Focus::All, 0},
        {"[Algoritmo Genetico]\nPerturbacion creciente=2000000000\n"
         "Perturbacion creciente pedidos=1\n",
         60000, Focus::None, 2147483647},
    };
    for (const Case& c : cases) {
        // The order count is part of the trace because four rows share the same text.
        SCOPED_TRACE(std::string(c.text) + std::to_string(c.orders));
        WriteFileBytes(file, c.text);
        trv::ClearProfileCache();
        EXPECT_EQ(ReadFocusedLocalSearch(file, c.orders), c.focus);
        EXPECT_EQ(ReadPerturbationGrowth(file, c.orders), c.growth);
    }
    // The loop left its last row in the file, so the large-plan text is written again. Reading it
    // without an order count must give no focus, as for a small plan.
    WriteFileBytes(file, large);
    trv::ClearProfileCache();
    EXPECT_EQ(ReadFocusedLocalSearch(file), Focus::None);
    trv::ClearProfileCache();
    const std::string shipped = trv::test::ProgramDir() + "/Config.ini";
    EXPECT_EQ(ReadFocusedLocalSearch(shipped, 100), Focus::None);
    EXPECT_EQ(ReadFocusedLocalSearch(shipped, 1000), Focus::All);
    // The shipped gate is 10 at both sizes, so no scaling by orders is in effect there, although
    // the focus does switch on by 1000 orders.
    EXPECT_EQ(ReadPerturbationGrowth(shipped, 100), 10);
    EXPECT_EQ(ReadPerturbationGrowth(shipped, 1000), 10);
}

// Gene items are 16-bit, which allows 65536 distinct values, so pairs, orders and copies together
// may not exceed that number. The limit itself is accepted: 10 + 65526 = 65536 fits and one copy
// more is refused. The row 2 + 30000 + 35535 = 65537 shows that copies count as much as orders,
// and an empty plan passes.
TEST(EngineStartTest, PlansBeyondSixteenBitItemsAreRefused)
{
    struct Case
    {
        int pairs, orders, copies;
        bool fits;
    };
    const Case cases[] = {
        {10, 65526, 0, true},
        {10, 65526, 1, false},
        {2, 30000, 35535, false},
        {0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orders + c.copies);
        // A new recorder for each row, so its list of calls starts empty. It is not passed to the
        // check; prompts raised while it is in scope reach it.
        trv::RecordingUserPrompt prompt;
        // The bound is the plain sum even when it is over the limit, so it must be computed in a
        // type wider than the items.
        EXPECT_EQ(PlanningItemBound(c.pairs, c.orders, c.copies), c.pairs + c.orders + c.copies);
        EXPECT_EQ(CheckPlanningItemBound(c.pairs, c.orders, c.copies), c.fits);
        // Fatal on a mismatch, because the lines below read calls[0]. A plan that fits must raise
        // no prompt at all.
        ASSERT_EQ(prompt.calls.size(), c.fits ? 0u : 1u);
        if (!c.fits) {
            EXPECT_EQ(prompt.calls[0].key, "TooManyPlanningItems");
            // The message has to name the limit, so the number must survive the formatting of the
            // text.
            EXPECT_NE(prompt.calls[0].text.find("65536"), std::string::npos);
        }
    }
    // Both language files must hold a text for each key listed, starting with the one the refusal
    // above uses. A failure prints the key, and the trace gives the file, so a message added to
    // one language alone is easy to find.
    for (const char* file : {"English/Trevantor.eng", "Español/Trevantor.esp"}) {
        SCOPED_TRACE(file);
        const std::string path = trv::test::ProgramDir() + "/Languages/" + file;
        for (const char* key : {"TooManyPlanningItems", "NoDatsAvaliable", "DataIntegrityErrors",
                                "NextOrdersWillBeDeactivated", "ServiceDetails",
                                "ShowRejectedOrders", "ThereIsntAnyNodeLocated",
                                "ThereAreNodesNotLocated", "ThereAreNodesNotLocated-Append"})
            EXPECT_FALSE(trv::GetProfileString("Strings", key, "", path).empty()) << key;
    }
}
