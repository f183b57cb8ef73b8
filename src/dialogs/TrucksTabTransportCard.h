#pragma once

#include "dialogs/LocationFields.h"
#include "dialogs/TrucksTab.h"
#include "model/Locations.h"

class QDialog;

// The transport card of a pair: its kind, the province of a regional card, the home location
// and radius of a local card, and an international card with its country. Check reads and
// refuses; Save writes what Check read.
class CTrucksTabTransportCard : public CTrucksTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 1808;
    enum ControlId
    {
        kCountryId = 1440,
        kCheckId = 1658,
        kProvinceId = 1664,
        kCardTypeId = 1846,
        kInternationalId = 1913,
        kRadiusId = 1021,
        kCardHeadingId = 2177,
        kInternationalHeadingId = 2178,
    };

    CTrucksTabTransportCard();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;
    void UpdateControls() override;

    // Enables and empties the fields as the card type asks.
    void ApplyCardType();

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    int m_cardType = 0;
    int m_province = -1;
    int m_radius = 0;
    int m_international = 0;
    int m_country = -1;
    TLocationData m_location;
    CLocationFields m_fields;
};

// The transport card page's form.
void BuildTrucksTabTransportCardForm(QDialog& dialog);
TLocationFieldIds TransportCardLocationIds();
