#include "DocumentFixture.h"
#include "RunFixture.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "optimiser/EngineStart.h"
#include "optimiser/TrevantorEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr const char* kDefinitions = R"([BOOL]
DEFAULT=1,0
[TIME]
DEFAULT=HH:MM
[DATE]
DEFAULT=DD/MM/YYYY
[DEFAULT]
DECIMAL_SEP=.
[CUSTOMER_CALCULATED_ORDER_FIELDS_FORMAT]
TYPE=FETCH_CALCULATED
[CUSTOMER_CALCULATED_ORDER_FIELDS]
PRODUCT_VOLUME=SUMFLOAT(PRODUCT_QUANTITY,PRODUCT_QUANTITY)
)";

// A small search, so that the start stays quick.
constexpr const char* kSmallSearch = "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\n"
                                     "Prioridad=0\n[Enviroment options]\nShow Rejected=NO\n";

} // namespace

// The company's calculated order fields, open for the document's life, reach every order of a
// run's start.
TEST_F(DocumentTest, AnEngineStartAppliesTheCalculatedOrderFields)
{
    folder.Write("Data.ini", kDefinitions);
    WriteConfig(kSmallSearch);
    CRunFixture plan;
    plan.BuildRandom(8, 5);
    plan.PlaceOnMap();
    UserParameters().EuclideanInEffect = 1;
    for (COrder* order : ModelContext().orders) {
        auto line = std::make_unique<COrderLine>();
        line->productCode = "P1";
        line->quantity = 2.5f;
        order->lines.Add(line.release());
    }

    CTrevantorDoc document;
    ASSERT_NE(document.CalculatedOrderFields(), nullptr);
    std::unique_ptr<CTrevantorEngine> engine = StartEngine(document, 0, nullptr);
    ASSERT_NE(engine, nullptr);
    for (const COrder* order : ModelContext().orders)
        EXPECT_FLOAT_EQ(order->lines[0]->volume, 5.0f) << order->Text(ORDER_CODE);
    DestroyEngine(engine);
}

// The start's steps pass the rejections over the same orders and fleet three times; only what
// changed in between is computed again, and the tables are those a pass computing every cell
// leaves. Here the orders' fields are derived between the first pass and the second: the second
// computes every cell again, the third none.
TEST_F(DocumentTest, AnEngineStartComputesOnlyTheRejectionCellsWhoseValuesChanged)
{
    WriteConfig(kSmallSearch);
    CRunFixture plan;
    plan.BuildRandom(40, 6);
    plan.PlaceOnMap();
    UserParameters().EuclideanInEffect = 1;
    CTrevantorDoc document;
    CRejections& rejections = ModelContext().rejectionModel;
    const long long before = rejections.GetComputedCells();
    std::unique_ptr<CTrevantorEngine> engine = StartEngine(document, 0, nullptr);
    ASSERT_NE(engine, nullptr);
    const long long cells =
        static_cast<long long>(ModelContext().orders.GetSize()) * Resources().pairs.GetSize();
    const long long computed = rejections.GetComputedCells() - before;
    EXPECT_EQ(computed, 2 * cells);

    const CBoolTable started = rejections.GetAllRejections();
    std::vector<uint32_t> masks;
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        for (int row = 0; row < Resources().pairs.GetSize(); ++row)
            masks.push_back(rejections.GetRejectionMask(order, row, false, true));
    rejections.SetRejections(false, -1, -1, true); // outside the start: every cell
    EXPECT_EQ(rejections.GetComputedCells() - before, computed + cells);
    EXPECT_TRUE(rejections.GetAllRejections() == started);
    std::size_t cell = 0;
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        for (int row = 0; row < Resources().pairs.GetSize(); ++row)
            EXPECT_EQ(rejections.GetRejectionMask(order, row, false, true), masks[cell++])
                << order << "," << row;
    DestroyEngine(engine);
}
