#pragma once

#include "optimiser/LateOrders.h"

class CTrevantorGen;
class TGen;
class IRunContext;

// Before the first engine of an opened plan: the sequence saved with the plan and the data as
// they are now agree. A plain pair whose separator the sequence lacks, and a schedulable order
// whose item it lacks, were left out of the saved plan on purpose: they are deactivated.
void NormalizaGenCargadoSolucionCalculada(int count, const unsigned short* items);

// The running engine's data derived again after the plan changed (`append`: data added to a
// running plan; `quiet`: no messages about places without coordinates). False on a cancelled
// data check, failed nodes and distances or failed rejections; the restart mark then stays set.
bool RestartEngine(IRunContext& context, bool append, bool quiet);

// Puts the schedulable orders `gene` lacks at their cheapest positions (only `start` when it is
// not negative) and imposes the result on the context's engine. With `start`, `gene` gets that
// item back at its end. With a late-orders list, every position tried adds its record to it.
void ProcesoCheapest(IRunContext& context, CTrevantorGen& gene, int count, int start,
                     CLateOrdersList* lateOrders);

// Keeping a gene's items in step with changed data: every order item whose order is no longer
// schedulable leaves the gene.
void RemoveUnschedulableOrders(TGen& gene);
// Separators of pairs no longer plain leave, missing ones of plain pairs are appended, and so
// are those of other pairs that carry a schedulable order.
void SyncVehicleSeparators(TGen& gene);
