/*
 * Builds the parameter pages, checks them together and writes their values in one pass. OnOK first
 * settles whether the company's file is written too, then lets every page refuse, and only then
 * calls StoreAll. StoreAll gathers the page values into the shared user parameters, writes the
 * files and loads the parameters back before the document is refreshed. The plan's parameters file
 * name, empty without a plan file, decides whether the local-save box is offered at all.
 */
#include "dialogs/DlgParametersTab.h"

#include "KLV/Translate.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "dialogs/DlgRoutingModeMGTab.h"
#include "dialogs/DlgRoutingModeTab.h"
#include "dialogs/DlgUserParameters.h"
#include "dialogs/DlgUserParametersExtended.h"
#include "dialogs/MultiDayParams.h"
#include "document/ParametersStore.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>

#include <algorithm>

namespace {

// The routing service's distance method; every other method routes on the road network.
constexpr int kRoutingServiceMethod = 4;
// StoreAll writes this configuration key and OnInitDialog reads it, so the box opens as it was
// last left.
constexpr const char* kSaveLocalKey = "GuardarParamsTambienLocal";

} // namespace

CdlgParametersTab::CdlgParametersTab(CTrevantorDoc& document, QWidget* parent)
    : CGeneralPageContainerDlg(parent), m_document(document)
{
}

// The routing page depends on the document's matrix method at this moment and is kept as a plain
// CTab, which is why StoreAll has to cast it for the road-network case. m_extended stays null when
// the free editor is not enabled.
void CdlgParametersTab::Create2015Dialogs()
{
    m_details = new CDlgUserParameters;
    AddPage("Details", m_details, 0);
    const TRoutingModePlan plan = RoutingModePlanOf(m_document);
    if (m_document.GetMatrixMethod() == kRoutingServiceMethod) {
        m_routing = new CDlgRoutingModeTab(plan);
    } else {
        auto* page = new CDlgRoutingModeMGTab(plan, SpeedPageHost::ParametersDialog);
        m_routing = page;
    }
    AddPage("RoutingMode", m_routing, 1);
    m_horizon = new CMultiDayParams;
    AddPage("SchedulingTime", m_horizon, 2);
    m_profiles = new CDlgParametersTabProfiles;
    AddPage("Profiles", m_profiles, 3);
    if (ExtendedPageEnabled()) {
        // The file name is asked of the document here, since OnInitDialog sets
        // m_planParametersFile only after the base class has run.
        m_extended = new CDlgUserParametersExtended(m_document.PlanParametersCopy());
        AddPage("ParametersExtended", m_extended, 4);
    }
    ShowPage(0);
}

// Either switch is enough. The text setting must be exactly YES, in capitals; the number may be
// anything but 0.
bool CdlgParametersTab::ExtendedPageEnabled()
{
    return trv::GetProfileString("Enviroment options", "ParametersExtended", "NO",
                                 ConfigurationFile()) == "YES" ||
           trv::GetProfileInt("UserParametersEditor", "Enabled", 0, ShowParamsFilePath) != 0;
}

bool CdlgParametersTab::OnInitDialog()
{
    CGeneralPageContainerDlg::OnInitDialog();
    setWindowTitle(QString::fromStdString(Translate("ParametersDialog")));
    m_planParametersFile = m_document.PlanParametersCopy();
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kOptionId))) {
        box->setText(QString::fromStdString(Translate("Guardar datos configuracion local")));
        box->setVisible(!m_planParametersFile.empty());
        box->setChecked(!m_planParametersFile.empty() &&
                        trv::GetProfileString("Enviroment options", kSaveLocalKey, "NO",
                                              ConfigurationFile()) == "YES");
    }
    HideRecordControls();
    // The record controls give way: the box grows to the left to show its whole caption.
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kOptionId))) {
        const QRect place = box->geometry();
        const int width = std::max(place.width(), box->sizeHint().width());
        // The right edge stays in place. A box at x 100 with width 80 ends at 179; if the caption
        // needs 120, the new left is 179 + 1 - 120 = 60, which again ends at 179.
        box->setGeometry(place.right() + 1 - width, place.top(), width, place.height());
    }
    return true;
}

