#pragma once

#include "document/InfoPanelSearch.h"

#include <string>
#include <vector>

// Records what the search sets in the info panel, one line per call: "pair 2", "order 5",
// "follow 1", "resource 0", "refill CDlgSearch::OnSearchNext".
class RecordingInfoPanelSearch : public InfoPanelSearch
{
  public:
    void SelectPairRow(int pair) override { calls.push_back("pair " + std::to_string(pair)); }
    void SetSearchedOrder(int order) override { calls.push_back("order " + std::to_string(order)); }
    void SetFollowOrder(bool follow) override
    {
        calls.push_back(std::string("follow ") + (follow ? "1" : "0"));
    }
    void SetSearchedResource(bool searched) override
    {
        calls.push_back(std::string("resource ") + (searched ? "1" : "0"));
    }
    void RefillPanel(const char* caller) override
    {
        calls.push_back(std::string("refill ") + caller);
    }

    std::vector<std::string> calls;
};
