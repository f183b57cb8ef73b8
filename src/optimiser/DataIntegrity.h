#pragma once

#include <string>
#include <vector>

class IRunContext;

// The data check: orders assigned to resources that do not exist are listed in `warnings` and
// lose their assignment; with "Show Rejected" "YES" the person may cancel the start (false).
// Apart from the engine's start, so that a grid checks its data without seeing the search.
bool CheckDataIntegrity(IRunContext& context, std::vector<std::string>& warnings);
