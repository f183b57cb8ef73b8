#pragma once

// Orders shown through the orders dialog's column set, for the benchmarks of what lists them:
// one pair and `orders` orders, and the first order columns of the built-in layout all shown
// (read from a columns file of the benchmark's own).

#include "OptimiserFixture.h"
#include "model/FleetNavigation.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace trv::bench {

// The columns file's lines of the first `shown` order columns of the orders dialog's layout.
inline std::string ShownOrdersLayout(int shown)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    int count = 0;
    catalogue.LoadDialogColumns(DIALOG_ORDERS, count, true);
    const TTrevantorVariablesShowed& set = *catalogue.GetDialogColumns(DIALOG_ORDERS);
    std::string names;
    std::string flags;
    std::string widths;
    int columns = 0;
    for (int column = 0; column < set.GetColumnCount() && columns < shown; ++column) {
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

class CShownOrdersPlan
{
  public:
    CShownOrdersPlan(int orders, int shownColumns)
        : m_columnsFile(std::filesystem::temp_directory_path() /
                        ("trv-orders-bench-" + std::to_string(getpid()) + ".ini"))
    {
        m_fixture.AddPair();
        for (int order = 0; order < orders; ++order) {
            const int index = m_fixture.AddOrder(order % 100, order / 100, -1);
            ModelContext().orders[index]->EditText(ORDER_CODE) = "O" + std::to_string(order);
        }
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        std::ofstream(m_columnsFile) << "[Customizable dialogs]\n"
                                     << ShownOrdersLayout(shownColumns);
        ColumnsFilePath = m_columnsFile.string();
        trv::ClearProfileCache();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        TrevantorVariables().SetEntityNavigation(&m_navigation);
    }
    ~CShownOrdersPlan()
    {
        ResetTrevantorVariables();
        ColumnsFilePath.clear();
        std::filesystem::remove(m_columnsFile);
    }
    CShownOrdersPlan(const CShownOrdersPlan&) = delete;
    CShownOrdersPlan& operator=(const CShownOrdersPlan&) = delete;

  private:
    std::filesystem::path m_columnsFile;
    COptimiserFixture m_fixture;
    CModelNavigation m_navigation;
};

} // namespace trv::bench
