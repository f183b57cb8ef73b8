#pragma once

#include "KLV/Poblacion.h"

#include <string>

// The items of a plan's genes are 16-bit: pairs, then orders, then partition copies.
inline constexpr int kMostPlanningItems = 65536;

// The search's parameter block as every engine start builds it: the block's own initial values
// overwritten from section "Algoritmo Genetico" of `configFile`, and gene 0 kept in a partial
// re-seed whatever the file says.
TParametrosPoblacion ReadGeneticParameters(const std::string& configFile);
// The same from "Config.ini" in the program folder.
TParametrosPoblacion ReadGeneticParameters();

// The item bound of a plan: pairs + orders + partition copies.
int PlanningItemBound(int pairs, int orders, int partitionCopies);
// Whether the plan's items fit in 16 bits; when not, the person is told ("TooManyPlanningItems").
bool CheckPlanningItemBound(int pairs, int orders, int partitionCopies);
