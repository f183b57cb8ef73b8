/*
 * Lets the user see and change the colours that mark each state, working on a copy until the
 * changes are applied. OnInitDialog copies the host's colours into m_working, and FillList turns
 * them into rows, keeping m_entries and m_explanations in step so that one row number indexes all
 * three. Edits change m_working, set m_modified and refill the list. Apply hands the copy to the
 * host, saves it and has the info panel refilled, while OnCancel copies the host's colours back
 * over it.
 */
#include "views/DlgLegend.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/ColorBtn.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "document/DocumentRunViews.h"
#include "model/HourSpeeds.h"
#include "params/ParameterFiles.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>

#include <iterator>

namespace {

constexpr const char* kUpdateCaller = "CDlgLegend::UpdateUserColors";

// Table order is row order, while the number is the index into TStateColors::colors, and the two
// are independent: the fifth row uses slot 5 and the sixth slot 4. Rows can be moved freely, but
// changing a number binds the row to another colour.
constexpr TLegendEntry kFixedEntries[] = {
    {"WorkTooMuch", 0},
    {"DriveTooMuch", 1},
    {"Late", 2},
    {"NormalTrip", 3},
    {"AssignedOrder", 5},
    {"DeactivatedLorry", 4},
    {"FrozenResource", 10},
    {"PreferentOrder", 6},
    {"NotLocated", 7},
    {"Sleeping", 8},
    {"WaitingForOpen", 9},
    {"DrivingRest", 12},
    {"Lunching", 15},
    {"BadAssigned", 16},
    {"DayOff", 17},
    {"LoadUnload", 18},
    {"NonWorkingVehicles", 19},
    {"WareHouseRejected", 23},
    {"WarningDangerousLoad", 24},
    {"ClonEscoba", 25},
    {"IncompatibilidadImposible", 26},
};
// The position here is also the index into m_optionalRows and the argument of OptionalRow. That
// array holds three elements, so a fourth entry needs a larger array as well, or FillList would
// write past its end.
constexpr TLegendEntry kOptionalEntries[] = {
    {"Cleaning", 11},
    {"Overload", 13},
    {"Underload", 14},
};

} // namespace

// Without views this does nothing. A refill that fails is traced and not reported to the caller.
void CDocumentLegendHost::RefillInfoPanel(const char* caller)
{
    if (m_views != nullptr && !m_views->FillInfoPanel(caller))
        TRV_TRACE(1, "CDlgLegend::UpdateUserColors", "No se ha podido rellenar el panel");
}

// With the flag set there are 24 rows, with "Cleaning" at row 21 and "Overload" at 22. Without it
// there are 23 and "Overload" moves up to 21, which is why FillList records where the optional
// rows landed.
std::vector<TLegendEntry> LegendEntries(bool tripIncompatibilities)
{
    std::vector<TLegendEntry> entries(std::begin(kFixedEntries), std::end(kFixedEntries));
    if (tripIncompatibilities)
        entries.push_back(kOptionalEntries[0]);
    entries.push_back(kOptionalEntries[1]);
    entries.push_back(kOptionalEntries[2]);
    return entries;
}

CDlgLegend::CDlgLegend(LegendHost& host, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_host(host)
{
}

CGeneralListCtrl* CDlgLegend::List() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

CColorBtn* CDlgLegend::ColorButton() const
{
    return qobject_cast<CColorBtn*>(GetDlgItem(kColorButtonId));
}

bool CDlgLegend::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return true;
    list->SetColumns({{200, kColumnFormatAndText, 0, Translate("ColorFor ...")}});
    // Must come before FillList, which takes the row colours from the working copy.
    m_working = m_host.UserColors();
    FillList();
    m_modified = 0;
    if (auto* explanation = qobject_cast<QLabel*>(GetDlgItem(kExplanationId)))
        explanation->clear();
    // Connected after the first fill, so that building the list does not run OnSelectionChanged.
    // The connection belongs to the selection model the list has at this moment.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    return true;
}

// Callers take a negative result as no selection, which is also what a missing list gives.
int CDlgLegend::SelectedRow() const
{
    const CGeneralListCtrl* list = List();
    return list ? list->GetFirstSelectedRow() : -1;
}

// Rebuilds the rows from m_working, and the entries too, since whether incompatibilities are
// loaded may have changed since the last fill.
void CDlgLegend::FillList()
{
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return;
    // Read before the rows are deleted, because the selection goes with them. It is restored by
    // row number at the end, when m_entries and m_explanations are complete again, as selecting a
    // row can run OnSelectionChanged, which reads both.
    const int selected = SelectedRow();
    list->DeleteAllRows();
    m_entries = LegendEntries(TripsIncompatibilitiesLoaded());
    m_explanations.clear();
    m_optionalRows = {-1, -1, -1};
    for (const TLegendEntry& entry : m_entries) {
        const int row = list->AddColoredRow(m_working.colors[static_cast<std::size_t>(entry.slot)],
                                            kWhite, {Translate(entry.textKey)});
        m_explanations.push_back(Translate(std::string(entry.textKey) + "Explanation"));
        // Matches by slot rather than by position, so m_optionalRows is right wherever
        // LegendEntries puts the row. An entry that is not listed keeps the -1 set above.
        for (std::size_t optional = 0; optional < std::size(kOptionalEntries); ++optional)
            if (kOptionalEntries[optional].slot == entry.slot)
                m_optionalRows[optional] = row;
    }
    if (selected >= 0 && selected < list->GetItemCount())
        list->SelectOnlyRow(selected);
    list->FitColumnsToWidth();
}

