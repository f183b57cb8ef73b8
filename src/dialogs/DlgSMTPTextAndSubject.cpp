/*
 * Shows a small window for a mail's subject and text and hands both back when its own OK button is
 * used. That button has an id other than IDOK, so OnCommand catches it and OnButtonOk copies the
 * edits before closing, while Enter arrives at OnOK, which keeps the window open.
 */
#include "dialogs/DlgSMTPTextAndSubject.h"

#include "controls/FormPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

void BuildMailTextForm(QDialog& dialog)
{
    using W = CSmtpTextAndSubjectWindow;
    dialog.setWindowTitle("EmailSubjectAndText");
    Placed(dialog, 0, QRect(10, 12, 400, 18), new QLabel("Subject"));
    Placed(dialog, W::kSubjectId, QRect(10, 32, 400, 22), new QLineEdit);
    Placed(dialog, 0, QRect(10, 64, 400, 18), new QLabel("MessageText"));
    Placed(dialog, W::kMessageId, QRect(10, 84, 400, 120), new QLineEdit);
    // Enter on a focused button would bypass the window's own rule for Enter.
    auto* ok = Placed(dialog, W::kOkId, QRect(230, 216, 85, 25), new QPushButton("OK"));
    ok->setAutoDefault(false);
    auto* cancel = Placed(dialog, IDCANCEL, QRect(325, 216, 85, 25), new QPushButton("Cancel"));
    cancel->setAutoDefault(false);
    dialog.resize(420, 252);
}

QLineEdit* MailTextEdit(const CGeneralDlg& window, int id)
{
    return qobject_cast<QLineEdit*>(window.GetDlgItem(id));
}

} // namespace

void RegisterMailTextForm()
{
    RegisterDialogForm(CSmtpTextAndSubjectWindow::kTemplateId, BuildMailTextForm);
}

CSmtpTextAndSubjectWindow::CSmtpTextAndSubjectWindow(QWidget* parent)
    : CGeneralDlg(kTemplateId, parent)
{
}

bool CSmtpTextAndSubjectWindow::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // The message edit is also the connection's context object, so the connection ends when the
    // edit is destroyed.
    if (QLineEdit* message = MailTextEdit(*this, kMessageId))
        connect(message, &QLineEdit::textChanged, message, [message] { message->setFocus(); });
    return true;
}

bool CSmtpTextAndSubjectWindow::OnCommand(int id)
{
    if (id != kOkId)
        return CGeneralDlg::OnCommand(id);
    OnButtonOk();
    return true;
}

void CSmtpTextAndSubjectWindow::OnButtonOk()
{
    if (const QLineEdit* subject = MailTextEdit(*this, kSubjectId))
        m_subject = subject->text().toStdString();
    if (const QLineEdit* message = MailTextEdit(*this, kMessageId))
        m_messageText = message->text().toStdString();
    // The base version is named outright: the override below would refuse to close, as the focus
    // is not on a control named "1".
    CGeneralDlg::OnOK();
}

void CSmtpTextAndSubjectWindow::OnOK()
{
    QWidget* focused = focusWidget();
    if (focused != nullptr && focused->objectName() == QStringLiteral("1")) {
        CGeneralDlg::OnOK();
        return;
    }
    // The window stays open and the focus stays where it was.
    if (focused != nullptr)
        focused->setFocus();
}

bool CSmtpTextAndSubjectDialog::DoModal(std::string& subject, std::string& text)
{
    CSmtpTextAndSubjectWindow window(m_parent);
    // After anything but IDOK the caller's strings are left untouched.
    if (window.DoModal() != IDOK)
        return false;
    subject = window.Subject();
    text = window.MessageText();
    return true;
}
