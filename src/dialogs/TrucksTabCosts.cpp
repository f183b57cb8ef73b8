/*
 * Moves a pair's cost figures and fare texts between the model and a page of edits. Load copies
 * them from the pair and its driver, trailer and truck into the members and from there into the
 * controls. Check and Save read the controls back through UpdateData, which runs DoDataExchange,
 * and Save then writes the members to the same objects. One index order ties each entry of m_costs
 * to its edit, so loading, reading and saving must agree on it. The form builder creates the
 * controls that the page later looks up by id.
 */
#include "dialogs/TrucksTabCosts.h"

#include "KLV/AppGlobals.h"
#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The position in this list is the index into m_costs, so a reordering must also change the three
// constants below and DriverCosts. The night cost, for example, is entry 4: kFirstDriverCost (2)
// plus its place 2 among the driver's costs.
constexpr int kCostsEditIds[6] = {
    CTrucksTabCosts::kKmCostId,     CTrucksTabCosts::kFixedCostId,
    CTrucksTabCosts::kHourlyCostId, CTrucksTabCosts::kExtraHourlyCostId,
    CTrucksTabCosts::kNightCostId,  CTrucksTabCosts::kLunchCostId};
constexpr int kKmCost = 0;
constexpr int kFixedCost = 1;
constexpr int kFirstDriverCost = 2;

// The driver's four costs in the page's order.
float* DriverCosts(CDriver& driver, int index)
{
    float* costs[4] = {&driver.hourlyCost, &driver.extraHourlyCost, &driver.nightCost,
                       &driver.lunchCost};
    // The index must lie in 0..3. Load reads and Save writes through this same pointer table, so
    // the two cannot disagree on the order.
    return costs[index];
}

} // namespace

CTrucksTabCosts::CTrucksTabCosts() : CTrucksTab(kTemplateId) {}

bool CTrucksTabCosts::OnInitDialog()
{
    CTrucksTab::OnInitDialog();
    const CUserParameters& parameters = UserParameters();
    if (parameters.UsarCosteForResourceUsedComoMinimo != 0)
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kFixedCostLabelId)))
            label->setText(QString::fromStdString(Translate("MinimumCost")));
    // Hidden fare edits are still loaded and read back, so a pair's fare identifiers survive a
    // save while the Fares parameter is off.
    for (int id : {kFareIdLabelId, kFareIdId, kFareSubIdLabelId, kFareSubIdId})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(parameters.Fares != 0);
    if (!trv::HasCompanyFile())
        if (auto* heading = qobject_cast<QGroupBox*>(GetDlgItem(kVehicleTrailerHeadingId)))
            heading->setTitle(QString::fromStdString(Translate("FixedVehicleTrailer")));
    for (int id : kCostsEditIds)
        ApplyNumberFormat(qobject_cast<CFormatEdit*>(GetDlgItem(id)),
                          TrevantorVariables().m_numberFormat2);
    return true;
}

void CTrucksTabCosts::Load(void* record)
{
    const auto* pair = static_cast<const CLorryDriver*>(record);
    if (pair == nullptr)
        return;
    // A pair without a driver shows zeros here; a missing truck or trailer likewise gives a zero
    // km cost and empty fare texts.
    for (int k = 0; k < 4; ++k)
        m_costs[kFirstDriverCost + k] =
            pair->driver != nullptr ? *DriverCosts(*pair->driver, k) : 0.0;
    m_costs[kFixedCost] = pair->costForResourceUsed;
    const CTrailer* trailer = pair->GetTrailer();
    m_fareId = trailer != nullptr ? trailer->fareId : std::string();
    m_fareSubId = trailer != nullptr ? trailer->fareSubId : std::string();
    const CTruck* truck = pair->GetTruck();
    m_costs[kKmCost] = truck != nullptr ? truck->kmCost : 0.0;
    // The figures are put into their edits here because DoDataExchange handles them only on the
    // way back from the controls.
    for (int k = 0; k < 6; ++k)
        if (auto* edit = qobject_cast<CFormatEdit*>(GetDlgItem(kCostsEditIds[k])))
            edit->SetValueAndRemember(m_costs[k]);
    UpdateData(false);
    ClearFlags();
}

