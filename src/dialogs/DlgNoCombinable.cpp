/*
 * Manages rules that each pair two circles on the map, one list row per rule. The rules live in
 * the shared model; a row carries the rule's identifier, and the commands look the rule up by it
 * and write to it in place. After a change the matrix is recomputed, the list rebuilt and the map
 * redrawn. Modifying is split in two: OnModify opens the editor and returns, and OnEditorMessage
 * later applies or drops its values. The list stays disabled in between.
 */
#include "dialogs/DlgNoCombinable.h"

#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgBorrarZonaIncompatible.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QPushButton>

#include <stdexcept>

namespace {

constexpr int kNonCombinableButtonIds[] = {CDlgNoCombinable::kSwitchId, CDlgNoCombinable::kModifyId,
                                           CDlgNoCombinable::kDeleteId};
// A circle's label sits this far north of its centre, in parts of its radius.
constexpr double kLabelRadiusShare = 0.8;
// One degree of latitude is about 111 km, so a kilometre is about 0.009 degrees northwards.
constexpr double kRuleDegreesPerKm = 0.009;

CNoCombinable& RulesModel()
{
    return ModelContext().noCombinable;
}

} // namespace

ColorRef NonCombinableRuleColour(int rejectionType, bool active)
{
    // Type 0 is red when active and orange when off; any other type is blue or pale green.
    if (rejectionType == 0)
        return active ? MakeRgb(255, 0, 0) : MakeRgb(255, 165, 0);
    return active ? MakeRgb(70, 130, 180) : MakeRgb(176, 196, 120);
}

CDlgNoCombinable::CDlgNoCombinable(CTrevantorDoc* document, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_document(document)
{
}

CDlgNoCombinable::~CDlgNoCombinable() = default;

CGeneralListCtrl* CDlgNoCombinable::List() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

bool CDlgNoCombinable::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return true;
    for (const char* caption : {"ID", "Longitud1", "Latitud1", "radio1", "Longitud2", "Latitud2",
                                "radio2", "Permanente", "Activo"})
        list->AddColumn(true, 70, 0, 0, caption);
    list->FitColumnsToWidth();
    connect(list, &CGeneralListCtrl::Notify, this, [this](int code, int, int, const QString&) {
        if (code == -3)
            OnModify();
    });
    // DrawSelectedRule draws the rule of the selected row, so a new selection needs a fresh map.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RedrawMap(); });
    FillList();
    return true;
}

