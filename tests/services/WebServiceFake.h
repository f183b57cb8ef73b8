/*
 * Answers the web-service operations from public fields that a test may change, and keeps the last
 * request with a running count. Each override first passes its name and arguments to Record, then
 * returns the field that matches its type. The record is guarded by a mutex, so a test can read it
 * while requests are running. The answer fields have no guard and must be changed only between
 * requests.
 */
#pragma once

// Operations that answer set values and record what the last request carried, and a server on
// a free loopback port answering with them.

#include "services/WebServiceOperations.h"
#include "services/WebServiceServer.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace trv::test {

// Nothing is checked or worked out here: texts, tables, the status and the event result come back
// as the test set them, whatever the arguments were.
class FakeWebServiceOperations : public WebServiceOperations
{
  public:
    // The answers; every text and table has a value unless a test takes it away.
    int running = 1;
    std::optional<WebServiceStatus> status = WebServiceStatus{"15/12/2026", "08:30", 1, 12, 345};
    std::optional<std::string> text = "texto";
    std::optional<WebServiceTable> table = WebServiceTable{"cols", "rows", "widths"};
    // Differs from `running`, so an answer taken from the wrong operation shows.
    int eventReturn = 7;

    // The last request: operation name, its ints in request order, its string.
    struct Call
    {
        std::string operation;
        std::vector<int> ints;
        std::optional<std::string> text;
    };
    // Returns a copy made under the lock, so a later request cannot change what the test is
    // comparing.
    Call Last() const
    {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    int Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    // Record returns nothing; the comma runs it first and then yields the answer. The overrides
    // below work in the same way.
    int StartStop() override { return Record("StartStop", {}), running; }
    std::optional<WebServiceStatus> CheckAlive() override
    {
        return Record("CheckAlive", {}), status;
    }
    std::optional<std::string> GetResourcesData(const std::optional<std::string>& truckPlate,
                                                int trips) override
    {
        // The only operation that passes a text on. An absent plate is recorded as absent, not as
        // an empty string.
        return Record("GetResourcesData", {trips}, truckPlate), text;
    }
    std::optional<WebServiceTable> GetScheduledTrucksTable() override
    {
        return Record("GetScheduledTrucksTable", {}), table;
    }
    std::optional<WebServiceTable> GetScheduledTripsTable(int elemNum) override
    {
        return Record("GetScheduledTripsTable", {elemNum}), table;
    }
    std::optional<WebServiceTable> GetOrdersGrid() override
    {
        return Record("GetOrdersGrid", {}), table;
    }
    std::optional<WebServiceTable> GetResourcesGrid() override
    {
        return Record("GetResourcesGrid", {}), table;
    }
    std::optional<WebServiceTable> GetWarehousesGrid() override
    {
        return Record("GetWarehousesGrid", {}), table;
    }
    std::optional<WebServiceTable> GetChooseVehicleTable(int orderNum) override
    {
        return Record("GetChooseVehicleTable", {orderNum}), table;
    }
    std::optional<std::string> GetScheduledTrucksPopupMenu(int elemNum) override
    {
        return Record("GetScheduledTrucksPopupMenu", {elemNum}), text;
    }
    std::optional<std::string> GetScheduledTripsPopupMenu(int elemNum, int orderNum) override
    {
        return Record("GetScheduledTripsPopupMenu", {elemNum, orderNum}), text;
    }
    int CallEvent(int command, int elemNum, int vehicleNum) override
    {
        return Record("CallEvent", {command, elemNum, vehicleNum}), eventReturn;
    }
    std::optional<std::string> GetTripsLines() override
    {
        return Record("GetTripsLines", {}), text;
    }
    std::optional<std::string> GetOrderData(int elemNum) override
    {
        return Record("GetOrderData", {elemNum}), text;
    }
    std::optional<std::string> GetResourceData(int elemNum) override
    {
        return Record("GetResourceData", {elemNum}), text;
    }
    std::optional<std::string> GetWarehouseData(int elemNum) override
    {
        return Record("GetWarehouseData", {elemNum}), text;
    }

  private:
    void Record(const char* operation, std::vector<int> ints,
                std::optional<std::string> requestText = std::nullopt)
    {
        // The request and the count change under one lock, so neither is read half written.
        std::lock_guard lock(m_mutex);
        m_last = Call{operation, std::move(ints), std::move(requestText)};
        ++m_calls;
    }

    // Mutable because Last and Calls are const and still have to lock it.
    mutable std::mutex m_mutex;
    Call m_last;
    int m_calls = 0;
};

// Settings for a test server: a free loopback port, short time-outs.
inline WebServiceSettings TestServerSettings(int timeoutSeconds = 5)
{
    WebServiceSettings settings;
    // Port 0 lets the system choose a free one, so tests do not collide; the server's Port() tells
    // which it is after Start.
    settings.port = 0;
    // One value serves both limits, so a test can shorten them together, as the load test does
    // with 2 seconds.
    settings.requestDeadlineSeconds = timeoutSeconds;
    settings.sendTimeoutSeconds = timeoutSeconds;
    return settings;
}

} // namespace trv::test
