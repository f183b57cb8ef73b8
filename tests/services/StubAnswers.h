#pragma once

// The answers of the generated client stubs as text, so that tables of cases compare them.

#include "soapH.h"

#include <functional>
#include <string>
#include <type_traits>

namespace trv::test {

inline std::string StubText(const char* text)
{
    return text != nullptr ? text : "-";
}

// A table as its three texts, or with `whole` false only whether there is one.
inline std::string StubText(const WSTrevantorTable* table, bool whole)
{
    if (table == nullptr)
        return "-";
    if (!whole)
        return "Table";
    return StubText(table->Columns) + "|" + StubText(table->Data) + "|" + StubText(table->Anchos);
}

inline std::string StubText(const WSTrevantor_CheckAlive_VO* status)
{
    if (status == nullptr)
        return "-";
    return StubText(status->sDate) + "|" + StubText(status->sHour) + "|" +
           std::to_string(status->iStatus) + "|" + std::to_string(status->iResources) + "|" +
           std::to_string(status->iOrders);
}

// One operation called through its stub: the answer as text, or "fault".
using StubCall = std::function<std::string(soap*, const char*)>;

template <typename Answer, typename Call> StubCall StubOf(Call call, bool wholeTables)
{
    return [call, wholeTables](soap* client, const char* endpoint) -> std::string {
        Answer answer{};
        if (call(client, endpoint, answer) != SOAP_OK)
            return "fault";
        if constexpr (std::is_same_v<Answer, int>)
            return std::to_string(answer);
        else if constexpr (std::is_same_v<Answer, WSTrevantorTable*>)
            return StubText(answer, wholeTables);
        else
            return StubText(answer);
    };
}

} // namespace trv::test
