// The outputs checker on plans the program saved: the sample's three days of several trips a
// driver, and a plan of deliveries and collections, each output against the published plan; an
// output that says otherwise than the plan is caught; the web service's tables, asked of the
// started program, are the published plan's.

#include "BatchCompany.h"
#include "WebServicePeer.h"
#include "app/BatchHost.h"
#include "app/PlanOutputsCheck.h"
#include "app/TrevantorApp.h"
#include "app/WebServices.h"
#include "platform/Dispatcher.h"
#include "reports/RouteFileText.h"
#include "services/WebServiceServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <tinyxml.h>

namespace {

constexpr const char* kAgree = "all agree with the plan";

using Rows = std::vector<std::vector<std::string>>;

Rows ReadRows(const std::filesystem::path& file)
{
    Rows rows;
    std::istringstream in(trv::test::ReadFileBytes(file.string()));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string>& row = rows.emplace_back();
        std::istringstream cut(line);
        for (std::string field; std::getline(cut, field, ';');)
            row.push_back(field);
        if (!line.empty() && line.back() == ';')
            row.emplace_back();
    }
    return rows;
}

void WriteRows(const std::filesystem::path& file, const Rows& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k)
            text += (k ? ";" : "") + row[k];
        text += "\n";
    }
    std::ofstream(file, std::ios::binary) << text;
}

