#pragma once

#include "KLV/CriticalSection.h"

// Takes nothing: the step lock's bookkeeping is what the tests read.
class IdleStepEngine : public IStepLockEngine
{
  public:
    void EnterGenerationStep() override {}
    void LeaveGenerationStep() override {}
    void SetPopulationStopFlags(int) override {}
    bool EntraPausa() override { return false; }
    void SalePausa(bool) override {}
};
