// The plain order-line dialog through its widgets: what OK writes into the line, when it ends
// as cancelled, and what it refuses.

#include "dialogs/DlgOrderLine.h"

#include "OrderEditorFixture.h"
#include "model/OrderLine.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

namespace {

using trv::test::Type;
using LineDialog = CDlgOrderLine;

using DlgOrderLineTest = trv::test::OrderEditorTest;

// Each case edits a fresh line holding quantity 12 on partition 1, presses OK and compares the
// dialog's result, the line and the messages. A refusal must leave both the dialog open and the
// line as it was.
TEST_F(DlgOrderLineTest, OkWritesTheLineOrEndsCancelledOrRefuses)
{
    struct Case
    {
        const char* name;
        std::function<void(LineDialog&)> edit;
        int result; // -1: stays open
        float quantity;
        int partition;
        int slices;
        std::vector<std::string> messages;
    };
    // No width is set for "PRODUCT": the definitions' 500 holds.
    const std::string wide(501, 'N');
    // When slices are given, a typed quantity is ignored: 20 with three slices leaves 12, although
    // partition 4 is still written. Slices alone count as a change and end as accepted, whereas OK
    // with nothing typed ends as cancelled.
    const Case cases[] = {
        {"nothing changed, no slices", [](LineDialog&) {}, QDialog::Rejected, 12, 1, 0, {}},
        {"a new quantity",
         [](LineDialog& d) { Type(d, LineDialog::kQuantityId, "20"); },
         QDialog::Accepted,
         20,
         1,
         0,
         {}},
        {"three slices keep the quantity",
         [](LineDialog& d) {
             Type(d, LineDialog::kQuantityId, "20");
             Type(d, LineDialog::kPartitionId, "4");
             Type(d, LineDialog::kSlicesId, "3");
         },
         QDialog::Accepted,
         12,
         4,
         3,
         {}},
        {"slices alone",
         [](LineDialog& d) { Type(d, LineDialog::kSlicesId, "2"); },
         QDialog::Accepted,
         12,
         1,
         2,
         {}},
        {"partition out of range",
         [](LineDialog& d) { Type(d, LineDialog::kPartitionId, "10000"); },
         -1,
         12,
         1,
         0,
         {"IntegerOutOfRange"}},
        {"a name over the product width",
         [&wide](LineDialog& d) { Type(d, LineDialog::kNameId, wide); },
         -1,
         12,
         1,
         0,
         {"InvalidCharsNumber"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.calls.clear();
        COrderLine line;
        line.productName = "Milk";
        line.quantity = 12;
        line.volume = 6;
        line.partition = 1;
        LineDialog dialog("AddOrderLine", &line);
        // Stays at -1 unless the dialog emits finished, which is how a refused OK is recognised as
        // still open.
        int finished = -1;
        QObject::connect(&dialog, &QDialog::finished,
                         [&finished](int result) { finished = result; });
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.windowTitle().toStdString(), "AddOrderLine");
        c.edit(dialog);
        dialog.OnOK();
        EXPECT_EQ(MessageKeys(), c.messages);
        EXPECT_EQ(finished, c.result);
        EXPECT_FLOAT_EQ(line.quantity, c.quantity);
        EXPECT_EQ(line.partition, c.partition);
        // Holds for every case, because the only one that types a name is refused.
        EXPECT_EQ(line.productName, "Milk");
        // The slice count is checked only after an accepted OK, with 0 meaning that no split was
        // requested.
        if (c.result == QDialog::Accepted) {
            EXPECT_EQ(dialog.GetSliceCount(), c.slices);
        }
    }
}

} // namespace
