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
