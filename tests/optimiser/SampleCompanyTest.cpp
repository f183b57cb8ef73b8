// The sample company the demo plans, read the way a batch run reads it: the generator's files
// are the committed ones, and the company's definitions import them whole into a plan whose
// every order some pair can serve once the node check has placed it.

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/OrdersImport.h"
#include "model/OrdersNavigation.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/VariableBuilders.h"
#include "model/WareHouses.h"
#include "optimiser/PlanState.h"
#include "optimiser/RejectionGene.h"
#include "optimiser/RunContext.h"
#include "optimiser/RunNodes.h"
#include "params/FetchFieldRecord.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/LocatorMapGuide.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRepository = fs::path(trv::test::TestDataDir()) / ".." / "..";
const trv::OleDate kMonday(2027, 3, 1); // "DATE" of DemoBatch.ini
constexpr int kPlanningDays = 3;        // its "SCHEDULING_PERIOD"
const trv::OleDate kWednesday(2027, 3, 3);

// Runs the generator into `output` and returns the counts it printed ("name=value" lines).
std::map<std::string, int> RunGenerator(const fs::path& output)
{
    const std::string command = "/usr/bin/python3 '" +
                                (kRepository / "tools" / "make-sample-company.py").string() +
                                "' '" + output.string() + "'";
    std::map<std::string, int> counts;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return counts;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            counts[text.substr(0, equals)] = std::stoi(text.substr(equals + 1));
    }
    return pclose(pipe) == 0 ? counts : std::map<std::string, int>{};
}

std::vector<fs::path> FilesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder));
    return files;
}

TEST(SampleCompanyGeneratorTest, ARerunWritesTheCommittedFilesByteForByte)
{
    trv::test::TempFolder output("trv_sample_company");
    ASSERT_FALSE(RunGenerator(output.Path()).empty());
    const std::vector<fs::path> written = FilesBelow(output.Path());
    // With the places table, the saved filters and the reports database.
    EXPECT_EQ(written.size(), 11u);
    for (const fs::path& file : written) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(trv::test::ReadFileBytes((output.Path() / file).string()),
                  trv::test::ReadFileBytes((kRepository / "samples" / file).string()));
    }
}

// A program folder assembled as the demo's: the program's own files, the sample's program
// files over them and the company as its "Demo" folder; the company's parameters loaded and
// its data imported as a batch run does, in mode 3 through its definitions.
class SampleCompanyTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        counts = RunGenerator(generated.Path());
        ASSERT_FALSE(counts.empty());
        const fs::path home = program.Path();
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::copy(kRepository / "res", home, options);
        fs::copy(kRepository / "samples" / "Program", home, options);
        fs::copy(kRepository / "samples" / "Demo", home / "Demo", options);

        Reset();
        trv::SetCompanyAlias("Demo");
        const std::string company = (home / "Demo" / "Configuration").string() + "/";
        ParamsFilePath = company + "DemoParams.ini";
        ShowParamsFilePath = company + "ShowParams.ini";
        CustomPntTableFilePath = company + "CustomTablaPen.txt";
        SpeedTableFilePath = company + "SpeedTable.ini";
        CustomerLabelsFilePath = company + "Labels.ini";
        PntTableFilePath = program.File("TablaPen.txt");
        SchedulerIniFilePath = program.File("Config.ini");
        SystemProfilesDir = program.File("Profiles/System/");
        UserProfilesDir = program.File("Profiles/User/");
        ASSERT_TRUE(UserParameters().Load());
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        TrevantorVariables().SetEntityNavigation(&navigation);
        ModelContext().planningDate = kMonday;
        ModelContext().planningPeriod = kPlanningDays;
    }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetTrevantorVariables();
        ResetModelContext();
        ResetResources();
        ResetOptimiserPlanState();
        ResetRoutingContext();
        ResetUserParameters();
        ResetParameterFilePaths();
        trv::ResetAppGlobals();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    // Warehouses, orders and fleet as the batch run reads them; the messages they gave.
    CSmartStringArray Import()
    {
        CSmartStringArray messages;
        CFetchRecordSource definitions;
        ModelContext().wareHouses.GeneralImport(3, "", kMonday, messages, false, false,
                                                kPlanningDays);
        TOrdersImport orders;
        orders.sourceKind = 3;
        orders.planningDate = kMonday;
        orders.planningPeriod = kPlanningDays;
        orders.messages = &messages;
        ordersImported = ModelContext().orders.GeneralImport(definitions, orders);
        TResourcesImport fleet;
        fleet.sourceKind = 3;
        fleet.planningDate = kMonday;
        fleet.messages = &messages;
        fleetImported = Resources().GeneralImport(definitions, fleet);
        return messages;
    }

    trv::test::TempFolder generated{"trv_sample_counts"};
    trv::test::ProgramFolder program{"trv_sample_program"};
    std::map<std::string, int> counts;
    COrdersNavigation navigation;
    trv::RecordingUserPrompt prompt;
    int ordersImported = 0;
    bool fleetImported = false;
};

