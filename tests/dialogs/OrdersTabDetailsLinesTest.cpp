// The order editor's pages around the lines: the details-and-lines page when lines carry their
// own customer, with its loading warehouse, and which of the Factory and Products pages exist.

#include "dialogs/OrdersTabDetailsLines.h"

#include "OrderLinesFixture.h"
#include "dialogs/DlgOrderLineTabDetails.h"
#include "dialogs/OrdersTabProducts.h"
#include "dialogs/WarehouseTabDetails.h"
#include "model/Orders.h"
#include "model/WareHouses.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <string>
#include <vector>

namespace {

using trv::test::Item;
using trv::test::Shown;
using trv::test::Type;
using DetailsLines = COrdersTabDetailsLines;

class OrdersTabDetailsLinesTest : public trv::test::OrderLinesTest
{
  protected:
    // The kinds of the editor's pages, in order: "lines" for the details-and-lines page.
    std::vector<std::string> PageKinds() const
    {
        std::vector<std::string> kinds;
        for (int k = 0; k < editor->GetPageCount(); ++k) {
            CTab* shown = editor->GetPage(k);
            kinds.push_back(qobject_cast<DetailsLines*>(shown)           ? "lines"
                            : qobject_cast<COrdersTabProducts*>(shown)   ? "products"
                            : qobject_cast<CWarehouseTabDetails*>(shown) ? "factory"
                                                                         : "other");
        }
        return kinds;
    }
};

TEST_F(OrdersTabDetailsLinesTest, ThePagesFollowTheProfile)
{
    struct Case
    {
        int customerInLines;
        int loadingProblem;
        int notSalesman;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        {1, 0, -1, {"lines"}},
        {1, 2, 0, {"lines", "factory"}},
        {0, 3, 0, {"other", "other", "products"}},
        {0, 4, -1, {"other", "other", "factory"}},
        {0, 5, 0, {"other", "other", "factory", "products"}},
    };
    AddOrder("A", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadingProblem);
        UserParameters().CustomerInOrderLines = c.customerInLines;
        UserParameters().LoadingProblem = c.loadingProblem;
        UserParameters().NotSalesman = c.notSalesman;
        Open(1);
        EXPECT_EQ(PageKinds(), c.kinds);
    }
}

TEST_F(OrdersTabDetailsLinesTest, TheLoadingWarehouseKeepsAnUnknownCodeAndIsRequired)
{
    struct Case
    {
        const char* name;
        std::string typed; // null-like "-": left as loaded
        bool saved;
        std::string stored;
    };
    const Case cases[] = {
        {"an unknown code left as it is", "-", true, "ZZ"},
        {"a listed warehouse", "W2 ,South", true, "W2"},
        {"no code", "", false, "ZZ"},
    };
    UserParameters().CustomerInOrderLines = 1;
    UserParameters().LoadingProblem = 3;
    AddWarehouse("W1", "North");
    AddWarehouse("W2", "South");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COrders& orders = ModelContext().orders;
        editor.reset();
        orders.RemoveAllOrders();
        AddOrder("A", 1).wareHouse.Edit().location.code = "ZZ";
        Open(1);
        auto& lines = *qobject_cast<DetailsLines*>(page);
        ASSERT_TRUE(Item<QComboBox>(lines, DetailsLines::kWarehouseId)->isVisibleTo(&lines));
        EXPECT_EQ(Shown(lines, DetailsLines::kWarehouseId), "ZZ");
        if (c.typed != "-")
            Type(lines, DetailsLines::kWarehouseId, c.typed);
        lines.SetModified(true);
        prompt.calls.clear();
        editor->OnCommand(CGeneralPageContainerDlg::kSaveId);
        EXPECT_EQ(MessageKeys(),
                  c.saved ? std::vector<std::string>{} : std::vector<std::string>{"FieldRequired"});
        EXPECT_EQ(orders[0]->wareHouse->location.code, c.stored);
    }
}

TEST_F(OrdersTabDetailsLinesTest, TheProductsPageOffersLineCommandsOnlyOnALine)
{
    UserParameters().NotSalesman = 0;
    AddLine(AddOrder("A", 1), "MILK", 12);
    Open(1);
    ASSERT_NE(qobject_cast<COrdersTabProducts*>(page), nullptr);
    for (const auto& [row, enabled] : {std::pair{1, false}, std::pair{0, true}}) {
        Select({row});
        page->UpdateControls();
        for (int id : {COrdersTabLines::kEditLineId, COrdersTabLines::kDeleteLineId,
                       COrdersTabLines::kSplitId})
            EXPECT_EQ(page->GetDlgItem(id)->isEnabled(), enabled) << row << " " << id;
    }
}

TEST_F(OrdersTabDetailsLinesTest, ALineAddedInTheTabbedEditorReachesTheOrderOnSave)
{
    UserParameters().CustomerInOrderLines = 1;
    COrder& order = AddOrder("A", 1);
    AddLine(order, "MILK", 12);
    Open(1);
    ASSERT_NE(qobject_cast<DetailsLines*>(page), nullptr);
    auto typed = [](CDlgEditOrderLineTab& line) {
        CDlgOrderLineTabDetails& details = *line.GetDetailsPage();
        Type(details, CDlgOrderLineTabDetails::kCodeId, "EGGS");
        Type(details, CDlgOrderLineTabDetails::kQuantityId, "8");
    };
    EXPECT_TRUE(AnswerEditor<CDlgEditOrderLineTab>(
        [&typed](CDlgEditOrderLineTab& line) {
            typed(line);
            line.OnCancel();
        },
        [this] { page->OnAddLine(); }));
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(page->GetLines().GetSize(), 1);

    EXPECT_TRUE(AnswerEditor<CDlgEditOrderLineTab>(
        [&typed](CDlgEditOrderLineTab& line) {
            typed(line);
            line.OnOK();
        },
        [this] { page->OnAddLine(); }));
    EXPECT_TRUE(page->IsModified());
    ASSERT_EQ(page->GetLines().GetSize(), 2);
    EXPECT_EQ(order.lines.GetSize(), 1);
    editor->OnCommand(CGeneralPageContainerDlg::kSaveId);
    ASSERT_EQ(order.lines.GetSize(), 2);
    EXPECT_EQ(order.lines[1]->productCode, "EGGS");
    EXPECT_FLOAT_EQ(order.lines[1]->quantity, 8);
}

} // namespace
