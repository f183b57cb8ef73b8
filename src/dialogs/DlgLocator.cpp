/*
 * Reviews the located addresses: one list holds the locations under the chosen filter, the other
 * the candidate positions of a single location. Selecting in either list moves the map mark, and a
 * double click on a candidate gives its position to all selected locations, with an export on
 * request. Each location row carries its entry index in the locator as row data, because filtering
 * and sorting separate row numbers from entries. m_nCandidatesEntry remembers whose candidates are
 * shown, apart from the current selection. Refilling the lists blocks selection signals, so that
 * the map moves only when the planner chooses something.
 */
#include "dialogs/DlgLocator.h"

#include "KLV/FileTypes.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "platform/UserPrompt.h"
#include "routing/Locator.h"
#include "routing/LocatorReview.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>

namespace {

// Indexed in step with kFilterIds and the widths below. These texts last until FillList first
// replaces them with labels that carry the counts.
constexpr const char* kRadioTexts[8] = {"All",     "Confirmed", "StreetAndNumber", "Street",
                                        "CP-City", "Ambiguous", "Error",           "Aislados"};

// Template 1310's dialog units at about two pixels each; no caption, it lives in a pane.
void BuildLocatorForm(QDialog& dialog)
{
    dialog.resize(1430, 322);
    auto* locations =
        Placed(dialog, CDlgLocator::kLocationsId, QRect(4, 4, 700, 280), new CListCtrlLocations);
    // Several locations may be selected, since one position can be assigned to them all; the
    // candidates list allows a single row, the position to assign.
    locations->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* candidates =
        Placed(dialog, CDlgLocator::kCandidatesId, QRect(710, 4, 600, 280), new CListCtrlLocations);
    candidates->setSelectionMode(QAbstractItemView::SingleSelection);
    // The street and the postcode filters have the longest captions.
    constexpr int kRadioWidths[8] = {126, 126, 176, 126, 186, 126, 126, 126};
    // The step reads the width of the button just placed and then advances the index. The first
    // lefts are 4, 134, 264 and 444, the last jump being wider for the 176 of the third button.
    for (int index = 0, left = 4; index < 8; left += kRadioWidths[index++] + 4)
        Placed(dialog, CDlgLocator::kFilterIds[index], QRect(left, 292, kRadioWidths[index], 22),
               new QRadioButton(kRadioTexts[index]));
    Placed(dialog, CDlgLocator::kContinueId, QRect(1316, 4, 108, 26), new QPushButton("Continue"));
    Placed(dialog, CDlgLocator::kListId, QRect(1316, 200, 108, 26), new QPushButton("List"));
    Placed(dialog, CDlgLocator::kSelectAllId, QRect(1316, 230, 108, 26),
           new QPushButton("SelectAll"));
    Placed(dialog, CDlgLocator::kExportId, QRect(1316, 260, 108, 26),
           new QPushButton("ButtonExport"));
}

ColorRef StatusColour(int status)
{
    const TRgbColour colour = LocatorStatusColour(status);
    return MakeRgb(colour.red, colour.green, colour.blue);
}

} // namespace

void RegisterLocatorForms()
{
    RegisterDialogForm(CDlgLocator::kTemplateId, BuildLocatorForm);
    RegisterDialogForm(CDlgExportLocation::kTemplateId, BuildExportLocationForm);
}

void BuildExportLocationForm(QDialog& dialog)
{
    dialog.setWindowTitle("ExportLocation");
    dialog.resize(400, 130);
    auto* question = new QLabel;
    question->setWordWrap(true);
    Placed(dialog, CDlgExportLocation::kTextId, QRect(12, 10, 376, 40), question);
    Placed(dialog, CDlgExportLocation::kExportId, QRect(12, 56, 376, 22),
           new QCheckBox("AutoExportCheck"));
    Placed(dialog, IDOK, QRect(220, 92, 80, 26), new QPushButton("ButtonOK"))->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(308, 92, 80, 26), new QPushButton("ButtonCancel"));
}

CDlgExportLocation::CDlgExportLocation(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

bool CDlgExportLocation::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // An empty text stands for several locations, which the question then does not name.
    const std::string question = m_strText.empty()
                                     ? Translate("WannaAssignLocation")
                                     : TranslateFormat("WannaAssignThisLocation", m_strText);
    if (auto* text = qobject_cast<QLabel*>(GetDlgItem(kTextId)))
        text->setText(QString::fromStdString(question));
    return true;
}

