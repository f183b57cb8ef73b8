#pragma once

#include "dialogs/TrucksTab.h"

#include <string>

class QDialog;

// The cost figures of a pair: the truck's cost per km, the pair's fixed cost, the trailer's
// fare and the driver's hourly, extra-hour, night and lunch costs.
class CTrucksTabCosts : public CTrucksTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 366;
    enum ControlId
    {
        kKmCostId = 1363,
        kHourlyCostId = 1364,
        kExtraHourlyCostId = 1365,
        kLunchCostId = 1367,
        kFixedCostId = 1368,
        kFareSubIdId = 1370,
        kFareIdId = 1723,
        kNightCostId = 1900,
        kLunchCostLabelId = 1981,
        kNightCostLabelId = 1982,
        kFixedCostLabelId = 1983,
        kFareSubIdLabelId = 1985,
        kFareIdLabelId = 2062,
        kVehicleTrailerHeadingId = 2175,
        kDriverHeadingId = 2177,
        kResourceHeadingId = 2178,
    };

    CTrucksTabCosts();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    // Km cost, fixed cost, hourly, extra-hour, night and lunch costs, in kCostsEditIds order.
    double m_costs[6] = {0, 0, 0, 0, 0, 0};
    std::string m_fareId;
    std::string m_fareSubId;
};

// The costs page's form.
void BuildTrucksTabCostsForm(QDialog& dialog);
