#pragma once

// The order editor's line pages over a small order list, with a plan that records the engine
// calls and the step lock's nesting at each, and helpers that answer the modal line editors.

#include "IdleStepEngine.h"
#include "KLV/CriticalSection.h"
#include "OrderEditorFixture.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgEditOrderLineTab.h"
#include "dialogs/DlgEditOrderTab.h"
#include "dialogs/DlgOrderLine.h"
#include "dialogs/OrdersTabLines.h"
#include "model/OrderLine.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trv::test {

// Engine calls in order, each with the step lock's nesting when it came.
class LinesEnginePlan : public CRecordEditorPlan
{
  public:
    explicit LinesEnginePlan(std::vector<std::string>& calls) : m_calls(calls) {}
    bool HasEngine() const override { return engine; }
    bool IsEnginePaused() const override { return true; }
    void InsertEngineItem() override { Record("insert"); }
    void RemoveEngineItem(unsigned short) override { Record("remove"); }
    void RePlay() override {}
    void UpdateEngineData() override {}
    void RefreshGrids(unsigned) override {}
    void UpdateRejectionsGrid() override {}

    bool engine = false;

  private:
    void Record(const std::string& call)
    {
        m_calls.push_back(call + " " + std::to_string(trv::GetStepCriticalSection().GetSections()));
    }
    std::vector<std::string>& m_calls;
};

class OrderLinesTest : public OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        RegisterControlsForms();
        trv::SetCurrentStepEngine(&stepEngine);
    }
    void TearDown() override
    {
        editor.reset();
        trv::SetCurrentStepEngine(nullptr);
        OrderEditorTest::TearDown();
    }

    static COrderLine& AddLine(COrder& order, const std::string& code, float quantity,
                               int partition = 0)
    {
        auto* line = new COrderLine;
        line->productCode = code;
        line->productName = code + " NAME";
        line->quantity = quantity;
        line->volume = quantity / 2;
        line->surface = quantity / 4;
        line->items = quantity;
        line->firstItemCount = quantity;
        line->partition = partition;
        order.lines.Add(line);
        return *line;
    }

    // The editor on order `record` (1-based); the page listing the lines, when there is one,
    // is found among its pages.
    void Open(int record, bool engine = false)
    {
        editor = std::make_unique<CDlgEditOrderTab>();
        auto plan = std::make_unique<LinesEnginePlan>(calls);
        plan->engine = engine;
        editor->SetPlan(std::move(plan));
        editor->SetCurrentRecord(record);
        ASSERT_TRUE(editor->Create());
        PumpMessages();
        page = nullptr;
        for (int k = 0; k < editor->GetPageCount() && page == nullptr; ++k)
            page = qobject_cast<COrdersTabLines*>(editor->GetPage(k));
    }
    CGeneralListCtrl& List() { return *page->LinesList(); }
    void Select(const std::vector<int>& rows)
    {
        List().selectionModel()->clearSelection();
        for (int row : rows)
            List().SelectRow(row);
    }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < List().GetItemCount(); ++row)
            texts.push_back(List().GetItemText(row, column));
        return texts;
    }

    // Runs `command`, answering the line editor it opens with `answer` (which ends it); false
    // when no editor came.
    template <typename Editor>
    bool AnswerEditor(const std::function<void(Editor&)>& answer,
                      const std::function<void()>& command)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<Editor*>(QApplication::activeModalWidget())) {
                shown = true;
                answer(*dialog);
                if (dialog->isVisible())
                    dialog->OnCancel();
            }
        });
        command();
        return shown;
    }

    IdleStepEngine stepEngine;
    std::unique_ptr<CDlgEditOrderTab> editor;
    COrdersTabLines* page = nullptr;
    std::vector<std::string> calls;
};

} // namespace trv::test