void CDlgExportLocation::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    // Carries the tick both ways: the value set before DoModal preselects the box, and the
    // planner's choice is in m_bExport afterwards.
    DDX_Check(exchange, kExportId, m_bExport);
}

CDlgLocator::CDlgLocator(QWidget* parent) : CGeneralDlg(kTemplateId, parent)
{
    // These three functions hold the steps that reach outside the pane and can be replaced by
    // others. Their callers test for an empty function before the call.
    askExportLocation = [this](const std::string& text, int& exportAssigned) {
        CDlgExportLocation question(this);
        question.m_strText = text;
        question.m_bExport = exportAssigned;
        // Cancel leaves exportAssigned as it came in, so the caller's setting changes only with an
        // accepted question.
        if (question.DoModal() == IDCANCEL)
            return false;
        exportAssigned = question.m_bExport;
        return true;
    };
    makeWriter = [] { return MakeFetchLocationWriter(); };
    openFile = [](const std::string& file) { OpenWithAssociatedProgram(file); };
}

CListCtrlLocations* CDlgLocator::Locations() const
{
    return qobject_cast<CListCtrlLocations*>(GetDlgItem(kLocationsId));
}

CListCtrlLocations* CDlgLocator::Candidates() const
{
    return qobject_cast<CListCtrlLocations*>(GetDlgItem(kCandidatesId));
}

bool CDlgLocator::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CListCtrlLocations* locations = Locations();
    CListCtrlLocations* candidates = Candidates();
    if (locations == nullptr || candidates == nullptr)
        return true;
    // The headings must stand in the order of the cells that LocatorRow delivers, and those of the
    // candidates in the order of LocatorCandidateRow.
    locations->SetColumns({{1, 0, 0, "Code"},
                           {1, 0, 0, "Type"},
                           {2, 0, 0, "Name"},
                           {1, 0, 0, "Country"},
                           {1, 0, 0, "PostCode"},
                           {2, 0, 0, "City"},
                           {2, 0, 0, "Street"},
                           {2, 0, 0, "Longitude"},
                           {2, 0, 0, "Latitude"}});
    candidates->SetColumns({{20, 0, 0, "Country"},
                            {50, 0, 0, "PostCode"},
                            {120, 0, 0, "City"},
                            {150, 0, 0, "Street"},
                            {45, 0, 0, "Number"},
                            {150, 0, 0, "Suburb"},
                            {70, 0, 0, "Longitude"},
                            {70, 0, 0, "Latitude"}});
    connect(locations->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnLocationChanged(); });
    connect(candidates->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnCandidateChanged(); });
    connect(locations, &CGeneralListCtrl::Notify, this, [this](int code, int, int, const QString&) {
        // Only this code is acted on; other notifications of the list are ignored here.
        if (code == -3)
            OnLocationDblClk();
    });
    connect(candidates, &CGeneralListCtrl::Notify, this,
            [this](int code, int, int, const QString&) {
                if (code == -3)
                    OnCandidateDblClk();
            });
    m_nFilter = 0;
    FillList(0);
    return true;
}

