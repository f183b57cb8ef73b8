// What a web-service client sends: whatever the bytes, serving them from memory ends in the
// operation's answer, a fault or nothing, and never reads or writes out of bounds.

#include "FuzzSupport.h"
#include "WebServiceFake.h"
#include "services/WebServiceServer.h"
#include "soapH.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static trv::test::FakeWebServiceOperations operations;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream output;
    soap* context = NewWebServiceContext(operations, WebServiceSettings{});
    context->is = &input;
    context->os = &output;
    const int callsBefore = operations.Calls();
    const int error = ServeWebServiceConnection(context);
    FreeWebServiceContext(context);

    const std::string answer = output.str();
    const bool answered = answer.find("Response>") != std::string::npos;
    const bool fault = answer.find("Fault>") != std::string::npos;
    TRV_FUZZ_CHECK(!(answered && fault));
    // An operation ran exactly when its answer went out.
    TRV_FUZZ_CHECK((operations.Calls() > callsBefore) == answered);
    TRV_FUZZ_CHECK(error == SOAP_OK || !answered);
    trv::fuzz::Outcome(answered ? "answered" : (fault ? "fault" : "nothing"));
    return 0;
}
