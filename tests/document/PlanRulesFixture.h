#pragma once

// A plan with an engine no worker runs, windows whose dialogs answer as the test says, and a
// document that counts its engine updates: the fixture of the planner's commands on activation,
// rejections, planning rules and fixed times.

#include "RunDocumentFixture.h"
#include "document/DlgFixOrderTimes.h"
#include "document/DlgGridRejections.h"
#include "document/DlgZonasBloqueo.h"
#include "document/IncumbentTrips.h"
#include "model/TruckTrips.h"
#include "optimiser/EngineStart.h"
#include "optimiser/TrevantorEngine.h"

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class FakeRejectionsGrid : public CDlgGridRejections
{
  public:
    bool Exists() const override { return created; }
    void Create() override
    {
        created = true;
        calls.push_back("Create");
    }
    bool IsVisible() const override { return visible; }
    void Show() override
    {
        visible = true;
        calls.push_back("Show");
    }
    void UpdateGrid() override { calls.push_back("UpdateGrid"); }
    bool UserRejectionsChanged() const override { return changed; }
    void Close(bool save) override
    {
        visible = false;
        calls.push_back(save ? "CloseSaving" : "CloseWithoutSaving");
    }

    bool created = false;
    bool visible = false;
    bool changed = false;
    std::vector<std::string> calls;
};

class FakeBlockingZoneDialog : public CDlgZonasBloqueo
{
  public:
    bool DoModal(TBlockingZoneRule& rule) override
    {
        shown.push_back(rule);
        if (!accept)
            return false;
        rule.radius1Km = answer.radius1Km;
        rule.radius2Km = answer.radius2Km;
        rule.rejectionType = answer.rejectionType;
        rule.foreverNonCombinable = answer.foreverNonCombinable;
        return true;
    }

    bool accept = true;
    TBlockingZoneRule answer;
    std::vector<TBlockingZoneRule> shown;
};

class FakeFixOrderTimes : public CDlgFixOrderTimes
{
  public:
    bool DoModal(TFixOrderTimesValues& values) override
    {
        shown.push_back(values);
        if (!accept)
            return false;
        if (answer)
            answer(values);
        return true;
    }

    bool accept = true;
    // Changes the proposed values as the planner would; none confirms them.
    std::function<void(TFixOrderTimesValues&)> answer;
    std::vector<TFixOrderTimesValues> shown;
};

// The orders of the incumbent's trips that serve orders, trip by trip, of every pair.
inline std::vector<std::vector<std::vector<int>>> TripsByPair(CTrevantorDoc& document)
{
    CTrevantorEngine& engine = *document.Engine();
    const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
    const TGen& incumbent = DecodedIncumbent(engine, "test");
    std::vector<std::vector<std::vector<int>>> pairs;
    for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
        auto& trips = pairs.emplace_back();
        if (const CTruckTrips* plan = PairTripsOf(incumbent, row))
            for (int t = 0; t < plan->GetTripCount(); ++t)
                if (std::vector<int> orders = TripOrders(*plan->GetTrip(t)); !orders.empty())
                    trips.push_back(std::move(orders));
    }
    return pairs;
}

class PlanRulesViews : public RecordingRunViews
{
  public:
    CDlgGridRejections* RejectionsGrid() override { return &rejections; }
    CDlgZonasBloqueo* BlockingZoneDialog() override { return &zones; }
    void RefillNonCombinableRules() override { calls.push_back("RefillNonCombinableRules"); }
    CDlgFixOrderTimes* FixOrderTimesDialog() override { return &fixTimes; }
    void ShowOptionsDialog(TOptionsDialog dialog) override { options.push_back(dialog); }

    FakeRejectionsGrid rejections;
    FakeBlockingZoneDialog zones;
    FakeFixOrderTimes fixTimes;
    std::vector<TOptionsDialog> options;
};

// The document with its real engine update, counted; `failUpdates` makes every update that asks
// for a revaluation throw after it ran, as a failing evaluation would.
class PlanRulesDocument : public RecordingRunDocument
{
  public:
    using RecordingRunDocument::RecordingRunDocument;
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        updates.push_back(revalue);
        CTrevantorDoc::UpdateEngineData(recompute, resource, revalue);
        if (failUpdates && revalue == 1)
            throw std::runtime_error("evaluation failed");
    }

    std::vector<int> updates;
    bool failUpdates = false;
};

class PlanRulesTest : public RunDocumentTest
{
  protected:
    // A plan of `orders` orders, `offOrders` deactivated; `started` gives it an engine no worker
    // runs.
    std::unique_ptr<PlanRulesDocument> OpenPlan(int orders, bool started = true,
                                                const std::vector<int>& offOrders = {})
    {
        return OpenStartedPlan<PlanRulesDocument>(&ruleViews, orders, started, offOrders);
    }

    // The incumbent's sequence.
    static std::vector<unsigned short> IncumbentItems(CTrevantorDoc& document)
    {
        CTrevantorEngine& engine = *document.Engine();
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        const TGen& gene = *engine.Incumbente("test", false, true);
        return {gene.GetItems(), gene.GetItems() + gene.GetLength()};
    }

    FakePlanSelection& Selection() { return ruleViews.selection; }

    PlanRulesViews ruleViews;
};
