#include "KLV/Translate.h"
#include "OptimiserFixture.h"
#include "TestPaths.h"
#include "model/NoCombinable.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TripChecks.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Orders served one after another on one trip, then the question for the next one.
namespace {
// The first order's one line goes to a customer at (0, 40); the last order loads at (0.5, 40);
// a rule of radius 1 km keeps customers at (0, 40) from those at (ruleLongitude, 40).
void LineCustomerAndRule(std::vector<int>& orders, double ruleLongitude)
{
    UserParameters().CustomerInOrderLines = 1;
    RebuildPlanningProblem();
    auto line = std::make_unique<COrderLine>();
    line->customer.location.coordinates.longitude = 0;
    line->customer.location.coordinates.latitude = 40;
    OrderAt(orders.front()).lines.InsertLine(std::move(line));
    TLocationData& warehouse = OrderAt(orders.back()).wareHouse.Edit().location;
    warehouse.coordinates.longitude = 0.5;
    warehouse.coordinates.latitude = 40;
    ModelContext().noCombinable.AddRule({0, 40}, {ruleLongitude, 40}, 1, 1, 0);
}

// The first order's customer and the last one's in the non-combinable matrices, marked apart
// when mark.
void MarkCustomersApart(std::vector<int>& orders, bool mark)
{
    OrderAt(orders.front()).customer.location.codeIndex = 0;
    OrderAt(orders.back()).customer.location.codeIndex = 1;
    CNoCombinable& rules = ModelContext().noCombinable;
    rules.InitMatrices(2, 1);
    if (mark)
        rules.SetPairBit(0, 1, 0, 0);
    RebuildPlanningProblem();
}

// One pair and served + 1 orders 1 km apart eastwards, with two special codes: set changes the
// orders, the trip takes the first served ones, and Ask asks about the last one.
class CAdmissionQuestion
{
  public:
    CAdmissionQuestion(int served, const std::function<void(std::vector<int>&)>& set, bool detail)
    {
        const int row = fixture.AddPair();
        for (int i = 0; i <= served; ++i)
            orders.push_back(fixture.AddOrder(i + 1, 0, row));
        fixture.Finish();
        ModelContext().specialCodes.FindOrAdd("S0");
        ModelContext().specialCodes.FindOrAdd("S1");
        set(orders);
        RebuildPlanningProblem();
        gene = std::make_unique<CTrevantorGen>();
        TEstructurasOptimizacionTrevantor& workspace = gene->Workspace();
        trip.Reset(2, 0);
        scope = std::make_unique<TCheckScope>(PlanningProblem(), workspace, workspace.Trips(row),
                                              trip, day, row, detail);
        for (int i = 0; i < served; ++i)
            RecordAdmissionService(*scope, OrderAt(orders[static_cast<std::size_t>(i)]));
    }
    int Ask() { return CanJoinTrip(*scope, OrderAt(orders.back())); }

    COptimiserFixture fixture;
    std::vector<int> orders;
    std::unique_ptr<CTrevantorGen> gene;
    TTripAdmission trip;
    TVehicleDay day;
    std::unique_ptr<TCheckScope> scope;
};
} // namespace

