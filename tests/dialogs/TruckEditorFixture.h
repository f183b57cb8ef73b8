#pragma once

// The resource editor on a small fleet, with a recording plan in place of the running search:
// the step lock is the real one, every other call of the plan is written down in order.

#include "IdleStepEngine.h"
#include "KLV/CriticalSection.h"
#include "OrderEditorFixture.h"
#include "RecordingEditorPlan.h"
#include "controls/ControlsForms.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgEditTruckTab.h"
#include "model/Resources.h"
#include "routing/RoutingContext.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace trv::test {

class RecordingTruckPlan : public RecordingEditorPlan
{
  public:
    using RecordingEditorPlan::RecordingEditorPlan;
    // The row, how many pairs there are, how many rejection rows and how deep the lock is.
    void InsertPairItem(int row) override
    {
        Record("insert " + std::to_string(row) + " of " +
               std::to_string(Resources().pairs.GetSize()) + " rejection rows " +
               std::to_string(ModelContext().rejectionModel.GetRowCount()) + " locked " +
               std::to_string(trv::GetStepCriticalSection().GetSections()));
    }
    void CheckNodes() override { Record("check nodes"); }
};

class TruckEditorTest : public OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        ResetResources();
        ResetRoutingContext();
        RegisterControlsForms();
        trv::SetCurrentStepEngine(&stepEngine);
    }
    void TearDown() override
    {
        editor.reset();
        trv::SetCurrentStepEngine(nullptr);
        ResetRoutingContext();
        ResetResources();
        OrderEditorTest::TearDown();
    }

    // A pair of a new truck, trailer and driver.
    CLorryDriver& AddPair(const std::string& truckPlate, const std::string& trailerPlate,
                          const std::string& driverCode, const std::string& driverName)
    {
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd(truckPlate);
        truck->code = truckPlate;
        CTrailer* trailer = fleet.trailers.GetOrAdd(trailerPlate);
        trailer->code = trailerPlate;
        CDriver* driver = fleet.drivers.AddNew();
        driver->code = driverCode;
        driver->name = driverName;
        int existed = 0;
        return *fleet.pairs.Add(fleet.lorries.Add(truck, trailer), driver, existed);
    }
    // The editor on record `record` (1-based; outside the list a new record).
    void Open(int record, bool engine = true)
    {
        editor = std::make_unique<CDlgEditTruckTab>();
        auto plan = std::make_unique<RecordingTruckPlan>(calls);
        plan->engine = engine;
        recording = plan.get();
        editor->SetPlan(std::move(plan));
        editor->SetCurrentRecord(record);
        ASSERT_TRUE(editor->Create());
        PumpMessages();
    }
    CTab& Page(CDlgEditTruckTab::PageKind kind)
    {
        return *editor->GetPage(editor->GetPageIndex(kind));
    }
    bool Apply()
    {
        calls.clear();
        return editor->Save(false);
    }
    int Count(const std::string& call) const
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    IdleStepEngine stepEngine;
    std::vector<std::string> calls;
    RecordingTruckPlan* recording = nullptr;
    std::unique_ptr<CDlgEditTruckTab> editor;
};

} // namespace trv::test
