#pragma once

#include "controls/GeneralDlg.h"

#include <functional>
#include <string>

class CLocatorGeocoder;
class MapMarkerSink;

// Looks an address or a "latitude,longitude" pair up, shows a candidate on the map, opens it
// in the web map and hands its position to the locator's selected entries.
class CDlgSearchAddress : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 589;
    static constexpr int kCountryId = 1696;
    static constexpr int kPostcodeId = 1697;
    static constexpr int kCityId = 1643;
    static constexpr int kAddressId = 1700;
    static constexpr int kCoordinatesId = 1702;
    static constexpr int kWebMapId = 2019;
    static constexpr int kResultsId = 1701;
    static constexpr int kAssignId = 1703;

    explicit CDlgSearchAddress(QWidget* parent = nullptr);

    // What the dialog works with; any may stay unset.
    void SetGeocoder(CLocatorGeocoder* geocoder) { m_geocoder = geocoder; }
    void SetMap(MapMarkerSink* map) { m_map = map; }
    // The locator pane is visible and its list has a selected entry.
    std::function<bool()> locatorReady;
    // The locator's assignment of a position (longitude, latitude).
    std::function<void(double, double)> assignToLocator;
    // Opens a web page; OpenWithAssociatedProgram by default.
    std::function<void(const std::string&)> openPage;
    std::string webMapEndpoint;

    void SetAddress(const std::string& country, const std::string& postcode,
                    const std::string& city, const std::string& street, const std::string& suburb);
    void OnSearch();
    void OnResultChanged();
    void OnAssignNode();
    void OnWebMap();

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

  protected:
    void DoDataExchange(CDataExchange& exchange) override;
    void showEvent(QShowEvent* event) override;

  private:
    bool CanAssign() const;

    std::string m_postcode;
    std::string m_country;
    std::string m_city;
    std::string m_address;
    std::string m_suburb;
    std::string m_label;
    std::string m_coordinates;
    CLocatorGeocoder* m_geocoder = nullptr;
    MapMarkerSink* m_map = nullptr;
};

void RegisterSearchAddressForm();
