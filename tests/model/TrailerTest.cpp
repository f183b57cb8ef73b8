/*
 * Checks how trucks and trailers are loaded from in-memory records into lists keyed by plate, and
 * how derived values such as overloaded capacity, group indexes and the speed level index are
 * worked out. The fixture rebuilds the global variable catalogue for each test, since loading
 * binds record columns through its key sets. A test either passes the fixture's single record to a
 * list's load method, or sets fields by hand and calls the derivation. A distance model and a
 * pause-counting engine are reached through global state, so they must be in place before the
 * derivation runs.
 */
#include "model/Trailer.h"

#include "CleanModelTest.h"
#include "KLV/CriticalSection.h"
#include "MemoryFieldRecord.h"
#include "model/EnginePause.h"
#include "model/ModelContext.h"
#include "model/VariableBuilders.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace {

// Counts the pause the model takes; it pauses only while it runs and is not paused.
class StepCountingEngine : public IStepLockEngine
{
  public:
    void EnterGenerationStep() override {}
    void LeaveGenerationStep() override {}
    void SetPopulationStopFlags(int) override {}
    // The result is what SalePausa has to be given back: a refused pause changes no counter and
    // must be returned as false.
    bool EntraPausa() override
    {
        std::lock_guard lock(mutex);
        if (!running || paused)
            return false;
        ++counter;
        ++pauses;
        return true;
    }
    // The decrement depends on the caller's flag alone, not on running or paused, so a pause
    // already taken is still undone if the engine's state changes in between.
    void SalePausa(bool taken) override
    {
        std::lock_guard lock(mutex);
        if (taken)
            --counter;
    }

    std::mutex mutex;
    bool running = true;
    bool paused = false;
    // Number of pauses held right now; it is 0 again once the guards balance, whereas pauses keeps
    // growing until a test clears it.
    int counter = 0;
    int pauses = 0;
};

// Answers speed levels and notes the engine's pause counter while it is asked.
class SpeedLevels : public CModelDistances
{
  public:
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int, int, float&, int&) const override { return false; }
    // Id 3 maps to index 0 and other ids to -1. The counter is sampled here because the lookup
    // runs in the middle of the derivation, when a test could not otherwise see whether a pause is
    // held.
    int FindSpeedLevel(int speedLevelId) const override
    {
        counterSeen = engine ? engine->counter : -1;
        return speedLevelId == 3 ? 0 : -1;
    }
    StepCountingEngine* engine = nullptr;
    // Mutable because the const lookup writes it; it stays -1 when no lookup ran or no engine was
    // attached.
    mutable int counterSeen = -1;
};

class VehiclesTest : public CleanModelTest
{
  protected:
    void SetUp() override
    {
        // The catalogue is global, so it is emptied before the builders are installed, and Init
        // follows once they are in place.
        CleanModelTest::SetUp();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
    }
    void TearDown() override
    {
        // Engines are locals of a test body, so the global pointer must not carry one over into
        // the next test.
        trv::SetCurrentStepEngine(nullptr);
        ResetTrevantorVariables();
        CleanModelTest::TearDown();
    }

    // Replaces the row of the one shared record, so the returned reference shows the new row only
    // until the next call.
    CMemoryFieldRecord& Record(CMemoryFieldRecord::Row row)
    {
        record.Current() = std::move(row);
        return record;
    }

    CMemoryFieldRecord record;
};

TEST_F(VehiclesTest, TrucksLoadOncePerPlate)
{
    CTrucks trucks;
    bool isNew = false;
    CTruck* first = trucks.LoadTruck(Record({{"TRUCK_PLATE", "ab12"},
                                             {"TRUCK_CODE", "t1"},
                                             {"TRUCK_BASE_CODE", "B1"},
                                             {"TRUCK_BASE_CITY", "Soria"},
                                             {"TRUCK_KM_COST", "-3"}}),
                                     isNew);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(first->code, "t1");
    // The negative cost of -3 in the record is raised to 0.
    EXPECT_EQ(first->kmCost, 0.0f);
    // The record names no end base, so the truck ends at its start base.
    EXPECT_EQ(first->endBase.code, "B1");
    EXPECT_EQ(first->endBase.city, "Soria");

    // The same plate in other letters: the listed truck, the record's values ignored.
    CTruck* again = trucks.LoadTruck(
        Record({{"TRUCK_PLATE", "AB12"}, {"TRUCK_CODE", "other"}, {"TRUCK_BASE_CODE", "B2"}}),
        isNew);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(first->code, "t1");
    EXPECT_EQ(trucks.GetSize(), 1);

    // Plate and base code are both required: without either one the load gives null and the list
    // does not grow.
    EXPECT_EQ(trucks.LoadTruck(Record({{"TRUCK_PLATE", "NOBASE"}}), isNew), nullptr);
    EXPECT_EQ(trucks.LoadTruck(Record({{"TRUCK_CODE", "noplate"}}), isNew), nullptr);
    EXPECT_EQ(trucks.GetSize(), 1);
    EXPECT_EQ(trucks.FindIndexByPlate("Ab12"), 0);
}

