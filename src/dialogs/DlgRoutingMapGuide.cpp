/*
 * Turns geocoded addresses or a pair's planned trips into stations, has a route calculated through
 * them and shows its steps, totals and drawing. The stations page fills a list, and its route
 * button calls the container's CalcRoute with -1 as the pair, which means the listed stations; the
 * document's side passes a pair instead, whose trips replace the list. The calculation object
 * reports back through the dialog's private view methods, which fill the indications page and the
 * totals. Pair, trip, export flag and pair route sit in members for one run and are reset at its
 * end, so a nested call must be turned away before it touches them.
 */
#include "dialogs/DlgRoutingMapGuide.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "document/DocumentLocks.h"
#include "document/PairRoute.h"
#include "document/TrevantorDoc.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/Locator.h"
#include "routing/Routing.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// CandidateLine writes these marks and StationOfLine searches for them, so the results box's plain
// text carries the coordinates. Both functions must keep using the same marks.
constexpr const char* kLongitudeMark = "Long:";
constexpr const char* kLatitudeMark = "Lat:";

// Writes through to the "ROUTES" writer and keeps each record for the export's caller.
class CollectingRouteSink : public RouteRecordSink
{
  public:
    // Takes over the writer but only refers to the records, so the caller's vector must outlive
    // the sink. The writer must not be null, because every method calls it unchecked.
    CollectingRouteSink(std::unique_ptr<RouteRecordSink> writer, std::vector<TRouteRecord>& records)
        : m_writer(std::move(writer)), m_records(records)
    {
    }
    bool Open() override { return m_writer->Open(); }
    void Write(const TRouteRecord& record) override
    {
        m_writer->Write(record);
        m_records.push_back(record);
    }
    void Close() override { m_writer->Close(); }

  private:
    std::unique_ptr<RouteRecordSink> m_writer;
    std::vector<TRouteRecord>& m_records;
};

// Template 612's dialog units at about 1.7 pixels each.
void BuildRoutingForm(QDialog& dialog)
{
    dialog.setWindowTitle("Dialog");
    dialog.resize(560, 490);
    const auto label = [&dialog](const QRect& rect, const char* key) {
        Placed(dialog, -1, rect, new QLabel(key));
    };
    label(QRect(10, 12, 70, 20), "Country:");
    Placed(dialog, DlgRouting::kCountryId, QRect(84, 10, 40, 24), new QLineEdit);
    label(QRect(132, 12, 92, 20), "PostCode:");
    Placed(dialog, DlgRouting::kPostcodeId, QRect(226, 10, 70, 24), new QLineEdit);
    label(QRect(302, 12, 72, 20), "City:");
    Placed(dialog, DlgRouting::kCityId, QRect(376, 10, 174, 24), new QLineEdit);
    label(QRect(10, 44, 70, 20), "Address:");
    Placed(dialog, DlgRouting::kAddressId, QRect(84, 42, 356, 24), new QLineEdit);
    // As the default button it answers Enter, so an address can be typed and searched without the
    // mouse.
    Placed(dialog, DlgRouting::kSearchId, QRect(450, 40, 100, 28), new QPushButton("ButtonSearch"))
        ->setDefault(true);
    label(QRect(10, 80, 70, 20), "Results:");
    Placed(dialog, DlgRouting::kResultsId, QRect(84, 78, 356, 24), new QComboBox);
    Placed(dialog, DlgRouting::kApplyId, QRect(450, 76, 100, 28), new QPushButton("ButtonApply"));
    Placed(dialog, DlgRouting::kStationsId, QRect(10, 114, 430, 280), new CGeneralListCtrl);
    Placed(dialog, DlgRouting::kDeleteId, QRect(450, 114, 100, 28),
           new QPushButton("ButtonDelete"));
    Placed(dialog, DlgRouting::kDeleteAllId, QRect(450, 148, 100, 28),
           new QPushButton("ButtonDeleteAll"));
    Placed(dialog, DlgRouting::kRouteId, QRect(450, 366, 100, 28), new QPushButton("ButtonRoute"));
    label(QRect(10, 412, 70, 20), "Distance:");
    Placed(dialog, DlgRouting::kDistanceId, QRect(84, 410, 120, 24), new QLineEdit)
        ->setReadOnly(true);
    label(QRect(230, 412, 50, 20), "Time:");
    Placed(dialog, DlgRouting::kTimeId, QRect(284, 410, 156, 24), new QLineEdit)->setReadOnly(true);
}

