#pragma once

// The entity grids over a small plan: the order editor's program folder and catalogue, a
// columns file of the test's own (ColumnsFilePath) and helpers that drive the grid's widgets.

#include "OrderEditorFixture.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgGrid.h"
#include "model/FleetNavigation.h"
#include "model/OrderLine.h"
#include "params/ParameterFiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace trv::test {

class GridTest : public OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        TrevantorVariables().SetEntityNavigation(&navigation);
        ColumnsFilePath = program.File("Columns.ini");
        UseOrderColumns("ORDER_CODE,CUSTOMER_NAME,TOTAL_QUANTITY");
    }
    void TearDown() override
    {
        ColumnsFilePath.clear();
        OrderEditorTest::TearDown();
    }

    // The orders grid's saved layout (dialog 0): the names shown, widths as given (empty: none).
    void UseOrderColumns(const std::string& names, const std::string& widths = {}, int dialog = 0)
    {
        const int count = static_cast<int>(std::count(names.begin(), names.end(), ',')) + 1;
        std::string flags;
        std::string noWidths;
        for (int column = 0; column < count; ++column) {
            flags += column > 0 ? ",T" : "T";
            noWidths += column > 0 ? "," : "";
        }
        const std::string key = std::to_string(dialog);
        program.Write("Columns.ini", "[Customizable dialogs]\n" + key + "=" + names + "\n" + key +
                                         "_BOOLS=" + flags + "\n" + key +
                                         "_WIDTHS=" + (widths.empty() ? noWidths : widths) + "\n" +
                                         key + "_DEFAULT=NO\n");
        trv::ClearProfileCache();
        // The options model the widths are written from follows the file.
        TrevantorVariables().BuildColumnOptions(dialog, false);
    }
    CModelNavigation navigation;

    // The widths the catalogue reads back for the shown columns.
    static std::vector<std::string> SavedWidths(int dialog = 0)
    {
        trv::ClearProfileCache();
        int count = 0;
        TrevantorVariables().LoadDialogColumns(dialog, count, false);
        CSmartStringArray widths;
        TrevantorVariables().GetShownColumnWidths(dialog, widths);
        return {widths.begin(), widths.end()};
    }

    COrder& AddOrderWithLines(const std::string& code, const std::vector<std::string>& products)
    {
        COrder& order = AddOrder(code, 1);
        for (const std::string& product : products) {
            auto line = std::make_unique<COrderLine>();
            line->productCode = product;
            line->productName = "NAME " + product;
            order.lines.Add(line.release());
        }
        return order;
    }

    // The dialog made and shown at a size.
    template <class Grid> std::unique_ptr<Grid> Open(int dialog = 0, int width = 900)
    {
        auto grid = std::make_unique<Grid>(nullptr, dialog);
        grid->Create();
        grid->resize(width, 480);
        grid->show();
        PumpMessages();
        return grid;
    }

    static std::vector<std::string> Column(const CDlgGrid& grid, int column)
    {
        std::vector<std::string> texts;
        for (int row = 1; row < grid.Grid().GetRowCount(); ++row)
            texts.push_back(grid.Grid().GetItemText(row, column));
        return texts;
    }
    static void Click(const CGeneralDlg& dialog, int id)
    {
        auto* button = Item<QAbstractButton>(dialog, id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
        PumpMessages();
    }
    static void SelectRows(CDlgGrid& grid, int first, int last)
    {
        grid.Grid().SetSelectedRange(first, 0, last, grid.Grid().GetColumnCount() - 1);
        grid.UpdateControls();
    }
    int MessageCount(const std::string& key) const
    {
        const std::vector<std::string> keys = MessageKeys();
        return static_cast<int>(std::count(keys.begin(), keys.end(), key));
    }
};

} // namespace trv::test
