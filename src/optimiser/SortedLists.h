#pragma once

#include "containers/SmartArray.h"

#include <vector>

class CLorryDriver;
class COrder;

// Lists the construction heuristics fill with Add and reorder with Sort (a stable sort
// by the list's own Compare, so equal keys keep their order of addition).

// Pairs with a driver first, by the pair's driver priority, the driver's working start and the
// driver's accumulated working minutes (the least worked first); equal keys and pairs without
// a driver by pair row.
class CSortedVehicles : public CSmartArray<CLorryDriver*, CLorryDriver*, 1, 0>
{
  public:
    int Compare(CLorryDriver* a, CLorryDriver* b) const override;
};

// A rank per order, by order index; an order without one ranks by its index.
class COrderRanks
{
  public:
    void Set(const COrder& order, int rank);
    int Get(const COrder& order) const;

  private:
    std::vector<int> m_ranks; // -1 unset
};

// Orders with an earlier service day first, then by the rank the list holds for each order.
class CSortedOrdersByDate : public CSmartArray<COrder*, COrder*, 1, 0>
{
  public:
    int Compare(COrder* a, COrder* b) const override;

    COrderRanks ranks;
};

// Orders by how much of the capacity the list fills they leave free (the fullest first), then,
// with "ApuraHorarioFactoriaHastaElFinal", the highest priority first, then by fixed sequence,
// served factor and the rank the list holds.
class CSortedOrdersByCapacity : public CSmartArray<COrder*, COrder*, 1, 0>
{
  public:
    int Compare(COrder* a, COrder* b) const override;
    void SetCapacity(float capacity) { m_capacity = capacity; }

    // The order's key fields, in the order they are compared.
    struct TKey
    {
        int quantityDifference = 0;
        long long urgencyCents = 0; // 1e6 minus the priority, in hundredths
        int sequence = 0;
        int servedFactor = 0;
        unsigned rank = 0;
        auto operator<=>(const TKey&) const = default;
    };
    TKey KeyOf(const COrder& order) const;

    COrderRanks ranks;

  private:
    float m_capacity = 0;
};
