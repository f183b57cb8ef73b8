#pragma once

#include "model/WareHouses.h"

#include <cstdint>
#include <memory>
#include <string>

// The loading warehouse an order carries. Most orders of a warehouse hold equal copies, so a
// copy is shared between them; an order that edits its copy gets its own first. Shared copies
// are never freed: a plan's stops and sites point into them.
class CWareHouseCopy
{
  public:
    CWareHouseCopy();
    CWareHouseCopy(const CWareHouseCopy&) = delete;
    // As CWareHouse's assignment: the coordinates' lookup state stays this copy's.
    CWareHouseCopy& operator=(const CWareHouseCopy& other);

    const CWareHouse& operator*() const { return m_own ? *m_own : *m_shared; }
    const CWareHouse* operator->() const { return &**this; }
    // The order's own copy, made from the shared one on first use.
    CWareHouse& Edit();
    bool IsShared() const { return !m_own; }

    // A stage of edits whose own copies nothing outside points to until ShareSince: those
    // equal to a shared copy give way to it.
    static uint64_t OpenStage();
    // An own copy made since `stage` becomes the shared copy of its content; older own copies
    // stay, as something may point into them.
    void ShareSince(uint64_t stage);
    // Both copies shared: this one becomes other's.
    void ShareWith(const CWareHouseCopy& other);

  private:
    const CWareHouse* m_shared;
    std::unique_ptr<CWareHouse> m_own;
    uint64_t m_ownStage = 0;
};

// Every byte of the warehouse's content, equal for equal copies.
std::string WareHouseContentKey(const CWareHouse& wareHouse);
// A copy equal in every field, the coordinates' lookup state too.
std::unique_ptr<CWareHouse> CloneWareHouse(const CWareHouse& source);
