/*
 * Asks which saving and updating steps to carry out, and returns the ticked ones. One table ties
 * each check box to its flag and drives the layout, the visibility and the data exchange. The
 * stored choices and the current conditions go through OfferStopOptions, which decides what starts
 * ticked and what is offered. OK stores the choices before closing; the "NotToAll" button also
 * closes with an answer but stores nothing, and cancelling gives no answer.
 */
#include "dialogs/DlgStopOptions.h"

#include "controls/FormPlacement.h"
#include "params/ParameterFiles.h"

#include <QCheckBox>
#include <QPushButton>

#include <utility>

namespace {

using W = CStopOptionsWindow;

// Each box with its flag, in the order the window lists them.
struct TStopBox
{
    int id;
    // A pointer to member, so that one loop can read and write each flag through .* on whichever
    // options object it has.
    bool TStopOptions::*flag;
    const char* caption;
};
// The form builder, OnInitDialog and DoDataExchange loop over this table, so a new entry gets its
// place, its visibility and its exchange without further code.
constexpr TStopBox kStopBoxes[] = {
    {W::kSaveScheduleId, &TStopOptions::SaveSchedule, "CheckSaveSolution"},
    {W::kUpdateReportsId, &TStopOptions::UpdateReports, "CheckUpdateReportDB"},
    {W::kUpdateRoutesId, &TStopOptions::UpdateRoutes, "CheckUpdateRoutesDB"},
    {W::kUpdateOutputId, &TStopOptions::UpdateOutput, "CheckUpdateOutput"},
    {W::kSaveScheduleWebId, &TStopOptions::SaveScheduleWeb, "CheckSaveSolutionDB"},
    {W::kUpdateGpsId, &TStopOptions::UpdateGPS, "CheckUpdateGPS"},
    {W::kProductStocksId, &TStopOptions::ProductStocks, "CheckSaveProductStocks"},
    {W::kIntermediateOutputId, &TStopOptions::IntermediateOutput, "CheckSaveIntermediateOutput"},
};

void BuildStopOptionsForm(QDialog& dialog)
{
    dialog.setWindowTitle("FinishOptions");
    int top = 10;
    for (const TStopBox& box : kStopBoxes) {
        Placed(dialog, box.id, QRect(10, top, 340, 22), new QCheckBox(box.caption));
        top += 26;
    }
    top += 8;
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(10, top, 95, 25), ok);
    Placed(dialog, W::kNotToAllId, QRect(112, top, 95, 25), new QPushButton("NotToAll"));
    Placed(dialog, IDCANCEL, QRect(214, top, 95, 25), new QPushButton("ButtonCancel"));
    // The height follows the table: eight boxes take top from 10 to 218, the gap makes it 226 for
    // the buttons, and the window ends up 261 high.
    dialog.resize(360, top + 35);
}

} // namespace

void RegisterStopOptionsForm()
{
    RegisterDialogForm(W::kTemplateId, BuildStopOptionsForm);
}

CStopOptionsWindow::CStopOptionsWindow(std::function<TStopConditions()> conditions, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_conditions(std::move(conditions))
{
}

bool CStopOptionsWindow::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // Without a condition source the offer is based on default conditions.
    const TStopConditions conditions = m_conditions ? m_conditions() : TStopConditions{};
    const TStopOptionsOffer offer =
        OfferStopOptions(ReadStoredStopOptions(ParamsFilePath), conditions);
    // Must be set before UpdateData(false) below, which fills the boxes from it. A hidden box
    // keeps its flag from here, since the exchange covers it too.
    m_options = offer.ticked;
    for (const TStopBox& box : kStopBoxes) {
        QWidget* control = GetDlgItem(box.id);
        if (control == nullptr)
            continue;
        // The customer's output stays in sight, greyed, to say it exists.
        if (box.id == kUpdateOutputId)
            control->setEnabled(offer.offered.*box.flag);
        else
            control->setVisible(offer.offered.*box.flag);
    }
    UpdateData(false);
    return true;
}

void CStopOptionsWindow::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    for (const TStopBox& box : kStopBoxes) {
        // DDX_Check works on an int, so the flag is converted both ways. When the boxes are being
        // filled, the line after the exchange just stores the same flag again.
        int ticked = m_options.*box.flag ? 1 : 0;
        DDX_Check(exchange, box.id, ticked);
        m_options.*box.flag = ticked != 0;
    }
}

void CStopOptionsWindow::OnOK()
{
    if (!UpdateData(true))
        return;
    // Written only after the boxes were read, so a refused exchange leaves the stored choices
    // alone and the window open.
    WriteStopOptions(m_options, ParamsFilePath);
    CGeneralDlg::OnOK();
}

bool CStopOptionsWindow::OnCommand(int id)
{
    if (id != kNotToAllId)
        return CGeneralDlg::OnCommand(id);
    NotToAll();
    return true;
}

void CStopOptionsWindow::NotToAll()
{
    // Brings in the current ticks first, because the GPS flag kept below has to be what the user
    // sees now.
    UpdateData(true);
    // For this save alone: the stored choices stay for the next one.
    const bool gps = m_options.UpdateGPS;
    m_options = TStopOptions{};
    m_options.UpdateGPS = gps;
    // Puts the reset flags into the boxes, so reading them again while closing would give the same
    // answer.
    UpdateData(false);
    // Calls the base version on purpose: this class's own OnOK would write the reset flags to the
    // parameters file.
    CGeneralDlg::OnOK();
}

// An empty result means the user cancelled, which differs from "NotToAll", where the caller still
// gets a set of options.
std::optional<TStopOptions> CStopOptionsDialog::DoModal()
{
    CStopOptionsWindow window(m_conditions, m_parent);
    if (window.DoModal() != IDOK)
        return std::nullopt;
    return window.GetOptions();
}