void BuildIndicationsForm(QDialog& dialog)
{
    dialog.setWindowTitle("RouteIndications");
    dialog.resize(560, 490);
    Placed(dialog, DlgRoutingIndications::kIndicationsId, QRect(4, 4, 552, 482),
           new CGeneralListCtrl);
}

// One candidate of a search as the results box lists it.
std::string CandidateLine(const TLocatorData& candidate)
{
    // For example country 34, postcode 08001, city Barcelona, street Gran Via and number 12 at
    // 2.17, 41.38 give "34 08001 Barcelona Gran Via 12 Long:2.170000 Lat:41.380000". The
    // coordinates keep six decimals, and that is all an applied station has of them.
    return trv::FormatC("%d %s %s %s %s %s%f %s%f", candidate.country, candidate.postcode.c_str(),
                        candidate.city.c_str(), candidate.street.c_str(),
                        candidate.houseNumber.c_str(), kLongitudeMark, candidate.longitude,
                        kLatitudeMark, candidate.latitude);
}

// A results line cut into the station's name, longitude and latitude texts; a line without
// "Lat:" has an empty latitude.
std::vector<std::string> StationOfLine(const std::string& line)
{
    // The line "34 08001 Barcelona Gran Via 12 Long:2.170000 Lat:41.380000" becomes the name up to
    // "Long:", then "2.170000 " and "41.380000"; the blanks before the marks stay in the texts. A
    // line without "Long:" is taken whole as the name, with both coordinates empty.
    const std::size_t longitude = line.find(kLongitudeMark);
    if (longitude == std::string::npos)
        return {line, "", ""};
    const std::size_t from = longitude + std::char_traits<char>::length(kLongitudeMark);
    const std::size_t latitude = line.find(kLatitudeMark, from);
    if (latitude == std::string::npos)
        return {line.substr(0, longitude), line.substr(from), ""};
    return {line.substr(0, longitude), line.substr(from, latitude - from),
            line.substr(latitude + std::char_traits<char>::length(kLatitudeMark))};
}

} // namespace

void RegisterRoutingForms()
{
    RegisterDialogForm(DlgRouting::kTemplateId, BuildRoutingForm);
    RegisterDialogForm(DlgRoutingIndications::kTemplateId, BuildIndicationsForm);
}

// ---- The stations page ----------------------------------------------------------------------

DlgRouting::DlgRouting() : CTab(kTemplateId) {}

CDlgRoutingTab* DlgRouting::GetContainer() const
{
    return qobject_cast<CDlgRoutingTab*>(CTab::GetContainer());
}

CGeneralListCtrl* DlgRouting::StationsList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kStationsId));
}

bool DlgRouting::OnInitDialog()
{
    CTab::OnInitDialog();
    if (CGeneralListCtrl* stations = StationsList()) {
        // The column order must follow StationColumn, by which SetStations reads texts and values
        // back.
        stations->SetColumns(
            {{10, 5, 0, "Stations"}, {5, 5, 0, "Longitude"}, {5, 5, 0, "Latitude"}});
        stations->FitColumnsToWidth();
    }
    return true;
}

void DlgRouting::DoDataExchange(CDataExchange& exchange)
{
    CTab::DoDataExchange(exchange);
    DDX_Text(exchange, kCountryId, m_strCountry);
    DDX_Text(exchange, kPostcodeId, m_strPostCode);
    DDX_Text(exchange, kCityId, m_strCity);
    DDX_Text(exchange, kAddressId, m_strAddress);
    // The totals take part in the exchange as well, which is why ShowTotals sets these members and
    // not just the edits: a later transfer to the controls would otherwise bring old totals back.
    DDX_Text(exchange, kDistanceId, m_strDistance);
    DDX_Text(exchange, kTimeId, m_strTime);
}

bool DlgRouting::OnCommand(int id)
{
    switch (id) {
    case kSearchId:
        OnSearch();
        return true;
    case kApplyId:
        OnApply();
        return true;
    case kDeleteId:
        OnDelete();
        return true;
    case kDeleteAllId:
        OnDeleteAll();
        return true;
    case kRouteId:
        OnRoute();
        return true;
    default:
        return CTab::OnCommand(id);
    }
}

