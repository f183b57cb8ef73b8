#pragma once

#include "KLV/NumberFormat.h"
#include "controls/GeneralDlg.h"

#include <string>

class QDialog;

// One tank added or edited: its capacity, and the groups it last carried shown beside it.
class CDlgEditTank : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 521;
    enum ControlId
    {
        kCapacityId = 1059,
        kGroupsId = 1061,
        kGroupsLabelId = 1659,
    };

    explicit CDlgEditTank(const TNumberFormat& format, QWidget* parent = nullptr);

    // The tank shown when the dialog opens.
    void SetTank(double capacity, const std::string& groups);
    double GetCapacity() const { return m_capacity; }
    const std::string& GetGroups() const { return m_groups; }

    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    TNumberFormat m_format;
    double m_capacity = 0;
    std::string m_groups;
};

// The tank editor's form.
void BuildEditTankForm(QDialog& dialog);
