/*
 * Two start-up dialogs that share one pattern: initialisation fills the controls, OnOK settles the
 * result, and getters hand it out. The chooser reads the names from the company file, shows one
 * row for each and turns the selected row back into a name; the registry carries that name to the
 * next start. The password dialog closes with OK only after a match, and otherwise stays open for
 * another try.
 */
#include "app/DlgDemos.h"

#include "KLV/FileTypes.h"
#include "KLV/Translate.h"
#include "controls/GeneralListCtrl.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>

#include <utility>

// ---- Data-set chooser ---------------------------------------------------------------------------

CDlgDemos::CDlgDemos(std::string companyFile, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_companyFile(std::move(companyFile))
{
}

CGeneralListCtrl* CDlgDemos::List() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

// With language id 3 the key is "Descripcion Demo-3"; an empty or absent text there falls back to
// "Descripcion Demo" in the same section, which is named after the data set.
std::string CDlgDemos::Description(const std::string& name) const
{
    const std::string key = "Descripcion Demo-" + std::to_string(GetSelectedLanguageId());
    std::string text = trv::GetProfileString(name, key, "", m_companyFile);
    if (text.empty())
        text = trv::GetProfileString(name, "Descripcion Demo", "", m_companyFile);
    return text;
}

bool CDlgDemos::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CGeneralListCtrl* list = List();
    m_names.clear();
    trv::GetProfileSection("Posibles Demos", m_companyFile, m_names);
    if (m_names.empty() || list == nullptr) {
        // Nothing to choose: the start ends as if the planner had cancelled.
        m_closed = true;
        // The cancel waits for the event loop, so it runs after this initialisation has returned;
        // m_closed is set before it, so IsClosed() holds already. The timer is bound to the dialog
        // and dies with it.
        QTimer::singleShot(0, this, [this] { OnCancel(); });
        return true;
    }
    list->AddColumn(true, 300, 0, 0, "Demo");
    std::string previous;
    ReadRegistryValue(trv::RegistryRoot::CurrentUser, kRegistryKey, kRegistryValue, previous);
    int selected = -1;
    // Rows follow the order of m_names, because OnOK uses the selected row as an index into it. A
    // remembered name that is no longer offered leaves nothing preselected.
    for (const std::string& name : m_names) {
        const int row = list->AddRow({Description(name)});
        if (name == previous)
            selected = row;
    }
    if (selected >= 0)
        list->SelectAndShowRow(selected);
    connect(list, &CGeneralListCtrl::Notify, this, [this](int code, int, int, const QString&) {
        if (code == CGeneralListCtrl::kDoubleClickCode)
            OnOK();
    });
    list->setFocus();
    return true;
}

// Confirming without a selected row still closes with OK, but leaves m_choice and the remembered
// name unchanged.
void CDlgDemos::OnOK()
{
    const CGeneralListCtrl* list = List();
    const int row = list != nullptr ? list->GetFirstSelectedRow() : -1;
    if (row >= 0 && row < static_cast<int>(m_names.size())) {
        m_choice = m_names[static_cast<std::size_t>(row)];
        WriteRegistryValue(kRegistryKey, kRegistryValue, m_choice);
    }
    CGeneralDlg::OnOK();
}

void CDlgDemos::OnCancel()
{
    m_closed = true;
    m_choice.clear();
    CGeneralDlg::OnCancel();
}

// ---- Start-up password --------------------------------------------------------------------------

CDlgPassDemos::CDlgPassDemos(std::string dataSet, std::string parametersFile, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_dataSet(std::move(dataSet)),
      m_parametersFile(std::move(parametersFile))
{
}

bool CDlgPassDemos::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    setWindowTitle(QString::fromStdString(m_dataSet));
    if (QWidget* label = GetDlgItem(kDataSetId)) {
        std::string text = TranslateFormat("EmpresaSeleccionada", m_dataSet);
        if (text.empty())
            text = m_dataSet;
        // Set through the "text" property, so the control need not be of one particular widget
        // class.
        label->setProperty("text", QString::fromStdString(text));
    }
    if (QWidget* edit = GetDlgItem(kPasswordId))
        edit->setFocus();
    return true;
}

void CDlgPassDemos::UpdateControls()
{
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kPasswordId));
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(edit != nullptr && !edit->text().isEmpty());
}

void CDlgPassDemos::OnOK()
{
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kPasswordId));
    const std::string typed = edit != nullptr ? edit->text().toStdString() : std::string();
    if (typed.empty())
        return;
    // Read again at each attempt. An empty stored password matches nothing, so OK then leaves the
    // dialog open.
    const std::string stored =
        trv::GetProfileString("Parameters", "Password", "", m_parametersFile);
    if (!stored.empty() && trv::ToUpper(stored) == trv::ToUpper(typed)) {
        CGeneralDlg::OnOK();
        return;
    }
    trv::GetUserPrompt().ShowMessage("ErrorPass", Translate("ErrorPass"),
                                     trv::MessageKind::Warning);
}

void CDlgPassDemos::OnCancel()
{
    m_cancelled = true;
    CGeneralDlg::OnCancel();
}
