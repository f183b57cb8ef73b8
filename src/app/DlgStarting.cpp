/*
 * Lets the user start with a new plan or an existing one, with m_choice and m_path as the state
 * the handlers share. Initialisation selects the new plan; the radio button, focus on the list or
 * a double click switches to opening. The path stays empty until TakeSelection resolves the
 * selected row, on a double click or in OnOK, which refuses to close while a plan file is wanted
 * and none is known. RecentFileDisplayName shortens only what the list shows; the full paths stay
 * in m_recentFiles.
 */
#include "app/DlgStarting.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <QAbstractButton>
#include <QEvent>
#include <QListWidget>
#include <QRadioButton>

#include <utility>

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

// Example with "C:/Plans/North/Spring/Week.pln" (30 characters) and a limit of 25: the head is
// "C:/.../" (7) and the name takes 8. Adding "Spring/" gives 22 and fits, "North/" would give 28,
// so the result is "C:/.../Spring/Week.pln".
std::string RecentFileDisplayName(const std::string& path, std::size_t maxLength)
{
    if (path.size() <= maxLength)
        return path;
    // The parts between separators; the first one keeps its separator ("C:\", "/").
    std::size_t rootEnd = 0;
    while (rootEnd < path.size() && IsSeparator(path[rootEnd]))
        ++rootEnd;
    while (rootEnd < path.size() && !IsSeparator(path[rootEnd]))
        ++rootEnd;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
    // counts as the name and is returned even when it is longer than maxLength.
    const std::size_t nameStart = path.find_last_of("/\\") + 1;
    const std::string name = path.substr(nameStart);
    if (rootEnd >= nameStart)
        return name;
    const char separator = path[nameStart - 1];
    const std::string head = path.substr(0, rootEnd + 1) + "..." + separator;
    if (head.size() + name.size() > maxLength)
        return name;
    // The longest tail of whole parts that still fits after the head.
    std::size_t tailStart = nameStart;
    while (tailStart > rootEnd + 1) {
        // The character at tailStart - 1 is the separator before the current tail, so the search
        // begins one further left to find the separator before that.
        const std::size_t previous = path.find_last_of("/\\", tailStart - 2);
        if (previous == std::string::npos || previous < rootEnd)
            break;
        if (head.size() + path.size() - (previous + 1) > maxLength)
            break;
        tailStart = previous + 1;
    }
    return head + path.substr(tailStart);
}

CDlgStarting::CDlgStarting(std::vector<std::string> recentFiles, FileChooser chooseFile,
                           QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_recentFiles(std::move(recentFiles)),
      m_chooseFile(std::move(chooseFile))
{
    // Blanks go first, so they take none of the eight places.
    std::erase(m_recentFiles, std::string());
    if (m_recentFiles.size() > kMostRecentFiles)
        m_recentFiles.resize(kMostRecentFiles);
}

QListWidget* CDlgStarting::List() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(kFilesId));
}

bool CDlgStarting::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    QListWidget* list = List();
    if (list != nullptr) {
        list->clear();
        list->addItem(QString::fromStdString(Translate("MoreFiles")));
        for (const std::string& file : m_recentFiles)
            list->addItem(QString::fromStdString(RecentFileDisplayName(file, kDisplayLength)));
        // No row starts current or selected: row 0 is "MoreFiles", and TakeSelection must be able
        // to tell it from no selection.
        list->setCurrentRow(-1);
        list->clearSelection();
        list->installEventFilter(this);
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnListDoubleClick(); });
    }
    m_choice = 0;
    m_path.clear();
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(kNewPlanId)))
        button->setChecked(true);
    return true;
}

bool CDlgStarting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == List())
        ChooseOpen();
    return CGeneralDlg::eventFilter(watched, event);
}

void CDlgStarting::ChooseOpen()
{
    m_choice = 1;
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(kOpenPlanId)))
        button->setChecked(true);
    if (QListWidget* list = List())
        list->setEnabled(true);
}

bool CDlgStarting::OnCommand(int id)
{
    switch (id) {
    case kNewPlanId:
        m_choice = 0;
        if (QListWidget* list = List()) {
            list->clearSelection();
            list->setCurrentRow(-1);
        }
        m_path.clear();
        return true;
    case kOpenPlanId:
        ChooseOpen();
        return true;
    case kNotAgainId: {
        const auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kNotAgainId));
        const bool notAgain = box != nullptr && box->isChecked();
        if (!trv::WriteProfileString("Enviroment options", "Starting dialog",
                                     notAgain ? "NO" : "YES", ConfigurationFile()))
            TRV_TRACE(1, "CDlgStarting::OnCommand", "No se ha podido escribir en %s",
                      ConfigurationFile().c_str());
        return true;
    }
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

bool CDlgStarting::TakeSelection()
{
    QListWidget* list = List();
    // The current row counts only while something is selected, as a list can keep a current row
    // without a selection.
    const int row = list != nullptr && !list->selectedItems().empty() ? list->currentRow() : -1;
    if (row < 0)
        return false;
    if (row == 0) {
        const std::string path = m_chooseFile ? m_chooseFile() : std::string();
        if (path.empty())
            return false;
        m_path = path;
        return true;
    }
    if (static_cast<std::size_t>(row) > m_recentFiles.size())
        return false;
    // Row 0 is "MoreFiles", so row 3 stands for m_recentFiles[2].
    m_path = m_recentFiles[static_cast<std::size_t>(row) - 1];
    return true;
}

void CDlgStarting::OnListDoubleClick()
{
    ChooseOpen();
    // A cancelled file choice behind "MoreFiles" keeps the dialog open.
    if (TakeSelection())
        OnOK();
}

void CDlgStarting::OnOK()
{
    // A path already set by a double click is kept, so the file chooser does not open a second
    // time.
    if (m_choice == 1 && m_path.empty()) {
        TakeSelection();
        if (m_path.empty()) {
            trv::GetUserPrompt().ShowMessage("SelectSchedule", Translate("SelectSchedule"),
                                             trv::MessageKind::Warning);
            return;
        }
    }
    if (m_choice == 0)
        m_path.clear();
    CGeneralDlg::OnOK();
}
