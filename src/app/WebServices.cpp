#include "app/WebServices.h"

#include "KLV/Trace.h"
#include "platform/Profile.h"
#include "services/WebServiceOperations.h"
#include "services/WebServiceServer.h"

namespace {

constexpr const char* kWebServicesSection = "Enviroment options";

// What the service answers until the planner's operations are connected: nothing to report.
class CNoPlanWebServiceOperations : public WebServiceOperations
{
  public:
    int StartStop() override { return 2; }
    std::optional<WebServiceStatus> CheckAlive() override { return std::nullopt; }
    std::optional<std::string> GetResourcesData(const std::optional<std::string>&, int) override
    {
        return std::nullopt;
    }
    std::optional<WebServiceTable> GetScheduledTrucksTable() override { return std::nullopt; }
    std::optional<WebServiceTable> GetScheduledTripsTable(int) override { return std::nullopt; }
    std::optional<WebServiceTable> GetOrdersGrid() override { return std::nullopt; }
    std::optional<WebServiceTable> GetResourcesGrid() override { return std::nullopt; }
    std::optional<WebServiceTable> GetWarehousesGrid() override { return std::nullopt; }
    std::optional<WebServiceTable> GetChooseVehicleTable(int) override { return std::nullopt; }
    std::optional<std::string> GetScheduledTrucksPopupMenu(int) override { return std::nullopt; }
    std::optional<std::string> GetScheduledTripsPopupMenu(int, int) override
    {
        return std::nullopt;
    }
    int CallEvent(int, int, int) override { return 0; }
    std::optional<std::string> GetTripsLines() override { return std::nullopt; }
    std::optional<std::string> GetOrderData(int) override { return std::nullopt; }
    std::optional<std::string> GetResourceData(int) override { return std::nullopt; }
    std::optional<std::string> GetWarehouseData(int) override { return std::nullopt; }
};

} // namespace

WebServiceSettings ReadWebServiceSettings(const std::string& configurationFile)
{
    WebServiceSettings settings;
    settings.address = trv::GetProfileString(kWebServicesSection, "WebServicesAddress",
                                             settings.address, configurationFile);
    settings.port = trv::GetProfileInt(kWebServicesSection, "WebServicesPort", settings.port,
                                       configurationFile);
    return settings;
}

CWebServices::CWebServices(const std::string& configurationFile)
    : m_operations(std::make_unique<CNoPlanWebServiceOperations>()),
      m_server(std::make_unique<CWebServiceServer>(*m_operations,
                                                   ReadWebServiceSettings(configurationFile)))
{
}

CWebServices::~CWebServices()
{
    Stop();
}

bool CWebServices::Start()
{
    if (!m_server->Start())
        return false;
    TRV_TRACE(2, "CWebServices::Start", "Servicio web escuchando en el puerto %d",
              m_server->Port());
    return true;
}

void CWebServices::Stop()
{
    m_server->Stop();
}

bool CWebServices::IsRunning() const
{
    return m_server->IsRunning();
}

int CWebServices::Port() const
{
    return m_server->Port();
}
