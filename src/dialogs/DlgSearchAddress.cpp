/*
 * Searches for an address or a typed coordinate pair, lists the candidates and passes the selected
 * one to the map, the locator or a web map page. Handlers that need what the user typed call
 * UpdateData(true) first, and code that sets the members calls UpdateData(false) to show them.
 * Selecting a result row, by hand or from OnSearch, leads to OnResultChanged, which shows it on
 * the map and refreshes the buttons. The list rows are the only record of the candidates, so later
 * steps read a position back from the cell texts. Geocoder, map and callbacks are each tested
 * before use.
 */
#include "dialogs/DlgSearchAddress.h"

#include "KLV/FileTypes.h"
#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "routing/LocatorReview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Template 589's dialog units at about two pixels each.
void BuildSearchAddressForm(QDialog& dialog)
{
    dialog.setWindowTitle("Search");
    dialog.resize(790, 480);
    Placed(dialog, -1, QRect(14, 32, 66, 20), new QLabel("Country:"));
    Placed(dialog, CDlgSearchAddress::kCountryId, QRect(82, 28, 34, 26), new QLineEdit);
    Placed(dialog, -1, QRect(124, 32, 92, 20), new QLabel("PostCode:"));
    Placed(dialog, CDlgSearchAddress::kPostcodeId, QRect(216, 28, 114, 26), new QLineEdit);
    Placed(dialog, -1, QRect(342, 32, 76, 20), new QLabel("City:"));
    Placed(dialog, CDlgSearchAddress::kCityId, QRect(420, 28, 356, 26), new QLineEdit);
    Placed(dialog, -1, QRect(14, 66, 82, 20), new QLabel("Address:"));
    Placed(dialog, CDlgSearchAddress::kAddressId, QRect(144, 64, 632, 26), new QLineEdit);
    Placed(dialog, -1, QRect(14, 106, 124, 20), new QLabel("Coordinates:"));
    Placed(dialog, CDlgSearchAddress::kCoordinatesId, QRect(142, 102, 518, 26), new QLineEdit);
    Placed(dialog, CDlgSearchAddress::kWebMapId, QRect(676, 102, 100, 28),
           new QPushButton("ButtonGoogleMaps"));
    Placed(dialog, CDlgSearchAddress::kResultsId, QRect(14, 150, 762, 268), new CGeneralListCtrl);
    Placed(dialog, IDOK, QRect(356, 438, 100, 28), new QPushButton("ButtonSearch"))
        ->setDefault(true);
    Placed(dialog, CDlgSearchAddress::kAssignId, QRect(462, 438, 208, 28),
           new QPushButton("ButtonAssignNode"));
    Placed(dialog, IDCANCEL, QRect(676, 438, 100, 28), new QPushButton("ButtonClose"));
}

// The bound is inclusive: kSearchLatitude is the last column read, and OnAssignNode indexes the
// result with it. The row must exist; callers check for a selected one first.
std::vector<std::string> RowTexts(const CGeneralListCtrl& list, int row)
{
    std::vector<std::string> texts;
    for (int column = 0; column <= kSearchLatitude; ++column)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

} // namespace

void RegisterSearchAddressForm()
{
    RegisterDialogForm(CDlgSearchAddress::kTemplateId, BuildSearchAddressForm);
}

CDlgSearchAddress::CDlgSearchAddress(QWidget* parent) : CGeneralDlg(kTemplateId, parent)
{
    // Only a default: the member is public, so a caller can put another opener in its place or
    // empty it, which OnWebMap tests for.
    openPage = [](const std::string& page) { OpenWithAssociatedProgram(page); };
}

void CDlgSearchAddress::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Text(exchange, kCountryId, m_country);
    DDX_Text(exchange, kPostcodeId, m_postcode);
    DDX_Text(exchange, kCityId, m_city);
    DDX_Text(exchange, kAddressId, m_address);
    DDX_Text(exchange, kCoordinatesId, m_coordinates);
}

bool CDlgSearchAddress::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kResultsId));
    if (list == nullptr)
        return true;
    // Rows are filled and read by position, so this order has to agree with the cells
    // AddressSearchRow returns and with the kSearch column constants.
    list->SetColumns({{2, 0, 0, "Country"},
                      {5, 0, 0, "PostCode"},
                      {10, 0, 0, "City"},
                      {6, 0, 0, "Suburb"},
                      {19, 0, 0, "Street"},
                      {4, 0, 0, "Number"},
                      {7, 0, 0, "Longitude"},
                      {7, 0, 0, "Latitude"}});
    list->FitColumnsToWidth();
    // The connection belongs to the selection model the list has at this moment. Giving the view
    // another model later would replace that object and end the calls to OnResultChanged.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnResultChanged(); });
    return true;
}

void CDlgSearchAddress::showEvent(QShowEvent* event)
{
    CGeneralDlg::showEvent(event);
    // The country starts again from the user's parameter at each show, while the other members go
    // back to their controls as they are.
    m_country = CountryShortCode(UserParameters().CountryIDC);
    UpdateData(false);
    UpdateControls();
}

