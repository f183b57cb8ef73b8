#include "app/BatchHost.h"

#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "app/StartUp.h"
#include "document/BatchRun.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#define HOST_TRACE(level, ...) TRV_TRACE(level, "CBatchHost::Start", __VA_ARGS__)

namespace {

constexpr unsigned kCloseCommand = 57602;
// Headless there is no map to wait for: the default only gives the trace a moment.
constexpr int kDefaultBatchTimerMs = 5000;

// The running-time end (the timer's or the generation limit's) has run.
bool RunEndRan(const CTrevantorDoc& document)
{
    return document.GetBatchRunEnd().searchEnd != std::chrono::steady_clock::time_point();
}

bool IsFolder(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

} // namespace

CBatchHost::CBatchHost() = default;

CBatchHost::CBatchHost(std::unique_ptr<TimerService> timers) : m_timers(std::move(timers)) {}

CBatchHost::~CBatchHost() = default;

int CBatchHost::Fail(int exitCode, const std::string& reason)
{
    TRV_TRACE(1, "CBatchHost::Start", "%s", reason.c_str());
    std::fprintf(stderr, "trevantor: %s\n", reason.c_str());
    m_closed = true;
    m_exitCode = exitCode;
    return exitCode;
}

int CBatchHost::Start(const std::vector<std::string>& words)
{
    const std::string folder = trv::GetProgramFolder();
    trv::SetCommandLineWords(words);
    // The per-process folder; making it clears those of programs that ended without removing
    // theirs.
    CreateTempFolder();
    const std::string company = CompanyFromWords(words, folder);
    const std::string alias = CompanyAliasOf(company, folder);
    trv::SetCompanyName(company);
    trv::SetCompanyAlias(alias);
    // After the alias: the log's name may carry it.
    InitTrace(false, "");
    if (company.empty())
        return Fail(kBatchExitUnknownCompany, "no company to plan for: give it after /BATCH");
    HOST_TRACE(2, "Empresa: %s", company.c_str());
    HOST_TRACE(2, "Alias: %s", alias.c_str());
    const std::string configuration = CompanyConfigurationFolder(folder, alias);
    if (!IsFolder(trv::ResolvePathCase(configuration)))
        return Fail(kBatchExitUnknownCompany,
                    "unknown company \"" + company + "\": no folder " + configuration);

    LoadFileNames(folder, alias);
    // A relative save name lands in the program folder.
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error)
        return Fail(kBatchExitBadConfiguration, "cannot enter the program folder " + folder);
    if (!UserParameters().Load())
        return Fail(kBatchExitBadConfiguration,
                    "the planning parameters cannot be read from " + ParamsFilePath);

    m_document = std::make_unique<CTrevantorDoc>();
    if (m_timers)
        m_document->SetTimerService(std::move(m_timers));
    m_document->SetMainWindowCommandSink([this](unsigned id) { OnMainWindowCommand(id); });
    if (!m_document->OnNewDocument())
        return Fail(kBatchExitBadConfiguration, "the new plan could not be made");
    m_document->SetBatchMode(true);
    const int batchTimerMs =
        trv::GetProfileInt("TIMER", "BATCH_TIMER", kDefaultBatchTimerMs, ConfigurationFile());
    m_document->SetTimer(kTimerBatchStart, batchTimerMs);
    return kBatchExitOk;
}

int CBatchHost::Exec()
{
    if (m_closed)
        return m_exitCode;
    return QCoreApplication::exec();
}

void CBatchHost::OnMainWindowCommand(unsigned id)
{
    if (id != kCloseCommand || m_closed)
        return;
    TRV_TRACE(2, "CBatchHost::OnMainWindowCommand", "Cierre del programa del lote");
    int exitCode = m_document->GetBatchExitCode();
    // After the running-time end's save, before the close tears the run down.
    if (exitCode == kBatchExitOk && RunEndRan(*m_document)) {
        BatchSummary summary;
        CollectBatchSummary(*m_document, summary);
        PrintBatchSummary(summary, stdout);
        if (summary.planPath.empty())
            exitCode = kBatchExitPlanNotSaved;
    }
    m_document->OnCloseDocument();
    m_closed = true;
    m_exitCode = exitCode;
    if (m_exitCode != kBatchExitOk) {
        TRV_TRACE(1, "CBatchHost::OnMainWindowCommand", "Fin del lote con código %d: %s",
                  m_exitCode, BatchExitReason(m_exitCode));
        std::fprintf(stderr, "trevantor: %s\n", BatchExitReason(m_exitCode));
    }
    // Nothing happens when no loop runs (tests step the timers by hand).
    QCoreApplication::exit(m_exitCode);
}