TEST_F(SampleCompanyTest, ImportsThroughTheCompanysDefinitionsAsThePrintedCounts)
{
    const CSmartStringArray messages = Import();
    EXPECT_EQ(messages.GetSize(), 0) << (messages.GetSize() ? messages[0] : "");
    EXPECT_EQ(ordersImported, 1);
    EXPECT_TRUE(fleetImported);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(UserParameters().Tanks, 1);
    EXPECT_EQ(UserParameters().EuclideanInEffect, 1);

    const COrders& orders = ModelContext().orders;
    EXPECT_EQ(orders.GetSize(), counts["orders"]);
    int lines = 0;
    int twoWindows = 0;
    int unlocated = 0;
    std::set<std::string> customers;
    std::set<std::string> towns;
    for (const COrder* order : orders) {
        lines += order->lines.GetSize();
        const TLocationData& customer = order->lines[0]->customer.location;
        customers.insert(customer.code);
        towns.insert(customer.city);
        twoWindows += customer.openingHours.GetSize() == 2 ? 1 : 0;
        unlocated += customer.IsLocated() ? 0 : 1;
        // From and to days inside the three days planned.
        EXPECT_FALSE(order->plan.fromDay < kMonday) << order->Text(ORDER_CODE);
        EXPECT_FALSE(kWednesday < order->plan.toDay) << order->Text(ORDER_CODE);
    }
    EXPECT_EQ(lines, counts["order_lines"]);
    EXPECT_EQ(static_cast<int>(customers.size()), counts["customers"]);
    EXPECT_EQ(twoWindows, counts["orders_with_two_windows"]);
    EXPECT_EQ(unlocated, counts["orders_to_geocode"]);
    EXPECT_EQ(orders.customerDaysOff.GetSize(), counts["days_off"]);
    // Accented names arrive as they were written.
    EXPECT_TRUE(towns.count("Alcalá de Henares"));
    EXPECT_TRUE(towns.count("Móstoles"));

    EXPECT_EQ(ModelContext().wareHouses.GetSize(), counts["warehouses"]);
    EXPECT_EQ(Resources().pairs.GetSize(), counts["pairs"]);
    int tankTrailers = 0;
    int compartments = 0;
    for (const CTrailer* trailer : Resources().trailers) {
        tankTrailers += trailer->inBulk ? 1 : 0;
        compartments += trailer->tanks.GetSize();
        EXPECT_EQ(trailer->tanks.GetSize() > 0, trailer->inBulk != 0) << trailer->code;
        // The compartment rules name the big compartment of each tank trailer.
        EXPECT_EQ(trailer->tanks.GetBigTank() >= 0, trailer->inBulk != 0) << trailer->code;
    }
    EXPECT_EQ(tankTrailers, counts["tank_trailers"]);
    EXPECT_EQ(compartments, counts["compartments"]);
}