bool CDlgSearchAddress::OnCommand(int id)
{
    switch (id) {
    // IDOK is the search button here. It is handled without reaching the base class, so a search
    // does not close the window.
    case IDOK:
        OnSearch();
        return true;
    case kAssignId:
        OnAssignNode();
        return true;
    case kWebMapId:
        OnWebMap();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgSearchAddress::SetAddress(const std::string& country, const std::string& postcode,
                                   const std::string& city, const std::string& street,
                                   const std::string& suburb)
{
    m_country = country;
    m_postcode = postcode;
    m_city = city;
    m_address = street;
    m_suburb = suburb;
    // OnSearch prefers a coordinate pair to the address, so a pair left from earlier would hide
    // the address just set.
    m_coordinates.clear();
    UpdateData(false);
}

void CDlgSearchAddress::OnSearch()
{
    UpdateData(true);
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kResultsId));
    if (list == nullptr)
        return;
    // Emptied before the input is checked, so after a refused pair or a search without hits no old
    // candidate is left to assign.
    list->DeleteAllRows();
    CLocatorPossibleLocations found;
    // Any text in the coordinates field decides the search: the geocoder is not asked, even when
    // the address fields are filled. With neither a pair nor a geocoder the list stays empty.
    if (!m_coordinates.empty()) {
        // The text stays as typed, so a later search or a reopened dialog reads the same pair.
        const std::optional<TLocatorData> typed = ParseCoordinateCandidate(m_coordinates);
        // An unreadable pair gives no value. The user then gets a warning, the focus returns to
        // the field and the search ends with an empty list.
        if (!typed) {
            trv::GetUserPrompt().ShowMessage("InvalidCoordinates",
                                             TranslateFormat("InvalidCoordinates", m_coordinates),
                                             trv::MessageKind::Warning);
            if (QWidget* field = GetDlgItem(kCoordinatesId))
                field->setFocus();
            UpdateControls();
            return;
        }
        // A typed pair joins the same path as geocoder hits: it makes one candidate, hence one
        // row, which is selected below without a click.
        found.candidates.push_back(*typed);
    } else if (m_geocoder != nullptr) {
        m_geocoder->SearchAddressAndFillPossibles(m_country, m_postcode, m_city, "", m_address,
                                                  found);
    }
    for (const TLocatorData& candidate : found.candidates)
        list->AddRowFromArray(AddressSearchRow(candidate), 0xFFFFFFFF, 0xFFFFFFFF);
    // A single hit leaves nothing to choose, and selecting it also triggers OnResultChanged, which
    // shows it on the map. With two or more rows the user picks.
    if (list->GetItemCount() == 1)
        list->SelectAndShowRow(0);
    UpdateControls();
}

void CDlgSearchAddress::OnResultChanged()
{
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kResultsId));
    // -1 stands for both a missing list and no selected row, so a row of 0 or more also proves
    // that the list pointer can be used.
    const int row = list ? list->GetFirstSelectedRow() : -1;
    if (row >= 0 && m_map != nullptr)
        m_label = ShowSearchRowOnMap(RowTexts(*list, row), *m_map);
    UpdateControls();
}

// The order of the tests matters: the list is checked before its row is asked for, and
// locatorReady is checked for being set before it is called, because calling an empty
// std::function throws.
bool CDlgSearchAddress::CanAssign() const
{
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kResultsId));
    return list != nullptr && list->GetFirstSelectedRow() >= 0 && locatorReady && locatorReady() &&
           assignToLocator;
}

void CDlgSearchAddress::UpdateControls()
{
    if (QWidget* assign = GetDlgItem(kAssignId))
        assign->setEnabled(CanAssign());
    // The web map needs an endpoint but no selected row, since its query can also come from the
    // typed fields.
    if (QWidget* web = GetDlgItem(kWebMapId))
        web->setEnabled(!webMapEndpoint.empty());
}

void CDlgSearchAddress::OnAssignNode()
{
    // Asked again because the locator's state can change after the button was last enabled.
    // Passing this test also guarantees the list, the row and the callback used below.
    if (!CanAssign())
        return;
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kResultsId));
    const std::vector<std::string> row = RowTexts(*list, list->GetFirstSelectedRow());
    // Longitude goes first, the reverse of the "latitude,longitude" order in which a pair is
    // typed.
    assignToLocator(CellNumber(row[kSearchLongitude]), CellNumber(row[kSearchLatitude]));
}

void CDlgSearchAddress::OnWebMap()
{
    // Takes the fields as they stand now, so the page can be opened for text that was never
    // searched.
    UpdateData(true);
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kResultsId));
    const int row = list ? list->GetFirstSelectedRow() : -1;
    std::vector<std::string> selected;
    if (row >= 0)
        selected = RowTexts(*list, row);
    // The null pointer tells WebMapQuery that no row is selected, which an empty vector would not
    // say as plainly.
    const std::string page =
        WebMapUrl(webMapEndpoint, WebMapQuery(m_address, m_postcode, m_city, m_coordinates,
                                              row >= 0 ? &selected : nullptr));
    if (!page.empty() && openPage)
        openPage(page);
}