TEST(TripAdmissionTest, WhenAnOrderMustStartANewTrip)
{
    struct Case
    {
        const char* name;
        int served; // orders served before the candidate, at customers 1..served km east
        std::function<void(std::vector<int>& orders)> set; // orders[served] is the candidate
        int expected;
    };
    auto both = [](std::vector<int>& o, const std::function<void(COrder&, bool)>& set) {
        for (std::size_t i = 0; i < o.size(); ++i)
            set(OrderAt(o[i]), i + 1 == o.size());
    };
    const Case cases[] = {
        {"nothing against it", 1, [](std::vector<int>&) {}, 0},
        {"other grouping numbers", 1,
         [&](std::vector<int>& o) {
             both(o,
                  [](COrder& order, bool candidate) { order.plan.grouping = candidate ? 2 : 1; });
         },
         1},
        {"the same grouping number", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool) { order.plan.grouping = 1; });
         },
         0},
        {"other trip groups", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool candidate) {
                 order.plan.groupingCode = candidate ? 6 : 5;
             });
         },
         1},
        {"a trip group joins a trip of none", 1,
         [&](std::vector<int>& o) { OrderAt(o[1]).plan.groupingCode = 5; }, 0},
        {"after a last order of trip", 1,
         [&](std::vector<int>& o) { OrderAt(o[0]).plan.lastOrderOfTrip = 1; }, 1},
        {"other planned trips", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool candidate) {
                 order.plan.assignedTrip = candidate ? 2 : 1;
             });
         },
         1},
        {"point to point", 1, [](std::vector<int>&) { UserParameters().PointToPoint = 1; }, 1},
        {"three customers of limit 3, a fourth", 3,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool) { order.plan.maximumCustomers = 3; });
         },
         1},
        {"three customers of limit 3, the last again", 3,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool) { order.plan.maximumCustomers = 3; });
             OrderAt(o[3]).customer.location.nodeIndex = OrderAt(o[2]).customer.location.nodeIndex;
         },
         0},
        {"a special code on board at the limit", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool) {
                 order.plan.specialCodeIndex = 0;
                 order.plan.maximumSpecialCodes = 1;
             });
         },
         0},
        {"a new special code at the limit", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool candidate) {
                 order.plan.specialCodeIndex = candidate ? 1 : 0;
                 order.plan.maximumSpecialCodes = 1;
             });
         },
         1},
        // One customer, the candidate loading at another warehouse than the order on board.
        {"one customer from two warehouses", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool candidate) {
                 order.plan.warehouseIndex = candidate ? 1 : 0;
             });
             OrderAt(o[1]).customer.location.nodeIndex = OrderAt(o[0]).customer.location.nodeIndex;
         },
         1},
        {"one customer from one warehouse", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool) { order.plan.warehouseIndex = 0; });
             OrderAt(o[1]).customer.location.nodeIndex = OrderAt(o[0]).customer.location.nodeIndex;
         },
         0},
        {"two customers from two warehouses", 1,
         [&](std::vector<int>& o) {
             both(o, [](COrder& order, bool candidate) {
                 order.plan.warehouseIndex = candidate ? 1 : 0;
             });
         },
         0},
        // Customers 1 km apart against a limit of 0.5 km.
        {"a customer too far", 1,
         [](std::vector<int>&) { UserParameters().MaxDstBetweenCustomers = 0.5f; }, 1},
        // Customers per line: a rule between the first line's customer and where the candidate
        // loads.
        {"customers per line, a rule between them", 1,
         [](std::vector<int>& o) { LineCustomerAndRule(o, 0.5); }, 1},
        {"customers per line, the warehouse outside the rule", 1,
         [](std::vector<int>& o) { LineCustomerAndRule(o, 1.0); }, 0},
        // Customers kept apart by their marks, and the same customers in clear matrices.
        {"customers marked apart", 1, [](std::vector<int>& o) { MarkCustomersApart(o, true); }, 1},
        {"customers in clear matrices", 1,
         [](std::vector<int>& o) { MarkCustomersApart(o, false); }, 0},
        {"a customer far, but near against the trip's reach", 1,
         [](std::vector<int>&) {
             UserParameters().MaxDstBetweenCustomers = 0.5f;
             UserParameters().PorcentajeDistanceBetweenCustomers = 200;
             RebuildPlanningProblem();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAdmissionQuestion question(c.served, c.set, false);
        EXPECT_EQ(question.Ask(), c.expected);
    }
}

// A refusal the vehicle shows carries its reason as text only in a detail evaluation; both
// evaluations mark the vehicle.
TEST(TripAdmissionTest, ARefusalShowsItsReasonOnTheVehicleInDetail)
{
    struct Case
    {
        const char* name;
        int served;
        std::function<void(std::vector<int>& orders)> set;
        std::function<std::string(const std::vector<int>& orders)> text;
    };
    const Case cases[] = {
        {"other trip groups", 1,
         [](std::vector<int>& o) {
             OrderAt(o[0]).plan.groupingCode = 5;
             OrderAt(o[1]).plan.groupingCode = 6;
         },
         [](const std::vector<int>&) { return Translate("WarningIncompatGruposViaje"); }},
        {"other grouping indexes", 1,
         [](std::vector<int>& o) {
             for (const char* name : {"", "NORTH", "SOUTH"})
                 ModelContext().groupingIndexes.FindOrAdd(name);
             OrderAt(o[0]).plan.groupingIndex = 1;
             OrderAt(o[1]).plan.groupingIndex = 2;
         },
         [](const std::vector<int>& o) {
             return TranslateFormat("WarningIncompatGroupingIndex", 1, std::string("NORTH"),
                                    OrderAt(o[1]).Text(ORDER_CODE));
         }},
        {"a fourth customer of limit 3", 3,
         [](std::vector<int>& o) {
             for (int order : o)
                 OrderAt(order).plan.maximumCustomers = 3;
         },
         [](const std::vector<int>&) {
             return TranslateFormat("WarningIncompatNumMaxClientes", 3, 4);
         }},
        {"a new special code at the limit", 1,
         [](std::vector<int>& o) {
             for (std::size_t i = 0; i < o.size(); ++i) {
                 OrderAt(o[i]).plan.specialCodeIndex = static_cast<int>(i);
                 OrderAt(o[i]).plan.maximumSpecialCodes = 1;
             }
         },
         [](const std::vector<int>&) {
             return TranslateFormat("WarningIncompatNumMaxSpecialCodes", 1, 2);
         }},
    };
    for (const Case& c : cases)
        for (const bool detail : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (detail ? ", detail" : ", cost only"));
            CAdmissionQuestion question(c.served, c.set, detail);
            ASSERT_EQ(question.Ask(), 1);
            const TTripAdmission& trip = question.trip;
            EXPECT_NE(trip.vehicleFlags & kWarningRule, 0u);
            const std::string expected = c.text(question.orders);
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(trip.vehicleText.Read(), detail ? expected + "\r\n" : std::string());
            EXPECT_EQ(trip.pending.text.Read(), detail ? expected + "\r\n" : std::string());
        }
}

