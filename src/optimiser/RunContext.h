#pragma once

#include "platform/OleDate.h"

#include <cstdint>
#include <string>
#include <vector>

class CFetch;
class CLocator;
class CNodeCheckUi;
class CRouting;
class CTrevantorEngine;

// A node the routing provider failed on, with how many of its routes failed.
struct TRoutingFailure
{
    int node = -1;
    int failures = 0;
};

// The steps of a run, in the order they come: what the progress shows and what the run records
// the times of.
enum class ERunPhase
{
    ImportOrders,
    ImportFleet,
    Distances,   // the data check, the nodes and their matrices
    OrderTables, // the orders' and the fleet's derived tables and rejections
    Problem,     // the planning problem and the baseline every evaluation starts from
    FirstPlan,   // the engine: clustering, cheapest insertion and the first population
    Search,
};
inline constexpr int kRunPhaseCount = static_cast<int>(ERunPhase::Search) + 1;

// The dictionary key of a phase's caption.
const char* RunPhaseKey(ERunPhase phase);

// What starting, restarting and preparing a run need of the plan document, the shell and its
// views. The document implements it for the program; HeadlessRunContext serves batch tools,
// tests and the solution-quality runner.
class IRunContext
{
  public:
    virtual ~IRunContext() = default;

    // ---- The plan and the run ------------------------------------------------------------
    virtual trv::OleDate PlanningDate() const = 0;
    // Drip mode: the genes carry only the pairs and the orders arrive from the pending list.
    virtual bool DripMode() const = 0;
    // The elements waiting to be dripped into the plan.
    virtual std::vector<int> PendingElements() const = 0;
    // The search's team of threads ("NumProcs").
    virtual int ThreadCount() const = 0;
    // The engine's random stream: every start seeds it alike, so two starts breed the same way.
    virtual std::uint64_t Seed() const = 0;
    // Run with "/BATCH": a failed distance step does not stop the start.
    virtual bool BatchMode() const = 0;
    // The engine the document runs, or none.
    virtual CTrevantorEngine* Engine() const = 0;
    // The open definition of the company's calculated order fields, applied to every order's
    // lines when the orders are derived for a run; none when the company has none.
    virtual CFetch* CalculatedOrderFields() const = 0;
    // The run enters the next of its steps.
    virtual void EnterRunPhase(ERunPhase /*phase*/) {}

    // ---- Restart marks -------------------------------------------------------------------
    // The document asks for the start to be repeated (its data changed meanwhile).
    virtual bool RestartRequested() const = 0;
    virtual bool RestartInProgress() const = 0;
    virtual void SetRestartInProgress(bool inProgress) = 0;

    // ---- Node check and error mail -------------------------------------------------------
    virtual bool NodeCheckFailed() const = 0;
    virtual void SetNodeCheckFailed(bool failed) = 0;
    // Unattended mail mode: errors about locations are mailed instead of shown.
    virtual bool UnattendedMail() const = 0;
    virtual bool MayMailErrors() const = 0;
    virtual void SetMayMailErrors(bool may) = 0;
    virtual void MailError(const std::string& text) = 0;

    // ---- Panes, views and timers ---------------------------------------------------------
    // The address locator's pane, created when missing.
    virtual void ShowLocatorPane(bool show) = 0;
    // The matrices are built: what says which distances they hold says it again.
    virtual void ShowDistancesUsed() {}
    virtual void ShowInfoPane(bool show) = 0;
    // Whether the address locator's list holds a usable location.
    virtual bool LocatorHasUsableLocations() const { return true; }
    // The map view's routes waiting to be drawn.
    virtual void ClearPendingRoutes() = 0;
    virtual void PauseTimers(bool pause) = 0;

    // ---- Routing ---------------------------------------------------------------------------
    // The routing provider, or none (straight lines only).
    virtual CRouting* RoutingProvider() = 0;
    virtual bool RoutingProviderReady() const = 0;
    virtual int RoutingServerMode() const = 0;
    // Nodes the routing provider failed on.
    virtual std::vector<TRoutingFailure> RoutingFailures() const = 0;
    // The node's place in the address locator is set aside and taken for unlocated.
    virtual void MarkUnroutableNode(int /*node*/) {}

    // ---- The node check ----------------------------------------------------------------------
    // The address locator the check geocodes through in locator mode; none by default.
    virtual CLocator* Locator() { return nullptr; }
    virtual bool LocatorMode() const { return false; }
    // 3 and 4 are road routing.
    virtual int RoutingMethod() const { return 3; }
    virtual CNodeCheckUi* NodeCheckUi() { return nullptr; }

    // ---- The data check's warnings ---------------------------------------------------------
    // The warnings list with OK and Cancel, captioned by the key's translation; false when
    // cancelled.
    // The list's "do not show again" box is bound to "Show Rejected".
    virtual bool ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                                 const std::vector<std::string>& lines) = 0;
};

// A run without a document: the planning date and thread count its creator gives, no drip, no
// panes, no mail, no routing provider. Warnings are shown through the installed UserPrompt and
// answered by `warningsAccepted`.
class HeadlessRunContext : public IRunContext
{
  public:
    static constexpr std::uint64_t kStartSeed = 314;

    explicit HeadlessRunContext(trv::OleDate planningDate, int threadCount = 0);

    trv::OleDate planningDate;
    int threadCount = 1;
    std::uint64_t seed = kStartSeed;
    bool batch = false;
    bool restartRequested = false;
    bool restartInProgress = false;
    bool nodeCheckFailed = false;
    bool mayMailErrors = false;
    bool warningsAccepted = true;
    CTrevantorEngine* engine = nullptr;

    trv::OleDate PlanningDate() const override { return planningDate; }
    bool DripMode() const override { return false; }
    std::vector<int> PendingElements() const override { return {}; }
    int ThreadCount() const override { return threadCount; }
    std::uint64_t Seed() const override { return seed; }
    bool BatchMode() const override { return batch; }
    CTrevantorEngine* Engine() const override { return engine; }
    CFetch* CalculatedOrderFields() const override { return nullptr; }

    bool RestartRequested() const override { return restartRequested; }
    bool RestartInProgress() const override { return restartInProgress; }
    void SetRestartInProgress(bool inProgress) override { restartInProgress = inProgress; }

    bool NodeCheckFailed() const override { return nodeCheckFailed; }
    void SetNodeCheckFailed(bool failed) override { nodeCheckFailed = failed; }
    bool UnattendedMail() const override { return false; }
    bool MayMailErrors() const override { return mayMailErrors; }
    void SetMayMailErrors(bool may) override { mayMailErrors = may; }
    void MailError(const std::string&) override {}

    void ShowLocatorPane(bool) override {}
    void ShowInfoPane(bool) override {}
    void ClearPendingRoutes() override {}
    void PauseTimers(bool) override {}

    CRouting* RoutingProvider() override { return nullptr; }
    bool RoutingProviderReady() const override { return false; }
    int RoutingServerMode() const override { return 0; }
    std::vector<TRoutingFailure> RoutingFailures() const override { return {}; }

    bool ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                         const std::vector<std::string>& lines) override;
};
