#pragma once

#include "document/AssignmentChooser.h"

#include <functional>
#include <utility>
#include <vector>

// An assignment chooser that records what it was asked and answers as the test set it.
class FakeAssignmentChooser : public AssignmentChooser
{
  public:
    bool DoModal(const TAssignmentRequest& request, TAssignmentChoice& choice) override
    {
        requests.push_back(request);
        if (onShow)
            onShow(request);
        if (!accept)
            return false;
        choice = answer;
        return true;
    }

    // Answers OK with `chosen`.
    void Choose(TAssignmentChoice chosen)
    {
        accept = true;
        answer = std::move(chosen);
    }
    void Cancel() { accept = false; }

    bool accept = true;
    TAssignmentChoice answer;
    std::vector<TAssignmentRequest> requests;
    // Runs while the chooser is shown (what the document holds meanwhile).
    std::function<void(const TAssignmentRequest&)> onShow;
};
