/*
 * Shows one tank's capacity in a formatted number field, with its groups beside it, and gives back
 * the edited capacity. The caller passes the tank to SetTank before opening the dialog,
 * OnInitDialog fills the controls, and OnOK copies the capacity back; after a cancel GetCapacity
 * still returns the value that was set.
 */
#include "dialogs/DlgEditTank.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "dialogs/TrucksTab.h"
#include "model/ModelContext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDlgEditTank::CDlgEditTank(const TNumberFormat& format, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_format(format)
{
}

void CDlgEditTank::SetTank(double capacity, const std::string& groups)
{
    m_capacity = capacity;
    m_groups = groups;
}

bool CDlgEditTank::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    SetTitleText(Translate("EditTank"));
    auto* capacity = qobject_cast<CFormatEdit*>(GetDlgItem(kCapacityId));
    // The format is applied first, so the field already has it when the value arrives.
    ApplyNumberFormat(capacity, m_format);
    if (capacity != nullptr)
        capacity->SetValueAndRemember(m_capacity);
    // Groups mean something only when trip incompatibilities are loaded; otherwise both the field
    // and its label are hidden.
    const bool groups = ModelContext().tripsIncompatibilities.IsLoaded();
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kGroupsId))) {
        edit->setText(QString::fromStdString(m_groups));
        edit->setVisible(groups);
    }
    if (QWidget* label = GetDlgItem(kGroupsLabelId))
        label->setVisible(groups);
    return true;
}

void CDlgEditTank::OnOK()
{
    // Only the capacity is read back, as the groups field is read-only.
    if (auto* capacity = qobject_cast<CFormatEdit*>(GetDlgItem(kCapacityId)))
        m_capacity = capacity->GetValue();
    CGeneralDlg::OnOK();
}

void BuildEditTankForm(QDialog& dialog)
{
    using Dlg = CDlgEditTank;
    dialog.resize(300, 110);
    Placed(dialog, 9280, QRect(8, 10, 150, 20), new QLabel("TankCapacity:"));
    Placed(dialog, Dlg::kCapacityId, QRect(162, 10, 120, 22), new CFormatEdit);
    Placed(dialog, Dlg::kGroupsLabelId, QRect(8, 38, 150, 20),
           new QLabel("LastTransportedIncompatibility:"));
    Placed(dialog, Dlg::kGroupsId, QRect(162, 38, 120, 22), new QLineEdit)->setReadOnly(true);
    Placed(dialog, IDOK, QRect(126, 76, 75, 25), new QPushButton("ButtonOK"))->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(207, 76, 75, 25), new QPushButton("ButtonCancel"));
}
