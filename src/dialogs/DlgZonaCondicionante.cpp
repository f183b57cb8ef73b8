/*
 * Lists the conditioning zones and lets the planner create, delete and switch them. OnCreate arms
 * the drawing state in m_editing, which is shared with the map through Editing(); ShowSetZoneStep
 * then opens the requirement list, and OnSet turns the finished shape and the entered values into
 * zones. Each change is written to the zone table, then the rejection matrices are rebuilt under
 * the step lock, and then the list and the map are refreshed. List rows hold positions in the zone
 * collection, so the list has to be refilled whenever zones are added or removed.
 */
#include "dialogs/DlgZonaCondicionante.h"

#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgBorrarZonaIncompatible.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"
#include "model/ConditioningZones.h"
#include "model/ModelContext.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QLabel>
#include <QPushButton>

#include <stdexcept>
#include <vector>

namespace {

constexpr ColorRef kActiveZoneColour = MakeRgb(0, 0, 0);
constexpr ColorRef kInactiveZoneColour = MakeRgb(255, 0, 0);
// OnSize anchors these to the right and bottom edges; a zone button left out would keep its place
// when the window is resized.
constexpr int kZoneButtonIds[] = {CDlgZonaCondicionante::kDeleteId,
                                  CDlgZonaCondicionante::kSwitchId,
                                  CDlgZonaCondicionante::kCreateId, CDlgZonaCondicionante::kSetId};

CZonaCondicionante& Zones()
{
    return ModelContext().zones;
}

// Both the list rows and the shape on the map take their colour from here, so the two show a
// zone's state alike.
ColorRef ZoneColour(const TZonaCondicionante& zone)
{
    return zone.active != 0 ? kActiveZoneColour : kInactiveZoneColour;
}

// The count is tested first because the values may hold fewer slots than there are definitions,
// and the slot must not be read then. A slot that accepts any value asks for nothing, so it makes
// no zone.
bool HasValue(const TRequirementValues& values, int index)
{
    return index < values.GetCount() && !IsAnyValue(values.GetSlot(index));
}

// The values with only the slot of `index` taken from `entered`.
TRequirementValues OneValue(const TRequirementValues& entered, int index, int count)
{
    TRequirementValues values;
    values.Init(count);
    // A slot holds either a set of texts or a number; when there is no set, the number is copied
    // instead.
    if (const CSmartSortNoRepeatStringArray* set = entered.GetSet(index)) {
        CSmartStringArray texts;
        for (int item = 0; item < set->GetSize(); ++item)
            texts.Add((*set)[item]);
        values.SetValue(index, texts);
    } else {
        values.SetValue(index, entered.GetInt(index));
    }
    return values;
}

void ShowZoneMessage(const char* key)
{
    trv::GetUserPrompt().ShowMessage(key, Translate(key), trv::MessageKind::Error);
}

} // namespace

CDlgZonaCondicionante::CDlgZonaCondicionante(CTrevantorDoc* document, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_document(document)
{
}

// Null both when the control is missing and when it is of another type, so callers test the
// result.
CGeneralListCtrl* CDlgZonaCondicionante::ZonesList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kZonesId));
}

CCondicionantesListCtrl* CDlgZonaCondicionante::RequirementsList() const
{
    return qobject_cast<CCondicionantesListCtrl*>(GetDlgItem(kRequirementsId));
}

bool CDlgZonaCondicionante::OnInitDialog()
{
    SetStepText("PasoInicialZonasCondicionantes");
    CGeneralDlg::OnInitDialog();
    CGeneralListCtrl* zones = ZonesList();
    CCondicionantesListCtrl* requirements = RequirementsList();
    // Without both lists the rest of the set-up is skipped, but the window still opens.
    if (zones == nullptr || requirements == nullptr)
        return true;
    for (const char* caption : {"ID", "Tipo", "Longitud", "Latitud", "Condicionante", "Valor"})
        zones->AddColumn(true, 80, 0, 0, caption);
    zones->FitColumnsToWidth();
    connect(zones, &QAbstractItemView::clicked, this, [this] { OnZoneSelected(); });
    requirements->InitColumns(&ModelContext().requirementDefinitions, Translate("Condicionante"));
    ResetEnteredValues();
    ShowInitialStep();
    FillZonesList();
    return true;
}

