/*
 * Builds a fixed list of named byte strings, each a whole request as it goes over the wire, mostly
 * put together with Envelope and SoapPost. The order matters: the load test takes the last two
 * entries as the large ones, so new small inputs belong before them.
 */
#pragma once

// The malformed requests a web-service client may send: each must end in a fault or a close.

#include "WebServicePeer.h"

#include <random>
#include <string>
#include <vector>

namespace trv::test {

struct BadInput
{
    const char* name;
    std::string bytes;
};

inline std::vector<BadInput> BadInputs()
{
    // A fixed seed, so each run sends the same noise and a failure can be repeated.
    std::mt19937 random(156);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random() & 0xFF);
    const std::string checkAlive = Envelope("<WSTrevantorCheckAlive/>");
    std::string nested;
    // Only 30,000 bytes in all, so this input tries the depth and not the size.
    for (int level = 0; level < 10000; ++level)
        nested += "<a>";
    return {
        {"random bytes", noise},
        {"random body", SoapPost(noise)},
        {"truncated XML", SoapPost(checkAlive).substr(0, SoapPost(checkAlive).size() - 40)},
        {"HTTP GET", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        {"10,000 nested elements",
         SoapPost(Envelope("<WSTrevantorGetOrderData>" + nested + "</WSTrevantorGetOrderData>"))},
        {"1 MiB body", SoapPost(std::string(1 << 20, ' ') + checkAlive)},
        {"10 MB string", SoapPost(Envelope("<WSTrevantorGetResourcesData><sTruckPlate>" +
                                           std::string(10'000'000, 'x') +
                                           "</sTruckPlate></WSTrevantorGetResourcesData>"))},
    };
}

} // namespace trv::test