void DlgRouting::OnSearch()
{
    // Brings the typed address into the members, which the search below reads.
    UpdateData(true);
    auto* results = qobject_cast<QComboBox*>(GetDlgItem(kResultsId));
    // Only the map guide dialog has a geocoder. Under another host, or with none set, the search
    // ends quietly and the box keeps its earlier results, as it does when the search fails.
    auto* container = qobject_cast<CDlgRoutingTabMapGuide*>(GetContainer());
    CLocatorGeocoder* geocoder = container != nullptr ? container->Geocoder() : nullptr;
    if (results == nullptr || geocoder == nullptr)
        return;
    CLocatorPossibleLocations found;
    if (geocoder->SearchAddressAndFillPossibles(m_strCountry, m_strPostCode, m_strCity, "",
                                                m_strAddress, found) != kLocatorSearchOk)
        return;
    // The box keeps its lines in text order.
    std::vector<std::string> lines;
    lines.reserve(found.candidates.size());
    for (const TLocatorData& candidate : found.candidates)
        lines.push_back(CandidateLine(candidate));
    // Compares whole lines as text, so a line starting with "10" comes before one starting with
    // "9".
    std::sort(lines.begin(), lines.end());
    results->clear();
    for (const std::string& line : lines)
        results->addItem(QString::fromStdString(line));
    // With no candidates the index is -1, which OnApply takes as nothing to apply.
    results->setCurrentIndex(results->count() > 0 ? 0 : -1);
}

void DlgRouting::OnApply()
{
    auto* results = qobject_cast<QComboBox*>(GetDlgItem(kResultsId));
    CGeneralListCtrl* stations = StationsList();
    if (results == nullptr || stations == nullptr || results->currentIndex() < 0)
        return;
    // The station is rebuilt from the line's text alone. No exact values are attached to the row,
    // so SetStations later parses its coordinates from the texts.
    stations->AddRow(StationOfLine(results->currentText().toStdString()));
}

void DlgRouting::OnDelete()
{
    CGeneralListCtrl* stations = StationsList();
    // Removes one row per press, the first selected one, even when several are selected.
    if (stations != nullptr && stations->GetFirstSelectedRow() >= 0)
        stations->DeleteRow(stations->GetFirstSelectedRow());
}

void DlgRouting::OnDeleteAll()
{
    if (CGeneralListCtrl* stations = StationsList())
        stations->DeleteAllRows();
}

// Not a plain query: with fewer than two stations, or no list, it shows a message. Call it just
// when a route is about to be calculated.
bool DlgRouting::HasRouteStops() const
{
    const CGeneralListCtrl* stations = StationsList();
    if (stations != nullptr && stations->GetItemCount() >= 2)
        return true;
    // A route needs where it starts and where it ends: the planner is told, not left waiting.
    trv::GetUserPrompt().ShowMessage("RouteNeedsTwoStops", Translate("RouteNeedsTwoStops"),
                                     trv::MessageKind::Information);
    return false;
}

void DlgRouting::OnRoute()
{
    CDlgRoutingTab* container = GetContainer();
    // The container is tested first, so the message does not appear where no route could be
    // calculated anyway. The -1 for the pair selects the listed stations.
    if (container != nullptr && HasRouteStops())
        container->CalcRoute(-1, -1, 0, 0);
}

void DlgRouting::ShowTotals(const std::string& distance, const std::string& time)
{
    m_strDistance = distance;
    m_strTime = time;
    // Only the totals: the address being typed stays as it is.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kDistanceId)))
        edit->setText(QString::fromStdString(distance));
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kTimeId)))
        edit->setText(QString::fromStdString(time));
}

void DlgRoutingMapGuide::OnRoute()
{
    auto* container = qobject_cast<CDlgRoutingTabMapGuide*>(GetContainer());
    if (container == nullptr || !HasRouteStops())
        return;
    // The profile is saved before the calculation starts, so that this route can already use it.
    // With too few stations nothing is saved.
    if (RoutingModePage* mode = container->RoutingMode())
        mode->SaveSpeedProfile();
    container->CalcRoute(-1, -1, 0, 0);
}

// ---- The indications page -------------------------------------------------------------------

DlgRoutingIndications::DlgRoutingIndications() : CTab(kTemplateId) {}

CGeneralListCtrl* DlgRoutingIndications::IndicationsList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kIndicationsId));
}

