#pragma once

#include "controls/GeneralDlg.h"

#include <string>
#include <vector>

class QComboBox;

// One country the map data offers: its name and its id (the international dialling code).
struct TMapCountry
{
    std::string name;
    int id = 0;
};

// The countries of section "Paises" of a map's "Map.ini", in file order. A line without "=" is
// an empty name whose id is the number the whole line starts with. Empty when the file or the
// section is missing.
std::vector<TMapCountry> ReadMapCountries(const std::string& mapIniFile);
// "Mapa.geo/Map.ini" under the map data folder; empty when no map data folder is configured.
std::string MapCountriesFile();

// Asks once which country's map the program works with and stores the choice in "CountryIDC"
// of the main parameters. Escape does not leave it: a country must be chosen.
class CDlgElegirPais : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 700;
    static constexpr int kCountriesId = 2053;
    static constexpr int kDefaultCountry = 34;

    explicit CDlgElegirPais(QWidget* parent = nullptr);

    // Runs the choice: without countries to offer, the default is stored at once and nothing is
    // shown. IDOK, or IDCANCEL when the window was closed without a choice.
    int Choose();
    // The ids parallel to the list's items.
    const std::vector<int>& CountryIds() const { return m_countryIds; }
    QComboBox* Countries() const;

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::vector<int> m_countryIds;
    bool m_endedAtOnce = false;
};

void BuildElegirPaisForm(QDialog& dialog);
