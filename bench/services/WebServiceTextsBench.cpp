// The web service's orders grid text: 5,000 orders by 20 shown columns of the orders dialog's
// built-in layout, every value escaped and measured for the widths.

#include "../support/ShownOrdersPlan.h"
#include "document/GridRows.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/TrevantorVariables.h"
#include "services/WebServiceTexts.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One key of the built-in layout's first ones does not load on its own, so 21 are asked for.
constexpr int kShownGridColumns = 21;

// The order list as an entity grid's rows.
class COrderListRows : public GridRows
{
  public:
    int GetRowCount() const override { return ModelContext().orders.GetSize(); }
    TEntityRef GetRowEntity(int row) const override { return *ModelContext().orders[row]; }
    ColorRef GetRowBackColor(int) const override { return 0xFFFFFF; }
};

void BM_OrdersGridText(benchmark::State& state)
{
    const trv::bench::CShownOrdersPlan plan(static_cast<int>(state.range(0)), kShownGridColumns);
    // A quote in every customer's name, as real names have.
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        ModelContext().orders[order]->customer.location.name =
            "Cliente \"" + std::to_string(order) + "\" S.L.";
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
