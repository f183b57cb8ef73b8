/*
 * Edits the account settings for sending mail and keeps them in the configuration file. One table,
 * kMailEdits, ties each text edit's id and label to its member of TMailOptions; building the form,
 * filling it and reading it back all loop over that table. The security choice is a combo box
 * holding an index, so it is handled beside the loops. Saving reads the controls into a fresh
 * TMailOptions, checks it and stores it when the check finds no error.
 */
#include "dialogs/DlgSMTPSendMail.h"

#include "KLV/Translate.h"
#include "controls/ControlView.h"
#include "controls/FormPlacement.h"
#include "dialogs/OptionPageCaptions.h"
#include "params/ParameterFiles.h"
#include "platform/UserPrompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

using MailPage = CDlgSMTPSendMail;

// A pointer to member lets one loop copy every text field in either direction. A new text setting
// needs a row here and no further code for loading or reading; labels may repeat, ids may not.
struct TMailEdit
{
    int id;
    const char* label;
    std::string TMailOptions::*field;
};

// The edits in the order of the form, each under its group caption (0 none).
struct TMailGroup
{
    int captionId;
    const char* caption;
};

constexpr TMailGroup kMailGroups[] = {
    {1373, "UserInformation"},     {1374, "ServerInformation"}, {1375, "LoginInformation"},
    {1376, "ReceiverInformation"}, {1377, "CCSupportEMail"},
};

constexpr TMailEdit kMailEdits[] = {
    {MailPage::kUserNameId, "UserName", &TMailOptions::userName},
    {MailPage::kUserEmailId, "UserEmail", &TMailOptions::userEmail},
    {MailPage::kServerId, "OutgoingMailServer", &TMailOptions::smtpServer},
    {MailPage::kPortId, "Port", &TMailOptions::port},
    {MailPage::kLoginId, "UserName", &TMailOptions::login},
    {MailPage::kPasswordId, "Password", &TMailOptions::password},
    {MailPage::kReceiverId, "ReceiverEMail", &TMailOptions::receiverEmail},
    {MailPage::kCopyId, "UserEmail", &TMailOptions::ccSupportEmail},
};

// The group each edit opens (its index in kMailGroups), -1 for none.
int MailGroupBefore(int editId)
{
    // A group is tied to the edit that opens it, so if another edit becomes the first of its group
    // in kMailEdits, its case must change here too. The port, for one, gives -1 and stays under
    // the server's caption.
    switch (editId) {
    case MailPage::kUserNameId:
        return 0;
    case MailPage::kServerId:
        return 1;
    case MailPage::kLoginId:
        return 2;
    case MailPage::kReceiverId:
        return 3;
    case MailPage::kCopyId:
        return 4;
    default:
        return -1;
    }
}

// The security entries: the position is what the file stores.
constexpr const char* kMailSecurityTexts[] = {"None", "TLS", "SSL", "Auto"};

// Returns the top of the next row: a row at 32 puts its label at 32 and its control at 30, and
// gives back 58.
int PlaceMailRow(QDialog& dialog, int top, const char* label, int id, QWidget* control)
{
    Placed(dialog, 0, QRect(20, top, 160, 20), new QLabel(label));
    Placed(dialog, id, QRect(180, top - 2, 300, 22), control);
    return top + 26;
}

void BuildSMTPSendMailForm(QDialog& dialog)
{
    int top = 6;
    for (const TMailEdit& edit : kMailEdits) {
        if (const int group = MailGroupBefore(edit.id); group >= 0) {
            auto* caption = Placed(dialog, kMailGroups[group].captionId, QRect(10, top, 500, 20),
                                   new CControlView);
            caption->setText(QString::fromLatin1(kMailGroups[group].caption));
            top += 26;
        }
        // The security row has no entry in kMailEdits, so it is slipped in just before the port,
        // between the server and the port.
        if (edit.id == MailPage::kPortId)
            top = PlaceMailRow(dialog, top, "SecurityType", MailPage::kSecurityId, new QComboBox);
        auto* line = new QLineEdit;
        if (edit.id == MailPage::kPasswordId)
            line->setEchoMode(QLineEdit::Password);
        // Digits or nothing can be typed, with no upper limit set here. The edit is the
        // validator's parent and deletes it.
        if (edit.id == MailPage::kPortId)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
        top = PlaceMailRow(dialog, top, edit.label, edit.id, line);
    }
    // Five captions, eight edits and the security row make 14 rows of 26, so top ends at 6 + 364 =
    // 370 and the height is 376.
    dialog.resize(524, top + 6);
}

} // namespace

void RegisterSMTPSendMailForm()
{
    RegisterDialogForm(CDlgSMTPSendMail::kTemplateId, BuildSMTPSendMailForm);
}

CDlgSMTPSendMail::CDlgSMTPSendMail() : CTab(kTemplateId) {}

bool CDlgSMTPSendMail::OnInitDialog()
{
    CTab::OnInitDialog();
    // These are the caption ids of kMailGroups, listed again; a new group must be added in both
    // places.
    StyleOptionCaptions(*this, {1373, 1374, 1375, 1376, 1377});
    auto* security = qobject_cast<QComboBox*>(GetDlgItem(kSecurityId));
    security->clear();
    // The entries go in unsorted, because their position is the number stored in the file.
    for (const char* key : kMailSecurityTexts)
        security->addItem(QString::fromStdString(Translate(key)));
    const TMailOptions options = LoadMailOptions(ConfigurationFile());
    // A stored number outside 0 to 3 leaves the box with no choice, and Typed then reports -1.
    security->setCurrentIndex(
        options.security >= 0 && options.security < security->count() ? options.security : -1);
    for (const TMailEdit& edit : kMailEdits)
        qobject_cast<QLineEdit*>(GetDlgItem(edit.id))
            ->setText(QString::fromStdString(options.*edit.field));
    return true;
}

// Every id of kMailEdits must exist in the form as a line edit, and kSecurityId as a combo box:
// the casts are used without a test.
TMailOptions CDlgSMTPSendMail::Typed() const
{
    TMailOptions options;
    for (const TMailEdit& edit : kMailEdits)
        options.*edit.field =
            qobject_cast<const QLineEdit*>(GetDlgItem(edit.id))->text().toStdString();
    options.security = qobject_cast<const QComboBox*>(GetDlgItem(kSecurityId))->currentIndex();
    return options;
}

bool CDlgSMTPSendMail::Check()
{
    // The error is a text key that serves both as the message's name and as the text to translate;
    // an empty one means the values are accepted.
    const std::string error = MailOptionsError(Typed());
    if (error.empty())
        return true;
    trv::GetUserPrompt().ShowMessage(error, Translate(error), trv::MessageKind::Warning);
    // The focus goes to the password, the field to be typed again.
    if (QWidget* password = GetDlgItem(kPasswordId))
        password->setFocus();
    return false;
}

bool CDlgSMTPSendMail::SaveOptions()
{
    if (!Check())
        return false;
    StoreMailOptions(Typed(), ConfigurationFile());
    return true;
}