// What a refusal leaves behind. The decoding's decision keeps the vehicle's warning; the order's
// pending one goes, as the order opens a trip of its own, unless it is forced into this trip.
// The query leaves everything as it found it, an earlier pending warning included.
TEST(TripAdmissionTest, ARefusalsWarningsAfterTheDecisionAndTheQuery)
{
    enum class EAsk
    {
        Query,
        Decide,
        DecideForced
    };
    struct Case
    {
        const char* name;
        EAsk ask;
        bool vehicleWarned;
        bool pendingKept; // the earlier pending warning and the refusal's
    };
    const Case cases[] = {
        {"the query", EAsk::Query, false, false},
        {"the decision", EAsk::Decide, true, false},
        {"the decision for a forced order", EAsk::DecideForced, true, true},
    };
    const std::string earlier = "earlier\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAdmissionQuestion question(
            1,
            [](std::vector<int>& o) {
                OrderAt(o[0]).plan.groupingCode = 5;
                OrderAt(o[1]).plan.groupingCode = 6;
            },
            true);
        TTripAdmission& trip = question.trip;
        trip.pending.text.Edit() = earlier;
        trip.vehicleText.Edit() = earlier;
        const COrder& order = OrderAt(question.orders.back());
        TCheckScope& scope = *question.scope;
        switch (c.ask) {
        case EAsk::Query:
            EXPECT_TRUE(AdmissionRefuses(scope, order));
            break;
        case EAsk::Decide:
            EXPECT_EQ(DecideTripJoin(scope, order, ERefusedJoin::ForgetWarnings), 1);
            break;
        case EAsk::DecideForced:
            EXPECT_EQ(DecideTripJoin(scope, order, ERefusedJoin::KeepWarnings), 1);
            break;
        }
        const std::string refusal = Translate("WarningIncompatGruposViaje") + "\r\n";
        EXPECT_EQ(trip.vehicleFlags != 0, c.vehicleWarned);
        EXPECT_EQ(trip.vehicleText.Read(), c.vehicleWarned ? earlier + refusal : earlier);
        const std::string pending =
            c.ask == EAsk::Query ? earlier : (c.pendingKept ? earlier + refusal : std::string());
        EXPECT_EQ(trip.pending.text.Read(), pending);
        EXPECT_EQ(trip.pending.flags, c.pendingKept ? kWarningRule : 0u);
    }
}

// The legs the checks read are kept for one evaluation, the matrices changing only between
// evaluations: once the matrix has changed, a new evaluation reads them afresh, and so does a
// decoding that goes on from another gene's state in a workspace that read the old legs.
TEST(TripAdmissionTest, EachEvaluationReadsTheMatrixAfresh)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    const int served = fixture.AddOrder(1, 0, row);
    const int candidate = fixture.AddOrder(2, 0, row);
    fixture.Finish();
    UserParameters().MaxDstBetweenCustomers = 5.0f;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    CTrevantorGen resumed;
    for (CTrevantorGen* each : {&gene, &resumed})
        fixture.SetBlock(*each, row, {served, candidate});
    auto tripsOf = [row](CTrevantorGen& evaluated) {
        return evaluated.Workspace().Trips(row).loadState.numberOfTrips;
    };
    gene.Evaluate(1);
    resumed.Evaluate(1);
    EXPECT_EQ(tripsOf(gene), 1) << "1 km from the last customer";
    EXPECT_EQ(tripsOf(resumed), 1);

    fixture.distances
        .nodes[static_cast<std::size_t>(OrderAt(candidate).customer.location.nodeIndex)] = {40.0,
                                                                                            0.0};
    fixture.distances.BuildTable();
    gene.Evaluate(1);
    EXPECT_EQ(tripsOf(gene), 2) << "39 km from it now";
    // From the state after the first order on.
    gene.BeginDecoding(1);
    gene.DecodeUntil(2);
    ASSERT_TRUE(resumed.ResumeDecodingFrom(gene));
    resumed.DecodeUntil();
    resumed.FinishDecoding();
    EXPECT_EQ(tripsOf(resumed), 2);
}

