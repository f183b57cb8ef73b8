/*
 * Edits a warehouse's address, opening hours, docks and capacity reduction, either for a warehouse
 * record or for the warehouse inside an order. Load copies the record into members, with
 * m_location as the working copy that the location fields and the opening-hours manager share.
 * DoDataExchange moves texts between the controls and these members and validates them, and Save
 * alone writes them to the record. Leaving the code or name field starts a look-up that can
 * replace the working copy's data.
 */
#include "dialogs/WarehouseTabDetails.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "controls/GeneralPageContainerDlg.h"
#include "dialogs/OrdersTab.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

namespace {

constexpr int kMaxFactoryMinutes = 1440;
// The range starts below zero, which is why the docks edit accepts a minus sign.
constexpr int kMinDocks = -1;
constexpr int kMaxDocks = 50;
constexpr int kMaxReductionPercent = 100;
// Kind of place the look-ups search: loading points.
constexpr int kLoadingPointKind = 1;

// The spin's value goes into its buddy edit.
void BindSpin(CGeneralDlg& page, int spinId, int editId, int minimum, int maximum)
{
    auto* spin = qobject_cast<QScrollBar*>(page.GetDlgItem(spinId));
    if (spin == nullptr)
        return;
    // The range is set before the connection, so a value that it shifts does not overwrite the
    // edit's text.
    spin->setRange(minimum, maximum);
    // The page is the connection's context object, so the link ends with the page and the captured
    // reference cannot dangle. The edit is looked up at each change.
    QObject::connect(spin, &QScrollBar::valueChanged, &page, [&page, editId](int value) {
        if (auto* edit = qobject_cast<QLineEdit*>(page.GetDlgItem(editId)))
            edit->setText(QString::number(value));
    });
}

void AcceptOnly(CGeneralDlg& page, int editId, const char* pattern)
{
    // The edit is the validator's parent and deletes it. The validator matches the whole text, and
    // a pattern such as \d* also accepts an empty one.
    if (auto* edit = qobject_cast<QLineEdit*>(page.GetDlgItem(editId)))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

} // namespace

TLocationFieldIds WarehouseDetailsLocationIds()
{
    using Page = CWarehouseTabDetails;
    // The shared location fields have general names: here firstNumber is the minutes edit and
    // extraText the phone edit. Ids not set here keep their defaults.
    TLocationFieldIds ids;
    ids.code = Page::kCodeId;
    ids.name = Page::kNameId;
    ids.town = Page::kTownId;
    ids.postcode = Page::kPostcodeId;
    ids.street = Page::kStreetId;
    ids.firstNumber = Page::kMinutesId;
    ids.check = Page::kCheckId;
    ids.extraText = Page::kPhoneId;
    return ids;
}

CWarehouseTabDetails::CWarehouseTabDetails() : CWarehouseTab(kTemplateId) {}

// Decides how every later record pointer is cast: to COrder from now on, to CWareHouse otherwise.
// It must therefore be called before the first Load. The host may be null; look-ups then leave the
// order's requirements alone.
void CWarehouseTabDetails::SetOrderMode(COrderPagesHost* host)
{
    m_orderMode = true;
    m_host = host;
}

// Asked again at each data exchange, not just when the dialog opens. While it is false the docks
// edit is not exchanged, so m_docks keeps the loaded value and Save writes that same value back.
bool CWarehouseTabDetails::DocksShown()
{
    const CUserParameters& parameters = UserParameters();
    return parameters.LoadingProblem == 3 && parameters.ControlDocks != 0;
}

bool CWarehouseTabDetails::OnInitDialog()
{
    CWarehouseTab::OnInitDialog();
    // The manager edits the working copy in place, so added or deleted windows reach the record
    // only through Save. The pointer stays valid when Load assigns m_location, since the member
    // itself does not move.
    m_manager.m_timeTable = &m_location.openingHours;
    m_manager.Init(qobject_cast<CGeneralListCtrl*>(GetDlgItem(kWindowListId)), "%H:%M", this);
    BindSpin(*this, kMinutesSpinId, kMinutesId, 0, kMaxFactoryMinutes);
    const TLocationFieldIds ids = WarehouseDetailsLocationIds();
    m_fields.Bind(&m_location, this, ids);
    // Marks the identifying and address fields as relevant controls; the phone, minutes, docks and
    // reduction edits are left out.
    for (int id : {ids.code, ids.name, ids.town, ids.postcode, ids.street})
        SetRelevantControl(id);
    AcceptOnly(*this, kMinutesId, "\\d*");
    AcceptOnly(*this, kDocksId, "-?\\d*");
    AcceptOnly(*this, kCapacityReductionId, "\\d*");
    const bool docks = DocksShown();
    if (docks)
        BindSpin(*this, kDocksSpinId, kDocksId, kMinDocks, kMaxDocks);
    for (int id : {kDocksId, kDocksSpinId, kDocksLabelId})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(docks);
    ConnectCommands();
    return true;
}

void CWarehouseTabDetails::ConnectCommands()
{
    // A button that the form does not have is skipped without an error.
    auto onClick = [this](int id, auto handler) {
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(kAddId, [this] {
        if (m_manager.AddWindow(false) == 1)
            SetModified(true);
        // The first window added enables Edit and Delete; in the same way, deleting the last one
        // disables them.
        UpdateControls();
    });
    // Shared by the Edit button and a double click in the list. Each connection takes a copy, so
    // it may outlive this function.
    auto edit = [this] {
        if (m_manager.EditWindow(false))
            SetModified(true);
    };
    onClick(kEditId, edit);
    onClick(kDeleteId, [this] {
        if (m_manager.DeleteWindows(false) == 1)
            SetModified(true);
        UpdateControls();
    });
    if (auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kWindowListId)))
        connect(list, &CGeneralListCtrl::Notify, this, [edit](int code) {
            if (code == CGeneralListCtrl::kDoubleClickCode)
                edit();
        });
    // editingFinished comes on Enter or when the focus leaves, so the look-up does not run at each
    // key. The flag tells whether to search by code or by name.
    const std::pair<int, bool> lookups[] = {{kCodeId, true}, {kNameId, false}};
    for (const auto& [id, byCode] : lookups)
        if (auto* line = qobject_cast<QLineEdit*>(GetDlgItem(id)))
            connect(line, &QLineEdit::editingFinished, this,
                    [this, byCode = byCode] { LookUpLocation(byCode); });
}

