#pragma once

// The outputs check of a saved plan as the program opens it: the plan read from its file, its
// plan published, the web service's tables asked of it, every output compared (OutputsCheck.h).

#include "reports/OutputsCheck.h"

#include <string>
#include <vector>

class CTrevantorDoc;

// The tables the web service serves of the document's published plan: the vehicles' and each
// pair's trips.
std::vector<TServedTable> ServedPlanTables(CTrevantorDoc& document);

// Opens `plan` of `company` (empty: the one "Empresa.ini" names) in the program folder
// `programFolder` headless and checks what its save wrote. `problem` tells why nothing could be
// checked (no such plan, no company ...).
TOutputsCheckResult CheckSavedPlanOutputs(const std::string& programFolder, const std::string& plan,
                                          const std::string& company, std::string& problem);