// The check is the decoding's: orders of two grouping numbers are served in two trips, and the
// cost-only and detail evaluations agree.
TEST(TripAdmissionTest, TheDecodingOpensATripForARefusedOrder)
{
    for (int second : {1, 2}) {
        SCOPED_TRACE(second);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int a = fixture.AddOrder(10, 0, row);
        const int b = fixture.AddOrder(20, 0, row);
        OrderAt(a).plan.grouping = 1;
        OrderAt(b).plan.grouping = second;
        fixture.Finish();
        CTrevantorGen gene;
        const unsigned short items[] = {static_cast<unsigned short>(row), fixture.OrderItem(a),
                                        fixture.OrderItem(b)};
        gene.SetItems(items, 3);
        const float costOnly = gene.Evaluate(1);
        const float detail = gene.Evaluate(0);
        EXPECT_FLOAT_EQ(costOnly, detail);
        int served = 0;
        const CTruckTrips& trips = gene.Workspace().Trips(row);
        for (int t = 0; t < trips.GetTripCount(); ++t)
            served += trips.GetTrip(t)->GetStopCount() > 1 ? 1 : 0;
        EXPECT_EQ(served, second == 1 ? 1 : 2);
    }
}

// Detail evaluations put the refusing checks' texts on the stops; the texts are in both
// languages.
TEST(TripAdmissionTest, WarningTextsAreInBothLanguages)
{
    for (const char* file : {"English/Trevantor.eng", "Español/Trevantor.esp"}) {
        SCOPED_TRACE(file);
        const std::string path = trv::test::ProgramDir() + "/Languages/" + file;
        for (const char* key :
             {"WarningIncompatGruposViaje", "WarningIncompatGroupingIndex",
              "WarningIncompatNumMaxClientes", "WarningIncompatNumMaxSpecialCodes",
              "WarningIncompatCombinables", "IncompatUltimoViajeMinCarga", "IncompatUltimoViaje",
              "IncompatUltimaDescargaMinCarga", "IncompatUltimaDescargaNoMin",
              "AvisoCargaPedido"}) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(trv::GetProfileString("Strings", key, "", path).empty());
        }
    }
}

// A group in the tanks before the first trip allows another group only from a minimum
// quantity: a line of 400 against 500 is warned of and counts, one of 600 passes; a rule of
// minimum 0 forbids the group at any quantity.
TEST(TripAdmissionTest, LastTripIncompatibilities)
{
    struct Case
    {
        double minimum;
        float quantity;
        const char* key; // expected in the vehicle's text; null for no hit
    };
    const Case cases[] = {{500, 400, "IncompatUltimoViajeMinCarga"},
                          {500, 600, nullptr},
                          {0, 600, "IncompatUltimoViaje"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " " << c.quantity);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        CModelContext& context = ModelContext();
        const int before = context.lastTripGroups.FindOrAdd("OIL");
        const int after = context.lastTripGroups.FindOrAdd("MILK");
        CIncompatiblesTipoVeh& rules = context.orders.conditionedTables.LastTrip();
        rules.Resize(2);
        rules.Cell(before, after).minimumQuantity = c.minimum;
        Resources().pairs[row]->GetTrailer()->tankLastTripGroups.Add(before);
        auto line = std::make_unique<COrderLine>();
        line->lastTripGroupIndex = after;
        line->quantity = c.quantity;
        line->volume = c.quantity;
        OrderAt(order).lines.InsertLine(std::move(line));
        fixture.Finish();

        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.costTotals.Clear();
        CTruckTrips& trips = workspace.Trips(row);
        TTripAdmission trip;
        trip.Reset(0, 0);
        TVehicleDay day;
        TCheckScope scope{PlanningProblem(), workspace, trips, trip, day, row, true};
        CTruckOrderLines lines;
        lines.AddLine(OrderAt(order).lines[0], c.quantity);
        const int hits = CheckLastTripIncompatibility(scope, lines, {});
        EXPECT_EQ(hits, c.key ? 1 : 0);
        EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_BROKEN_RULES), c.key ? 1.0f : 0.0f);
        if (c.key) {
            const std::string expected = c.minimum > 0
                                             ? TranslateFormat(c.key, "OIL", "MILK", c.minimum,
                                                               static_cast<double>(c.quantity))
                                             : TranslateFormat(c.key, "OIL", "MILK");
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(trip.vehicleText.Read(), expected + "\r\n");
            EXPECT_EQ(trip.vehicleState, 3);
        } else {
            EXPECT_TRUE(trip.vehicleText.Read().empty());
        }
    }
}