TEST_F(SampleCompanyTest, TheNodeCheckPlacesEveryOrderAndSomePairServesEach)
{
    ASSERT_EQ(Import().GetSize(), 0);

    // Every product an order asks for is stocked at a warehouse.
    std::set<std::string> stocked;
    for (const CWareHouse* wareHouse : ModelContext().wareHouses)
        for (const TProductWareHouse* product : wareHouse->products)
            stocked.insert(product->code);
    std::set<std::string> ordered;
    for (const COrder* order : ModelContext().orders)
        for (const COrderLine* line : order->lines)
            ordered.insert(line->productCode);
    EXPECT_EQ(static_cast<int>(ordered.size()), counts["products_ordered"]);
    for (const std::string& product : ordered)
        EXPECT_TRUE(stocked.count(product)) << product;

    // The node check in locator mode geocodes through the company's gazetteer the places that
    // came with an address only, each at its own street's row ("street;number;lon;lat").
    std::vector<std::pair<const TLocationData*, std::string>> addressed;
    for (const COrder* order : ModelContext().orders)
        for (const COrderLine* line : order->lines) {
            const TLocationData& place = line->customer.location;
            std::string street = place.street;
            if (!place.IsLocated() && street.rfind(' ') != std::string::npos)
                addressed.emplace_back(&place, street.replace(street.rfind(' '), 1, ";"));
        }
    ASSERT_FALSE(addressed.empty());
    const std::string gazetteer =
        trv::test::ReadFileBytes(program.File("Demo/Configuration/Gazetteer.csv"));
    CLocatorMapGuide locator;
    ASSERT_TRUE(locator.UseCompanyGeocoding(program.File("Demo/Configuration")));
    struct LocatorContext : HeadlessRunContext
    {
        explicit LocatorContext(CLocator& own) : HeadlessRunContext(kMonday, 1), locator(own) {}
        CLocator* Locator() override { return &locator; }
        bool LocatorMode() const override { return true; }
        CLocator& locator;
    } context(locator);
    InstallOptimiserRejectionGene();
    bool nodesMissing = false;
    ASSERT_TRUE(NodesAndDistancesArray(context, nodesMissing, {.fromPrepare = true}));
    EXPECT_FALSE(nodesMissing);

    for (const auto& [place, street] : addressed) {
        const auto& point = place->coordinates;
        EXPECT_NE(gazetteer.find(trv::FormatC(";%s;%.5f;%.5f\n", street.c_str(), point.longitude,
                                              point.latitude)),
                  std::string::npos)
            << street;
    }
    const COrders& orders = ModelContext().orders;
    for (const COrder* order : orders)
        for (const COrderLine* line : order->lines)
            EXPECT_GE(line->customer.location.nodeIndex, 0) << order->Text(ORDER_CODE);

    // After the rejection passes no order is refused by every pair: the sample is plannable.
    // Pallets never go in a tank trailer, nor fuels on a rigid truck: the passes ran and refused.
    const CRejections& passes = ModelContext().rejectionModel;
    ASSERT_EQ(passes.GetOrderCount(), orders.GetSize());
    EXPECT_TRUE(passes.FoundRejection());
    const CBoolTable& rejections = passes.GetAllRejections();
    for (int i = 0; i < orders.GetSize(); ++i) {
        bool served = false;
        for (int row = 0; row < Resources().pairs.GetSize() && !served; ++row)
            served = rejections.GetBit(i, row) == 0;
        EXPECT_TRUE(served) << orders[i]->Text(ORDER_CODE);
    }

    // The Tanks profile times each load as a full trailer at the order's warehouse speed for
    // its first product: any pair that may serve an order loads within an hour. Speeds in the
    // wrong unit once made every trip stand at the rack for nine hours.
    ASSERT_EQ(UserParameters().ConsiderFullTruckToLoadingTime, 1);
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    for (int i = 0; i < orders.GetSize(); ++i) {
        const COrder& order = *orders[i];
        const int index = order.plan.warehouseIndex;
        ASSERT_TRUE(index >= 0 && index < wareHouses.GetSize()) << order.Text(ORDER_CODE);
        const float speed = wareHouses[index]->GetProductSpeed(order.lines[0]->productIndex);
        ASSERT_GT(speed, 0.0f) << order.Text(ORDER_CODE);
        for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
            const CTrailer* trailer = Resources().pairs[row]->GetTrailer();
            if (rejections.GetBit(i, row) != 0 || !trailer)
                continue;
            const float full = std::min(trailer->capacity[0], trailer->capacity[1]);
            EXPECT_LE(full / speed, 60.0f) << order.Text(ORDER_CODE) << " " << trailer->code;
        }
    }
}

} // namespace
