/*
 * Lets the user open or close the two directions of the segment selected on the map. Showing the
 * dialog hands the database to the editor object and starts the polling; a poll that returns true
 * refreshes the boxes, the release button and the note. Storing sends the boxes to the editor,
 * releasing reads them back from it, and hiding stops the timer before the editor is told.
 */
#include "dialogs/DlgRoadEditor.h"

#include "controls/FormPlacement.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

void BuildRoadEditorForm(QDialog& dialog)
{
    dialog.setWindowTitle("RoadEdit");
    dialog.resize(260, 200);
    Placed(dialog, 0, QRect(10, 15, 60, 20), new QLabel("Open"));
    // The second direction's box stands above the first one's and both labels read the same, so
    // only the control ids tell them apart.
    Placed(dialog, CDlgRoadEditor::kSecondOpenId, QRect(80, 15, 30, 20), new QCheckBox);
    Placed(dialog, 0, QRect(10, 45, 60, 20), new QLabel("Open"));
    Placed(dialog, CDlgRoadEditor::kFirstOpenId, QRect(80, 45, 30, 20), new QCheckBox);
    auto* note = Placed(dialog, CDlgRoadEditor::kRecalculateId, QRect(10, 80, 240, 40),
                        new QLabel("DebeCalcularDistancia"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    Placed(dialog, CDlgRoadEditor::kStoreId, QRect(10, 150, 110, 28), new QPushButton("Guarda"));
    Placed(dialog, CDlgRoadEditor::kReleaseId, QRect(135, 150, 115, 28),
           new QPushButton("LiberaSegmento"));
}

} // namespace

CDlgRoadEditor::CDlgRoadEditor(CRoadEditorDb* db, SelectedRoadSource* selection,
                               SegmentDirections& ways, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_pRoadEditorDb(db), m_pSelection(selection), m_editor(ways)
{
    RegisterDialogForm(kTemplateId, BuildRoadEditorForm);
}

bool CDlgRoadEditor::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // Release and note start off here and follow the editor from the first UpdateControls on.
    if (QWidget* release = GetDlgItem(kReleaseId))
        release->setEnabled(false);
    if (QWidget* note = GetDlgItem(kRecalculateId))
        note->hide();
    return true;
}

void CDlgRoadEditor::SetPollTimer(int periodMs)
{
    if (setPollTimer)
        setPollTimer(periodMs);
}

void CDlgRoadEditor::showEvent(QShowEvent* event)
{
    CGeneralDlg::showEvent(event);
    m_editor.Shown(m_pRoadEditorDb);
    // Each showing starts at the slow period again, even if the last one ended at the fast one.
    SetPollTimer(kPollPeriodMs);
}

void CDlgRoadEditor::hideEvent(QHideEvent* event)
{
    SetPollTimer(0);
    m_editor.Hidden();
    // Hidden by hand, because UpdateControls does not run on this path.
    if (QWidget* note = GetDlgItem(kRecalculateId))
        note->hide();
    CGeneralDlg::hideEvent(event);
}

bool CDlgRoadEditor::Checked(int id) const
{
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id));
    // A missing box counts as unticked, so CortarCarretera would store that direction as not open.
    return box != nullptr && box->isChecked();
}

void CDlgRoadEditor::ShowState()
{
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kFirstOpenId)))
        box->setChecked(m_editor.FirstOpen());
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kSecondOpenId)))
        box->setChecked(m_editor.SecondOpen());
    UpdateControls();
}

// Leaves the boxes alone, so that storing can refresh the button and the note without undoing the
// user's ticks.
void CDlgRoadEditor::UpdateControls()
{
    if (QWidget* release = GetDlgItem(kReleaseId))
        release->setEnabled(m_editor.ReleaseEnabled());
    if (QWidget* note = GetDlgItem(kRecalculateId))
        note->setVisible(m_editor.MustRecalculate());
}

void CDlgRoadEditor::PollSelection()
{
    // The null test must come first, since Poll takes the selection by reference.
    if (m_pSelection == nullptr || !m_editor.Poll(*m_pSelection))
        return;
    ShowState();
    // Without a stored entry the road data described the segment: the poll goes on quickly.
    if (!m_editor.ReleaseEnabled())
        SetPollTimer(kDescribedPollPeriodMs);
}

void CDlgRoadEditor::CortarCarretera()
{
    // The boxes stay as the planner set them: a segment without earlier entries keeps its
    // release button off until it is selected again.
    m_editor.Store(Checked(kFirstOpenId), Checked(kSecondOpenId));
    UpdateControls();
}

void CDlgRoadEditor::OnLiberaSegmento()
{
    m_editor.Release();
    // Unlike storing, releasing overwrites the boxes with the editor's directions.
    ShowState();
}

bool CDlgRoadEditor::OnCommand(int id)
{
    switch (id) {
    case kStoreId:
        CortarCarretera();
        return true;
    case kReleaseId:
        OnLiberaSegmento();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}
