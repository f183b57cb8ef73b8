/*
 * Asks for a new profile's name and the profile to copy, and keeps both answers for the caller.
 * SetNames has to run before the dialog opens, because its list fills the combo box at
 * initialisation and serves again on OK to refuse duplicates. The source is handed back as a
 * position in that list, so the combo keeps the list's order.
 */
#include "dialogs/DlgNewProfile.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {

void BuildNewProfileForm(QDialog& dialog)
{
    dialog.setWindowTitle("NewProfile");
    Placed(dialog, 0, QRect(10, 12, 110, 22), new QLabel("ProfileName:"));
    Placed(dialog, CDlgNewProfile::kNameId, QRect(125, 12, 220, 22), new QLineEdit);
    Placed(dialog, 0, QRect(10, 44, 110, 22), new QLabel("CopyFrom:"));
    Placed(dialog, CDlgNewProfile::kCopyFromId, QRect(125, 44, 220, 24), new QComboBox);
    auto* ok = Placed(dialog, IDOK, QRect(165, 84, 85, 25), new QPushButton("ButtonOK"));
    ok->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(260, 84, 85, 25), new QPushButton("ButtonCancel"));
    dialog.resize(355, 120);
}

void ShowNewProfileError(const char* key)
{
    trv::GetUserPrompt().ShowMessage(key, Translate(key), trv::MessageKind::Warning);
}

} // namespace

void RegisterNewProfileForm()
{
    RegisterDialogForm(CDlgNewProfile::kTemplateId, BuildNewProfileForm);
}

CDlgNewProfile::CDlgNewProfile(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

void CDlgNewProfile::SetNames(std::vector<std::string> names, std::string preselected)
{
    m_names = std::move(names);
    m_preselected = std::move(preselected);
}

bool CDlgNewProfile::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kCopyFromId));
    if (combo == nullptr)
        return true;
    const std::string prefix = trv::ToUpper(m_preselected);
    int preselected = -1;
    for (const std::string& name : m_names) {
        // The count before the add is the index this name is about to get: with "Day", "Night
        // shift" and the prefix NIGHT, the match is met at count 1.
        if (preselected < 0 && trv::ToUpper(name).starts_with(prefix))
            preselected = combo->count();
        combo->addItem(QString::fromStdString(name));
    }
    // Qt makes the first item current when it is added to an empty combo, so -1 has to be set as
    // well: it leaves the combo blank when no name matched.
    combo->setCurrentIndex(preselected);
    return true;
}

void CDlgNewProfile::OnOK()
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameId));
    const std::string typed = edit != nullptr ? edit->text().toStdString() : std::string();
    m_name = std::string(trv::Trim(typed));
    if (m_name.empty()) {
        // Returning without the base OnOK keeps the dialog open for another try.
        ShowNewProfileError("ErrorProfileNameBlank");
        return;
    }
    const std::string upper = trv::ToUpper(m_name);
    for (const std::string& name : m_names)
        if (trv::ToUpper(trv::Trim(name)) == upper) {
            ShowNewProfileError("ErrorProfileAlreadyExists");
            return;
        }
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kCopyFromId));
    m_copyFrom = combo != nullptr ? combo->currentIndex() : -1;
    CGeneralDlg::OnOK();
}
