// The web service's orders grid text: 5,000 orders by 20 shown columns of the orders dialog's
// built-in layout, every value escaped and measured for the widths.

#include "OptimiserFixture.h"
#include "document/GridRows.h"
#include "model/FleetNavigation.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "services/WebServiceTexts.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One key of the built-in layout's first ones does not load on its own, so 21 are asked for.
constexpr int kShownGridColumns = 21;

// The first 20 order columns of the orders dialog's layout, all shown.
std::string GridLayout()
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    int count = 0;
    catalogue.LoadDialogColumns(DIALOG_ORDERS, count, true);
    const TTrevantorVariablesShowed& set = *catalogue.GetDialogColumns(DIALOG_ORDERS);
    std::string names;
    std::string flags;
    std::string widths;
    int columns = 0;
    for (int column = 0; column < set.GetColumnCount() && columns < kShownGridColumns; ++column) {
        const std::string key = set.GetVariable(column)->GetKeyName();
        if (catalogue.IsOrderLineVariable(key))
            continue;
        names += (columns ? "," : "") + key;
        flags += columns ? ",T" : "T";
        widths += columns ? ",70" : "70";
        ++columns;
    }
    return "0=" + names + "\n0_BOOLS=" + flags + "\n0_WIDTHS=" + widths + "\n0_DEFAULT=NO\n";
}

// The order list as an entity grid's rows.
class COrderListRows : public GridRows
{
  public:
    int GetRowCount() const override { return ModelContext().orders.GetSize(); }
    TEntityRef GetRowEntity(int row) const override { return *ModelContext().orders[row]; }
    ColorRef GetRowBackColor(int) const override { return 0xFFFFFF; }
};

class CGridTextPlan
{
  public:
    explicit CGridTextPlan(int orders)
        : m_columnsFile(std::filesystem::temp_directory_path() /
                        ("trv-ws-bench-" + std::to_string(getpid()) + ".ini"))
    {
        m_fixture.AddPair();
        for (int order = 0; order < orders; ++order) {
            const int index = m_fixture.AddOrder(order % 100, order / 100, -1);
            COrder& added = *ModelContext().orders[index];
            added.Text(ORDER_CODE) = "O" + std::to_string(order);
            added.customer.location.name = "Cliente \"" + std::to_string(order) + "\" S.L.";
        }
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        std::ofstream(m_columnsFile) << "[Customizable dialogs]\n" << GridLayout();
        ColumnsFilePath = m_columnsFile.string();
        trv::ClearProfileCache();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        TrevantorVariables().SetEntityNavigation(&m_navigation);
    }
    ~CGridTextPlan()
    {
        ResetTrevantorVariables();
        ColumnsFilePath.clear();
        std::filesystem::remove(m_columnsFile);
    }

  private:
    std::filesystem::path m_columnsFile;
    COptimiserFixture m_fixture;
    CModelNavigation m_navigation;
};

void BM_OrdersGridText(benchmark::State& state)
{
    const CGridTextPlan plan(static_cast<int>(state.range(0)));
    std::string columns;
    const int count = GetColumnsText(columns, DIALOG_ORDERS);
    const COrderListRows rows;
    size_t bytes = 0;
    for (auto _ : state) {
        TColumnWidths widths(static_cast<size_t>(count), 0);
        const std::string data = GetGridData(count, DIALOG_ORDERS, rows, widths);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    int shown = 0;
    for (int column = 0; column < count; ++column)
        shown += TrevantorVariables().GetShownColumnVariable(DIALOG_ORDERS, column) != nullptr;
    state.counters["shown_columns"] = shown;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OrdersGridText)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
