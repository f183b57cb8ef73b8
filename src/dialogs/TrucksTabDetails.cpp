/*
 * Shows and saves who and what a pair consists of: identity, capacities, depots and driver. Load
 * fills the members and remembers the driver's number, name and id and the depot's code; Save
 * compares against these to decide whether to link another driver or to locate the depot again.
 * Reading the controls goes through UpdateData and DoDataExchange, and must succeed before Save
 * touches the record. When the deactivated state changes and an engine exists, Save works under
 * the plan's step lock and ends by updating the engine's data.
 */
#include "dialogs/TrucksTabDetails.h"

#include "KLV/AppGlobals.h"
#include "KLV/TomTomWork.h"
#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "controls/GeneralPageContainerDlg.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"
#include "routing/NodesCheck.h"
#include "routing/RoutingContext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kDetailsCapacityIds[3] = {CTrucksTabDetails::kCapacity1Id,
                                        CTrucksTabDetails::kCapacity2Id,
                                        CTrucksTabDetails::kCapacity3Id};

// The step lock of the details' save, taken only when the deactivated state changes.
class DetailsStepScope
{
  public:
    // A null plan makes the whole scope do nothing, which lets Save declare it unconditionally.
    // The name is kept as a pointer, so it must outlive the scope, as a string literal does.
    DetailsStepScope(CRecordEditorPlan* plan, const char* name) : m_plan(plan), m_name(name)
    {
        if (m_plan != nullptr)
            m_plan->EnterStepLock(m_name);
    }
    ~DetailsStepScope()
    {
        if (m_plan != nullptr)
            m_plan->LeaveStepLock(m_name);
    }
    // A copy would leave the step lock a second time when it is destroyed.
    DetailsStepScope(const DetailsStepScope&) = delete;
    DetailsStepScope& operator=(const DetailsStepScope&) = delete;

  private:
    CRecordEditorPlan* m_plan;
    const char* m_name;
};

} // namespace

TLocationFieldIds TruckDepotIds()
{
    TLocationFieldIds ids;
    ids.code = 1005;
    ids.name = 1007;
    ids.town = 1010;
    ids.postcode = 1020;
    ids.street = 1647;
    ids.check = 1282;
    ids.extraText = 1026;
    return ids;
}

TLocationFieldIds TruckEndDepotIds()
{
    TLocationFieldIds ids;
    ids.code = 1006;
    ids.name = 1008;
    ids.town = 1011;
    ids.postcode = 1021;
    ids.street = 1649;
    ids.extraText = 1940;
    return ids;
}

CTrucksTabDetails::CTrucksTabDetails() : CTrucksTab(kTemplateId) {}

bool CTrucksTabDetails::OnInitDialog()
{
    CTrucksTab::OnInitDialog();
    for (int id : kDetailsCapacityIds)
        ApplyNumberFormat(qobject_cast<CFormatEdit*>(GetDlgItem(id)),
                          TrevantorVariables().m_numberFormat1);
    // The bindings must be in place before Load, which fills the address controls through these
    // two objects.
    m_depotFields.Bind(&m_depot, this, TruckDepotIds());
    m_endDepotFields.Bind(&m_endDepot, this, TruckEndDepotIds());
    // Without a company file the identity is the fixed resource's.
    if (!trv::HasCompanyFile()) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kNameLabelId)))
            label->setText(QString::fromStdString(Translate("FixedResourceName")));
        if (auto* heading = qobject_cast<QGroupBox*>(GetDlgItem(kVehicleHeadingId)))
            heading->setTitle(QString::fromStdString(Translate("FixedVehicleTrailer")));
        QWidget* code = GetDlgItem(kTruckCodeId);
        if (const QWidget* capacity = GetDlgItem(kCapacity1Id); code != nullptr && capacity)
            code->resize(capacity->width(), code->height());
    }
    if (QWidget* gps = GetDlgItem(kGpsId))
        gps->setEnabled(bTomTomWorkEnabled != 0);
    // Qt sends clicked when the user acts on the box, not when code calls setChecked, so loading a
    // record does not count as a toggle.
    if (auto* deactivated = qobject_cast<QCheckBox*>(GetDlgItem(kDeactivatedId)))
        connect(deactivated, &QCheckBox::clicked, this, [this] {
            if (Host() != nullptr)
                Host()->MarkStateToggled();
            SetModified(true);
        });
    return true;
}

void CTrucksTabDetails::UpdateControls()
{
    const CUserParameters& parameters = UserParameters();
    const bool quantities = parameters.QuantitiesControl != 0;
    // With tanks carried in bulk the second capacity is their sum.
    const bool tanksInBulk = parameters.Tanks != 0 && Host() != nullptr && Host()->TanksInBulk();
    // With quantities controlled and tanks in bulk, the first capacity can be edited and the
    // second is greyed. Without quantities control both are greyed; the third capacity is not
    // touched here.
    const std::pair<int, bool> states[] = {{kCapacity1Id, quantities},
                                           {kCapacity2Id, quantities && !tanksInBulk}};
    for (const auto& [id, enabled] : states)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
}