std::size_t ColumnOf(const Rows& rows, const std::string& name)
{
    const auto& header = rows.front();
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

class OutputsCheckTest : public BatchCompanyTest
{
  protected:
    // The checker command on a plan of the program folder; its exit code, its printed text.
    int CheckOutputs(const std::string& plan, std::string& printed,
                     const std::string& company = "") const
    {
        const std::string output = program.File("checked.txt");
        const std::string command = "/usr/bin/timeout 300 /usr/bin/env -u DISPLAY -u "
                                    "WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                    trv::test::ProgramDir() + "/trevantor-check-outputs' --all '" +
                                    program.Path().string() + "' '" + program.File(plan) + "'" +
                                    (company.empty() ? "" : " '" + company + "'") + " > '" +
                                    output + "' 2>&1";
        const int status = std::system(command.c_str());
        printed = trv::test::ReadFileBytes(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path Outputs(const std::string& alias = "Demo") const
    {
        return program.Path() / alias / "Outputs";
    }

    // A copy of the small company whose every third order is a collection.
    void WriteMixedCompany() const
    {
        std::string orders;
        std::istringstream in(FirstLines(Repository() / "samples" / "Demo" / "Orders.ord", 40));
        int line = 0;
        for (std::string text; std::getline(in, text); ++line) {
            std::vector<std::string> fields;
            std::istringstream cut(text);
            for (std::string field; std::getline(cut, field, ';');)
                fields.push_back(field);
            if (line % 3 == 2)
                fields[2] = "1"; // ORDER_TYPE: a collection
            for (std::size_t k = 0; k < fields.size(); ++k)
                orders += (k ? ";" : "") + fields[k];
            orders += "\n";
        }
        program.Write("ACME/Orders.ord", orders);
        program.Write("ACME/Fleet.veh",
                      FirstLines(Repository() / "samples" / "Demo" / "Fleet.veh", 4));
        SetKey("Config.ini", "PDA", "Path", "ACME/Outputs/Routes");
        // The sample's profile is one of deliveries only: collections need the problem that has
        // them.
        SetKey("Profiles/User/FUEL.INI", "Parameters", "DeliveryProblem", "1");
    }
};

// The sample: three days, drivers with several trips a day. Every output agrees with the plan,
// the route files hold each driver's day; and an output changed the way the mended faults wrote
// it is caught, with what it says against the plan.
TEST_F(OutputsCheckTest, TheSamplesOutputsAgreeWithItsPlanAndAChangedOneIsCaught)
{
    WriteSampleCompany();
    std::string printed;
    ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, "Sample.opt", printed), 0) << printed;
    ASSERT_EQ(CheckOutputs("Sample.opt", printed), 0) << printed;
    EXPECT_THAT(printed, ::testing::MatchesRegex("Outputs checked: [0-9]+ files, all agree with "
                                                 "the plan\n"));

    // Several trips a driver: more trips than the three days; route files of every day.
    const Rows scheduling = ReadRows(Outputs() / "CustomerSchedulingResult.txt");
    const std::size_t tripColumn = ColumnOf(scheduling, "TRIP_NUMBER");
    const std::size_t driverColumn = ColumnOf(scheduling, "DRIVER_ID");
    std::map<std::string, int> trips;
    for (std::size_t r = 1; r < scheduling.size(); ++r)
        trips[scheduling[r][driverColumn]] =
            std::max(trips[scheduling[r][driverColumn]], std::stoi(scheduling[r][tripColumn]));
    EXPECT_GT(trips["CON-01"], 3);
    std::set<std::string> days;
    for (const auto& file : std::filesystem::directory_iterator(Outputs() / "Routes" / "CON-01"))
        days.insert(file.path().filename().string());
    EXPECT_THAT(days, ::testing::IsSupersetOf({"01032027.BCR", "02032027.BCR", "03032027.BCR"}));

    struct Case
    {
        const char* file;
        std::function<void(Rows&)> change;
        const char* said;
    };
    const Case cases[] = {
        {"CustomerSchedulingResult.txt",
         [tripColumn](Rows& rows) {
             for (std::size_t r = 1; r < rows.size(); ++r)
                 rows[r][tripColumn] = "1";
         },
         "is in trip 1, the plan's trip 2"},
        {"OutputFile.txt", [](Rows& rows) { rows[1][ColumnOf(rows, "EMPRESA")].clear(); },
         "OutputFile.txt, row 1: EMPRESA is empty"},
        // A row that lost its empty last field, as the text writer once wrote it.
        {"CustomerDriverTripSummary.txt", [](Rows& rows) { rows[2].pop_back(); },
         "CustomerDriverTripSummary.txt, row 2: 2 fields under a header of 3"},
        {"SaturationResources.txt",
         [](Rows& rows) { rows[1][ColumnOf(rows, "IS_INDICE_SATURACION")] = "2.25"; },
         "IS_INDICE_SATURACION is 2.25, not between 0 and 1"},
        {"Routes/CON-01/02032027.BCR",
         [](Rows& rows) {
             // The day's first station gone, as a later trip's numbering overwrote it.
             const auto first = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
                 return !row.empty() && row[0].rfind("STATION1=", 0) == 0;
             });
             rows.erase(first);
         },
         "02032027.BCR: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path file = Outputs() / c.file;
        const std::string kept = trv::test::ReadFileBytes(file.string());
        Rows rows = ReadRows(file);
        c.change(rows);
        WriteRows(file, rows);
        EXPECT_EQ(CheckOutputs("Sample.opt", printed), 1);
        EXPECT_THAT(printed, ::testing::HasSubstr(c.said));
        EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr(kAgree)));
        std::ofstream(file, std::ios::binary) << kept;
    }
}

// Deliveries and collections in one plan: the collections' rows are checked like the others.
TEST_F(OutputsCheckTest, ADeliveryAndCollectionPlansOutputsAgreeWithIt)
{
    WriteMixedCompany();
    std::string printed;
    ASSERT_EQ(RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                         "/BATCH /ACME / / /G10 /Mixed.opt", printed),
              0)
        << printed;
    const Rows scheduling = ReadRows(Outputs("ACME") / "CustomerSchedulingResult.txt");
    const std::size_t type = ColumnOf(scheduling, "STOP_POINT_TYPE");
    EXPECT_TRUE(std::any_of(scheduling.begin() + 1, scheduling.end(), [type](const auto& row) {
        return row[type] == "5";
    })) << "a collection among the rows";
    EXPECT_EQ(CheckOutputs("Mixed.opt", printed, "ACME"), 0) << printed;
    EXPECT_THAT(printed, ::testing::HasSubstr(kAgree));
}

