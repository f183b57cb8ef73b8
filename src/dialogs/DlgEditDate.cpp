/*
 * Builds and runs a small form that edits one date period with a description. Dates go from
 * m_window into two private members when the controls are filled, and return to m_window only
 * after an accepted OK. The description travels on its own through m_description.
 */
#include "dialogs/DlgEditDate.h"

#include "controls/FormPlacement.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void BuildEditDateForm(QDialog& dialog)
{
    using W = CDlgEditDate;
    dialog.setWindowTitle("EditDayOffDates");
    dialog.resize(360, 146);
    const std::pair<const char*, int> pickers[] = {{"TimeFrom:", W::kStartId},
                                                   {"TimeTo:", W::kEndId}};
    // Rows are 34 apart: the pickers sit at 12 and 46 and the description at 80, ending at 104,
    // above the buttons at 112.
    int top = 12;
    for (const auto& [label, id] : pickers) {
        (new QLabel(label, &dialog))->setGeometry(12, top + 2, 90, 22);
        auto* picker = new QDateEdit;
        picker->setCalendarPopup(true);
        picker->setDisplayFormat("dd/MM/yyyy");
        Placed(dialog, id, QRect(106, top, 130, 24), picker);
        top += 34;
    }
    (new QLabel("Description:", &dialog))->setGeometry(12, top + 2, 90, 22);
    Placed(dialog, W::kDescriptionId, QRect(106, top, 242, 24), new QLineEdit);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(174, 112, 82, 26), ok);
    Placed(dialog, IDCANCEL, QRect(266, 112, 82, 26), new QPushButton("ButtonCancel"));
}

CDlgEditDate::CDlgEditDate(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

void CDlgEditDate::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    if (!exchange.saveAndValidate) {
        m_start = m_window.startDate;
        m_end = m_window.endDate;
    }
    DDX_DateTime(exchange, kStartId, m_start);
    DDX_DateTime(exchange, kEndId, m_end);
    DDX_Text(exchange, kDescriptionId, m_description);
}

void CDlgEditDate::OnOK()
{
    // The window changes only once every control was read.
    if (!UpdateData(true))
        return;
    // A fresh window drops whatever the old one held; both text arguments are empty, so the typed
    // description stays in m_description.
    m_window = CDateWindow();
    m_window.Assign(m_start, m_end, "", "", m_kind);
    CGeneralDlg::OnOK();
}