bool DlgRoutingIndications::OnInitDialog()
{
    CTab::OnInitDialog();
    // The order must match the texts AddIndication receives, since a row is filled by position.
    // The array is sized by kRouteStepColumns: a caption too many does not compile, while one too
    // few leaves a last column of width 0 with a null caption.
    static const std::pair<int, const char*> columns[kRouteStepColumns] = {
        {200, "Description"}, {150, "Direction"}, {120, "Route"},      {120, "Time"},
        {50, "Km"},           {50, "DiffKm"},     {50, "Coordinates"}, {50, "Compass"},
        {50, "Map"},          {50, "Symbol"},     {50, "Comment"},     {50, "EntryId"},
        {50, "PrintPoint"},   {50, "RestType"},   {50, "StayTime"},    {50, "DiffAngle"},
        {50, "EntryType"}};
    if (CGeneralListCtrl* list = IndicationsList())
        for (const auto& [width, caption] : columns)
            list->AddColumn(true, width, 0, 0, caption);
    return true;
}

// ---- The dialog -----------------------------------------------------------------------------

CDlgRoutingTab::CDlgRoutingTab(QWidget* parent) : CGeneralPageContainerDlg(parent)
{
    SetBitmapIds(760, 762, 760, 789);
}

int CDlgRoutingTab::CalcRoute(int, int, int, int)
{
    return 1;
}

bool CDlgRoutingTab::SetStationsFromDlgInfo(int, int, std::vector<TRouteStation>&)
{
    return false;
}

// Relies on CreatePages adding the stations page at index 0, as IndicationsPage relies on index 1.
// A page of another type there gives null, which the callers check.
DlgRouting* CDlgRoutingTab::RoutingPage() const
{
    return qobject_cast<DlgRouting*>(GetPage(0));
}

DlgRoutingIndications* CDlgRoutingTab::IndicationsPage() const
{
    return qobject_cast<DlgRoutingIndications*>(GetPage(1));
}

void CDlgRoutingTab::InitCaptionAndRange()
{
    CGeneralPageContainerDlg::InitCaptionAndRange();
    // Done after the base has set up caption and range, so that whatever it does to these controls
    // is overridden.
    for (int id : kRecordControls)
        if (QWidget* control = GetDlgItem(id))
            control->hide();
}

// With the formats named in the header, 12.5 km reads "12.500" and 125 minutes read "02:05 (125)".
// This path goes straight to the page and leaves an export's report alone; the overload taking
// texts fills that.
void CDlgRoutingTab::ShowTotals(float km, int minutes)
{
    ShowTotalTexts(RouteDistanceText(km), RouteTimeText(minutes));
}

void CDlgRoutingTab::ShowTotalTexts(const std::string& distance, const std::string& time)
{
    if (DlgRouting* page = RoutingPage())
        page->ShowTotals(distance, time);
}

// The calculation receives this dialog as its view while the dialog is still being built. Members
// declared after m_calculation, such as m_report, are not yet initialised then, so its constructor
// must not call the view.
CDlgRoutingTabMapGuide::CDlgRoutingTabMapGuide(CRouting& routing, MapRouteSink* map,
                                               QWidget* parent)
    : CDlgRoutingTab(parent), m_calculation(routing, *this, map)
{
    makeRouteSink = [] { return MakeFetchRouteSink(); };
}

CDlgRoutingTabMapGuide::~CDlgRoutingTabMapGuide() = default;

void CDlgRoutingTabMapGuide::SetDocument(CTrevantorDoc* document)
{
    // Captures the pointer, so the document must outlive the dialog or be replaced through another
    // call. The period is read anew for each route, which picks up a changed scheduling date; a
    // null document gives an empty route.
    readPairRoute = [document](int lorryDriver) {
        if (document == nullptr)
            return TPairRoute{};
        trv::OleDate start;
        trv::OleDate end;
        document->GetSchedulingPeriodDates(start, end);
        return ReadPairRoute(document->Engine(), lorryDriver, start);
    };
}

void CDlgRoutingTabMapGuide::CreatePages()
{
    // RoutingPage and IndicationsPage find their pages by these positions, so a new page belongs
    // after them.
    AddPage("Routing", new DlgRoutingMapGuide, 0);
    AddPage("RoutingIndications", new DlgRoutingIndications, 1);
    // The mode page must be set before the pages are created. Set later it gets no tab, though the
    // route button still saves its profile.
    if (m_routingMode != nullptr)
        AddPage("RoutingMode", m_routingMode->CreatePage(), 2);
    SetCurrentPage(0, false);
}

