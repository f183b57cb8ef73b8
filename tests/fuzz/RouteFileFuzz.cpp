// Drivers' route files as the terminals left them: what reads is written back in the same form,
// and keys set on it read back.

#include "FuzzSupport.h"
#include "reports/RouteFileText.h"

TRV_FUZZ_TARGET(route_file)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TRouteFileContent content;
    if (!ParseRouteFile(bytes, content)) {
        TRV_FUZZ_CHECK(content.empty());
        trv::fuzz::Outcome("refused as a route file");
        return 0;
    }
    trv::fuzz::Outcome("read " + std::to_string(content.size()) + " sections");
    // The written text reads back as the same content.
    const std::string text = RouteFileText(content);
    TRouteFileContent again;
    TRV_FUZZ_CHECK(ParseRouteFile(text, again));
    TRV_FUZZ_CHECK(RouteFileText(again) == text);

    SetRouteFileKey(content, "COORDINATES", "STATION1", "1.000000,2.000000");
    const std::string written = RouteFileText(content);
    TRV_FUZZ_CHECK(ParseRouteFile(written, again));
    TRV_FUZZ_CHECK(written.find("=1.000000,2.000000\r\n") != std::string::npos);
    return 0;
}