bool CDlgLocator::OnCommand(int id)
{
    for (int index = 0; index < 8; ++index)
        if (id == kFilterIds[index]) {
            OnFilter(index);
            return true;
        }
    switch (id) {
    case kSelectAllId:
        OnSelectAll();
        return true;
    case kExportId:
        OnExport();
        return true;
    case kListId:
        OnListCsv();
        return true;
    case kContinueId:
        OnContinue();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

std::vector<int> CDlgLocator::SelectedRows() const
{
    std::vector<int> rows;
    // Gives the rows in their present order on screen, and an empty vector when there is no list
    // or no selection.
    if (CListCtrlLocations* locations = Locations())
        for (int row = 0; row < locations->GetItemCount(); ++row)
            if (locations->IsRowSelected(row))
                rows.push_back(row);
    return rows;
}

std::vector<int> CDlgLocator::SelectedEntries() const
{
    std::vector<int> entries;
    // Translates rows into entry indices through the row data. No list means no rows, so the
    // pointer is not used in that case.
    for (int row : SelectedRows())
        entries.push_back(Locations()->GetRowData(row));
    return entries;
}

void CDlgLocator::FillList(int filter)
{
    CListCtrlLocations* locations = Locations();
    CListCtrlLocations* candidates = Candidates();
    if (locations == nullptr || candidates == nullptr)
        return;
    // A row position and not an entry, read before the rows are deleted. After a change of filter
    // the same position may hold another location.
    const int remembered = locations->GetFirstSelectedRow();
    {
        // Refilling is no choice of the planner's: the map stays as it is.
        const QSignalBlocker blockLocations(locations->selectionModel());
        locations->DeleteAllRows();
        ClearCandidates();
        if (m_locator != nullptr)
            for (int index : LocatorFilteredEntries(*m_locator, filter)) {
                const CLocatorPossibleLocations& entry = m_locator->Entry(index);
                const int row = locations->AddRowFromArray(LocatorRow(entry),
                                                           StatusColour(entry.status), 0xFFFFFFFF);
                // This index is the link back to the locator that SelectedEntries relies on; a row
                // without it could not be exported or assigned.
                locations->SetRowData(row, index);
            }
    }
    // Counts the whole locator whatever the filter, so each radio tells how many it would show.
    // Without a locator the counts are those of an empty TLocatorCounts.
    const TLocatorCounts counts =
        m_locator != nullptr ? CountLocatorStatuses(*m_locator) : TLocatorCounts{};
    for (std::size_t index = 0; index < kLocatorFilters.size(); ++index)
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kFilterIds[index])))
            radio->setText(
                QString::fromStdString(LocatorFilterLabel(kLocatorFilters[index], counts)));
    locations->Resort();
    locations->FitColumnsToWidth();
    const int count = locations->GetItemCount();
    if (remembered >= 0 && count > 0) {
        const QSignalBlocker blockLocations(locations->selectionModel());
        // A remembered row 7 in a list now 5 long becomes row 4, the last. As the signals are
        // blocked, OnLocationChanged does not run and the candidates stay empty until the planner
        // selects again.
        locations->SelectAndShowRow(std::min(remembered, count - 1));
    }
    if (QWidget* next = GetDlgItem(kContinueId))
        next->setVisible(HasOptimiser());
}

void CDlgLocator::OnFilter(int radioIndex)
{
    if (radioIndex < 0 || radioIndex >= static_cast<int>(kLocatorFilters.size()))
        return;
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kFilterIds[radioIndex])))
        m_strTitle = radio->text().toStdString();
    // m_nFilter holds the status belonging to the radio and not the radio's index, as FillList
    // expects a status.
    m_nFilter = kLocatorFilters[static_cast<std::size_t>(radioIndex)].status;
    FillList(m_nFilter);
    ClearCandidates();
}

void CDlgLocator::ClearCandidates()
{
    // Reset before the rows go: should their removal change the selection, OnCandidateChanged
    // finds a negative entry and returns.
    m_nCandidatesEntry = -1;
    if (CListCtrlLocations* candidates = Candidates())
        candidates->DeleteAllRows();
}

void CDlgLocator::OnSelectAll()
{
    if (CListCtrlLocations* locations = Locations())
        locations->SelectAllRows();
}

void CDlgLocator::OnLocationChanged()
{
    CListCtrlLocations* candidates = Candidates();
    const std::vector<int> entries = SelectedEntries();
    // With none or several selected, the candidates of the last single choice stay. The planner
    // can thus widen the selection and still assign one of them to all of it.
    if (entries.size() != 1 || m_locator == nullptr || candidates == nullptr)
        return;
    const CLocatorPossibleLocations& entry = m_locator->Entry(entries[0]);
    if (m_map != nullptr)
        m_strMarkLabel = ShowLocatorEntryOnMap(entry, *m_map);
    // Clearing the old candidates must not call OnCandidateChanged, which would move the mark just
    // set for the location.
    const QSignalBlocker blockCandidates(candidates->selectionModel());
    candidates->DeleteAllRows();
    m_nCandidatesEntry = entries[0];
    // Rows follow the order of entry.candidates and are not sorted afterwards, so a row number
    // serves as candidate index in the handlers below.
    for (const TLocatorData& candidate : entry.candidates)
        candidates->AddRowFromArray(LocatorCandidateRow(candidate), 0xFFFFFFFF, 0xFFFFFFFF);
    candidates->FitColumnsToWidth();
}

