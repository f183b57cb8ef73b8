/*
 * Builds the plan's web service from the configuration file and switches it on and off. The server
 * works on the operations object by reference, so both live as long as this class, and serving is
 * switched on before the server starts and off before it stops.
 */
#include "app/WebServices.h"

#include "KLV/Trace.h"
#include "platform/Profile.h"
#include "services/PlanWebServiceOperations.h"
#include "services/WebServiceServer.h"

namespace {

constexpr const char* kWebServicesSection = "Enviroment options";

} // namespace

WebServiceSettings ReadWebServiceSettings(const std::string& configurationFile)
{
    WebServiceSettings settings;
    // The values a new WebServiceSettings holds are passed as the fallbacks.
    settings.address = trv::GetProfileString(kWebServicesSection, "WebServicesAddress",
                                             settings.address, configurationFile);
    settings.port = trv::GetProfileInt(kWebServicesSection, "WebServicesPort", settings.port,
                                       configurationFile);
    return settings;
}

CWebServices::CWebServices(const std::string& configurationFile)
    : m_operations(std::make_unique<CPlanWebServiceOperations>()),
      m_server(std::make_unique<CWebServiceServer>(*m_operations,
                                                   ReadWebServiceSettings(configurationFile)))
{
}

CWebServices::~CWebServices()
{
    // Runs again after an explicit Stop, so stopping has to bear being repeated.
    Stop();
}

bool CWebServices::Start()
{
    // Goes first, since a call can arrive as soon as the server listens.
    m_operations->SetServing(true);
    if (!m_server->Start())
        return false;
    TRV_TRACE(2, "CWebServices::Start", "Servicio web escuchando en el puerto %d",
              m_server->Port());
    return true;
}

void CWebServices::Stop()
{
    // A call waiting for the main thread would keep the join below waiting for ever.
    m_operations->SetServing(false);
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
