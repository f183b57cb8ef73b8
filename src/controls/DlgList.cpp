/*
 * Shows collected texts in one or two columns and can write them to a text file. SetLines only
 * fills the vectors; OnInitDialog turns them into rows, so the lines must be set before the dialog
 * opens. Saving reads the rows back from the list control, not from the vectors, and hands the
 * finished file to the opener. The box for rejected orders stores its state in the configuration
 * at each click, whichever button closes the dialog.
 */
#include "controls/DlgList.h"

#include "KLV/FileTypes.h"
#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <fstream>

namespace {

constexpr const char* kEnvironmentSection = "Enviroment options";
constexpr const char* kShowRejected = "Show Rejected";

// A local static is constructed at the first call, so an opener can be set even during the
// start-up of other static objects. The reference lets callers both replace and call it.
CDlgList::FileOpener& Opener()
{
    static CDlgList::FileOpener opener;
    return opener;
}

// True once the document has an engine. The global pointer is loaded once, so the null test and
// the Engine call work on the same document.
bool PlanHasRun()
{
    CTrevantorDoc* document = g_pDoc.load();
    return document != nullptr && document->Engine() != nullptr;
}

} // namespace

CDlgList::CDlgList(const std::string& title, const std::string& header, bool withOK,
                   QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_header(header), m_title(title), m_withOK(withOK)
{
}

// The old opener is moved out before the new one takes its place, so a caller can put it back
// later.
CDlgList::FileOpener CDlgList::SetFileOpener(FileOpener opener)
{
    FileOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

void CDlgList::SetLines(const std::vector<std::string>* lines, const std::string& firstTitle,
                        bool clear, bool pairs, const std::string& secondTitle)
{
    if (clear) {
        m_firstTexts.clear();
        m_secondTexts.clear();
    }
    // The titles are settled before the null test, so a call without lines can still empty the
    // list and rename its columns.
    m_firstColumnTitle = firstTitle.empty() ? Translate("ListOfErrors") : firstTitle;
    m_secondColumnTitle = secondTitle.empty() ? Translate("AdditionalInformation") : secondTitle;
    if (lines == nullptr)
        return;
    if (!pairs) {
        m_firstTexts.insert(m_firstTexts.end(), lines->begin(), lines->end());
        return;
    }
    m_twoColumns = true;
    for (std::size_t line = 0; line + 1 < lines->size(); line += 2) {
        m_firstTexts.push_back((*lines)[line]);
        m_secondTexts.push_back((*lines)[line + 1]);
    }
}

CGeneralListCtrl* CDlgList::GetList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

bool CDlgList::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (PlanHasRun())
        if (QWidget* cancel = GetDlgItem(IDCANCEL))
            cancel->hide();
    // Set after the base initialisation, so the caller's title replaces the "ListOfErrors" of the
    // form.
    setWindowTitle(QString::fromStdString(m_title));
    // The titles are still empty when SetLines was never called; the defaults are the same as
    // there.
    if (m_firstColumnTitle.empty())
        m_firstColumnTitle = Translate("ListOfErrors");
    if (m_secondColumnTitle.empty())
        m_secondColumnTitle = Translate("AdditionalInformation");
    CGeneralListCtrl* list = GetList();
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kShowRejectedId));
    if (list != nullptr && m_twoColumns) {
        list->SetColumns({{3, kColumnFormatAndText, kColumnAlignRight, m_firstColumnTitle},
                          {1, kColumnFormatAndText, kColumnAlignLeft, m_secondColumnTitle}});
        list->DeleteAllRows();
        for (std::size_t row = 0; row < m_firstTexts.size(); ++row)
            list->AddRow({m_firstTexts[row], m_secondTexts[row]});
        // A two-column list never offers the box, even when SetShowRejectedOption asked for it.
        if (box != nullptr)
            box->hide();
    } else if (list != nullptr) {
        list->SetColumns({{100, kColumnFormatAndText, kColumnAlignRight, m_firstColumnTitle}});
        list->DeleteAllRows();
        for (const std::string& text : m_firstTexts)
            list->AddRow({text});
        if (box != nullptr && m_showRejectedOption) {
            box->setText(QString::fromStdString(Translate("ShowRejectedOrders")));
            // "YES" is passed as the default, so the box starts checked until a choice has been
            // stored. The comparison is exact: a stored "yes" or "1" leaves it clear.
            box->setChecked(trv::GetProfileString(kEnvironmentSection, kShowRejected, "YES",
                                                  ConfigurationFile()) == "YES");
            box->show();
        }
    }
    if (!m_withOK) {
        if (QWidget* ok = GetDlgItem(IDOK))
            ok->hide();
        if (auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(IDCANCEL)))
            cancel->setText(QString::fromStdString(Translate("ButtonOK")));
    }
    if (list != nullptr)
        list->FitColumnsToWidth();
    UpdateData(false);
    return true;
}