void CDlgLocator::OnLocationDblClk()
{
    const std::vector<int> entries = SelectedEntries();
    // The address search takes one address, so a double click with several locations selected does
    // nothing.
    if (entries.size() != 1 || m_locator == nullptr || m_host == nullptr)
        return;
    const CLocatorPossibleLocations& entry = m_locator->Entry(entries[0]);
    m_host->SearchAddress(CountryShortCode(entry.country), entry.postcode, entry.city, entry.street,
                          entry.suburb);
}

void CDlgLocator::OnCandidateChanged()
{
    CListCtrlLocations* locations = Locations();
    CListCtrlLocations* candidates = Candidates();
    if (locations == nullptr || candidates == nullptr || m_locator == nullptr)
        return;
    const int candidate = candidates->GetFirstSelectedRow();
    // Both the remembered entry and the candidate row are checked against the locator, since they
    // are kept apart from it and used as indices.
    if (locations->GetFirstSelectedRow() < 0 || candidate < 0 || m_nCandidatesEntry < 0 ||
        m_nCandidatesEntry >= m_locator->GetCount())
        return;
    const CLocatorPossibleLocations& entry = m_locator->Entry(m_nCandidatesEntry);
    if (candidate >= entry.GetCount() || m_map == nullptr)
        return;
    m_strMarkLabel =
        ShowCandidateOnMap(entry.candidates[static_cast<std::size_t>(candidate)], *m_map);
}

void CDlgLocator::OnCandidateDblClk()
{
    CListCtrlLocations* candidates = Candidates();
    const int candidate = candidates ? candidates->GetFirstSelectedRow() : -1;
    if (m_locator != nullptr && candidate >= 0 && m_nCandidatesEntry >= 0 &&
        m_nCandidatesEntry < m_locator->GetCount()) {
        // The candidate is read from the entry whose candidates are on show, while AssignPosition
        // writes to the locations now selected; the two may differ.
        const CLocatorPossibleLocations& shown = m_locator->Entry(m_nCandidatesEntry);
        if (candidate < shown.GetCount()) {
            // Copied: the assignment changes the entry that holds it.
            const TLocatorData chosen = shown.candidates[static_cast<std::size_t>(candidate)];
            AssignPosition(chosen.longitude, chosen.latitude);
        }
    }
    // Runs in each case, also when the planner cancelled the question, so a new choice of location
    // is needed to bring candidates back.
    ClearCandidates();
}

void CDlgLocator::AssignPosition(double longitude, double latitude)
{
    const std::vector<int> entries = SelectedEntries();
    if (m_locator == nullptr || entries.empty())
        return;
    // A single location is named in the question, key "C12" and name "Depot" giving "C12-Depot".
    // For several the text stays empty.
    const std::string text = entries.size() == 1 ? m_locator->Entry(entries[0]).key + "-" +
                                                       m_locator->Entry(entries[0]).name
                                                 : "";
    // A local copy goes to the question, so Cancel keeps the remembered setting. An accepted
    // answer becomes the preset for the next question.
    int exportAssigned = m_bExportAssigned;
    if (!askExportLocation || !askExportLocation(text, exportAssigned))
        return;
    m_bExportAssigned = exportAssigned;
    AssignLocatorPosition(*m_locator, entries, longitude, latitude);
    if (m_bExportAssigned == 1) {
        m_bSilentExport = 1;
        // Must come after the assignment, to export the new position, and before FillList, which
        // deletes the rows and with them the selection that OnExport reads.
        OnExport();
    }
    FillList(m_nFilter);
    // Reminds that an assigned position has not been exported; a later successful export takes the
    // reminder back.
    if (m_bExportAssigned == 0)
        m_bAssignedNotExported = 1;
    if (!HasOptimiser() && m_host != nullptr)
        m_host->UpdateEngineData();
}

void CDlgLocator::OnSize(int width, int height)
{
    // A resize may arrive before the controls exist.
    if (Locations() == nullptr)
        return;
    const CGeneralDlg& reference = Reference();
    for (int id : {kLocationsId, kCandidatesId})
        StretchToBottom(GetDlgItem(id), height, reference);
    ScaleWidth(GetDlgItem(kLocationsId), width, reference);
    ScaleLeft(GetDlgItem(kCandidatesId), width, reference);
    // The left edge is moved first and the right edge stretched after it, so the candidates fill
    // what the scaled locations list leaves them.
    StretchToRight(GetDlgItem(kCandidatesId), width, reference);
    for (int id : {kContinueId, kListId, kSelectAllId, kExportId}) {
        AnchorRight(GetDlgItem(id), width, reference);
        AnchorBottom(GetDlgItem(id), height, reference);
    }
    // The filters follow the bottom edge only and keep their left positions at any width.
    for (int id : kFilterIds)
        AnchorBottom(GetDlgItem(id), height, reference);
}

