/*
 * Builds the page that edits a table of road-class speeds, the motorway choice and a hidden
 * weighting slider. On opening, the boxes are formatted, the profile is loaded into m_values and
 * the controls are filled from it; on saving, the controls are read back into m_values and handed
 * to the profile. Both directions run through DoDataExchange, steered by the exchange's
 * saveAndValidate flag. A refused speed makes the read fail, and the saving methods stop there
 * before anything is stored. A small factory creates the page for the route dialog and forwards
 * its save to it.
 */
#include "dialogs/DlgRoutingModeMGTab.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>

namespace {

using MG = CDlgRoutingModeMGTab;

// One row of the speed table: its picture, caption and boxes (0: none in that column).
struct TRoadRow
{
    unsigned pictureId;
    const char* caption;
    int fastId;
    int slowId;
};
// Rows from top to bottom: five with two boxes and one with a slow box alone make the eleven of
// kSpeedIds. The order differs from kSpeedIds, where 2192 comes before 1897 and 1899; that does no
// harm because boxes are found by id, not by position.
constexpr TRoadRow kRoadRows[] = {
    {799, "Motorways:", 1952, 1893},        {800, "National:", 1953, 1894},
    {802, "County:", 1954, 1895},           {801, "Urban:", 1955, 1896},
    {804, "ResidentialAreas:", 1897, 1899}, {803, "Country Path:", 0, 2192},
};

// Our own picture of a road class: a carriageway in the class's colour with its lanes marked.
QPixmap RoadClassPicture(unsigned pictureId)
{
    struct TLook
    {
        unsigned id;
        QColor surface;
        int lanes;
        bool dashed;
    };
    static const TLook kLooks[] = {
        {799, QColor(40, 90, 200), 3, false},  {800, QColor(200, 40, 40), 2, false},
        {802, QColor(230, 150, 30), 2, true},  {801, QColor(130, 130, 130), 2, true},
        {804, QColor(230, 210, 60), 1, false}, {803, QColor(140, 100, 60), 1, true},
    };
    // An id that is not in the table keeps this first look, so a picture is drawn in every case.
    TLook look = kLooks[0];
    for (const TLook& candidate : kLooks)
        if (candidate.id == pictureId)
            look = candidate;
    QPixmap picture(32, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 2, 32, 16), look.surface);
    painter.setPen(QPen(Qt::white, 1, look.dashed ? Qt::DashLine : Qt::SolidLine));
    // The lines between lanes split the 16-pixel carriageway evenly: three lanes give y = 2 + 5 =
    // 7 and 2 + 10 = 12, two lanes give y = 10, and a single lane gets no line.
    for (int lane = 1; lane < look.lanes; ++lane) {
        const int y = 2 + 16 * lane / look.lanes;
        painter.drawLine(0, y, 31, y);
    }
    return picture;
}

QLabel* PictureLabel(unsigned pictureId)
{
    auto* label = new QLabel;
    label->setPixmap(RoadClassPicture(pictureId));
    return label;
}

void BuildRoutingModeMGForm(QDialog& dialog)
{
    Placed(dialog, -1, QRect(8, 8, 384, 236), new QGroupBox("SpeedTableGroup"));
    Placed(dialog, -1, QRect(190, 28, 76, 18), new QLabel("Fast"));
    Placed(dialog, -1, QRect(280, 28, 80, 18), new QLabel("Slow"));
    int top = 52;
    for (const TRoadRow& row : kRoadRows) {
        Placed(dialog, -1, QRect(18, top, 32, 20), PictureLabel(row.pictureId));
        Placed(dialog, -1, QRect(58, top, 128, 20), new QLabel(row.caption));
        if (row.fastId != 0)
            Placed(dialog, row.fastId, QRect(190, top, 76, 22), new CFormatEdit);
        Placed(dialog, row.slowId, QRect(280, top, 80, 22), new CFormatEdit);
        top += 30;
    }
    Placed(dialog, -1, QRect(8, 252, 384, 52), new QGroupBox("MotorwaysUse"));
    // This radio has to come first in its group: DDX_Radio is given its id and counts the index
    // from it, so 0 means motorways are not used.
    Placed(dialog, MG::kDoNotUseMotorwaysId, QRect(18, 274, 170, 20),
           new QRadioButton("DoNotUseMotorways"));
    Placed(dialog, MG::kUseMotorwaysId, QRect(200, 274, 170, 20), new QRadioButton("UseMotorways"));
    // The weighting stays out of sight, as the page was designed; it is still read and stored.
    QWidget* hidden[] = {
        Placed(dialog, -1, QRect(8, 312, 384, 60), new QGroupBox("RoutingModeGroup")),
        Placed(dialog, -1, QRect(18, 332, 100, 18), new QLabel("ShortestRoute")),
        Placed(dialog, -1, QRect(290, 332, 100, 18), new QLabel("QuickestRoute")),
        Placed(dialog, MG::kShortestFastestId, QRect(18, 350, 364, 20),
               new QSlider(Qt::Horizontal)),
    };
    for (QWidget* control : hidden)
        control->hide();
    // The height ends at 312, exactly where the hidden weighting controls begin.
    dialog.resize(400, 312);
}

