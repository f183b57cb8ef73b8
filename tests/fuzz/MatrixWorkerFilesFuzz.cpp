// The matrix worker's input and output files: one parser each, the output checked against the
// size the first two words ask for, the input's routing settings written back as they were read.

#include "FuzzSupport.h"
#include "routing/MatrixWorker.h"

#include <cstdint>
#include <cstring>

TRV_FUZZ_TARGET(matrix_worker_files)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::vector<TRoutingPoint> origins;
    std::vector<TRoutingPoint> nodes;
    TMatrixRouting routing;
    std::string error;
    if (ParseMatrixInput(bytes, size, origins, nodes, routing, error)) {
        TRV_FUZZ_CHECK(origins.size() <= nodes.size());
        TRV_FUZZ_CHECK(size >= 12 + 8 * (origins.size() + nodes.size()));
        TMatrixRouting again;
        TRV_FUZZ_CHECK(ParseMatrixRouting(FormatMatrixRouting(routing), again, error));
        TRV_FUZZ_CHECK(FormatMatrixRouting(again) == FormatMatrixRouting(routing));
    }
    if (size < 8)
        return 0;
    int32_t rows = 0;
    int32_t columns = 0;
    std::memcpy(&rows, bytes, 4);
    std::memcpy(&columns, bytes + 4, 4);
    std::vector<TMatrixOutputCell> cells;
    if (ParseMatrixOutput(bytes, size, rows, columns, cells, error))
        TRV_FUZZ_CHECK(cells.size() * 8 + 8 == size);
    // Asked for another shape, the same bytes are refused.
    if (rows < INT32_MAX)
        TRV_FUZZ_CHECK(!ParseMatrixOutput(bytes, size, rows + 1, columns, cells, error));
    return 0;
}
