#pragma once

// Before the first engine of an opened plan: the sequence saved with the plan and the data as
// they are now agree. A plain pair whose separator the sequence lacks, and a schedulable order
// whose item it lacks, were left out of the saved plan on purpose: they are deactivated.
void NormalizaGenCargadoSolucionCalculada(int count, const unsigned short* items);