void CDlgRoutingTabMapGuide::ClearRouteOnMap()
{
    m_calculation.ClearRouteOnMap();
}

void CDlgRoutingTabMapGuide::ClearIndications()
{
    if (DlgRoutingIndications* page = IndicationsPage())
        if (CGeneralListCtrl* list = page->IndicationsList())
            list->DeleteAllRows();
}

void CDlgRoutingTabMapGuide::AddIndication(const std::array<std::string, kRouteStepColumns>& texts)
{
    if (DlgRoutingIndications* page = IndicationsPage())
        if (CGeneralListCtrl* list = page->IndicationsList())
            list->AddRow(std::vector<std::string>(texts.begin(), texts.end()));
}

// Called by the calculation. The report is filled only while ExportRoute runs, as m_report is null
// otherwise.
void CDlgRoutingTabMapGuide::ShowTotals(const std::string& distance, const std::string& time)
{
    ShowTotalTexts(distance, time);
    if (m_report != nullptr) {
        m_report->distance = distance;
        m_report->time = time;
    }
}

bool CDlgRoutingTabMapGuide::SetStations(std::vector<TRouteStation>& stations)
{
    stations.clear();
    DlgRouting* page = RoutingPage();
    // Only a dialog without its stations page fails. An empty list still returns true, with no
    // stations, and leaves the rest to the calculation.
    if (GetPageCount() == 0 || page == nullptr) {
        TRV_TRACE(1, "CDlgRoutingTabMapGuide::SetStations", "%s",
                  "La función CDlgRoutingTab::SetStations devuelve FALSE porque el numero de "
                  "DIALOGOS es 0");
        return false;
    }
    CGeneralListCtrl* list = page->StationsList();
    const int rows = list != nullptr ? list->GetItemCount() : 0;
    for (int row = 0; row < rows; ++row) {
        TRouteStation station{list->GetItemText(row, DlgRouting::kStationName)};
        // A station taken from the plan keeps its exact position beside the rounded texts.
        const trv::Variant exactLongitude = list->GetRowValue(row, DlgRouting::kStationLongitude);
        const trv::Variant exactLatitude = list->GetRowValue(row, DlgRouting::kStationLatitude);
        // A planned longitude of 2.17654 is listed as "2.18", yet the route uses 2.17654 from the
        // row value. Rows added by OnApply have no such value and are parsed from their text.
        station.longitude =
            exactLongitude.IsEmpty()
                ? trv::ParseDouble(list->GetItemText(row, DlgRouting::kStationLongitude))
                : exactLongitude.ToReal();
        station.latitude =
            exactLatitude.IsEmpty()
                ? trv::ParseDouble(list->GetItemText(row, DlgRouting::kStationLatitude))
                : exactLatitude.ToReal();
        stations.push_back(std::move(station));
    }
    return true;
}

bool CDlgRoutingTabMapGuide::SetStationsFromDlgInfo(int lorryDriver, int trip,
                                                    std::vector<TRouteStation>& stations)
{
    // Kept in the member because CalcRoute takes the plate and date of an export from it after
    // this returns. An unset reader gives an empty route.
    m_pairRoute = readPairRoute ? readPairRoute(lorryDriver) : TPairRoute{};
    stations = StationsFromTrips(m_pairRoute.trips, trip);
    DlgRouting* page = RoutingPage();
    CGeneralListCtrl* list = page != nullptr ? page->StationsList() : nullptr;
    // The stations are already in the caller's vector, so the calculation does not depend on the
    // list being there.
    if (list == nullptr)
        return true;
    // The pair's stations replace whatever the planner had listed. They stay after the run, so the
    // route button can calculate them again.
    list->DeleteAllRows();
    for (const TRouteStation& station : stations) {
        const int row = list->AddRow({station.name, trv::FormatC("%.2f", station.longitude),
                                      trv::FormatC("%.2f", station.latitude)});
        list->SetRowValue(row, DlgRouting::kStationLongitude, trv::Variant(station.longitude));
        list->SetRowValue(row, DlgRouting::kStationLatitude, trv::Variant(station.latitude));
    }
    return true;
}

