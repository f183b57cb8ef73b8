#pragma once

#include "dialogs/TrucksTab.h"
#include "dialogs/ValuesListTab.h"

// The pair's value of every requirement definition. Its save updates the running search under
// the step lock, changed or not.
class CTrucksTabRequirements : public TValuesListTab<CTrucksTab>
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 343;
    static constexpr int kListId = 1234;

    CTrucksTabRequirements();

  protected:
    void InitList(CCondicionantesListCtrl& list) override;
    void Show(CCondicionantesListCtrl& list, void* record) override;
    void Store(const CCondicionantesListCtrl& list, void* record) override;
};

// The pair's additional-information values, one row per field defined for resources.
class CTrucksTabAditionalInfo : public TValuesListTab<CTrucksTab>
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 412;
    static constexpr int kListId = 1428;

    CTrucksTabAditionalInfo();

  protected:
    void InitList(CCondicionantesListCtrl& list) override;
    void Show(CCondicionantesListCtrl& list, void* record) override;
    void Store(const CCondicionantesListCtrl& list, void* record) override;
};

// Every catalogue variable of the pair, its truck, trailer and driver that the resources'
// all-variables list names; only the rows double-clicked since the load are written back.
class CTrucksTabAllVariables : public TValuesListTab<CTrucksTab>
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 454;
    static constexpr int kListId = 1441;

    CTrucksTabAllVariables();

  protected:
    void InitList(CCondicionantesListCtrl& list) override;
    void Show(CCondicionantesListCtrl& list, void* record) override;
    void Store(const CCondicionantesListCtrl& list, void* record) override;
};