// The text of the first element named `name` in a SOAP answer, XML entities read.
std::string AnswerText(const std::string& answer, const char* name)
{
    const std::size_t body = answer.find("\r\n\r\n");
    TiXmlDocument document;
    document.Parse(answer.substr(body == std::string::npos ? 0 : body + 4).c_str());
    std::vector<const TiXmlElement*> open{document.RootElement()};
    while (!open.empty()) {
        const TiXmlElement* element = open.back();
        open.pop_back();
        if (element == nullptr)
            continue;
        if (element->ValueStr() == name && element->GetText() != nullptr)
            return element->GetText();
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            open.push_back(child);
    }
    return {};
}

// The started program serves its vehicles' and trips' tables over SOAP: they are the tables of
// its published plan, and their figures agree with it.
TEST_F(OutputsCheckTest, TheWebServicesVehicleAndTripTablesAreThePublishedPlans)
{
    WriteMixedCompany();
    std::string printed;
    ASSERT_EQ(RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                         "/BATCH /ACME / / /G10 /Served.opt", printed),
              0)
        << printed;
    Reset();
    const int port = 0;
    SetKey("Config.ini", "Enviroment options", "WebServices", "Si");
    SetKey("Config.ini", "Enviroment options", "WebServicesPort", std::to_string(port));
    CTrevantorApp app;
    CBatchHost host(app);
    ASSERT_EQ(host.Start({"/BATCH", "/ACME"}), 0);
    ASSERT_NE(app.WebServices(), nullptr);
    CTrevantorDoc& document = *host.Document();
    ASSERT_TRUE(document.OnOpenDocument(program.File("Served.opt")));
    std::string problem;
    ASSERT_TRUE(document.PublishOpenedPlan(problem)) << problem;
    const TPlanSnapshotPtr plan = document.PlanSnapshot();

    // The service answers on its thread once the main thread has run the call.
    const auto ask = [&](const std::string& body) {
        auto answer = std::async(std::launch::async, [&] {
            return trv::test::RawExchange(app.WebServices()->Port(),
                                          trv::test::SoapPost(trv::test::Envelope(body)), 60);
        });
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            trv::GetDispatcher().Pump();
        const std::string raw = answer.get();
        const std::string data = AnswerText(raw, "Data");
        EXPECT_FALSE(data.empty()) << raw;
        return data;
    };
    std::vector<TServedTable> served{
        {"GetScheduledTrucksTable", ask("<WSTrevantorGetScheduledTrucksTable/>"), -1}};
    for (int row = 0; row < plan->PairCount(); ++row)
        if (!plan->PairTrips(row).empty())
            served.push_back(
                {"GetScheduledTripsTable",
                 ask("<WSTrevantorGetScheduledTripsTable><ElemNum>" + std::to_string(row) +
                     "</ElemNum>" + "</WSTrevantorGetScheduledTripsTable>"),
                 row});
    ASSERT_GT(served.size(), 1u);
    const std::vector<TServedTable> published = ServedPlanTables(document);
    ASSERT_EQ(published.size(), served.size());
    for (std::size_t k = 0; k < served.size(); ++k)
        EXPECT_EQ(served[k].text, published[k].text) << served[k].name << " " << served[k].row;

    TOutputsCheckInput input;
    input.plan = plan.get();
    input.planningDate = document.PlanningDate();
    input.servedTables = served;
    const TOutputsCheckResult result = CheckPlanOutputs(input);
    EXPECT_TRUE(result.Agrees()) << result.Line();
    EXPECT_GE(result.files, static_cast<int>(served.size()));
    document.OnCloseDocument();
    app.ExitInstance();
}

} // namespace
