#pragma once

class CTrevantorEngine;
class TEstructurasOptimizacionTrevantor;

// The incumbent decoded in detail, so that its trips and stops can be walked. The caller holds
// the engine's readers' lock for as long as it reads them.
const TEstructurasOptimizacionTrevantor& DecodedIncumbent(CTrevantorEngine& engine,
                                                          const char* caller);