void CWarehouseTabDetails::UpdateControls()
{
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kWindowListId));
    // Edit and Delete depend on the list having rows, not on a row being selected.
    const bool rows = list != nullptr && list->GetItemCount() > 0;
    for (int id : {kEditId, kDeleteId})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(rows);
}

void CWarehouseTabDetails::SetOrderKindCaptions(bool delivery)
{
    // On the warehouse editor's own page the form's neutral headings stay.
    if (!m_orderMode)
        return;
    const std::pair<int, const char*> captions[] = {
        {kDetailsGroupId, delivery ? "FactoryDetailsGroupLoading" : "FactoryDetailsGroupUnloading"},
        {kTimesGroupId, delivery ? "LoadingTimes" : "UnloadingTimes"},
    };
    for (const auto& [id, key] : captions)
        if (auto* group = qobject_cast<QGroupBox*>(GetDlgItem(id)))
            group->setTitle(QString::fromStdString(Translate(key)));
}

// ---- Loading, checking, saving -------------------------------------------------------------

const CWareHouse* CWarehouseTabDetails::WarehouseOf(void* record) const
{
    if (record == nullptr)
        return nullptr;
    // Reads through the order's warehouse handle without calling Edit(), so loading asks for no
    // writable warehouse.
    return m_orderMode ? &*static_cast<COrder*>(record)->wareHouse
                       : static_cast<CWareHouse*>(record);
}

// The writable counterpart of WarehouseOf, for Save. In order mode it goes through Edit(), so call
// it only when a write will follow.
CWareHouse* CWarehouseTabDetails::EditedWarehouseOf(void* record) const
{
    if (record == nullptr)
        return nullptr;
    return m_orderMode ? &static_cast<COrder*>(record)->wareHouse.Edit()
                       : static_cast<CWareHouse*>(record);
}