TEST_F(VehiclesTest, KeySetsBindEveryRowAndCoordinatesByName)
{
    // Exact sizes, so a key added to or dropped from either set has to be reflected here.
    EXPECT_EQ(TrevantorVariables().GetKeySet(KEYS_TRUCK).GetSize(), 44);
    EXPECT_EQ(TrevantorVariables().GetKeySet(KEYS_TRAILER).GetSize(), 52);
    CTrucks trucks;
    bool isNew = false;
    CTruck* truck = trucks.LoadTruck(Record({{"TRUCK_PLATE", "P"},
                                             {"TRUCK_BASE_CODE", "B"},
                                             {"TRUCK_END_BASE_CODE", "E"},
                                             {"TRUCK_END_BASE_LATITUDE", "40"},
                                             {"TRUCK_END_BASE_LONGITUDE", "-3"}}),
                                     isNew);
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->endBase.coordinates.latitude, 40.0);
    EXPECT_EQ(truck->endBase.coordinates.longitude, -3.0);
    // These three columns are absent from the record, so the values come from the key set's
    // defaults.
    EXPECT_EQ(truck->mustRest, 1);
    EXPECT_EQ(truck->ability, 1.0f);
    EXPECT_EQ(truck->speedLevel, 2);
}

TEST_F(VehiclesTest, TrailersReadTheirTanksAndRefuseTooMany)
{
    trv::RecordingUserPrompt prompt;
    CTrailers trailers;
    bool isNew = false;
    CTrailer* trailer = trailers.LoadTrailer(Record({{"TRAILER_PLATE", "R1"},
                                                     {"TRAILER_IN_BULK", "1"},
                                                     {"TANKS", "5000|3000"},
                                                     {"PRODUCTS_LOADED", "A|B"},
                                                     {"QUANTITIES_LOADED", "5000|3000"}}),
                                             isNew);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->tanks.GetSize(), 2);
    // This text lists 3000 before 5000, while the initial text below keeps the record's order.
    EXPECT_EQ(trailer->tanksCapacitiesText, " 3000.00 | 5000.00  ");
    // The tanks add up to the capacity: 5000 + 3000 = 8000.
    EXPECT_EQ(trailer->capacity[1], 8000.0f);
    EXPECT_EQ(trailer->tanks.GetInitialText(), "5000 (A), 3000 (B)");
    EXPECT_EQ(trailer->realLoad, 1);
    // Defaults of the key set and of the derivation without a pair.
    EXPECT_EQ(trailer->hoseCount, 2);
    EXPECT_EQ(trailer->alternativeResourceType, 0);
    EXPECT_EQ(trailer->overloadedCapacity[1], 8000.0f);

    // One tank plus sixteen appended ones makes 17, a number the load refuses with null, a prompt
    // and no new list entry.
    std::string seventeen = "100";
    for (int i = 1; i < 17; ++i)
        seventeen += "|100";
    EXPECT_EQ(trailers.LoadTrailer(Record({{"TRAILER_PLATE", "R17"}, {"TANKS", seventeen}}), isNew),
              nullptr);
    EXPECT_EQ(trailers.GetSize(), 1);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "TooManyTanks");
    EXPECT_NE(prompt.calls[0].text.find("R17"), std::string::npos);
    EXPECT_NE(prompt.calls[0].text.find("17"), std::string::npos);
}

TEST_F(VehiclesTest, ReleaseOnlyDeletesWithTheLastUser)
{
    CTrailers trailers;
    // Two users share this plate, so the first release only lowers the count to 1 and reports
    // false; the second deletes the trailer and reports true.
    trailers.GetOrAdd("X")->useCount = 2;
    trailers.GetOrAdd("Y");
    EXPECT_EQ(trailers.GetOrAdd("x"), trailers[0]);
    EXPECT_FALSE(trailers.ReleaseByPlate("X"));
    EXPECT_EQ(trailers[0]->useCount, 1);
    EXPECT_TRUE(trailers.Release(0));
    EXPECT_EQ(trailers.GetSize(), 1);
    // Deletion closes the gap: Y moves from index 1 to 0, so indexes held across a release go
    // stale.
    EXPECT_EQ(trailers[0]->plate, "Y");
    EXPECT_FALSE(trailers.Release(4));
    EXPECT_FALSE(trailers.ReleaseByPlate("none"));
}

