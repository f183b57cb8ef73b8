/*
 * Edits a rule made of two circles, a rejection type and a permanence flag, in one of two ways.
 * After EditRule the editor holds a pointer to the caller's rule: points picked on the map go into
 * it at once, and the end is reported through EditorMessage. CBlockingZoneDialog instead runs the
 * editor modally on copied values and writes them back only after IDOK. In both, m_values is the
 * working copy, which ShowValues puts into the controls and ReadEdits takes back; EditRule has to
 * come before the editor is shown, because showEvent takes the snapshots.
 */
#include "dialogs/BlockingZoneEditor.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

std::string CoordinateText(double value)
{
    return trv::FormatC("%f", value);
}

// The text is also what EditValue reads back, so digits beyond the second decimal are lost: a
// radius of 0.004 shows as 0.00 and returns as 0, which OnOK treats as a zero radius.
std::string RadiusText(double value)
{
    return trv::FormatC("%.02f", value);
}

} // namespace

CBlockingZoneEditor::CBlockingZoneEditor(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

void CBlockingZoneEditor::EditRule(TNoCombinableRule& rule)
{
    // The pointer is kept, not a copy, so the rule must stay alive and in place as long as the
    // editor can write to it.
    m_rule = &rule;
    m_ruleId = rule.id;
    m_permanent = rule.saved;
    m_values.longitude1 = rule.longitude1;
    m_values.latitude1 = rule.latitude1;
    m_values.radius1Km = rule.radius1Km;
    m_values.longitude2 = rule.longitude2;
    m_values.latitude2 = rule.latitude2;
    m_values.radius2Km = rule.radius2Km;
    m_values.rejectionType = rule.rejectionType;
    // Any nonzero saved value becomes 1 for the check box, while m_permanent keeps the original
    // number.
    m_values.forever = rule.saved != 0 ? 1 : 0;
}

bool CBlockingZoneEditor::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (m_permanent != 0)
        if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kForeverId))) {
            box->setChecked(true);
            box->setText(QString::fromStdString(Translate("PermanenteBDD")));
        }
    // Puts the dialog's middle on the parent's: with the parent centred at (500, 400) and a dialog
    // of 380 x 330, whose rect centre is (189, 164), the corner goes to (311, 236).
    if (parentWidget() != nullptr)
        move(parentWidget()->geometry().center() - rect().center());
    return true;
}

void CBlockingZoneEditor::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    // Only the radio buttons and the check box are exchanged here. The line edits go through
    // ShowValues and ReadEdits, which call UpdateData so that both halves move together.
    DDX_Radio(exchange, kForbiddenId, m_values.rejectionType);
    DDX_Check(exchange, kForeverId, m_values.forever);
}

void CBlockingZoneEditor::showEvent(QShowEvent* event)
{
    CGeneralDlg::showEvent(event);
    // Each showing is a fresh session: pending picks are dropped, End may report again, and
    // m_atShow becomes the state that OnOK compares with to tell whether anything changed.
    m_pickFirst = false;
    m_pickSecond = false;
    m_ended = false;
    m_atShow = m_values;
    ShowValues();
    // The modal use never calls EditRule, so it must leave before m_rule is dereferenced below;
    // its change buttons stay grey.
    if (!IsOwned()) {
        for (int id : {kChange1Id, kChange2Id})
            if (QWidget* button = GetDlgItem(id))
                button->setEnabled(false);
        return;
    }
    // The whole rule is saved because map picks alter it before the user confirms; OnCancel copies
    // this back.
    m_backup = *m_rule;
    EnableChangeButtons(true);
}

void CBlockingZoneEditor::ShowValues()
{
    // An id of zero or below is shown as an empty field.
    SetEdit(kIdentifierId, m_ruleId == 0 || m_ruleId < 0 ? "" : trv::FormatInt(m_ruleId));
    SetEdit(kLongitude1Id, CoordinateText(m_values.longitude1));
    SetEdit(kLatitude1Id, CoordinateText(m_values.latitude1));
    SetEdit(kRadius1Id, RadiusText(m_values.radius1Km));
    SetEdit(kLongitude2Id, CoordinateText(m_values.longitude2));
    SetEdit(kLatitude2Id, CoordinateText(m_values.latitude2));
    SetEdit(kRadius2Id, RadiusText(m_values.radius2Km));
    UpdateData(false);
}

void CBlockingZoneEditor::SetEdit(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
        edit->setText(QString::fromStdString(text));
}

double CBlockingZoneEditor::EditValue(int id) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(id));
    // A missing control reads as 0, so a form without a radius field would end in the zero radius
    // question of OnOK.
    return edit == nullptr ? 0.0 : trv::ParseDouble(edit->text().toStdString());
}

