#pragma once

// What a record editor asks of the plan, written down in order, in place of the running search;
// the step lock is the real one.

#include "controls/GeneralPageContainerDlg.h"

#include <string>
#include <utility>
#include <vector>

namespace trv::test {

class RecordingEditorPlan : public CRecordEditorPlan
{
  public:
    explicit RecordingEditorPlan(std::vector<std::string>& calls) : m_calls(calls) {}
    bool HasEngine() const override { return engine; }
    bool IsEnginePaused() const override { return paused; }
    void EnterStepLock(const char* name) override
    {
        CRecordEditorPlan::EnterStepLock(name);
        Record(std::string("lock ") + name);
    }
    void LeaveStepLock(const char* name) override
    {
        CRecordEditorPlan::LeaveStepLock(name);
        Record(std::string("unlock ") + name);
    }
    void RemoveEngineItem(unsigned short item) override
    {
        Record("remove " + std::to_string(item));
    }
    void InsertEngineItem() override { Record("insert"); }
    void RePlay() override { Record("replay"); }
    void UpdateEngineData() override { Record("update"); }
    void RefreshGrids(unsigned mask) override { Record("refresh " + std::to_string(mask)); }
    void UpdateRejectionsGrid() override {}

    bool engine = true;
    bool paused = true;

  protected:
    void Record(std::string call) { m_calls.push_back(std::move(call)); }

  private:
    std::vector<std::string>& m_calls;
};

} // namespace trv::test
