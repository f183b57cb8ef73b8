#pragma once

#include "platform/OleDate.h"
#include "routing/RouteListing.h"

class CTrevantorEngine;

// The pair's trips in the best solution, each stop with its type, position and place name, the
// plate of its truck and `planDate`; read under the engine's readers' lock and released before
// any route is calculated. Without engine, or for a pair the plan lacks, there are no trips.
TPairRoute ReadPairRoute(CTrevantorEngine* engine, int pair, const trv::OleDate& planDate);