void CBlockingZoneEditor::ReadEdits()
{
    m_values.longitude1 = EditValue(kLongitude1Id);
    m_values.latitude1 = EditValue(kLatitude1Id);
    m_values.radius1Km = EditValue(kRadius1Id);
    m_values.longitude2 = EditValue(kLongitude2Id);
    m_values.latitude2 = EditValue(kLatitude2Id);
    m_values.radius2Km = EditValue(kRadius2Id);
    UpdateData(true);
}

void CBlockingZoneEditor::EnableChangeButtons(bool enable)
{
    for (int id : {kChange1Id, kChange2Id})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(enable);
}

// Starts a pick: the pressed button stays grey and its flag set until OnMapPoint arrives. Both
// picks may wait at once, and a single point then becomes the centre of both circles.
bool CBlockingZoneEditor::OnCommand(int id)
{
    if (id != kChange1Id && id != kChange2Id)
        return CGeneralDlg::OnCommand(id);
    if (QWidget* button = GetDlgItem(id))
        button->setEnabled(false);
    (id == kChange1Id ? m_pickFirst : m_pickSecond) = true;
    return true;
}

void CBlockingZoneEditor::OnMapPoint(const CDoublePoint* point)
{
    // Remembered here because the flags are cleared before the last test needs the answer. A null
    // point ends the pick without touching the rule, but still enables the buttons again.
    const bool picking = IsPicking();
    if (point != nullptr && picking) {
        if (m_pickFirst) {
            SetEdit(kLongitude1Id, CoordinateText(point->x));
            SetEdit(kLatitude1Id, CoordinateText(point->y));
        }
        if (m_pickSecond) {
            SetEdit(kLongitude2Id, CoordinateText(point->x));
            SetEdit(kLatitude2Id, CoordinateText(point->y));
        }
        // Reading back from the edits gives m_values the rounded numbers on display, and also
        // takes in coordinates typed by hand for the other circle. The radii are not read here;
        // typed ones wait for OnOK.
        m_values.longitude1 = EditValue(kLongitude1Id);
        m_values.latitude1 = EditValue(kLatitude1Id);
        m_values.longitude2 = EditValue(kLongitude2Id);
        m_values.latitude2 = EditValue(kLatitude2Id);
    }
    m_pickFirst = false;
    m_pickSecond = false;
    EnableChangeButtons(true);
    if (point != nullptr && picking)
        TakeValuesIntoRule();
}

// Copies the centres and radii only; the rejection type and the permanence flag stay in m_values.
// The signal comes last so that its receivers find the rule complete.
void CBlockingZoneEditor::TakeValuesIntoRule()
{
    if (m_rule == nullptr)
        return;
    m_rule->longitude1 = m_values.longitude1;
    m_rule->latitude1 = m_values.latitude1;
    m_rule->radius1Km = m_values.radius1Km;
    m_rule->longitude2 = m_values.longitude2;
    m_rule->latitude2 = m_values.latitude2;
    m_rule->radius2Km = m_values.radius2Km;
    Q_EMIT RuleChanged();
}

void CBlockingZoneEditor::OnOK()
{
    ReadEdits();
    const char* key = "ModificarZonaIncompatible";
    // A zero or negative radius takes precedence over an unchanged rule: with radius 0 and no
    // edits the question is ErrorRadioCero. For each key, Yes goes on and any other answer leaves
    // the dialog open.
    if (m_values.radius1Km <= 0 || m_values.radius2Km <= 0)
        key = "ErrorRadioCero";
    else if (m_values == m_atShow)
        key = "NoModificadoNada";
    if (trv::GetUserPrompt().AskQuestion(key, Translate(key), false, trv::PromptAnswer::Yes) !=
        trv::PromptAnswer::Yes)
        return;
    // The rule is not written here in the owned case; kApplyValues tells the owner that the values
    // in the editor are to be applied.
    if (IsOwned())
        End(kApplyValues);
    else
        CGeneralDlg::OnOK();
}

void CBlockingZoneEditor::OnCancel()
{
    if (!IsOwned()) {
        CGeneralDlg::OnCancel();
        return;
    }
    // Centres picked on the map are undone.
    *m_rule = m_backup;
    // Sent after the copy, so that receivers read the restored rule and not the picked centres.
    Q_EMIT RuleChanged();
    End(kNothingToApply);
}

void CBlockingZoneEditor::closeEvent(QCloseEvent* event)
{
    if (!IsOwned()) {
        CGeneralDlg::closeEvent(event);
        return;
    }
    // The close box keeps what was picked: only the owner is told nothing is to apply.
    event->accept();
    End(kNothingToApply);
}