void CTrucksTabDetails::ShowIdentity()
{
    // The choice rests on the members, not on the controls, so Load must have set the codes and
    // plates before this runs.
    const TIdentityShown shown =
        IdentityShown(m_truckCode, m_truckPlate, m_trailerCode, m_trailerPlate);
    const std::pair<int, bool> visible[] = {{kTruckCodeId, shown.truckCode},
                                            {kTruckPlateId, true},
                                            {kTrailerCodeId, shown.trailerCode},
                                            {kTrailerPlateId, shown.trailerPlate}};
    // A new record is typed in; a stored one's identity is only shown.
    for (const auto& [id, shownNow] : visible)
        if (QWidget* edit = GetDlgItem(id)) {
            edit->setVisible(shownNow || IsNewRecord());
            edit->setEnabled(IsNewRecord());
        }
}

// ---- Loading, checking, saving -------------------------------------------------------------

void CTrucksTabDetails::Load(void* record)
{
    const auto* pair = static_cast<const CLorryDriver*>(record);
    if (pair == nullptr)
        return;
    m_deactivated = (pair->flags & PAIR_DEACTIVATED) != 0 ? 1 : 0;
    const CTrailer* trailer = pair->GetTrailer();
    // A pair without a trailer shows three zero capacities.
    for (int k = 0; k < 3; ++k)
        m_capacities[k] = trailer != nullptr ? trailer->capacity[k] : 0.0;
    m_truckCode = pair->GetTruckCode();
    m_truckPlate = pair->GetTruckPlate();
    m_trailerCode = pair->GetTrailerCode();
    m_trailerPlate = pair->GetTrailerPlate();
    ShowIdentity();
    const CTruck* truck = pair->GetTruck();
    // The page works on copies of the truck's two depots; the truck sees an edit only when
    // SaveDepots copies them back. Without a truck both start empty.
    m_depot = truck != nullptr ? truck->base : TLocationData();
    m_endDepot = truck != nullptr ? truck->endBase : TLocationData();
    // SaveDepots looks up the depot's point again only when the code differs from this one.
    m_loadedDepotCode = m_depot.code;
    m_depotFields.Load();
    m_endDepotFields.Load();
    // The loaded values stay beside the editable ones: a different number makes RelinkDriver look
    // for another driver, and an unchanged name tells Save that none was typed.
    m_driverName = m_loadedDriverName = pair->GetDriverName();
    m_driverCode = m_loadedDriverCode = pair->GetDriverCode();
    m_loadedDriverId = pair->driver != nullptr ? pair->driver->id : std::string();
    m_gpsId = pair->gpsId;
    for (int k = 0; k < 3; ++k)
        if (auto* edit = qobject_cast<CFormatEdit*>(GetDlgItem(kDetailsCapacityIds[k])))
            edit->SetValueAndRemember(m_capacities[k]);
    // This puts the texts and the deactivated box into the controls; the capacities were set just
    // above, because the exchange only reads those back.
    UpdateData(false);
    ClearFlags();
    UpdateControls();
}

void CTrucksTabDetails::DoDataExchange(CDataExchange& exchange)
{
    CTrucksTab::DoDataExchange(exchange);
    DDX_Check(exchange, kDeactivatedId, m_deactivated);
    DDX_Text(exchange, kTruckCodeId, m_truckCode);
    DDX_Text(exchange, kTruckPlateId, m_truckPlate);
    DDX_Text(exchange, kTrailerCodeId, m_trailerCode);
    DDX_Text(exchange, kTrailerPlateId, m_trailerPlate);
    DDX_Text(exchange, kGpsId, m_gpsId);
    DDX_Text(exchange, kDriverCodeId, m_driverCode);
    DDX_Text(exchange, kDriverNameId, m_driverName);
    // The length limits come after the DDX_Text calls, so on reading they test the texts just
    // fetched. The widths come from the definitions under these keys.
    DDV_MaxChars(exchange, kDriverNameId, TruckTextWidth("DRIVER_NAME"));
    DDV_MaxChars(exchange, kDriverCodeId, TruckTextWidth("DRIVER_CODE"));
    m_depotFields.Exchange(exchange);
    m_endDepotFields.Exchange(exchange);
    if (exchange.saveAndValidate)
        for (int k = 0; k < 3; ++k)
            if (auto* edit = qobject_cast<CFormatEdit*>(GetDlgItem(kDetailsCapacityIds[k])))
                m_capacities[k] = edit->GetValue();
}

bool CTrucksTabDetails::Check()
{
    return UpdateData(true);
}

