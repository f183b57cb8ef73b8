#pragma once

#include "dialogs/OrdersTab.h"
#include "dialogs/ValuesListTab.h"

// The value the order asks for of every requirement definition. The editor also shows and
// stores other value sets through it (a location chosen on the details page).
class COrdersTabRequirements : public TValuesListTab<COrdersTab>
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 342;
    static constexpr int kListId = 1234;

    COrdersTabRequirements();

    // The values into the list; the page counts as changed.
    void ShowValues(const TRequirementValues& values);
    // The list's values into `values`.
    void StoreValues(TRequirementValues& values) const;

  protected:
    void InitList(CCondicionantesListCtrl& list) override;
    void Show(CCondicionantesListCtrl& list, void* record) override;
    void Store(const CCondicionantesListCtrl& list, void* record) override;
};

// The order's additional-information values, one row per field defined for orders.
class COrdersTabAditionalInfo : public TValuesListTab<COrdersTab>
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 412;
    static constexpr int kListId = 1428;

    COrdersTabAditionalInfo();

  protected:
    void InitList(CCondicionantesListCtrl& list) override;
    void Show(CCondicionantesListCtrl& list, void* record) override;
    void Store(const CCondicionantesListCtrl& list, void* record) override;
};

// Every catalogue variable of the order that its all-variables list names, with its value;
// only the rows double-clicked since the load are written back.
class COrdersTabAllVariables : public TValuesListTab<COrdersTab>
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 454;
    static constexpr int kListId = 1441;

    COrdersTabAllVariables();

  protected:
    void InitList(CCondicionantesListCtrl& list) override;
    void Show(CCondicionantesListCtrl& list, void* record) override;
    void Store(const CCondicionantesListCtrl& list, void* record) override;
};