TEST_F(VehiclesTest, WarehouseFollowsTheBaseWhenItNamesIt)
{
    CTruck truck;
    truck.base.code = "B1";
    truck.base.city = "Soria";
    truck.warehouse.code = "B1";
    // Equal codes make the warehouse take the base's city. With a code of its own, as in the
    // second half, it keeps its own city.
    truck.ResolveSpeedAndWarehouse();
    EXPECT_EQ(truck.warehouse.city, "Soria");
    EXPECT_EQ(truck.speedLevelIndex, -1); // no matrices

    truck.warehouse.code = "W9";
    truck.warehouse.city = "Teruel";
    truck.ResolveSpeedAndWarehouse();
    EXPECT_EQ(truck.warehouse.city, "Teruel");
}

TEST_F(VehiclesTest, TrailerDerivation)
{
    CModelContext& context = ModelContext();
    // Insertion order fixes the indexes expected below: GAS is 0 and DIESEL 1 among the unload
    // groups, FOOD is 0 among the trip groups.
    context.lastUnloadGroups.FindOrAdd("GAS");
    context.lastUnloadGroups.FindOrAdd("DIESEL");
    context.lastTripGroups.FindOrAdd("FOOD");
    SpeedLevels levels;
    context.distances = &levels;

    CTrailer trailer;
    trailer.speedLevel = 3;
    trailer.capacity[0] = 24000;
    trailer.capacity[2] = -5;
    trailer.resourceType = 4;
    trailer.hoseProduct2 = "diesel";
    trailer.collectorProduct = "GAS";
    trailer.lastUnloadGroupNames.Add("DIESEL");
    trailer.lastUnloadGroupNames.Add("UNKNOWN");
    trailer.lastUnloadQuantityTexts.Add("12.5");
    trailer.lastTripGroupNames.Add("FOOD");
    trailer.lastTripProblemNames.Add("FOOD");
    trailer.lastTripProblemNames.Add("NONE");
    trailer.fareId = "7";
    // The first argument is the overload in percent: 24000 with 10 percent more is 26400.
    trailer.CalculateFields(10, 0, 0);

    EXPECT_FLOAT_EQ(trailer.overloadedCapacity[0], 26400.0f);
    EXPECT_EQ(trailer.capacity[2], 0.0f);
    EXPECT_EQ(trailer.speedLevelIndex, 0);
    EXPECT_EQ(trailer.alternativeResourceType, 4);
    // No first hose product was set, so its group is the unsigned form of -1. The second matches
    // DIESEL despite the lower case.
    EXPECT_EQ(trailer.hoseGroups[0], 0xFFFFFFFFu);
    EXPECT_EQ(trailer.hoseGroups[1], 1u);
    EXPECT_EQ(trailer.collectorGroup, 0);
    EXPECT_EQ(
        std::vector<int>(trailer.tankLastUnloadGroups.begin(), trailer.tankLastUnloadGroups.end()),
        (std::vector<int>{1, -1}));
    EXPECT_EQ(trailer.tankLastUnloadQuantities[0], 12.5f);
    EXPECT_EQ(trailer.tankLastTripGroups[0], 0);
    // One flag per last trip group, not per problem name: FOOD is flagged, and NONE matches no
    // group and adds nothing.
    EXPECT_EQ(trailer.lastTripProblemFlags, (std::vector<bool>{true}));
    EXPECT_EQ(trailer.fareIndex, 7);
    EXPECT_EQ(ModelContext().fares.FindFareIndex("7", ""), 7);
}

TEST_F(VehiclesTest, TrailerDerivationHoldsARunningEngineBack)
{
    SpeedLevels levels;
    ModelContext().distances = &levels;
    StepCountingEngine engine;
    levels.engine = &engine;
    trv::SetCurrentStepEngine(&engine);

    CTrailer trailer;
    trailer.tanks.AddTank(1000, 0);
    trailer.CalculateFields(0, 0, 0);
    // Sampled during the lookup, so at least one pause was held then; the next check shows that it
    // was given back.
    EXPECT_GE(levels.counterSeen, 1);
    EXPECT_EQ(engine.counter, 0);
    EXPECT_EQ(engine.pauses, 2); // the trailer's and, nested, its tanks'

    // Nested guards undo in reverse.
    {
        CEnginePause outer("Test::Outer");
        CEnginePause inner("Test::Inner");
        EXPECT_TRUE(inner.IsHeld());
        EXPECT_EQ(engine.counter, 2);
    }
    EXPECT_EQ(engine.counter, 0);

    // The first pass keeps the engine installed but paused and not running, so it refuses. The
    // second makes it willing but uninstalls it, so it is not asked. Neither may leave a count
    // behind.
    for (bool paused : {true, false}) {
        engine.paused = paused;
        engine.running = !paused;
        engine.pauses = 0;
        if (!paused)
            trv::SetCurrentStepEngine(nullptr);
        trailer.CalculateFields(0, 0, 0);
        EXPECT_EQ(engine.pauses, 0);
        EXPECT_EQ(engine.counter, 0);
    }
}

} // namespace
