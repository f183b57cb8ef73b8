#include "controls/DlgFetchAsk.h"

#include <QLabel>

CDlgFetchAsk::CDlgFetchAsk(int templateId, QWidget* parent)
    : CGeneralDlg(static_cast<unsigned>(templateId), parent)
{
}

bool CDlgFetchAsk::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // After the translation: the question is the definition's own text, not a dictionary key.
    if (auto* question = qobject_cast<QLabel*>(GetDlgItem(kQuestionId)))
        question->setText(QString::fromStdString(m_question));
    UpdateData(false);
    return true;
}

void CDlgFetchAsk::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Text(exchange, kAnswerId, m_answer);
}
