#pragma once

#include <optional>
#include <string>

// What the web service answers, one method per operation: the request's fields in, the answer's
// fields out. A text or table without value (nullopt) leaves its element out of the answer.
// Methods run on the service thread, one request at a time.

// The answer of the table and grid operations.
struct WebServiceTable
{
    std::optional<std::string> columns;
    std::optional<std::string> data;
    std::optional<std::string> widths; // "Anchos"
};

// The answer of the health check.
struct WebServiceStatus
{
    std::optional<std::string> date;
    std::optional<std::string> hour;
    int status = 2; // 1 running, 0 paused, 2 no optimiser
    int resources = 0;
    int orders = 0;
};

class WebServiceOperations
{
  public:
    virtual ~WebServiceOperations() = default;

    virtual int StartStop() = 0;
    virtual std::optional<WebServiceStatus> CheckAlive() = 0;
    virtual std::optional<std::string>
    GetResourcesData(const std::optional<std::string>& truckPlate, int trips) = 0;
    virtual std::optional<WebServiceTable> GetScheduledTrucksTable() = 0;
    virtual std::optional<WebServiceTable> GetScheduledTripsTable(int elemNum) = 0;
    virtual std::optional<WebServiceTable> GetOrdersGrid() = 0;
    virtual std::optional<WebServiceTable> GetResourcesGrid() = 0;
    virtual std::optional<WebServiceTable> GetWarehousesGrid() = 0;
    virtual std::optional<WebServiceTable> GetChooseVehicleTable(int orderNum) = 0;
    virtual std::optional<std::string> GetScheduledTrucksPopupMenu(int elemNum) = 0;
    virtual std::optional<std::string> GetScheduledTripsPopupMenu(int elemNum, int orderNum) = 0;
    virtual int CallEvent(int command, int elemNum, int vehicleNum) = 0;
    virtual std::optional<std::string> GetTripsLines() = 0;
    virtual std::optional<std::string> GetOrderData(int elemNum) = 0;
    virtual std::optional<std::string> GetResourceData(int elemNum) = 0;
    virtual std::optional<std::string> GetWarehouseData(int elemNum) = 0;
};