// Gives the list index that the duplicate check must skip. The container counts records from 1:
// record 3 is index 2. With five warehouses, a new record 6 gives index 5, which is outside the
// list, so the result is -1 and any equal code counts as a duplicate.
int CWarehouseTabDetails::OwnWarehouseIndex() const
{
    const CGeneralPageContainerDlg* container = GetContainer();
    if (m_orderMode || container == nullptr)
        return -1;
    // A new warehouse is past the list until it is appended for its save.
    const int index = container->GetCurrentRecord() - 1;
    return index < ModelContext().wareHouses.GetSize() ? index : -1;
}

void CWarehouseTabDetails::Load(void* record)
{
    const CWareHouse* warehouse = WarehouseOf(record);
    if (warehouse == nullptr)
        return;
    // The copy comes first, because the manager's Fill and the fields' Load both work on
    // m_location.
    m_location = warehouse->location;
    m_manager.Fill();
    m_fields.Load();
    m_docks = warehouse->availableDocks;
    m_capacityReduction = warehouse->capacityReducePercent;
    m_shownCode = m_location.code;
    // Needs m_docks and m_capacityReduction already set, as it writes them into the edits.
    UpdateData(false);
    UpdateControls();
    // Last, so that marks raised while the controls were being filled are dropped.
    ClearFlags();
}

// Serves both directions. The order matters when saving: the fields' exchange must put the typed
// code into m_location before the duplicate check reads it. When loading, the two DDV checks
// called here return at once.
void CWarehouseTabDetails::DoDataExchange(CDataExchange& exchange)
{
    CWarehouseTab::DoDataExchange(exchange);
    if (DocksShown())
        DDX_Text(exchange, kDocksId, m_docks);
    DDX_Text(exchange, kCapacityReductionId, m_capacityReduction);
    DDV_FloatRange(exchange, kCapacityReductionId, m_capacityReduction, 0, kMaxReductionPercent);
    m_fields.Exchange(exchange);
    // An order's own warehouse is not compared with the list, and neither is any code under
    // another LoadingProblem setting.
    if (!m_orderMode && UserParameters().LoadingProblem == 3)
        DDV_UniqueWarehouseCode(exchange, kCodeId, ModelContext().wareHouses, m_location.code,
                                OwnWarehouseIndex());
    m_fields.Validate(exchange);
}

bool CWarehouseTabDetails::Check()
{
    // The exchange writes the typed texts into the working copy only: the record stays.
    return UpdateData(true);
}

bool CWarehouseTabDetails::Save(void* record)
{
    // The exchange comes before EditedWarehouseOf, so refused input neither calls Edit() on an
    // order's warehouse nor clears the flags.
    if (record == nullptr || !UpdateData(true))
        return false;
    CWareHouse* warehouse = EditedWarehouseOf(record);
    ClearFlags();
    // The fields are bound to m_location, so this must precede the copy for its effect to be
    // saved.
    m_fields.ResetIfChanged();
    warehouse->location = m_location;
    warehouse->availableDocks = m_docks;
    warehouse->capacityReducePercent = static_cast<float>(m_capacityReduction);
    m_shownCode = m_location.code;
    return true;
}

// Searches for a loading point by the typed code or name. In order mode the order's requirement
// values go in from the host and, after a result of 1, come back to it; otherwise the look-up
// works on a blank set that is then dropped.
void CWarehouseTabDetails::LookUpLocation(bool byCode)
{
    // A look-up that moves the focus can fire editingFinished again; the flag stops that second
    // call from starting a nested look-up.
    if (m_lookingUp)
        return;
    m_lookingUp = true;
    TRequirementValues requirements;
    // Sized to the definitions, so there is a value for each even when no host fills them.
    requirements.Init(ModelContext().requirementDefinitions.GetSize());
    if (m_orderMode && m_host != nullptr)
        m_host->CopyRequirementValues(requirements);
    const int found = byCode ? m_fields.OnCodeChanged(kLoadingPointKind, &requirements)
                             : m_fields.OnNameChanged(kLoadingPointKind, &requirements);
    // Any other result leaves the window list, the host's requirements and the page's flags as
    // they were.
    if (found == 1) {
        m_manager.m_timeTable = &m_location.openingHours;
        // The opening hours may now be those of the place found, so the list is refilled before
        // UpdateControls counts its rows.
        m_manager.Fill();
        UpdateControls();
        if (m_orderMode && m_host != nullptr)
            m_host->PutRequirementValues(requirements);
        SetModified(true);
        SetRelevantChange();
    }
    m_lookingUp = false;
}

