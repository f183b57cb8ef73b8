#pragma once

#include "controls/Tab.h"
#include "model/Condicionantes.h"

class CDataExchange;
class COrders;
class CTimeTable;
class IRunContext;

// What the order pages ask of the editor that hosts them. Pages work without one (tests of a
// single page): they then act on no other page.
class COrderPagesHost
{
  public:
    virtual ~COrderPagesHost() = default;
    // The shown order's index in the list; -1 while a new order is edited.
    virtual int OwnOrderIndex() const = 0;
    virtual bool PlanHasEngine() const = 0;
    // The deactivation was touched: closing takes the step lock.
    virtual void MarkDeactivationChanged() = 0;
    virtual void ApplyOrderKindCaptions(bool delivery) = 0;
    // The delivery-times page's table into `table` / `table` into that page.
    virtual void CopyCustomerTimeTable(CTimeTable& table) const = 0;
    virtual void PutCustomerTimeTable(const CTimeTable& table) = 0;
    // The requirements page's values into `values` / `values` into that page.
    virtual void CopyRequirementValues(TRequirementValues& values) const = 0;
    virtual void PutRequirementValues(const TRequirementValues& values) = 0;
    // What the address check runs against.
    virtual IRunContext& RunContext() = 0;
};

// Base of the order editor's pages.
class COrdersTab : public CTab
{
    Q_OBJECT

  public:
    using CTab::CTab;

    void SetHost(COrderPagesHost* host) { m_host = host; }
    COrderPagesHost* Host() const { return m_host; }
    // -1 without a host.
    int OwnOrderIndex() const { return m_host ? m_host->OwnOrderIndex() : -1; }
    bool PlanHasEngine() const { return m_host != nullptr && m_host->PlanHasEngine(); }

  protected:
    // The service group the two details pages share: the order kind and the loading warehouse.
    static constexpr int kOrderKindId = 1437;
    static constexpr int kLoadingGroupId = 1663;
    static constexpr int kLoadingLabelId = 1847;
    static constexpr int kLoadingWarehouseId = 1851;

    // The kinds, offered only where the plan mixes deliveries and collections; each item
    // `extraItemHeight` pixels taller than its text.
    void FillKindChoice(int extraItemHeight);
    // The loading warehouses as "code<separator>name", shown with "LoadingProblem" 3 only.
    void FillWarehouseChoice(const char* separator);
    static bool LoadingWarehouseChosen();
    // The kind the list shows, a delivery (0) where the plan knows one kind only.
    int ChosenOrderKind() const;

  private:
    COrderPagesHost* m_host = nullptr;
};

// Saving: another order of the list with this code and partition refuses the exchange with
// "ErrorDuplicateOrder"; the order at ownIndex (-1: none) is not another.
void DDV_UniqueOrderCode(CDataExchange& exchange, int codeId, const COrders& orders,
                         const std::string& code, int partition, int ownIndex);
// Saving: a number outside minimum..maximum refuses the exchange with "IntegerOutOfRange".
void DDV_IntRange(CDataExchange& exchange, int controlId, int value, int minimum, int maximum);
