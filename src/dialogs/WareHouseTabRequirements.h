#pragma once

#include "dialogs/WarehouseTab.h"

class CCondicionantesListCtrl;
class QDialog;

// The warehouse's value of every requirement definition, edited in the requirements list.
class CWareHouseTabRequirements : public CWarehouseTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 5105;
    enum ControlId
    {
        kListId = 1234,
        kGroupId = 2174,
    };

    CWareHouseTabRequirements();

    void Load(void* record) override;
    bool Save(void* record) override;

  protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CCondicionantesListCtrl* List() const;
};

// The requirements page's form.
void BuildWareHouseTabRequirementsForm(QDialog& dialog);
