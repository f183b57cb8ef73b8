#pragma once

#include "services/WebServiceOperations.h"

#include <functional>
#include <memory>

// The planner's answers to the web service. The plan, its windows and the run belong to the main
// thread, so each call's work is handed to it (the installed dispatcher, which a modal dialog's
// loop serves too) while the service thread waits; CallEvent only queues its command. Without
// an open plan the calls answer as without a run.
class CPlanWebServiceOperations : public WebServiceOperations
{
  public:
    CPlanWebServiceOperations();
    ~CPlanWebServiceOperations() override;
    CPlanWebServiceOperations(const CPlanWebServiceOperations&) = delete;
    CPlanWebServiceOperations& operator=(const CPlanWebServiceOperations&) = delete;

    // Off, every call waiting for the main thread and every later one answers empty at once:
    // the program is closing and its main thread may be waiting for the service to end.
    void SetServing(bool serving);

    int StartStop() override;
    std::optional<WebServiceStatus> CheckAlive() override;
    std::optional<std::string> GetResourcesData(const std::optional<std::string>& truckPlate,
                                                int trips) override;
    std::optional<WebServiceTable> GetScheduledTrucksTable() override;
    std::optional<WebServiceTable> GetScheduledTripsTable(int elemNum) override;
    std::optional<WebServiceTable> GetOrdersGrid() override;
    std::optional<WebServiceTable> GetResourcesGrid() override;
    std::optional<WebServiceTable> GetWarehousesGrid() override;
    std::optional<WebServiceTable> GetChooseVehicleTable(int orderNum) override;
    std::optional<std::string> GetScheduledTrucksPopupMenu(int elemNum) override;
    std::optional<std::string> GetScheduledTripsPopupMenu(int elemNum, int orderNum) override;
    int CallEvent(int command, int elemNum, int vehicleNum) override;
    std::optional<std::string> GetTripsLines() override;
    std::optional<std::string> GetOrderData(int elemNum) override;
    std::optional<std::string> GetResourceData(int elemNum) override;
    std::optional<std::string> GetWarehouseData(int elemNum) override;

  private:
    struct Gate;

    // Runs `work` on the main thread and waits for its result; `abandoned` when not serving.
    template <typename Result> Result OnMainThread(std::function<Result()> work, Result abandoned);

    std::shared_ptr<Gate> m_gate;
};