// ---- The form ------------------------------------------------------------------------------

void BuildWarehouseTabDetailsForm(QDialog& dialog)
{
    using Page = CWarehouseTabDetails;
    dialog.resize(576, 400);
    Placed(dialog, Page::kDetailsGroupId, QRect(4, 2, 568, 200), new QGroupBox("FactoryDetails"));
    // One caption and one edit per row. The Town row holds the postcode edit; the town's own edit
    // is placed after the loop on the same line, at 206 + 70 + 4 = 280.
    const struct
    {
        int label;
        const char* caption;
        int id;
        QRect geometry;
    } rows[] = {
        {9401, "FactoryCode:", Page::kCodeId, QRect(206, 20, 160, 22)},
        {9402, "FactoryName:", Page::kNameId, QRect(206, 44, 300, 22)},
        {9403, "Address1:", Page::kStreetId, QRect(206, 68, 300, 22)},
        {9404, "Town:", Page::kPostcodeId, QRect(206, 92, 70, 22)},
        {9405, "PhoneNumber:", Page::kPhoneId, QRect(206, 116, 160, 22)},
        {9406, "TimeInFactoryMin:", Page::kMinutesId, QRect(206, 140, 60, 22)},
    };
    // The captions' column is as wide as the longest caption of the shipped languages.
    for (const auto& row : rows) {
        // The caption takes its top from the edit's geometry, so moving a row means changing one
        // rectangle.
        Placed(dialog, row.label, QRect(12, row.geometry.top(), 190, 20), new QLabel(row.caption));
        Placed(dialog, row.id, row.geometry, new QLineEdit);
    }
    Placed(dialog, Page::kTownId, QRect(280, 92, 226, 22), new QLineEdit);
    // Touches the right edge of its edit, 206 + 60 = 266. A vertical QScrollBar has its minimum at
    // the top; inverted, larger numbers are upwards.
    Placed(dialog, Page::kMinutesSpinId, QRect(266, 140, 16, 22), new QScrollBar)
        ->setInvertedAppearance(true);
    Placed(dialog, Page::kDocksLabelId, QRect(300, 140, 150, 20), new QLabel("AvailableDocks:"));
    Placed(dialog, Page::kDocksId, QRect(452, 140, 44, 22), new QLineEdit);
    // Shares the docks' visibility with the label and edit: OnInitDialog shows or hides all three
    // together.
    Placed(dialog, Page::kDocksSpinId, QRect(496, 140, 16, 22), new QScrollBar)
        ->setInvertedAppearance(true);
    // Long in both languages: on two lines.
    auto* reduction = new QLabel("ReduccionCapacidadVehiculos");
    reduction->setWordWrap(true);
    Placed(dialog, 9407, QRect(12, 166, 190, 32), reduction);
    Placed(dialog, Page::kCapacityReductionId, QRect(206, 166, 60, 22), new QLineEdit);
    // Kept for the form's sake; the page never shows them.
    Placed(dialog, Page::kCheckId, QRect(484, 20, 80, 24), new QPushButton("ButtonCheck"))->hide();
    Placed(dialog, Page::kMoreId, QRect(340, 20, 24, 22), new QPushButton(QStringLiteral("...")))
        ->hide();
    Placed(dialog, Page::kWarningId, QRect(484, 48, 80, 20), new QLabel("Warning"))->hide();
    Placed(dialog, Page::kFreeId, QRect(484, 72, 80, 24), new QPushButton("ButtonFree"))->hide();

    // Starts 4 below the details group, which ends at 2 + 200 = 202. SetOrderKindCaptions retitles
    // both groups in order mode.
    Placed(dialog, Page::kTimesGroupId, QRect(4, 206, 568, 180), new QGroupBox("OpeningTimes"));
    Placed(dialog, Page::kWindowListId, QRect(12, 226, 300, 120), new CGeneralListCtrl);
    Placed(dialog, Page::kAddId, QRect(12, 352, 90, 25), new QPushButton("ButtonAdd"));
    Placed(dialog, Page::kEditId, QRect(106, 352, 90, 25), new QPushButton("ButtonEdit"));
    Placed(dialog, Page::kDeleteId, QRect(200, 352, 90, 25), new QPushButton("ButtonDelete"));
}