// A box's speed as the table stores it; a value outside 0..kMaxSpeedKmh is refused with its
// message and the exchange fails on the box.
std::int16_t CheckedSpeed(CDataExchange& exchange, int boxId)
{
    auto* box = qobject_cast<CFormatEdit*>(exchange.PrepareCtrl(boxId));
    if (box == nullptr)
        return 0;
    if (const std::optional<std::int16_t> speed = SpeedFromBox(box->GetValue()))
        return *speed;
    trv::GetUserPrompt().ShowMessage("SpeedOutOfRange",
                                     TranslateFormat("SpeedOutOfRange", kMaxSpeedKmh),
                                     trv::MessageKind::Plain);
    // No value is returned after this call, so Fail has to leave the function another way. The
    // caller's assignment is then skipped: if the third box refuses, the first two entries of
    // m_values are already new and the rest still old.
    exchange.Fail();
}

} // namespace

// ---- The road-network page -------------------------------------------------------------------

CDlgRoutingModeMGTab::CDlgRoutingModeMGTab(TRoutingModePlan plan, SpeedPageHost host,
                                           TSpeedPageFiles files)
    : CTab(kTemplateId), m_plan(std::move(plan)), m_host(host), m_profile(std::move(files))
{
}

// Formats and the slider's range are set before the load, because the load ends by filling the
// controls. A QSlider starts with the range 0 to 99 and clips what it is given, so a weighting of
// 100 would otherwise show as 99.
bool CDlgRoutingModeMGTab::OnInitDialog()
{
    CTab::OnInitDialog();
    for (int id : kSpeedIds)
        FormatSpeedBox(qobject_cast<CFormatEdit*>(GetDlgItem(id)));
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(kShortestFastestId)))
        slider->setRange(0, 100);
    LoadSpeedProfile();
    return true;
}

// Replaces m_values as a whole and refills the controls, so anything typed but not yet saved is
// lost. Whether a plan is loaded is asked anew at each call.
void CDlgRoutingModeMGTab::LoadSpeedProfile()
{
    m_values = m_profile.Load(IsPlanLoaded(m_plan));
    UpdateData(false);
}

void CDlgRoutingModeMGTab::DoDataExchange(CDataExchange& exchange)
{
    CTab::DoDataExchange(exchange);
    for (std::size_t i = 0; i < kSpeedIds.size(); ++i) {
        if (exchange.saveAndValidate) {
            m_values.speeds[i] = CheckedSpeed(exchange, kSpeedIds[i]);
        } else if (auto* box = qobject_cast<CFormatEdit*>(GetDlgItem(kSpeedIds[i]))) {
            box->SetValueAndRemember(m_values.speeds[i]);
        }
    }
    // The index is a local step between the stored factor and the radios. The conversion back runs
    // in both directions, so showing the page also sets the factor to the one its radio stands
    // for.
    int motorways = MotorwaysRadioIndex(m_values.tollFactor);
    DDX_Radio(exchange, kDoNotUseMotorwaysId, motorways);
    m_values.tollFactor = TollFactorOfRadio(motorways);
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(kShortestFastestId))) {
        if (exchange.saveAndValidate)
            m_values.shortestFastest = slider->value();
        else
            slider->setValue(m_values.shortestFastest);
    }
}

bool CDlgRoutingModeMGTab::Check()
{
    return UpdateData(true);
}

// False means either a refused box or unchanged values; a caller that must tell them apart calls
// Check first, as SaveOptions does.
bool CDlgRoutingModeMGTab::SaveSpeedProfile()
{
    if (!UpdateData(true))
        return false;
    // Asked once, so that the save and the switch to the plan's speeds below act on the same
    // answer.
    const bool planLoaded = IsPlanLoaded(m_plan);
    const bool changed =
        m_profile.Save(m_values, {planLoaded, m_host, m_alsoCompanyFile}, UserParameters());
    // The plan's file now holds the speeds: its routes are to read them.
    if (planLoaded && m_plan.routeWithPlanSpeeds)
        m_plan.routeWithPlanSpeeds();
    return changed;
}

// Check comes first although SaveSpeedProfile reads the page again: once it has passed, a false
// from the save can be taken as "nothing changed", and the recalculation is offered just for real
// changes.
bool CDlgRoutingModeMGTab::SaveOptions()
{
    if (!Check())
        return false;
    if (SaveSpeedProfile())
        OfferDistanceRecalculation(m_plan);
    return true;
}

void CDlgRoutingModeMGTab::OnOK()
{
    if (SaveOptions())
        CTab::OnOK();
    else
        ReturnToPage(*this);
}

// ---- The route dialog's page -----------------------------------------------------------------

CTab* CRoutingModeMGPage::CreatePage()
{
    // m_page is a QPointer: it does not own the page and turns null when the page is destroyed. A
    // second call makes it point to the newer page.
    m_page = new CDlgRoutingModeMGTab(m_plan, SpeedPageHost::RouteDialog);
    return m_page;
}

void CRoutingModeMGPage::SaveSpeedProfile()
{
    // Before CreatePage, or once the page is gone, there is nothing to save and the call does
    // nothing.
    if (m_page)
        m_page->SaveSpeedProfile();
}

void RegisterRoutingModeMGForm()
{
    RegisterDialogForm(CDlgRoutingModeMGTab::kTemplateId, BuildRoutingModeMGForm);
}