void CTrucksTabCosts::DoDataExchange(CDataExchange& exchange)
{
    CTrucksTab::DoDataExchange(exchange);
    DDX_Text(exchange, kFareIdId, m_fareId);
    DDX_Text(exchange, kFareSubIdId, m_fareSubId);
    // The fare texts above travel in both directions, the figures only from the edits into
    // m_costs. An edit that is not found leaves its old figure in place.
    if (exchange.saveAndValidate)
        for (int k = 0; k < 6; ++k)
            if (auto* edit = qobject_cast<CFormatEdit*>(GetDlgItem(kCostsEditIds[k])))
                m_costs[k] = edit->GetValue();
}

bool CTrucksTabCosts::Check()
{
    return UpdateData(true);
}

bool CTrucksTabCosts::Save(void* record)
{
    auto* pair = static_cast<CLorryDriver*>(record);
    // Nothing has been written to the pair yet when this refuses, so a failed read leaves the
    // record as it was.
    if (pair == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    // The driver's figures go into the driver object itself, so another pair holding the same
    // driver sees them too. Without a driver they are skipped.
    if (pair->driver != nullptr)
        for (int k = 0; k < 4; ++k)
            *DriverCosts(*pair->driver, k) = static_cast<float>(m_costs[kFirstDriverCost + k]);
    pair->costForResourceUsed = static_cast<float>(m_costs[kFixedCost]);
    if (CTrailer* trailer = pair->GetTrailer()) {
        trailer->fareId = m_fareId;
        // The sub-identifier shown and typed here is stored with its identifier.
        trailer->fareSubId = m_fareSubId;
        // The pair's km cost is the truck's alone.
        trailer->kmCost = 0;
    }
    if (CTruck* truck = pair->GetTruck())
        truck->kmCost = static_cast<float>(m_costs[kKmCost]);
    return true;
}

// ---- The form ------------------------------------------------------------------------------

void BuildTrucksTabCostsForm(QDialog& dialog)
{
    using Page = CTrucksTabCosts;
    dialog.resize(576, 400);
    Placed(dialog, Page::kResourceHeadingId, QRect(4, 2, 568, 132), new QGroupBox("Resource"));
    // The box stays hidden, yet it must exist for OnInitDialog to find it by its id.
    Placed(dialog, Page::kVehicleTrailerHeadingId, QRect(300, 2, 10, 10),
           new QGroupBox("VehicleTrailer"))
        ->hide();
    const struct
    {
        int label;
        const char* caption;
        int edit;
        int top;
    } rows[] = {
        {9260, "KmCost:", Page::kKmCostId, 22},
        {Page::kFixedCostLabelId, "FixedCost:", Page::kFixedCostId, 48},
        {Page::kFareIdLabelId, "FareID:", Page::kFareIdId, 74},
        {Page::kFareSubIdLabelId, "FareSubID:", Page::kFareSubIdId, 100},
        {9261, "HourlyCost:", Page::kHourlyCostId, 160},
        {9262, "ExtraHourlyCost:", Page::kExtraHourlyCostId, 186},
        {Page::kNightCostLabelId, "NightCost:", Page::kNightCostId, 212},
        {Page::kLunchCostLabelId, "LunchCost:", Page::kLunchCostId, 238},
    };
    for (const auto& row : rows) {
        Placed(dialog, row.label, QRect(12, row.top, 150, 20), new QLabel(row.caption));
        // The fares are free text. A cost row needs a CFormatEdit, since Load and DoDataExchange
        // cast to that type and would pass over a plain QLineEdit.
        QLineEdit* edit = row.edit == Page::kFareIdId || row.edit == Page::kFareSubIdId
                              ? new QLineEdit
                              : new CFormatEdit;
        Placed(dialog, row.edit, QRect(166, row.top, 120, 22), edit);
    }
    // The box spans 140 to 268 and so encloses the four driver rows, the last of which runs from
    // 238 to 260.
    Placed(dialog, Page::kDriverHeadingId, QRect(4, 140, 568, 128), new QGroupBox("Driver"));
}
