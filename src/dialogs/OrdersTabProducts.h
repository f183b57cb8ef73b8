#pragma once

#include "dialogs/OrdersTabLines.h"

class QDialog;

// The order's lines with their commands, and the customer's product change time. Check reads and
// refuses; Save writes what Check read, under the step lock while a search runs.
class COrdersTabProducts : public COrdersTabLines
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 400;
    enum ControlId
    {
        kLinesGroupId = 1604,
        kChangeSpinId = 1654,
        kChangeMinutesId = 2104,
    };

    COrdersTabProducts();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    int m_changeMinutes = 0;
};

// The products page's form.
void BuildOrdersTabProductsForm(QDialog& dialog);