// The trailer's one hose last unloaded OIL, as its record says; MILK after OIL needs 500. The
// served order's lines are tested when it is served, each hit counting a broken rule, in the
// detail pass as in a cost-only evaluation; a free hose takes anything.
TEST(TripAdmissionTest, LastUnloadIncompatibilities)
{
    struct Case
    {
        double minimum;
        float quantity;
        bool hoseFree;
        int mode;
        const char* key; // expected in the vehicle's text; null for no hit
    };
    const Case cases[] = {{500, 400, false, 1, "IncompatUltimaDescargaMinCarga"},
                          {500, 400, false, 0, "IncompatUltimaDescargaMinCarga"},
                          {500, 600, false, 1, nullptr},
                          {0, 600, false, 1, "IncompatUltimaDescargaNoMin"},
                          {0, 600, false, 0, "IncompatUltimaDescargaNoMin"},
                          {500, 400, true, 1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.minimum << " " << c.quantity << " " << c.hoseFree << " mode " << c.mode);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        CModelContext& context = ModelContext();
        const int before = context.lastUnloadGroups.FindOrAdd("OIL");
        const int after = context.lastUnloadGroups.FindOrAdd("MILK");
        context.orders.conditionedTables.EnsureVehicleType(1, 2)
            .Cell(before, after)
            .minimumQuantity = c.minimum;
        CTrailer& trailer = *Resources().pairs[row]->GetTrailer();
        trailer.resourceType = 1;
        trailer.hoseCount = 1;
        trailer.tankLastUnloadGroups.Add(c.hoseFree ? -1 : before);
        auto line = std::make_unique<COrderLine>();
        line->lastUnloadGroupIndex = after;
        line->quantity = c.quantity;
        OrderAt(order).lines.InsertLine(std::move(line));
        fixture.Finish();

        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        gene.Evaluate(c.mode);
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        const float breaksBefore = workspace.costTotals.Float(COST_BROKEN_RULES);
        CTruckTrips& trips = workspace.Trips(row);
        TCheckScope scope{PlanningProblem(), workspace, trips, AdmissionOf(workspace, trips),
                          gene.Day(trips),   row,       true};
        scope.trip.vehicleText.Empty();
        EXPECT_EQ(CheckLastUnloadIncompatibility(scope, OrderAt(order).lines), c.key ? 1 : 0);
        EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_BROKEN_RULES) - breaksBefore,
                        c.key ? 1.0f : 0.0f);
        if (c.key) {
            const std::string expected = c.minimum > 0
                                             ? TranslateFormat(c.key, "OIL", "MILK", c.minimum,
                                                               static_cast<double>(c.quantity))
                                             : TranslateFormat(c.key, "OIL", "MILK");
            EXPECT_EQ(scope.trip.vehicleText.Read(), expected + "\r\n");
        }

        // Served, the order meets the same rule: a broken rule in the evaluation's total.
        gene.Evaluate(c.mode);
        EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_BROKEN_RULES), c.key ? 1.0f : 0.0f);
    }
}

