// A kept filter as a planner may have edited it in the filters file, read back into rows and
// written again as both texts.

#include "FuzzTarget.h"
#include "model/FilterTexts.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

TRV_FUZZ_TARGET(kept_filter)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<TFilterRow> rows = ReadKeptForm(text);
    const TFilterFieldSet fields{"CUSTOMER_FILTERS_ORDERS", {{"ZONE", "TEXT"}, {"CODE", ""}}};
    (void)BuildFilterExpression(rows, fields);
    (void)ReadKeptForm(BuildKeptForm(rows));
    return 0;
}
