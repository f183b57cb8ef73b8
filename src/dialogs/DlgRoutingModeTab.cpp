/*
 * Provides the helpers both routing mode pages share, and the page for the route mode and the
 * default speed of each road level. The helpers reach the plan through callbacks that are tested
 * before use, so a page also works with some of them left empty. The page keeps its values in
 * m_speeds and m_routeMode, and DoDataExchange moves them to and from the controls. Saving writes
 * the speeds to their files and the mode to the user parameters, then offers a recalculation if
 * the mode changed.
 */
#include "dialogs/DlgRoutingModeTab.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "controls/GeneralPageContainerDlg.h"
#include "dialogs/DlgRoutingModeMGTab.h"
#include "document/TrevantorDoc.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

// ---- Shared by both routing mode pages -------------------------------------------------------

TRoutingModePlan RoutingModePlanOf(CTrevantorDoc& document)
{
    // The callbacks that use the document hold a reference to it, so it must outlive every copy of
    // the plan. The node count comes from the global routing context instead.
    TRoutingModePlan plan;
    plan.planLoaded = [&document] { return document.IsLoadingPlan(); };
    plan.hasNodes = [] { return RoutingContext().nodes.GetSize() > 0; };
    plan.recalculateDistances = [&document] { document.OnCalculateDistances(); };
    plan.routeWithPlanSpeeds = [&document] { document.RoutingClient().SetUsePlanSpeedFile(true); };
    return plan;
}

bool IsPlanLoaded(const TRoutingModePlan& plan)
{
    // An empty std::function throws when called, so a missing callback is tested first and counts
    // as no plan loaded.
    return plan.planLoaded && plan.planLoaded();
}

void OfferDistanceRecalculation(const TRoutingModePlan& plan)
{
    if (!plan.hasNodes || !plan.hasNodes())
        return;
    const trv::PromptAnswer answer = trv::GetUserPrompt().AskQuestion(
        "SpeedChangeRecalcDistances", Translate("SpeedChangeRecalcDistances"), false,
        trv::PromptAnswer::No);
    // Any answer but Yes leaves the distances as they are.
    if (answer == trv::PromptAnswer::Yes && plan.recalculateDistances)
        plan.recalculateDistances();
}

void ReturnToPage(CTab& page)
{
    CGeneralPageContainerDlg* host = page.GetContainer();
    if (host == nullptr)
        return;
    // The page is found by its address and made current before the host is shown. If it is not
    // among the host's pages, the host appears on whichever page it had.
    for (int k = 0; k < host->GetPageCount(); ++k)
        if (host->GetPage(k) == &page)
            host->SetCurrentPage(k, false);
    host->show();
}

// A null box is ignored, so callers can pass the result of a cast straight in.
void FormatSpeedBox(CFormatEdit* box)
{
    if (box == nullptr)
        return;
    const TNumberFormat& format = TrevantorVariables().m_numberFormat1;
    box->SetFormat(format.decimalSeparator, format.thousandsSeparator, format.decimals,
                   format.grouping != 0, false);
}

// ---- The routing-service page ----------------------------------------------------------------

namespace {

using RM = CDlgRoutingModeTab;

constexpr const char* kSpeedCaptions[kRoadLevels] = {
    "Speed1:", "Speed2:", "Speed3:", "Speed4:", "Speed5:"};

void BuildRoutingModeForm(QDialog& dialog)
{
    Placed(dialog, -1, QRect(8, 8, 300, 76), new QGroupBox("RoutingModeGroup"));
    // Quickest first: the radios' order is the parameter's index.
    Placed(dialog, RM::kQuickestId, QRect(18, 30, 280, 20), new QRadioButton("QuickestRoute"));
    Placed(dialog, RM::kShortestId, QRect(18, 54, 280, 20), new QRadioButton("ShortestRoute"));
    for (int level = 1; level <= kRoadLevels; ++level) {
        // Levels count from 1 here: with five levels the rows start at 100 to 220 and the dialog
        // is 250 high.
        const int top = 70 + 30 * level;
        Placed(dialog, -1, QRect(18, top, 100, 20), new QLabel(kSpeedCaptions[level - 1]));
        // Level 1 gets 1885 and level 5 gets 1889; the page's own loops count from 0 and add the
        // level without the -1.
        Placed(dialog, RM::kFirstSpeedId + level - 1, QRect(130, top, 90, 22), new CFormatEdit);
    }
    dialog.resize(320, 100 + 30 * kRoadLevels);
}

} // namespace

CDlgRoutingModeTab::CDlgRoutingModeTab(TRoutingModePlan plan, TDefaultSpeedsFiles files)
    : CTab(kTemplateId), m_plan(std::move(plan)), m_files(std::move(files))
{
}

bool CDlgRoutingModeTab::OnInitDialog()
{
    CTab::OnInitDialog();
    // Any nonzero stored mode selects the second radio. This is set before LoadDefaultSpeeds,
    // whose UpdateData(false) shows the mode along with the speeds.
    m_routeMode = UserParameters().RouteModeForRouting != 0 ? 1 : 0;
    for (int level = 0; level < kRoadLevels; ++level)
        FormatSpeedBox(qobject_cast<CFormatEdit*>(GetDlgItem(kFirstSpeedId + level)));
    LoadDefaultSpeeds();
    return true;
}

// The leading :: calls the free function of the same name, which the member would otherwise hide.
void CDlgRoutingModeTab::LoadDefaultSpeeds()
{
    ::LoadDefaultSpeeds(m_speeds, m_files);
    UpdateData(false);
}

// Writes m_speeds as last read, so the page must have been read with UpdateData(true) before;
// SaveOptions does that through Check.
bool CDlgRoutingModeTab::SaveDefaultSpeeds()
{
    return ::SaveDefaultSpeeds(m_speeds, m_files);
}

void CDlgRoutingModeTab::DoDataExchange(CDataExchange& exchange)
{
    CTab::DoDataExchange(exchange);
    DDX_Radio(exchange, kQuickestId, m_routeMode);
    for (int level = 0; level < kRoadLevels; ++level) {
        auto* box = qobject_cast<CFormatEdit*>(GetDlgItem(kFirstSpeedId + level));
        // A level without a box keeps its loaded speed, which is then saved unchanged.
        if (box == nullptr)
            continue;
        double& speed = m_speeds[static_cast<std::size_t>(level)];
        if (exchange.saveAndValidate)
            speed = box->GetValue();
        else
            box->SetValueAndRemember(speed);
    }
}

bool CDlgRoutingModeTab::Check()
{
    return UpdateData(true);
}

bool CDlgRoutingModeTab::SaveOptions()
{
    if (!Check())
        return false;
    SaveDefaultSpeeds();
    CUserParameters& parameters = UserParameters();
    // Compared before the assignment below, which would make both sides equal. The question waits
    // until the mode is stored, so a recalculation already runs with the new one.
    const bool modeChanged = parameters.RouteModeForRouting != m_routeMode;
    parameters.RouteModeForRouting = m_routeMode;
    parameters.VehTypeForRouting = 0;
    parameters.SaveRoutingParams();
    // Speeds by road level change no distance already computed; the route mode does.
    if (modeChanged)
        OfferDistanceRecalculation(m_plan);
    return true;
}

void CDlgRoutingModeTab::OnOK()
{
    if (SaveOptions())
        CTab::OnOK();
    else
        ReturnToPage(*this);
}

void RegisterRoutingModeForms()
{
    RegisterDialogForm(CDlgRoutingModeTab::kTemplateId, BuildRoutingModeForm);
    RegisterRoutingModeMGForm();
}
