#pragma once

#include "KLV/CriticalSection.h"

#include <utility>

// Runs `undo` when the scope is left, also by an exception.
template <class Undo> class CScopeExit
{
  public:
    explicit CScopeExit(Undo undo) : m_undo(std::move(undo)) {}
    ~CScopeExit() { m_undo(); }
    CScopeExit(const CScopeExit&) = delete;
    CScopeExit& operator=(const CScopeExit&) = delete;

  private:
    Undo m_undo;
};

// The step lock for one change of the plan by the document.
class CStepLock
{
  public:
    explicit CStepLock(const char* name) : m_name(name)
    {
        trv::GetStepCriticalSection().EnterStepFunc(trv::GetCurrentStepEngine(), name);
    }
    ~CStepLock() { trv::GetStepCriticalSection().LeaveStepFunc(m_name); }
    CStepLock(const CStepLock&) = delete;
    CStepLock& operator=(const CStepLock&) = delete;

  private:
    const char* m_name;
};
