// The clean-close marker: "KO" while the program runs, "OK" once the plan closed in order, so
// the next start notices a run that ended any other way and offers the last backup copy.

#include "KLV/AppGlobals.h"
#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentViews.h"
#include "document/PlanFiles.h"
#include "document/TrevantorDoc.h"
#include "optimiser/PlanState.h"
#include "optimiser/RunNodes.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <filesystem>
#include <system_error>

#define CLOSE_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

constexpr const char* kCleanCloseValue = "OKClose";

void WriteCleanCloseMark(const char* mark)
{
    // A store that cannot be written costs only the next start's check.
    WriteRegistryValue(trv::kApplicationRegistryKey, kCleanCloseValue, mark, true);
}

// The translated format filled with the name; the text and the name when the format does not
// fit.
std::string FormatWithName(const char* key, const std::string& name)
{
    std::string text = TranslateFormat(key, name);
    return text.empty() ? Translate(key) + " " + name : text;
}

} // namespace

int CTrevantorDoc::CheckPreviousClose()
{
    std::string previous;
    if (!ReadRegistryValue(trv::RegistryRoot::CurrentUser, trv::kApplicationRegistryKey,
                           kCleanCloseValue, previous, true))
        return 1;
    WriteCleanCloseMark("KO");
    if (previous.empty() || previous == "OK")
        return 1;
    std::string name;
    const int copies = CheckLastBackUp(name);
    trv::UserPrompt& prompt = trv::GetUserPrompt();
    if (copies != 1) {
        prompt.ShowMessage("AbnormalProgramTermination.Info",
                           FormatWithName("AbnormalProgramTermination.Info", name),
                           trv::MessageKind::Warning);
        return 0;
    }
    const trv::PromptAnswer answer =
        prompt.AskQuestion("AbnormalProgramTermination.LoadBackupCopies",
                           FormatWithName("AbnormalProgramTermination.LoadBackupCopies", name),
                           false, trv::PromptAnswer::Yes);
    if (answer != trv::PromptAnswer::Yes)
        return 0;
    LoadBackupCopy(1);
    return -1;
}

int CTrevantorDoc::CheckLastBackUp(std::string& name) const
{
    const std::string pattern =
        BackupFolder() + trv::FormatC("Backup 01 %s *.opt", trv::GetCompanyName().c_str());
    CLOSE_TRACE(2, "CheckLastBackUp",
                "CheckLastBackUp, busco si existe la última solución de backup %s",
                pattern.c_str());
    const std::vector<std::string> copies = BackupSlotFiles(1);
    if (!copies.empty())
        name = trv::GetPathFileName(copies.back());
    return static_cast<int>(copies.size());
}

void CTrevantorDoc::GeneraMarcaCierreCorrecto()
{
    WriteCleanCloseMark("OK");
    CLOSE_TRACE(2, "GeneraMarcaCierreCorrecto",
                "Se ha escrito en el registo el cierre correcto de la aplicación");
}

void CTrevantorDoc::OnCloseDocument()
{
    // Closing frees the matrices a live engine reads: the run ends first.
    if (pEngine.load() != nullptr || m_optimiserThread.joinable()) {
        StopRunWork();
        StopEngine(false);
    }
    RoutingClient().UnadviseEvents();
    if (m_views) {
        m_views->DisconnectMapEvents();
        m_views->StoreInfoPanelLayout();
        m_views->DestroyToolWindows();
    }
    // The route window went with the tool windows: a later request makes it again.
    m_routingPagesMade = false;
    bStatisticsCreated = 0;
    ReleaseDistanceMatrices();
    // The optimiser's picture of this plan (its baseline, the real clock's start minute) is
    // program-wide: the next plan of the session starts without it.
    ResetOptimiserPlanState();
    CLOSE_TRACE(2, "OnCloseDocument", "Entro en el OnCloseDocument");
    if (m_views)
        for (const TGridKind grid :
             {TGridKind::orders, TGridKind::resources, TGridKind::warehouses})
            m_views->StoreGridColumnWidths(grid);
    RoutingContext().routedPairs.clear();
    GeneraMarcaCierreCorrecto();
    const std::string temporary = GetTempFolder(1);
    for (const char* suffix : kPlanComponentSuffixes) {
        std::error_code error;
        std::filesystem::remove(temporary + kPlanComponentBase + suffix, error);
    }
    CLOSE_TRACE(2, "OnCloseDocument", "Salgo del OnCloseDocument");
    if (m_views)
        m_views->CloseFrame();
}
