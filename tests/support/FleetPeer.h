#pragma once

// The HTTPS peer as the fleet service (tests/support/http_peer.py, "/extern"): each test speaks
// for an account of its own, scripts the replies per action and reads back the request targets
// the peer received, in order.

#include "KLV/Utils.h"
#include "KLV/WinHttpClient.h"
#include "NetPeers.h"

#include <gtest/gtest.h>

#include <json/json.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {

using FleetReplies = std::vector<std::pair<std::string, Json::Value>>;

// Replies by action; a list is answered in turn, its last reply repeated. Forgets the requests
// the account made so far.
inline void ScriptFleetReplies(const std::string& account, const FleetReplies& replies)
{
    Json::Value script;
    script["account"] = account;
    script["replies"] = Json::Value(Json::objectValue);
    for (const auto& [action, reply] : replies)
        script["replies"][action] = reply;
    WinHttpClient client(NetPeers::HttpsUrl("/extern-replies"));
    client.m_strCaFile = NetPeers::Get("HTTPS_CERT");
    client.m_pRequestData = Json::writeString(Json::StreamWriterBuilder(), script);
    std::string error;
    ASSERT_TRUE(client.SendHttpRequest(error, "POST")) << error;
}

inline std::vector<std::string> FleetRequestsOf(std::string account)
{
    UrlEncode(account);
    WinHttpClient client(NetPeers::HttpsUrl("/extern-requests?account=" + account));
    client.m_strCaFile = NetPeers::Get("HTTPS_CERT");
    std::string error;
    EXPECT_TRUE(client.SendHttpRequest(error, "GET")) << error;
    Json::Value list;
    std::istringstream text(client.m_strResponseContent);
    std::string parseErrors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &list, &parseErrors));
    std::vector<std::string> requests;
    for (const Json::Value& request : list)
        requests.push_back(request.asString());
    return requests;
}

} // namespace trv::test
