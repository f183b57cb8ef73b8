/*
 * Asks for confirmation of a delete and, through one checkbox, whether the database is included.
 * The caller sets the members before showing the dialog; m_database carries the box's initial
 * state in and, after OK, its final state out.
 */
#include "dialogs/DlgBorrarZonaIncompatible.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

CDlgBorrarZonaIncompatible::CDlgBorrarZonaIncompatible(QWidget* parent)
    : CGeneralDlg(kTemplateId, parent)
{
}

bool CDlgBorrarZonaIncompatible::OnInitDialog()
{
    if (!m_text.empty())
        if (auto* text = qobject_cast<QLabel*>(GetDlgItem(kTextId)))
            text->setText(QString::fromStdString(m_text));
    CGeneralDlg::OnInitDialog();
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kDatabaseId));
    if (box == nullptr)
        return true;
    box->setVisible(m_showBox);
    // With m_database false on entry the box is shown but unticked and disabled, so the user
    // cannot turn it on.
    box->setChecked(m_showBox && m_database);
    box->setEnabled(m_showBox && m_database);
    return true;
}

void CDlgBorrarZonaIncompatible::OnOK()
{
    const auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kDatabaseId));
    // A hidden or missing box always gives false. Cancel does not pass here, so m_database then
    // still holds the caller's input and the dialog's result has to be checked first.
    m_database = m_showBox && box != nullptr && box->isChecked();
    CGeneralDlg::OnOK();
}

void RegisterDeleteConfirmationForm()
{
    RegisterDialogForm(CDlgBorrarZonaIncompatible::kTemplateId, [](QDialog& dialog) {
        using D = CDlgBorrarZonaIncompatible;
        dialog.setWindowTitle("BorrarZonaIncompatibleDlg");
        dialog.resize(300, 120);
        auto* text = new QLabel("BorrarZonaIncompatible");
        text->setWordWrap(true);
        Placed(dialog, D::kTextId, QRect(10, 10, 280, 36), text);
        Placed(dialog, D::kDatabaseId, QRect(10, 52, 280, 22),
               new QCheckBox("BorrarZonaIncompatibleBDD"));
        auto* remove = new QPushButton("Borrar");
        remove->setDefault(true);
        Placed(dialog, IDOK, QRect(120, 86, 80, 25), remove);
        Placed(dialog, IDCANCEL, QRect(210, 86, 80, 25), new QPushButton("Cancelar"));
    });
}
