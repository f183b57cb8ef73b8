// The plan's result files written by the outputs the program installs, for a request of the
// queue and for the release of every pair's first trip: ';' text definitions of the company.

#include "../document/PlanRulesFixture.h"
#include "KLV/CriticalSection.h"
#include "app/QueueRequests.h"
#include "document/QueueTransport.h"
#include "model/Orders.h"
#include "reports/ReportOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Opens a fixture plan with the report outputs installed, triggers them once through a queue
// request and once through the first-trip release, and reads back the text file they leave. The
// fixture's constructor writes the definition that directs the result into the temporary folder.
// The expected codes come from the plan's trips or from the orders' exported flags, so the file is
// checked against the model. The transport keeps each message body and returns 0, which lets the
// queue test see that nothing was sent.
class SilentTransport : public QueueTransport
{
  public:
    int SendQueueMessage(const std::string&, const std::string&, const std::string& body) override
    {
        sent.push_back(body);
        return 0;
    }
    std::vector<std::string> sent;
};

class RequestedOutputsTest : public PlanRulesTest
{
  protected:
    static constexpr const char* kResult = "CUSTOMER_SCHEDULING_RESULT";
    // The release's filter reads the columns the record holds.
    static constexpr const char* kHeader = "ORDER_CODE;ASSIGNED_TRUCK;ORDER_ALREADY_EXPORTED";

    RequestedOutputsTest()
    {
        // The result section numbers its fields in the order of kHeader, so the order code is the
        // first column, where Written() looks for it.
        folder.Write("Data.ini",
                     std::string("[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\n"
                                 "DEFAULT=DD/MM/YYYY\n[DEFAULT]\nDECIMAL_SEP=.\n[") +
                         kResult + "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\n" +
                         "BUILD_HEADER=" + kHeader + "\nFILENAME=" + ResultFile() + "\n[" +
                         kResult + "]\nORDER_CODE=1\nASSIGNED_TRUCK=2\nORDER_ALREADY_EXPORTED=3\n");
        // Both resets follow the write, so that definitions or profile values kept from an earlier
        // test in this process cannot stand in for the new file.
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        std::filesystem::create_directories(folder.File("out"));
    }

    std::unique_ptr<PlanRulesDocument> OpenWithOutputs()
    {
        auto document = OpenPlan(12);
        document->SetReportOutputs(std::make_unique<CReportOutputs>(*document));
        return document;
    }

    std::string ResultFile() const { return folder.File("out/" + std::string(kResult) + ".txt"); }

    // The header, then the order codes of the rows.
    std::pair<std::string, std::set<std::string>> Written() const
    {
        // A file that is absent gives an empty header and no codes, which the callers' checks
        // reject. The set drops repeated codes and the order of the rows, so neither is compared.
        std::ifstream in(ResultFile());
        std::string header;
        std::getline(in, header);
        std::set<std::string> codes;
        for (std::string line; std::getline(in, line);)
            codes.insert(line.substr(0, line.find(';')));
        return {header, codes};
    }

    // The codes of the orders some trip of the incumbent serves; of the first trips only when
    // `firstTrips`.
    static std::set<std::string> ServedCodes(CTrevantorDoc& document, bool firstTrips)
    {
        std::set<std::string> codes;
        // Trips hold indexes into the model's orders. With firstTrips the inner loop ends once
        // trip reaches 1, and a pair without trips adds nothing.
        for (const auto& trips : TripsByPair(document))
            for (std::size_t trip = 0; trip < trips.size() && (!firstTrips || trip == 0); ++trip)
                for (int order : trips[trip])
                    codes.insert(ModelContext().orders[order]->Text(ORDER_CODE));
        return codes;
    }
};

TEST_F(RequestedOutputsTest, AQueueRequestForOutputsWritesTheCustomerResult)
{
    auto document = OpenWithOutputs();
    SilentTransport transport;
    CQueueRequestHandler handler(document.get(), transport);

    handler.OnMensajeColaRecibido(QByteArray("REPLY\tO1\t0\t0\t1\t1"));
    // Written beside the main thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The deadline turns an output that never ends into a failed assertion instead of a hung
    // suite.
    while (document->IsPlanOutputRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(document->IsPlanOutputRunning());

    EXPECT_TRUE(transport.sent.empty());
    const auto [header, codes] = Written();
    EXPECT_EQ(header, kHeader);
    EXPECT_FALSE(codes.empty());
    EXPECT_EQ(codes, ServedCodes(*document, false));
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0) << "the step lock was left";
}

TEST_F(RequestedOutputsTest, ReleasingTheFirstTripsWritesTheReleasedOrders)
{
    auto document = OpenWithOutputs();
    // The release assigns the orders to their trucks by code.
    for (CTruck* truck : Resources().trucks)
        truck->code = truck->plate;
    // Taken before the release, so the comparison uses the trips as they stood then.
    const std::set<std::string> firstTrips = ServedCodes(*document, true);

    document->OnCustomOutputFirstTripAllVehicles();

    std::set<std::string> released;
    for (COrder* order : ModelContext().orders)
        if (order->alreadyExported != 0)
            released.insert(order->Text(ORDER_CODE));
    // Without this check, an empty release and an empty file would compare as equal.
    ASSERT_FALSE(released.empty());
    // Inclusion, not equality: an order of a first trip may stay unreleased, but a released order
    // outside those trips fails.
    EXPECT_TRUE(
        std::includes(firstTrips.begin(), firstTrips.end(), released.begin(), released.end()));
    const auto [header, codes] = Written();
    EXPECT_EQ(header, kHeader);
    EXPECT_EQ(codes, released) << "the released orders, no other";
}

} // namespace
