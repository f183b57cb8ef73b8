// What a web-service client sends: whatever the bytes, serving them from memory ends in the
// operation's answer, a fault or nothing, and never reads or writes out of bounds.

#include "FuzzSupport.h"
#include "WebServiceFake.h"
#include "services/WebServiceServer.h"
#include "soapH.h"

#include <sstream>
#include <string>

TRV_FUZZ_TARGET(soap_request)
{
    static trv::test::FakeWebServiceOperations operations;
    // One context for every input, as the service thread keeps one for every connection.
    static soap* const context = NewWebServiceContext(operations, WebServiceSettings{});
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream output;
    context->is = &input;
    context->os = &output;
    const int callsBefore = operations.Calls();
    const int error = ServeWebServiceConnection(context);
    soap_destroy(context);
    soap_end(context);
    context->is = nullptr;
    context->os = nullptr;

    // Texts of a fault escape "<", so neither element can be an echo of the request.
    const std::string answer = output.str();
    const bool answered = answer.find("<WSTrevantor") != std::string::npos;
    const bool fault = answer.find("<SOAP-ENV:Fault>") != std::string::npos;
    TRV_FUZZ_CHECK(!(answered && fault));
    // An operation ran exactly when its answer went out.
    TRV_FUZZ_CHECK((operations.Calls() > callsBefore) == answered);
    TRV_FUZZ_CHECK(error == SOAP_OK || !answered);
    trv::fuzz::Outcome(answered ? "answered" : (fault ? "fault" : "nothing"));
    return 0;
}