void CBlockingZoneEditor::End(int parameter)
{
    if (m_ended)
        return;
    // Set before hiding and signalling, so that a nested call returns at once and the owner gets
    // one message per showing.
    m_ended = true;
    hide();
    Q_EMIT EditorMessage(kEditorEndMessage, parameter);
}

bool CBlockingZoneDialog::DoModal(TBlockingZoneRule& rule)
{
    // The form must be known under its template id before the editor, which is built on that id,
    // is run.
    RegisterBlockingZoneEditorForm();
    CBlockingZoneEditor editor(m_parent);
    editor.m_values.longitude1 = rule.point1.longitude;
    editor.m_values.latitude1 = rule.point1.latitude;
    editor.m_values.radius1Km = rule.radius1Km;
    editor.m_values.longitude2 = rule.point2.longitude;
    editor.m_values.latitude2 = rule.point2.latitude;
    editor.m_values.radius2Km = rule.radius2Km;
    editor.m_values.rejectionType = rule.rejectionType;
    editor.m_values.forever = rule.foreverNonCombinable ? 1 : 0;
    // Any other result returns before the first assignment, so the caller's rule stays as it was.
    if (editor.DoModal() != IDOK)
        return false;
    const TRuleEditorValues& values = editor.m_values;
    rule.point1 = {values.longitude1, values.latitude1};
    rule.point2 = {values.longitude2, values.latitude2};
    rule.radius1Km = values.radius1Km;
    rule.radius2Km = values.radius2Km;
    rule.rejectionType = values.rejectionType;
    rule.foreverNonCombinable = values.forever != 0;
    return true;
}

namespace {

// One circle's group: longitude, latitude, radius and its "Cambiar".
void PlaceCircleGroup(QDialog& dialog, const char* caption, int top, int longitudeId,
                      int latitudeId, int radiusId, int changeId)
{
    // The group box is only a frame: the labels are children of the dialog, so positions count
    // from the dialog's corner and not the group's. Creating the box first keeps it beneath them.
    // With top 124 the radius row lies at 174.
    auto* group = new QGroupBox(caption, &dialog);
    group->setGeometry(10, top, 360, 82);
    const auto label = [&dialog](const char* text, QRect where) {
        auto* shown = new QLabel(text, &dialog);
        shown->setGeometry(where);
    };
    label("Longitude:", QRect(20, top + 20, 70, 22));
    Placed(dialog, longitudeId, QRect(95, top + 20, 100, 22), new QLineEdit);
    label("Latitude:", QRect(200, top + 20, 60, 22));
    Placed(dialog, latitudeId, QRect(260, top + 20, 100, 22), new QLineEdit);
    label("Distancia:", QRect(20, top + 50, 70, 22));
    Placed(dialog, radiusId, QRect(95, top + 50, 70, 22), new QLineEdit);
    label("Kms.", QRect(170, top + 50, 30, 22));
    Placed(dialog, changeId, QRect(260, top + 50, 100, 25), new QPushButton("Cambiar"));
}

} // namespace

void RegisterBlockingZoneEditorForm()
{
    RegisterDialogForm(CBlockingZoneEditor::kTemplateId, [](QDialog& dialog) {
        using E = CBlockingZoneEditor;
        dialog.setWindowTitle("NoCombinables");
        dialog.resize(380, 330);
        Placed(dialog, E::kIdentifierId, QRect(10, 8, 80, 22), new QLineEdit)->setReadOnly(true);
        // Each group is 82 high, so the first ends at 118 and the second, starting at 124, at 206.
        // A new row inside PlaceCircleGroup means moving everything below and enlarging the
        // dialog.
        PlaceCircleGroup(dialog, "Zona1", 36, E::kLongitude1Id, E::kLatitude1Id, E::kRadius1Id,
                         E::kChange1Id);
        PlaceCircleGroup(dialog, "Zona2", 124, E::kLongitude2Id, E::kLatitude2Id, E::kRadius2Id,
                         E::kChange2Id);
        auto* type = new QGroupBox("NonCombinableType", &dialog);
        type->setGeometry(10, 212, 360, 52);
        Placed(dialog, E::kForbiddenId, QRect(20, 232, 170, 22),
               new QRadioButton("ForbiddenCombination"));
        Placed(dialog, E::kPreferentId, QRect(190, 232, 175, 22),
               new QRadioButton("PreferentForbiddenCombination"));
        Placed(dialog, E::kForeverId, QRect(10, 270, 250, 22),
               new QCheckBox("ForeverNonCombinable"));
        auto* ok = new QPushButton("OK");
        ok->setDefault(true);
        Placed(dialog, IDOK, QRect(200, 298, 80, 25), ok);
        Placed(dialog, IDCANCEL, QRect(290, 298, 80, 25), new QPushButton("Cancel"));
    });
}