// With lines on board and nothing against the last trip, a detail evaluation notes the trip's
// load stops that name an order as it closes (point to point; otherwise a load stop names
// none); a cost-only one writes nothing.
TEST(TripAdmissionTest, AClosingTripNotesItsLoadStops)
{
    for (const int pointToPoint : {0, 1})
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << "point to point " << pointToPoint << ", mode " << mode);
            COptimiserFixture fixture;
            const int row = fixture.AddPair();
            const int order = fixture.AddOrder(10, 0, row);
            auto line = std::make_unique<COrderLine>();
            line->quantity = line->volume = 100;
            OrderAt(order).lines.InsertLine(std::move(line));
            fixture.Finish();
            UserParameters().LoadingProblem = 2;
            UserParameters().QuantitiesControl = 1;
            UserParameters().Tanks = 1;
            UserParameters().PointToPoint = pointToPoint;
            RebuildPlanningProblem();
            CTrevantorGen gene;
            fixture.SetBlock(gene, row, {order});
            gene.Evaluate(mode);
            CTruckTrips& trips = gene.Workspace().Trips(row);
            const bool notes = mode == 0 && pointToPoint == 1;
            EXPECT_EQ((AdmissionOf(gene.Workspace(), trips).vehicleFlags & kWarningRule) != 0,
                      notes);
            if (mode != 0)
                continue;
            int loads = 0;
            int noted = 0;
            for (int t = 0; t < trips.GetTripCount(); ++t)
                for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                    if (stop.type == STOP_LOAD) {
                        ++loads;
                        EXPECT_EQ(stop.order, pointToPoint ? order : -1);
                        if (stop.messages.Read().find(Translate("AvisoCargaPedido")) !=
                            std::string::npos)
                            ++noted;
                    }
            EXPECT_EQ(loads, 1);
            EXPECT_EQ(noted, notes ? 1 : 0);
        }
}

// The parts of a vehicle's admission only some rules or a detail evaluation use are held apart.
// A copy is the copy's own; copying a vehicle without them onto one with them empties them in
// place, their storage kept for the next evaluation, as a reset does.
TEST(TripAdmissionTest, PartsHeldApartCopyAsValuesAndKeepTheirStorage)
{
    struct Part
    {
        const char* name;
        std::size_t (*size)(const TTripAdmission&);
        const void* (*held)(TTripAdmission&);
    };
    const Part parts[] = {
        {"day lines",
         [](const TTripAdmission& t) { return std::size_t(t.dayLines.Read().GetSize()); },
         [](TTripAdmission& t) -> const void* { return t.dayLines.Held(); }},
        {"served relations", [](const TTripAdmission& t) { return t.served.Read().minutes.size(); },
         [](TTripAdmission& t) -> const void* { return t.served.Held(); }},
        {"last trip groups", [](const TTripAdmission& t) { return t.lastTripLoaded.Read().size(); },
         [](TTripAdmission& t) -> const void* { return t.lastTripLoaded.Held(); }},
        {"vehicle text", [](const TTripAdmission& t) { return t.vehicleText.Read().size(); },
         [](TTripAdmission& t) -> const void* { return t.vehicleText.Held(); }},
        {"pending text", [](const TTripAdmission& t) { return t.pending.text.Read().size(); },
         [](TTripAdmission& t) -> const void* { return t.pending.text.Held(); }},
    };
    COrderLine line;
    TTripAdmission used;
    used.dayLines.Edit().AddLine(&line, 2);
    used.served.Edit() = {{3}, {600}};
    used.lastTripLoaded.Edit() = {1};
    used.vehicleText.Edit() = "v";
    used.pending.text.Edit() = "p";
    TTripAdmission copied = used;
    TTripAdmission assigned;
    assigned = used;
    std::vector<const void*> storage;
    for (const Part& part : parts)
        storage.push_back(part.held(assigned));
    // The source grows after the copies.
    used.dayLines.Edit().AddLine(&line, 3);
    used.served.Edit().minutes.push_back(700);
    used.lastTripLoaded.Edit().push_back(1);
    used.vehicleText.Edit() += "v";
    used.pending.text.Edit() += "p";
    const TTripAdmission fresh;
    TTripAdmission reset = used;
    reset.Reset(0, 0);
    assigned = fresh;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        const Part& part = parts[i];
        SCOPED_TRACE(part.name);
        EXPECT_EQ(part.size(used), 2u);
        EXPECT_EQ(part.size(copied), 1u);
        EXPECT_EQ(part.size(assigned), 0u);
        EXPECT_EQ(part.held(assigned), storage[i]);
        EXPECT_EQ(part.size(fresh), 0u);
    }
    // A reset empties what the evaluation fills again; the last trip groups are filled anew once
    // they are asked for.
    EXPECT_EQ(reset.dayLines.Read().GetSize(), 0);
    EXPECT_TRUE(reset.served.Read().minutes.empty());
    EXPECT_TRUE(reset.vehicleText.Read().empty());
    EXPECT_TRUE(reset.pending.text.Read().empty());
    EXPECT_FALSE(reset.lastTripLoadedKnown);
}