void CDlgList::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Text(exchange, kHeaderId, m_header);
}

bool CDlgList::OnCommand(int id)
{
    switch (id) {
    case kSaveButtonId:
        OnSaveToFile();
        return true;
    case kShowRejectedId:
        OnShowRejectedClicked();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgList::OnShowRejectedClicked()
{
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kShowRejectedId));
    if (box == nullptr)
        return;
    // Must stay in step with the read in OnInitDialog: same section, key and file, and the exact
    // word "YES" for checked.
    trv::WriteProfileString(kEnvironmentSection, kShowRejected, box->isChecked() ? "YES" : "NO",
                            ConfigurationFile());
}

bool CDlgList::SaveToFile(const std::string& path) const
{
    // Binary mode keeps each '\n' a single byte on every platform; an existing file is replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // The underline is counted in characters, not bytes, so a header with accented letters stored
    // in several bytes does not get too long a line.
    file << m_header << '\n' << std::string(trv::Length(m_header), '-') << "\n\n\n";
    if (CGeneralListCtrl* list = GetList()) {
        const int columns = list->GetColumnCount();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            for (int column = 0; column < columns; ++column)
                file << list->GetItemText(row, column) << '\t';
            file << '\n';
        }
    }
    // Buffered text may reach the disk only here. Without the flush, a full disk could go
    // unnoticed, because the stream's destructor reports nothing.
    file.flush();
    return static_cast<bool>(file);
}

void CDlgList::OnSaveToFile()
{
    // The prompt's file choice leaves the process's current folder alone.
    trv::FileChoiceRequest request;
    request.key = "FilterText";
    request.title = Translate("ButtonFile");
    request.save = true;
    request.filter = Translate("FilterText");
    request.defaultPath = "temp.txt";
    request.defaultExtension = ".txt";
    std::string path;
    if (!trv::GetUserPrompt().ChooseFile(request, path))
        return;
    if (!SaveToFile(path)) {
        trv::GetUserPrompt().ShowMessage("ErrorWritingFile", path, trv::MessageKind::Error);
        return;
    }
    // The opener is tested first because calling an empty std::function throws.
    if (Opener())
        Opener()(path);
    else
        OpenWithAssociatedProgram(path, 1, std::string(), false);
}

void BuildDlgListForm(QDialog& dialog)
{
    dialog.setWindowTitle("ListOfErrors");
    dialog.resize(520, 360);
    Placed(dialog, CDlgList::kHeaderId, QRect(10, 8, 500, 36), new QLabel);
    Placed(dialog, CDlgList::kListId, QRect(10, 48, 500, 260), new CGeneralListCtrl);
    // Starts hidden; OnInitDialog shows it only for a one-column list with the option on.
    Placed(dialog, CDlgList::kShowRejectedId, QRect(10, 320, 190, 22), new QCheckBox)->hide();
    auto* save = new QPushButton("ButtonFile");
    // Qt makes a focused auto-default button the dialog's default, so without this Enter could
    // start a save instead of pressing OK.
    save->setAutoDefault(false);
    Placed(dialog, CDlgList::kSaveButtonId, QRect(210, 318, 120, 25), save);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(340, 318, 80, 25), ok);
    Placed(dialog, IDCANCEL, QRect(430, 318, 80, 25), new QPushButton("ButtonCancel"));
}
