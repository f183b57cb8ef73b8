#pragma once

#include <memory>
#include <string>

class CWebServiceServer;
class CPlanWebServiceOperations;
struct WebServiceSettings;

// The planner's web service as the configuration sets it: [Enviroment options]
// "WebServicesAddress" (default "127.0.0.1", "0.0.0.0" for every interface) and
// "WebServicesPort" (default 800). Its thread runs from Start until Stop or destruction.
class CWebServices
{
  public:
    explicit CWebServices(const std::string& configurationFile);
    ~CWebServices();
    CWebServices(const CWebServices&) = delete;
    CWebServices& operator=(const CWebServices&) = delete;

    // False when the thread could not bind (traced); the program goes on without the service.
    bool Start();
    void Stop();
    bool IsRunning() const;
    int Port() const;

  private:
    std::unique_ptr<CPlanWebServiceOperations> m_operations;
    std::unique_ptr<CWebServiceServer> m_server;
};

// The settings the configuration file gives.
WebServiceSettings ReadWebServiceSettings(const std::string& configurationFile);