bool CTrucksTabDetails::Save(void* record)
{
    auto* pair = static_cast<CLorryDriver*>(record);
    if (pair == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    CRecordEditorPlan* plan = Plan();
    // This compares with the pair's flag before the flag is overwritten below; any later and the
    // two would be equal.
    const bool toggled = plan != nullptr && plan->HasEngine() &&
                         m_deactivated != ((pair->flags & PAIR_DEACTIVATED) != 0 ? 1 : 0);
    // The lock is held until Save returns, so it covers the changes to the pair and the engine
    // update at the end.
    const DetailsStepScope lock(toggled ? plan : nullptr, "CTrucksTabDetails::Save");
    // Only the deactivated bit is set or cleared here; the other flag bits pass through unchanged.
    pair->flags = m_deactivated ? pair->flags | PAIR_DEACTIVATED : pair->flags & ~PAIR_DEACTIVATED;
    pair->UpdateFlags(0);
    pair->deactivated = m_deactivated;
    // For a stored record the identity edits are disabled, so the loaded texts go back as they
    // were; for a new record they hold what was typed.
    if (CTruck* truck = pair->GetTruck()) {
        truck->plate = m_truckPlate;
        truck->code = m_truckCode;
    }
    if (CTrailer* trailer = pair->GetTrailer()) {
        trailer->plate = m_trailerPlate;
        trailer->code = m_trailerCode;
        for (int k = 0; k < 3; ++k)
            trailer->capacity[k] = static_cast<float>(m_capacities[k]);
    }
    // A driver found by the number keeps his name unless another one was typed: the name
    // shown belonged to the driver before.
    const bool keepName = RelinkDriver(*pair) && m_driverName == m_loadedDriverName;
    if (pair->driver != nullptr) {
        // Say the page showed number 12 with the name Ana, and 15, listed as Luis, is typed. If
        // the name edit still reads Ana, Luis keeps his name; if it was changed to Eva, driver 15
        // is renamed Eva.
        if (!keepName)
            pair->driver->name = m_driverName;
        pair->driver->code = m_driverCode;
    }
    m_loadedDriverName = pair->GetDriverName();
    pair->gpsId = m_gpsId;
    SaveDepots(*pair);
    // This id was remembered by Load, or by RelinkDriver when the driver changed, so a newly
    // linked driver gets his own id and not that of the driver before.
    if (pair->driver != nullptr)
        pair->driver->id = m_loadedDriverId;
    // The engine is updated last, once the flags, capacities, driver and depots are all in the
    // pair.
    if (toggled)
        plan->UpdateEngineData();
    return true;
}

bool CTrucksTabDetails::RelinkDriver(CLorryDriver& pair)
{
    // An unchanged number leaves the link alone, and the false result lets Save write the name as
    // typed.
    if (m_driverCode == m_loadedDriverCode)
        return false;
    CDrivers& drivers = Resources().drivers;
    CDriver* driver = drivers.FindDriver(m_driverCode);
    const bool created = driver == nullptr;
    // An unknown number creates a driver with the typed number and name. His index is the last
    // position: if the list grows from 5 to 6 drivers, it is 5.
    if (created) {
        driver = drivers.AddNew();
        driver->index = drivers.GetSize() - 1;
        driver->code = m_driverCode;
        driver->name = m_driverName;
    }
    // The pair's use moves to the driver it now holds.
    if (pair.driver != nullptr && pair.driver->useCount > 0)
        --pair.driver->useCount;
    // If the driver before served two pairs, his count falls from 2 to 1 while this one rises by
    // one. The test above keeps a count from going below zero.
    ++driver->useCount;
    pair.driver = driver;
    // The fields are calculated before the id is remembered below, so m_loadedDriverId holds what
    // this call leaves.
    if (created)
        driver->CalculateFields(pair.row);
    // With the new number remembered, saving again without a change returns at the first test and
    // neither counts the driver twice nor creates another.
    m_loadedDriverCode = m_driverCode;
    m_loadedDriverId = driver->id;
    return !created;
}

void CTrucksTabDetails::LocateDepot()
{
    CSchNodesList& nodes = RoutingContext().nodes;
    // The code is upper-cased for the search, so a typed "ab1" looks for "AB1". When no node is
    // found, the depot keeps the coordinates it has.
    if (const TCollectedLocation* node =
            nodes.Collected().Find(kLocationBase, trv::ToUpper(m_depot.code))) {
        m_depot.coordinates.longitude = node->coordinates.longitude;
        m_depot.coordinates.latitude = node->coordinates.latitude;
    }
    // This runs after the coordinates were taken over, because the search is given the whole
    // depot.
    m_depot.nodeIndex = nodes.FindNode(m_depot);
}

void CTrucksTabDetails::SaveDepots(CLorryDriver& pair)
{
    m_depotFields.ResetIfChanged();
    if (m_depot.code != m_loadedDepotCode) {
        // The plan checks its nodes before LocateDepot searches them; without a plan the search
        // uses the nodes as they stand.
        if (CRecordEditorPlan* plan = Plan())
            plan->CheckNodes();
        LocateDepot();
        m_loadedDepotCode = m_depot.code;
    }
    m_endDepotFields.ResetIfChanged();
    // The driver's base follows the truck's depot shown on the page, and is written even when the
    // pair has no truck.
    if (pair.driver != nullptr)
        pair.driver->base.CopyFields(m_depot, false);
    if (CTruck* truck = pair.GetTruck()) {
        truck->endBase = m_endDepot;
        truck->base = m_depot;
    }
}

// ---- The form ------------------------------------------------------------------------------

void BuildTrucksTabDetailsForm(QDialog& dialog)
{
    using Page = CTrucksTabDetails;
    dialog.resize(576, 400);
    Placed(dialog, Page::kVehicleHeadingId, QRect(4, 2, 568, 104), new QGroupBox("VehicleTrailer"));
    Placed(dialog, Page::kNameLabelId, QRect(12, 22, 110, 20), new QLabel("ResourceName:"));
    Placed(dialog, Page::kTruckCodeId, QRect(126, 22, 100, 22), new QLineEdit);
    Placed(dialog, Page::kTruckPlateId, QRect(230, 22, 100, 22), new QLineEdit);
    Placed(dialog, Page::kTrailerCodeId, QRect(334, 22, 100, 22), new QLineEdit);
    Placed(dialog, Page::kTrailerPlateId, QRect(438, 22, 100, 22), new QLineEdit);
    Placed(dialog, Page::kDeactivatedId, QRect(12, 48, 200, 22), new QCheckBox("DeactivatedLorry"));
    Placed(dialog, 9201, QRect(230, 48, 124, 20), new QLabel("ID_GPS:"));
    Placed(dialog, Page::kGpsId, QRect(358, 48, 180, 22), new QLineEdit);
    const char* capacityCaptions[3] = {"Capacity1:", "Capacity2:", "Capacity3:"};
    // The columns stand 186 apart: captions at 12, 198 and 384, edits at 94, 280 and 466. The last
    // edit ends at 562, inside the box's right edge at 572.
    for (int k = 0; k < 3; ++k) {
        Placed(dialog, 9202 + k, QRect(12 + 186 * k, 76, 80, 20), new QLabel(capacityCaptions[k]));
        Placed(dialog, kDetailsCapacityIds[k], QRect(94 + 186 * k, 76, 96, 22), new CFormatEdit);
    }

    Placed(dialog, Page::kDepotHeadingId, QRect(4, 110, 568, 170), new QGroupBox("Depot"));
    const TLocationFieldIds depot = TruckDepotIds();
    // The town caption is paired with the postcode edit, because the two share a row; the town's
    // own edit is placed after the loop.
    const std::pair<int, const char*> rows[] = {
        {depot.code, "DepotCode:"},  {depot.name, "DepotName:"},        {depot.postcode, "Town:"},
        {depot.street, "Address1:"}, {depot.extraText, "PhoneNumber:"},
    };
    // The captions' column is as wide as the longest caption of the shipped languages.
    int top = 128;
    int label = 9210;
    for (const auto& [id, caption] : rows) {
        Placed(dialog, label++, QRect(12, top, 140, 20), new QLabel(caption));
        // The postcode edit is narrow, ending at 236, to leave room for the town beside it.
        Placed(dialog, id, QRect(156, top, id == depot.postcode ? 80 : 300, 22), new QLineEdit);
        top += 26;
    }
    // The top of 180 is that of the third row, 128 + 2 * 26, so moving or inserting a row above
    // means changing it here as well.
    Placed(dialog, depot.town, QRect(240, 180, 216, 22), new QLineEdit);
    Placed(dialog, depot.check, QRect(440, 128, 100, 24), new QPushButton("ButtonCheck"))->hide();
    // The end depot is carried through unseen.
    const TLocationFieldIds end = TruckEndDepotIds();
    for (int id : {end.code, end.name, end.town, end.postcode, end.street, end.extraText})
        Placed(dialog, id, QRect(0, 0, 10, 10), new QLineEdit)->hide();

    Placed(dialog, Page::kDriverHeadingId, QRect(4, 284, 568, 80), new QGroupBox("Driver"));
    Placed(dialog, 9220, QRect(12, 304, 140, 20), new QLabel("EmployeeNumber:"));
    Placed(dialog, Page::kDriverCodeId, QRect(156, 304, 150, 22), new QLineEdit);
    Placed(dialog, 9221, QRect(12, 330, 140, 20), new QLabel("DriverName:"));
    Placed(dialog, Page::kDriverNameId, QRect(156, 330, 300, 22), new QLineEdit);
}
