#include "DocumentFixture.h"
#include "RunFixture.h"
#include "optimiser/EngineStart.h"
#include "optimiser/TrevantorEngine.h"

#include <gtest/gtest.h>

#include <memory>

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