// Shows the chosen row's colour, name and explanation. With no valid row those stay as they are,
// but the controls are still updated so that the change button is disabled.
void CDlgLegend::OnSelectionChanged()
{
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        UpdateControls();
        return;
    }
    if (CColorBtn* button = ColorButton()) {
        button->SetColor(m_working.colors[static_cast<std::size_t>(m_entries[row].slot)]);
        button->update();
    }
    if (auto* explanation = qobject_cast<QLabel*>(GetDlgItem(kExplanationId)))
        explanation->setText(QString::fromStdString(m_explanations[static_cast<std::size_t>(row)]));
    if (auto* name = qobject_cast<QPushButton*>(GetDlgItem(kNameId)))
        name->setText(QString::fromStdString(Translate(m_entries[row].textKey)));
    UpdateControls();
}

// Takes the colour button's current colour into the selected row's slot of the working copy; the
// host sees nothing until Apply.
void CDlgLegend::ChangeSelection()
{
    const int row = SelectedRow();
    const CColorBtn* button = ColorButton();
    if (row < 0 || row >= static_cast<int>(m_entries.size()) || button == nullptr)
        return;
    std::uint32_t& slot = m_working.colors[static_cast<std::size_t>(m_entries[row].slot)];
    // An unchanged colour must not mark the dialog as modified, which would enable the apply
    // button for nothing.
    if (slot == button->GetColor())
        return;
    slot = button->GetColor();
    m_modified = 1;
    FillList();
    UpdateControls();
}

// Reads the colours back from the rows into their slots. Slots without a row, such as 20 to 22, or
// 11 while "Cleaning" is not listed, keep the value already in m_working. Does not clear
// m_modified; both callers do that afterwards.
void CDlgLegend::Apply()
{
    if (const CGeneralListCtrl* list = List())
        for (std::size_t row = 0; row < m_entries.size(); ++row)
            m_working.colors[static_cast<std::size_t>(m_entries[row].slot)] =
                list->GetRowColor(static_cast<int>(row));
    // The host is updated before saving, so the new colours are in use even if the file cannot be
    // written; that failure is only traced. The panel is refilled last because it has to read the
    // new colours.
    m_host.UserColors() = m_working;
    if (!m_working.Save(ConfigurationFile()))
        TRV_TRACE(1, "CDlgLegend::UpdateUserColors", "No se han podido guardar los colores en %s",
                  ConfigurationFile().c_str());
    m_host.RefillInfoPanel(kUpdateCaller);
}

bool CDlgLegend::OnCommand(int id)
{
    switch (id) {
    case kColorButtonId:
    case kChangeId:
        ChangeSelection();
        return true;
    case kDefaultsId:
        // Set without comparing, so asking for the defaults enables the apply button even when the
        // colours already were the defaults.
        m_modified = 1;
        m_working.SetDefaults();
        FillList();
        UpdateControls();
        return true;
    case kApplyId:
        Apply();
        m_modified = 0;
        UpdateControls();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

// Applies without looking at m_modified, so OK saves the file and refills the panel even when
// nothing was edited.
void CDlgLegend::OnOK()
{
    Apply();
    m_modified = 0;
    CGeneralDlg::OnOK();
}

// Drops edits that were not applied by copying the host's colours again. Colours already applied
// are kept, since the host holds them by then. The list is refilled so that rows and working copy
// agree before the base class handles the cancel.
void CDlgLegend::OnCancel()
{
    m_working = m_host.UserColors();
    FillList();
    m_modified = 0;
    UpdateControls();
    CGeneralDlg::OnCancel();
}

// The change button follows the selection and the apply button follows m_modified, so this has to
// run after either of them changes.
void CDlgLegend::UpdateControls()
{
    if (QWidget* change = GetDlgItem(kChangeId))
        change->setEnabled(SelectedRow() >= 0);
    if (QWidget* apply = GetDlgItem(kApplyId))
        apply->setEnabled(m_modified != 0);
}

// Control classes matter as much as ids: the dialog finds them with qobject_cast, so a name built
// as a QLabel instead of a QPushButton would never be filled in.
void BuildLegendForm(QDialog& dialog)
{
    using D = CDlgLegend;
    dialog.setWindowTitle("ColorLegend");
    dialog.resize(520, 400);
    Placed(dialog, -1, QRect(10, 8, 240, 18), new QLabel("ColorFor:"));
    Placed(dialog, D::kListId, QRect(10, 28, 240, 320), new CGeneralListCtrl);
    Placed(dialog, -1, QRect(262, 28, 90, 18), new QLabel("Description:"));
    Placed(dialog, D::kNameId, QRect(262, 48, 248, 25), new QPushButton);
    auto* explanation = Placed(dialog, D::kExplanationId, QRect(262, 80, 248, 120), new QLabel);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Placed(dialog, -1, QRect(262, 212, 60, 22), new QLabel("Color:"));
    Placed(dialog, D::kColorButtonId, QRect(326, 210, 60, 25), new CColorBtn);
    Placed(dialog, D::kChangeId, QRect(394, 210, 116, 25), new QPushButton("ChangeSelection"));
    Placed(dialog, D::kDefaultsId, QRect(262, 250, 248, 25), new QPushButton("DefaultColours"));
    Placed(dialog, D::kApplyId, QRect(262, 322, 80, 25), new QPushButton("ButtonApply"));
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(346, 322, 80, 25), ok);
    Placed(dialog, IDCANCEL, QRect(430, 322, 80, 25), new QPushButton("ButtonCancel"));
}
