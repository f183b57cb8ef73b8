/*
 * Lists the available languages by description, preselects the current choice if there is one, and
 * on OK turns the selected description back into a language key. The key is stored before the base
 * class closes the dialog, so the opener can read it afterwards.
 */
#include "dialogs/DlgLanguage.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "document/EnvironmentOptions.h"
#include "platform/UserPrompt.h"

#include <QLabel>
#include <QPushButton>

namespace {

void BuildLanguageForm(QDialog& dialog)
{
    dialog.setWindowTitle("DialogLanguage");
    Placed(dialog, 0, QRect(10, 8, 280, 20), new QLabel("SelectLanguage"));
    Placed(dialog, CDlgLanguage::kListId, QRect(10, 30, 280, 160), new CGeneralListCtrl);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(110, 200, 85, 25), ok);
    Placed(dialog, IDCANCEL, QRect(205, 200, 85, 25), new QPushButton("ButtonCancel"));
    dialog.resize(300, 235);
}

} // namespace

void RegisterLanguageForm()
{
    RegisterDialogForm(CDlgLanguage::kTemplateId, BuildLanguageForm);
}

CDlgLanguage::CDlgLanguage(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

CGeneralListCtrl* CDlgLanguage::Languages() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

bool CDlgLanguage::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CGeneralListCtrl* list = Languages();
    list->AddColumn(true, 250, kColumnFormatAndText, kColumnAlignLeft, "Language");
    const TChoiceList languages = LanguageChoices();
    for (const std::string& description : languages.texts)
        list->AddRow({description});
    // Rows were added in the order of the texts, so the selected index is also the row. A negative
    // index leaves the list without a selection.
    if (languages.selected >= 0)
        list->SelectOnlyRow(languages.selected);
    return true;
}

void CDlgLanguage::OnOK()
{
    const int row = Languages()->GetFirstSelectedRow();
    // Returning without the base OnOK keeps the dialog open, and the chosen key stays as it was.
    if (row < 0) {
        trv::GetUserPrompt().ShowMessage("MustSelectLanguage", Translate("MustSelectLanguage"),
                                         trv::MessageKind::Information);
        return;
    }
    m_chosenLanguage = GetLanguageFromDescription(Languages()->GetItemText(row, 0));
    CGeneralDlg::OnOK();
}
