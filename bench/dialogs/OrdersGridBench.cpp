// Filling the orders grid: 10,000 orders by 30 shown columns of the orders dialog's built-in
// layout, every cell's text, typed value and the columns' distinct values.

#include "../support/BenchApplication.h"
#include "OptimiserFixture.h"
#include "dialogs/DlgOrdersGrid.h"
#include "model/FleetNavigation.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kShownColumns = 30;

// The first 30 columns of the orders dialog's layout, all shown.
std::string OrdersLayout()
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    int count = 0;
    catalogue.LoadDialogColumns(DIALOG_ORDERS, count, true);
    const TTrevantorVariablesShowed& set = *catalogue.GetDialogColumns(DIALOG_ORDERS);
    std::string names;
    std::string flags;
    std::string widths;
    int columns = 0;
    for (int column = 0; column < set.GetColumnCount() && columns < kShownColumns; ++column) {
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

class COrdersPlan
{
  public:
    explicit COrdersPlan(int orders)
        : m_columnsFile(std::filesystem::temp_directory_path() /
                        ("trv-grid-bench-" + std::to_string(getpid()) + ".ini"))
    {
        m_fixture.AddPair();
        for (int order = 0; order < orders; ++order) {
            const int index = m_fixture.AddOrder(order % 100, order / 100, -1);
            ModelContext().orders[index]->Text(ORDER_CODE) = "O" + std::to_string(order);
        }
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        std::ofstream(m_columnsFile) << "[Customizable dialogs]\n" << OrdersLayout();
        ColumnsFilePath = m_columnsFile.string();
        trv::ClearProfileCache();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        TrevantorVariables().SetEntityNavigation(&m_navigation);
    }
    ~COrdersPlan()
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

void BM_FillOrdersGrid(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    const COrdersPlan plan(static_cast<int>(state.range(0)));
    CDlgOrdersGrid grid(nullptr, DIALOG_ORDERS);
    grid.Create();
    grid.resize(1200, 700);
    for (auto _ : state)
        grid.FillGrid(0);
    state.counters["columns"] = grid.Grid().GetColumnCount();
    state.counters["rows"] = grid.Grid().GetRowCount() - 1;
}
BENCHMARK(BM_FillOrdersGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