void CdlgParametersTab::HideRecordControls()
{
    for (int id : {kFirstId, kPreviousId, kNextId, kLastId, kNumberId, kSpinId, kCountLabelId,
                   kNewId, kDeleteId, kSaveId, kDiscardId}) {
        if (QWidget* control = GetDlgItem(id))
            control->hide();
    }
}

bool CdlgParametersTab::IsSaveLocalTicked() const
{
    const auto* box = qobject_cast<const QCheckBox*>(GetDlgItem(kOptionId));
    return box != nullptr && !m_planParametersFile.empty() && box->isChecked();
}

void CdlgParametersTab::AskSaveLocal()
{
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kOptionId));
    // A box that is already ticked has answered the question. As the answer is kept in the box, a
    // Yes is not asked again when a page then refuses and the user presses OK once more.
    if (m_extended == nullptr || m_planParametersFile.empty() || box == nullptr || box->isChecked())
        return;
    const std::string key = "GuardarConfigLocalTambien";
    const trv::PromptAnswer answer =
        trv::GetUserPrompt().AskQuestion(key, Translate(key), false, trv::PromptAnswer::No);
    box->setChecked(answer == trv::PromptAnswer::Yes);
}

void CdlgParametersTab::OnOK()
{
    if (m_ending)
        return;
    AskSaveLocal();
    // A refusal shows its page with nothing written.
    for (int index = 0; index < GetPageCount(); ++index) {
        if (!GetPage(index)->Check()) {
            ShowPage(index);
            return;
        }
    }
    // Set only after every page has agreed, so a refusal leaves the dialog usable, and before
    // StoreAll, whose call to the profile page's OnOK can lead back here.
    m_ending = true;
    StoreAll();
    CGeneralDlg::OnOK();
}

void CdlgParametersTab::StoreAll()
{
    const TParametersStoreTargets targets{m_planParametersFile, IsSaveLocalTicked(), ""};
    // Stored only with a plan file: without one the box is hidden and counts as clear, and writing
    // it would replace the user's last choice with NO.
    if (!m_planParametersFile.empty())
        trv::WriteProfileString("Enviroment options", kSaveLocalKey,
                                targets.alsoCompanyFile ? "YES" : "NO", ConfigurationFile());
    CUserParameters& parameters = UserParameters();
    m_details->SaveOptions();
    // The result is kept until the parameters have been loaded again, because the refresh for a
    // switched horizon has to see the new values.
    const bool horizonSwitched = m_horizon->StoreOptions();
    // The profile choice first, so that the full set carries it.
    m_profiles->OnOK();
    WriteParameterBlocks(parameters, ParameterBlockWrites(targets));
    // The road-network page must know about the company's file before SaveOptions runs. For the
    // routing service page the cast gives null and this is skipped.
    if (auto* roadNetwork = qobject_cast<CDlgRoutingModeMGTab*>(m_routing))
        roadNetwork->SetAlsoCompanyFile(targets.alsoCompanyFile);
    m_routing->SaveOptions();
    // Last, so that an edited row wins over the blocks for its key.
    if (m_extended != nullptr)
        WriteChangedParameterRows(m_extended->Rows(), targets);
    // The values in memory are read back from the file just written, so they include the rows
    // edited in the free editor.
    parameters.Load(targets.ReloadFile());
    // The horizon decides which columns the panel and the grids show.
    if (horizonSwitched)
        m_document.RefreshForHorizonSwitch();
    if (m_document.Engine() != nullptr)
        m_document.ForceRefresh();
}

void CdlgParametersTab::OnCancel()
{
    if (m_ending)
        return;
    m_ending = true;
    // The profiles page tells of caption changes its commands already stored.
    m_profiles->OnCancel();
    CGeneralPageContainerDlg::OnCancel();
}