void CDlgLocator::OnExport()
{
    CListCtrlLocations* locations = Locations();
    if (locations == nullptr || m_locator == nullptr)
        return;
    trv::UserPrompt& prompt = trv::GetUserPrompt();
    if (!m_bSilentExport) {
        // The wording depends on the selection: none selected means that all rows listed are
        // exported.
        const char* key =
            SelectedRows().empty() ? "AllElementsWillBeExported" : "ExportSelectedElements";
        if (prompt.AskQuestion(key, Translate(key), false, trv::PromptAnswer::Yes) !=
            trv::PromptAnswer::Yes)
            return;
        // Done only after a Yes, so a refusal leaves the selection alone. It selects the rows of
        // the current filter, so locations filtered out are not exported.
        if (SelectedRows().empty())
            locations->SelectAllRows();
    }
    bool success = false;
    // Without a writer success stays false, and the planner gets the error message unless the
    // export is silent.
    if (std::unique_ptr<LocationRecordWriter> writer = makeWriter ? makeWriter() : nullptr)
        success = ExportLocatorEntries(*m_locator, SelectedEntries(),
                                       m_host ? m_host->CompanyName() : "", *writer);
    // A failed write keeps the reminder: some hand-made position may not have reached the
    // definition.
    if (success)
        m_bAssignedNotExported = 0;
    if (!m_bSilentExport) {
        if (success)
            prompt.ShowMessage("Se ha exportado todo correctamente",
                               Translate("Se ha exportado todo correctamente"),
                               trv::MessageKind::Information);
        else
            prompt.ShowMessage("Se ha Producido un error exportando los datos",
                               Translate("Se ha Producido un error exportando los datos"),
                               trv::MessageKind::Error);
    }
    // The silence holds for one export; the next one from the button asks and reports again.
    m_bSilentExport = 0;
}

void CDlgLocator::OnListCsv()
{
    CListCtrlLocations* locations = Locations();
    if (locations == nullptr)
        return;
    trv::FileChoiceRequest request;
    request.key = "List";
    request.title = Translate("List");
    request.save = true;
    request.filter = Translate("FilterCSV");
    request.defaultExtension = ".csv";
    request.defaultPath = Translate("LocationsFile") + " " + m_strTitle + ".csv";
    std::string path;
    if (!trv::GetUserPrompt().ChooseFile(request, path))
        return;
    std::vector<std::vector<std::string>> rows;
    const int columns = locations->GetColumnCount();
    // Takes the texts from the list itself, so the file has the rows of the current filter in the
    // order shown.
    for (int row = 0; row < locations->GetItemCount(); ++row) {
        std::vector<std::string>& texts = rows.emplace_back();
        for (int column = 0; column < columns; ++column)
            texts.push_back(locations->GetItemText(row, column));
    }
    // Binary mode keeps the line ends as LocatorCsvText made them, and an existing file is
    // overwritten.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        trv::GetUserPrompt().ShowMessage("ErrorExportingExcel", Translate("ErrorExportingExcel"),
                                         trv::MessageKind::Error);
        return;
    }
    file << LocatorCsvText(m_strTitle, rows);
    // Closed before the test because buffered text may reach the disk only now, and a full disk
    // would otherwise go unnoticed.
    file.close();
    if (!file) {
        trv::GetUserPrompt().ShowMessage("ErrorExportingExcel", Translate("ErrorExportingExcel"),
                                         trv::MessageKind::Error);
        return;
    }
    // Reached only once the file is completely written and closed, so the other program finds all
    // of it.
    if (openFile)
        openFile(path);
}

void CDlgLocator::OnContinue()
{
    // HasOptimiser must be true only when a host is set, as the calls below use m_host directly.
    if (!HasOptimiser())
        return;
    // The timers rest while the run is replayed and the panes are swapped, and the last call must
    // release them again.
    m_host->PauseAllTimers(true);
    m_host->RePlay();
    m_host->ShowLocatorPane(false);
    m_host->ShowInfoPane(true);
    m_host->PauseAllTimers(false);
}