bool CDlgZonaCondicionante::OnCommand(int id)
{
    switch (id) {
    case kCreateId:
        OnCreate();
        return true;
    case kSetId:
        OnSet();
        return true;
    case kDeleteId:
        OnDelete();
        return true;
    case kSwitchId:
        OnSwitch();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgZonaCondicionante::OnSize(int width, int height)
{
    CGeneralListCtrl* zones = ZonesList();
    // Without the zones list nothing is moved, neither the list nor the buttons.
    if (zones == nullptr)
        return;
    const CGeneralDlg& reference = Reference();
    StretchToBottom(zones, height, reference);
    ScaleWidth(zones, width, reference);
    for (int id : kZoneButtonIds) {
        AnchorRight(GetDlgItem(id), width, reference);
        AnchorBottom(GetDlgItem(id), height, reference);
    }
}

// Each showing starts with no requirement values entered. The guard leaves the lists alone until
// the window is initialised.
void CDlgZonaCondicionante::showEvent(QShowEvent* event)
{
    CGeneralDlg::showEvent(event);
    if (IsInitialised())
        ResetEnteredValues();
}

// A window hidden halfway through a zone comes back with Create enabled and Set hidden. Only the
// controls are put back here; m_editing is left as it is.
void CDlgZonaCondicionante::hideEvent(QHideEvent* event)
{
    CGeneralDlg::hideEvent(event);
    if (IsInitialised())
        ShowInitialStep();
}

// ---- Steps --------------------------------------------------------------------------------------

void CDlgZonaCondicionante::SetStepText(const char* key)
{
    // Until the window is initialised the label gets the bare key, afterwards its translation.
    if (auto* step = qobject_cast<QLabel*>(GetDlgItem(kStepId)))
        step->setText(QString::fromStdString(IsInitialised() ? Translate(key) : key));
}

// Gives m_values one slot per requirement definition, which lets AddZonesForValues use the same
// index for both, and shows the emptied values at once.
void CDlgZonaCondicionante::ResetEnteredValues()
{
    m_values.Init(ModelContext().requirementDefinitions.GetSize());
    if (CCondicionantesListCtrl* requirements = RequirementsList())
        requirements->ShowRequirementValues(m_values);
}

// Delete and Switch stay disabled until OnZoneSelected, as they work on the chosen row. The step
// text is not touched, so a caller that changes step sets it too. The form must hold the create,
// delete and switch buttons, which are used unchecked.
void CDlgZonaCondicionante::ShowInitialStep()
{
    if (CCondicionantesListCtrl* requirements = RequirementsList())
        requirements->setEnabled(false);
    if (QWidget* set = GetDlgItem(kSetId)) {
        set->setEnabled(false);
        set->hide();
    }
    GetDlgItem(kCreateId)->setEnabled(true);
    GetDlgItem(kDeleteId)->setEnabled(false);
    GetDlgItem(kSwitchId)->setEnabled(false);
}

// While drawingShape is true PrepareZone refuses the shape. Dropping the earlier shape as well
// means that an old drawing cannot be set as the new zone.
void CDlgZonaCondicionante::OnCreate()
{
    m_editing.drawingShape = true;
    m_editing.firstPointPlaced = 0;
    m_editing.rubberBand = false;
    m_editing.shapeKind = -1;
    m_editing.shape.reset();
    SetStepText("PasoCrearZonaCondicionantes");
}

// Create, Delete and Switch are disabled while a drawn shape waits for its values; OnSet or a
// click on a listed zone enables Create again.
void CDlgZonaCondicionante::ShowSetZoneStep()
{
    SetStepText("PasoEstablecerZonasCondicionantes");
    RequirementsList()->setEnabled(true);
    QWidget* set = GetDlgItem(kSetId);
    set->show();
    set->setEnabled(true);
    for (int id : {kCreateId, kDeleteId, kSwitchId})
        GetDlgItem(id)->setEnabled(false);
}

// ---- Zones --------------------------------------------------------------------------------------

void CDlgZonaCondicionante::FillZonesList()
{
    CGeneralListCtrl* list = ZonesList();
    if (list == nullptr)
        return;
    list->DeleteAllRows();
    const std::string circle = Translate("Circulo");
    const std::string polygon = Translate("Polígono");
    for (int position = 0; position < Zones().GetCount(); ++position) {
        const TZonaCondicionante& zone = Zones().GetZone(position);
        // An id below 1 is shown blank, and any kind other than a circle is shown as a polygon.
        // The coordinates have six decimals, so 2.5 reads 2.500000; for a zone made here they are
        // the circle's own or the polygon's first vertex.
        const int row = list->AddColoredRow(
            ZoneColour(zone), kDefaultColor,
            {zone.id < 1 ? std::string() : trv::FormatInt(zone.id),
             zone.kind == ZONE_CIRCLE ? circle : polygon, trv::FormatC("%f", zone.longitude),
             trv::FormatC("%f", zone.latitude), zone.requirementName, zone.requirementText});
        // SelectedPosition reads this back, so it need not assume that a row's index equals its
        // zone's position.
        list->SetRowData(row, position);
    }
    list->viewport()->update();
}

// Gives -1 without a list, without a selected row, or when the stored position is past the end of
// the collection: row data 4 with only three zones left gives -1, not a bad index.
int CDlgZonaCondicionante::SelectedPosition() const
{
    const CGeneralListCtrl* list = ZonesList();
    const int row = list == nullptr ? -1 : list->GetFirstSelectedRow();
    const int position = row < 0 ? -1 : list->GetRowData(row);
    return position < Zones().GetCount() ? position : -1;
}

// The class of the drawn shape decides the kind. On false the zone may already be marked active,
// so the caller must discard it, as OnSet does.
bool CDlgZonaCondicionante::PrepareZone(TZonaCondicionante& zone) const
{
    if (m_editing.shape == nullptr || m_editing.drawingShape)
        return false;
    zone.active = 1;
    if (const auto* circle = dynamic_cast<const CCirculo*>(m_editing.shape.get())) {
        zone.kind = ZONE_CIRCLE;
        zone.longitude = circle->longitude;
        zone.latitude = circle->latitude;
    } else if (const auto* polygon = dynamic_cast<const CPoligono*>(m_editing.shape.get())) {
        // Fewer than three vertices enclose no area; the test also guarantees that vertex 0 exists
        // for the coordinates below.
        if (polygon->vertices.GetSize() < 3)
            return false;
        zone.kind = ZONE_POLYGON;
        zone.longitude = polygon->vertices[0].x;
        zone.latitude = polygon->vertices[0].y;
    } else {
        return false;
    }
    // The zone gets a clone, so OnSet can drop the drawn shape afterwards without touching the
    // zones made from it.
    zone.shape = m_editing.shape->Clone();
    return true;
}

// With values entered for definitions 0 and 2 of three, two zones with the same shape are made,
// each carrying just its own value. With nothing entered no zone is added and the result is still
// true.
bool CDlgZonaCondicionante::AddZonesForValues(const TZonaCondicionante& prepared)
{
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    const int firstAdded = Zones().GetCount();
    for (int index = 0; index < definitions.GetSize(); ++index) {
        if (!HasValue(m_values, index))
            continue;
        TZonaCondicionante zone = prepared;
        zone.requirementName = definitions[index]->name;
        zone.requirementText = definitions.GetValueText(m_values, index);
        zone.values = OneValue(m_values, index, definitions.GetSize());
        Zones().AppendZone(zone);
        if (Zones().SaveNewZone(zone))
            continue;
        // The zones of this shape already written go again: the table and the list agree.
        while (Zones().GetCount() > firstAdded) {
            // Removal goes from the end, so zones that were there before keep their positions.
            // With four zones at the start and the third write failing, positions 6, 5 and 4 go
            // and the count is back to four.
            const int last = Zones().GetCount() - 1;
            if (Zones().GetZone(last).stored != 0)
                Zones().DeleteZone(Zones().GetZone(last));
            Zones().RemoveAt(last);
        }
        return false;
    }
    return true;
}

// The zones are gone through before the rebuild, so the matrices are made from their result. The
// lock lasts to the end of the function and covers the whole rebuild; the caller's name is handed
// to it.
void CDlgZonaCondicionante::ApplyZonesAndRebuild(const char* caller)
{
    Zones().CompruebaZonaCondicionante();
    CModelContext& model = ModelContext();
    // The search reads the rejection matrices: they are rebuilt under the step lock.
    const CStepLock step(caller);
    model.rejectionModel.InitRejections(model.orders.GetSize(), Resources().pairs.GetSize(),
                                        model.wareHouses.GetSize(), false, false, true);
}

// Either failure returns early and keeps the drawn shape, so the planner can correct the entry and
// press Set again.
void CDlgZonaCondicionante::OnSet()
{
    TZonaCondicionante prepared;
    if (!PrepareZone(prepared)) {
        ShowZoneMessage("ZonaSinForma");
        return;
    }
    // The values must be taken from the list before AddZonesForValues, which reads them from
    // m_values.
    if (CCondicionantesListCtrl* requirements = RequirementsList())
        requirements->SaveRequirementValues(m_values);
    if (!AddZonesForValues(prepared)) {
        ShowZoneMessage("ErrorGuardarZonaCondicionante");
        return;
    }
    ApplyZonesAndRebuild("CDlgZonaCondicionante::OnBnClickedButtonEstablecer");
    FillZonesList();
    // The drawing state is cleared before the redraw, so the map no longer finds the temporary
    // shape in it.
    m_editing.shapeKind = -1;
    m_editing.shape.reset();
    RedrawMap();
    ResetEnteredValues();
    SetStepText("PasoInicialZonasCondicionantes");
    ShowInitialStep();
}

// Clicking a zone while a drawn shape waits leaves the setting step: Set is disabled and the other
// three buttons come back.
void CDlgZonaCondicionante::OnZoneSelected()
{
    if (SelectedPosition() < 0)
        return;
    m_editing.shapeKind = -1;
    RedrawMap();
    for (int id : {kCreateId, kDeleteId, kSwitchId})
        GetDlgItem(id)->setEnabled(true);
    GetDlgItem(kSetId)->setEnabled(false);
}

void CDlgZonaCondicionante::OnDelete()
{
    const int position = SelectedPosition();
    if (position < 0)
        return;
    // The form of the confirmation window must be registered before that window is made.
    RegisterDeleteConfirmationForm();
    CDlgBorrarZonaIncompatible confirmation(this);
    confirmation.m_text = "BorrarZonaCondicionante";
    confirmation.m_showBox = false;
    if (confirmation.DoModal() == IDOK) {
        const TZonaCondicionante& zone = Zones().GetZone(position);
        // The table first: a zone it still holds stays in the list and on the orders.
        if (Zones().DeleteZone(zone)) {
            // The zone is a reference into the collection, so its effect is taken off first and
            // the entry removed afterwards; after RemoveAt the reference must not be used.
            Zones().Borra_ActivaZonaCondicionantes(zone, true);
            Zones().RemoveAt(position);
            ApplyZonesAndRebuild("CDlgZonaCondicionante::OnBnClickedButtonBorrar");
            FillZonesList();
        } else {
            ShowZoneMessage("ErrorGuardarZonaCondicionante");
        }
    }
    // Reached after a cancel or a failed write too, so the planner has to click a zone again
    // before another Delete or Switch.
    ShowInitialStep();
    RedrawMap();
}

void CDlgZonaCondicionante::OnSwitch()
{
    const int position = SelectedPosition();
    if (position < 0)
        return;
    TZonaCondicionante& zone = Zones().GetZone(position);
    // The flag is flipped before the write because UpdateZone is given the zone itself. If the
    // write fails it is flipped back, so the list and the table still agree.
    zone.active = zone.active != 0 ? 0 : 1;
    if (!Zones().UpdateZone(zone)) {
        zone.active = zone.active != 0 ? 0 : 1;
        ShowZoneMessage("ErrorGuardarZonaCondicionante");
        return;
    }
    if (zone.active != 0) {
        // The second argument is true to take the zone's effect off and false to put it on. After
        // taking one off, the zones are gone through again.
        Zones().Borra_ActivaZonaCondicionantes(zone, false);
    } else {
        Zones().Borra_ActivaZonaCondicionantes(zone, true);
        Zones().CompruebaZonaCondicionante();
    }
    {
        // This block ends the step lock before the list, the map and the document are refreshed.
        CModelContext& model = ModelContext();
        const CStepLock step("CDlgZonaCondicionante::OnBnClickedButtonDesactivar");
        model.rejectionModel.InitRejections(model.orders.GetSize(), Resources().pairs.GetSize(),
                                            model.wareHouses.GetSize(), false, false, true);
    }
    FillZonesList();
    RedrawMap();
    if (m_document != nullptr)
        m_document->FuerzaRefresco();
    ShowInitialStep();
}

// ---- The map ------------------------------------------------------------------------------------

void CDlgZonaCondicionante::RedrawMap()
{
    if (m_document == nullptr || m_document->Views() == nullptr)
        return;
    // A failing map is reported here and not passed on, so callers finish their remaining steps;
    // OnSet, for example, still clears the values and returns to the initial step.
    try {
        m_document->Views()->RefreshMapControl();
    } catch (const std::exception& error) {
        trv::GetUserPrompt().ShowMessage("Zonas Condicionantes", error.what(),
                                         trv::MessageKind::Error);
    }
}

// Draws nothing without a selected zone, or when the zone's shape is neither a circle nor a
// polygon.
void CDlgZonaCondicionante::DrawSelectedZone(MapShapeCanvas& canvas)
{
    const int position = SelectedPosition();
    if (position < 0)
        return;
    const TZonaCondicionante& zone = Zones().GetZone(position);
    if (const auto* circle = dynamic_cast<const CCirculo*>(zone.shape.get()))
        canvas.DrawCircle(*circle, ZoneColour(zone));
    else if (const auto* polygon = dynamic_cast<const CPoligono*>(zone.shape.get()))
        canvas.DrawPolygon(polygon->vertices.Copy(), ZoneColour(zone));
}

void RegisterConditioningZoneForms()
{
    RegisterDeleteConfirmationForm();
    // The ids given to Placed are the ones the methods above pass to GetDlgItem, so a control
    // added here needs its own id constant. The captions are text keys.
    RegisterDialogForm(CDlgZonaCondicionante::kTemplateId, [](QDialog& dialog) {
        using D = CDlgZonaCondicionante;
        dialog.setWindowTitle("Zonas Condicionantes");
        dialog.resize(732, 300);
        Placed(dialog, D::kZonesId, QRect(7, 7, 400, 286), new CGeneralListCtrl);
        Placed(dialog, D::kRequirementsId, QRect(415, 7, 190, 200), new CCondicionantesListCtrl);
        auto* step = new QLabel("PasoInicialZonasCondicionantes");
        step->setWordWrap(true);
        Placed(dialog, D::kStepId, QRect(415, 212, 190, 80), step);
        Placed(dialog, D::kCreateId, QRect(612, 7, 114, 25), new QPushButton("Crear"));
        Placed(dialog, D::kSetId, QRect(612, 37, 114, 25), new QPushButton("Establecer"));
        Placed(dialog, D::kDeleteId, QRect(612, 67, 114, 25), new QPushButton("Borrar"));
        Placed(dialog, D::kSwitchId, QRect(612, 97, 114, 25),
               new QPushButton("Activar_Desactivar"));
    });
}