int CDlgRoutingTabMapGuide::CalcRoute(int lorryDriver, int trip, int exportFlag, int)
{
    // A message pumped while the provider works may press the button again.
    if (m_calculation.IsCalculating())
        return 1;
    m_bExport = exportFlag != 0 ? 1 : 0;
    m_nLorryDriver = lorryDriver;
    m_nTrip = trip;
    std::vector<TRouteStation> stations;
    // A pair of 0 or more is read from the plan; a negative one means the stations listed on the
    // page.
    const bool haveStations = lorryDriver >= 0 ? SetStationsFromDlgInfo(lorryDriver, trip, stations)
                                               : SetStations(stations);
    int result = 0;
    if (!haveStations) {
        TRV_TRACE(1, "CDlgRoutingTabMapGuide::CalcRoute", "%s",
                  "La función SetStations ha devuelto FALSE");
        // Takes an earlier route off the map, which would otherwise pass for the result of this
        // call; 0 is returned.
        ClearRouteOnMap();
    } else {
        // The sink is declared outside the export block because exportTo holds just its raw
        // pointer; it has to live until the calculation returns.
        std::unique_ptr<RouteRecordSink> sink;
        CRouteCalculation::TExport exportTo;
        if (m_bExport && makeRouteSink) {
            sink = makeRouteSink();
            // Wrapped only when ExportRoute's caller wants the records. A null sink stays null, as
            // the collecting one calls its writer unchecked.
            if (m_report != nullptr && sink)
                sink = std::make_unique<CollectingRouteSink>(std::move(sink), m_report->records);
            exportTo = {sink.get(), m_pairRoute.plate, m_nTrip, m_pairRoute.date};
        }
        result = m_calculation.CalcRoute(stations, Translate("CalculatingRoute"),
                                         m_bExport ? &exportTo : nullptr);
    }
    m_bExport = 0;
    m_nLorryDriver = -1;
    m_nTrip = -1;
    // Without this, a later export of listed stations would carry this pair's plate and date,
    // because SetStations does not touch the member.
    m_pairRoute = TPairRoute{};
    return result;
}

int CDlgRoutingTabMapGuide::ExportRoute(int lorryDriver, int trip, TRouteExport& report)
{
    // A nested call must not take the running export's report.
    if (IsCalculating())
        return 1;
    // Cleared so that records of an earlier export do not mix with this one's. A call turned away
    // above leaves the caller's report as it was.
    report = TRouteExport{};
    m_report = &report;
    // The report belongs to the caller, so the pointer is dropped on every way out, an exception
    // included.
    const CScopeExit done([this] { m_report = nullptr; });
    return CalcRoute(lorryDriver, trip, 1, 0);
}

// ---- As the document sees it ----------------------------------------------------------------

void CRoutingPagesWindow::Create()
{
    // The page count serves as the mark that the dialog was made, so calling Create again keeps
    // its pages and stations.
    if (m_dialog.GetPageCount() == 0)
        m_dialog.Create();
}

bool CRoutingPagesWindow::IsVisible() const
{
    return m_dialog.isVisible();
}

void CRoutingPagesWindow::Show(bool show)
{
    if (show)
        m_dialog.show();
    else
        m_dialog.hide();
}

void CRoutingPagesWindow::BringToFront()
{
    // Raising changes only the stacking order; activating also gives the window the keyboard
    // focus.
    m_dialog.raise();
    m_dialog.activateWindow();
}

void CRoutingPagesWindow::CenterWindow()
{
    const QWidget* over = m_dialog.parentWidget();
    // Centres over the parent window, or without one in the part of the screen that task bars
    // leave free.
    const QRect area = over != nullptr ? over->geometry() : m_dialog.screen()->availableGeometry();
    // The frame includes the title bar, and move() places the frame's corner too, so the whole
    // window is centred. In an area of 1920 by 1040 at the origin, a frame of 560 by 520 goes to
    // 680, 260.
    QRect frame = m_dialog.frameGeometry();
    frame.moveCenter(area.center());
    m_dialog.move(frame.topLeft());
}

int CRoutingPagesWindow::CalcRoute(int row, int entry, TRouteExport* exportTo)
{
    // A report to fill selects the export, which also writes the route's records; null calculates
    // and shows the route without exporting. Row and entry become the dialog's pair and trip.
    return exportTo != nullptr ? m_dialog.ExportRoute(row, entry, *exportTo)
                               : m_dialog.CalcRoute(row, entry, 0, 0);
}