bool CDlgNoCombinable::OnCommand(int id)
{
    switch (id) {
    case kModifyId:
        OnModify();
        return true;
    case kSwitchId:
        OnSwitch();
        return true;
    case kDeleteId:
        OnDelete();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgNoCombinable::OnSize(int width, int height)
{
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return;
    const CGeneralDlg& reference = Reference();
    StretchToBottom(list, height, reference);
    ScaleWidth(list, width, reference);
    for (int id : kNonCombinableButtonIds) {
        AnchorRight(GetDlgItem(id), width, reference);
        AnchorBottom(GetDlgItem(id), height, reference);
    }
}

// Rebuilds the rows from the model, which loses the selection: callers that want to keep it read
// the row position first and select it again afterwards.
void CDlgNoCombinable::FillList()
{
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return;
    list->DeleteAllRows();
    const std::string yes = Translate("Yes");
    const std::string no = Translate("No");
    for (const TNoCombinableRule& rule : RulesModel().GetRules()) {
        const int row = list->AddColoredRow(
            NonCombinableRuleColour(rule.rejectionType, rule.active != 0), kDefaultColor,
            {rule.id <= 0 ? std::string() : trv::FormatInt(rule.id),
             trv::FormatC("%f", rule.longitude1), trv::FormatC("%f", rule.latitude1),
             trv::FormatC("%.02f", rule.radius1Km), trv::FormatC("%f", rule.longitude2),
             trv::FormatC("%f", rule.latitude2), trv::FormatC("%.02f", rule.radius2Km),
             rule.saved != 0 ? yes : no, rule.active != 0 ? yes : no});
        // The row data holds the identifier even when the first column is left blank for one of
        // zero or less, so SelectedRule can still look such a rule up.
        list->SetRowData(row, rule.id);
        list->SetRowValue(row, 0, trv::Variant(rule.id));
        const double numbers[] = {rule.longitude1, rule.latitude1, rule.radius1Km,
                                  rule.longitude2, rule.latitude2, rule.radius2Km};
        // Column 0 is the identifier, so column 1 takes numbers[0] and column 6 takes numbers[5].
        // These values keep full precision where the text is rounded: a radius of 1.256 shows as
        // 1.26.
        for (int column = 1; column <= 6; ++column)
            list->SetRowValue(row, column, trv::Variant(numbers[column - 1]));
    }
}

int CDlgNoCombinable::SelectedRow() const
{
    const CGeneralListCtrl* list = List();
    return list == nullptr ? -1 : list->GetFirstSelectedRow();
}

// Callers must expect null, as when no row is selected. The result points into the model, so a
// write through it changes the rule itself.
TNoCombinableRule* CDlgNoCombinable::SelectedRule() const
{
    const int row = SelectedRow();
    return row < 0 ? nullptr : RulesModel().FindRuleById(List()->GetRowData(row));
}

// Call it after the rules have changed, so that the matrix is built from their new state. `caller`
// goes to the lock, which is held until the calculation returns.
void CDlgNoCombinable::RecomputeMatrix(const char* caller)
{
    // The search reads the matrix: it changes under the step lock.
    const CStepLock step(caller);
    RulesModel().CalculaNoCombinables();
}

// Runs from Qt slots, which exceptions must not leave, so a failed redraw ends in a message to the
// user.
void CDlgNoCombinable::RedrawMap()
{
    if (m_document == nullptr || m_document->Views() == nullptr)
        return;
    try {
        m_document->Views()->RefreshMapControl();
    } catch (const std::exception& error) {
        trv::GetUserPrompt().ShowMessage("NoCombinables", error.what(), trv::MessageKind::Error);
    }
}

void CDlgNoCombinable::Refresh()
{
    RedrawMap();
    if (m_document != nullptr)
        m_document->FuerzaRefresco();
}

// ---- Commands -----------------------------------------------------------------------------------

void CDlgNoCombinable::OnModify()
{
    const int position = SelectedRow();
    TNoCombinableRule* rule = SelectedRule();
    if (rule == nullptr || m_editor != nullptr)
        return;
    // Keeps the selection on the edited rule until OnEditorMessage enables the list again.
    List()->setEnabled(false);
    RegisterBlockingZoneEditorForm();
    m_editor = std::make_unique<CBlockingZoneEditor>(this);
    m_editor->setWindowFlag(Qt::Window);
    m_editor->EditRule(*rule);
    // The identifier is kept, not the pointer, because the rules may change before the editor
    // ends; OnEditorMessage looks the rule up again.
    m_editedRuleId = rule->id;
    m_editedRow = position;
    // Posted, as the window message was: the editor has ended before it goes.
    connect(
        m_editor.get(), &CBlockingZoneEditor::EditorMessage, this,
        [this](int, int parameter) { OnEditorMessage(parameter); }, Qt::QueuedConnection);
    connect(m_editor.get(), &CBlockingZoneEditor::RuleChanged, this, [this] { RedrawMap(); });
    m_editor->Create(this);
    m_editor->show();
    FillList();
    List()->SelectAndShowRow(position);
    Refresh();
}

void CDlgNoCombinable::OnSwitch()
{
    TNoCombinableRule* rule = SelectedRule();
    if (rule == nullptr)
        return;
    const int position = SelectedRow();
    // Any non-zero state counts as on, so the result is exactly 0 or 1.
    rule->active = rule->active != 0 ? 0 : 1;
    FillList();
    List()->SelectAndShowRow(position);
    RecomputeMatrix("CDlgNoCombinable::OnBnClickedButtonDesactivar");
    Refresh();
}

void CDlgNoCombinable::OnDelete()
{
    const int position = SelectedRow();
    TNoCombinableRule* rule = SelectedRule();
    if (rule == nullptr)
        return;
    RegisterDeleteConfirmationForm();
    CDlgBorrarZonaIncompatible confirmation(this);
    confirmation.m_database = rule->saved != 0;
    if (confirmation.DoModal() != IDOK)
        return;
    // A rule the table keeps is deleted there first: a failed delete keeps it in the list too.
    if (confirmation.m_database && RulesModel().BorrarBDD(*rule) != 1) {
        trv::GetUserPrompt().ShowMessage("ErrorBorrarNoCombinable",
                                         Translate("ErrorBorrarNoCombinable"),
                                         trv::MessageKind::Error);
        return;
    }
    // After this call `rule` must not be used again, so the table delete, which needs it, comes
    // first.
    RulesModel().RemoveRuleById(rule->id);
    RecomputeMatrix("CDlgNoCombinable::OnBnClickedButtonBorrar");
    FillList();
    // Selects the row above the deleted one: position 3 gives 2, position 0 stays 0. An emptied
    // list has nothing to select.
    if (List()->GetItemCount() > 0)
        List()->SelectAndShowRow(position > 0 ? position - 1 : 0);
    Refresh();
}

void CDlgNoCombinable::OnEditorMessage(int parameter)
{
    if (m_editor == nullptr)
        return;
    TNoCombinableRule* rule = RulesModel().FindRuleById(m_editedRuleId);
    if (parameter == CBlockingZoneEditor::kApplyValues && rule != nullptr) {
        // A reference into the editor, so the values have to be copied before DropEditor lets it
        // go.
        const TRuleEditorValues& values = m_editor->m_values;
        rule->longitude1 = values.longitude1;
        rule->latitude1 = values.latitude1;
        rule->radius1Km = values.radius1Km;
        rule->longitude2 = values.longitude2;
        rule->latitude2 = values.latitude2;
        rule->radius2Km = values.radius2Km;
        rule->rejectionType = values.rejectionType;
        RecomputeMatrix("CDlgNoCombinable::OnEndModify");
        // Only a rule not yet stored is written, and only when the editor asks to keep it. If the
        // save fails, the new values still apply in memory and the rule stays marked unsaved.
        if (values.forever != 0 && rule->saved == 0) {
            if (RulesModel().SaveRule(*rule) == 1) {
                // The table's identifier replaces the earlier one before FillList runs, so that
                // the rebuilt row carries it. Without a positive one the earlier identifier stays.
                const int id = RulesModel().GetLastRuleId(*rule);
                if (id > 0)
                    rule->id = id;
                rule->saved = 1;
            } else {
                trv::GetUserPrompt().ShowMessage("ErrorExportCombinable",
                                                 Translate("ErrorExportCombinable"),
                                                 trv::MessageKind::Error);
            }
        }
    }
    DropEditor();
    List()->setEnabled(true);
    FillList();
    // The row is selected again only if the rule still exists and the list still reaches that far.
    if (rule != nullptr && m_editedRow < List()->GetItemCount())
        List()->SelectAndShowRow(m_editedRow);
    m_editedRuleId = -1;
    m_editedRow = -1;
    RedrawMap();
}

// The pointer is cleared at once, so a new editor can be opened, while deleteLater keeps the
// object alive until control is back in the event loop.
void CDlgNoCombinable::DropEditor()
{
    if (m_editor != nullptr)
        m_editor.release()->deleteLater();
}

// ---- The map ------------------------------------------------------------------------------------

bool CDlgNoCombinable::RuleEditorShown() const
{
    return m_editor != nullptr && m_editor->isVisible();
}

void CDlgNoCombinable::RuleEditorClick(const CDoublePoint& point)
{
    if (RuleEditorShown())
        m_editor->OnMapPoint(&point);
}

void CDlgNoCombinable::DrawSelectedRule(MapShapeCanvas& canvas)
{
    const TNoCombinableRule* rule = SelectedRule();
    if (rule == nullptr)
        return;
    const ColorRef colour = NonCombinableRuleColour(rule->rejectionType, rule->active != 0);
    const CCirculo circles[2] = {CCirculo(rule->longitude1, rule->latitude1, rule->radius1Km),
                                 CCirculo(rule->longitude2, rule->latitude2, rule->radius2Km)};
    for (int index = 0; index < 2; ++index) {
        const CCirculo& circle = circles[index];
        canvas.DrawCircle(circle, colour);
        // For a radius of 10 km the label lies 10 * 0.009 * 0.8 = 0.072 degrees north of the
        // centre, inside the circle.
        const double north = circle.radiusKm * kRuleDegreesPerKm * kLabelRadiusShare;
        canvas.DrawText({circle.longitude, circle.latitude + north}, index == 0 ? "1" : "2", 12);
    }
}

void RegisterNonCombinableForms()
{
    RegisterDeleteConfirmationForm();
    RegisterBlockingZoneEditorForm();
    RegisterDialogForm(CDlgNoCombinable::kTemplateId, [](QDialog& dialog) {
        using D = CDlgNoCombinable;
        dialog.setWindowTitle("NoCombinables");
        dialog.resize(640, 260);
        Placed(dialog, D::kListId, QRect(7, 7, 500, 246), new CGeneralListCtrl);
        Placed(dialog, D::kSwitchId, QRect(515, 7, 118, 25), new QPushButton("Activar_Desactivar"));
        Placed(dialog, D::kModifyId, QRect(515, 37, 118, 25), new QPushButton("Modificar"));
        Placed(dialog, D::kDeleteId, QRect(515, 67, 118, 25), new QPushButton("Borrar"));
    });
}
