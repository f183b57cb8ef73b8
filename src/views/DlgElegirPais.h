#pragma once

#include "controls/GeneralDlg.h"
#include "model/MapCountries.h"

#include <string>
#include <vector>

class QComboBox;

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
