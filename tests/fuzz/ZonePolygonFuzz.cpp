// A zone's stored polygon text ("POLIGONO"): any bytes give vertices or traced skips, and the
// vertices read write back to a text that reads the same again.

#include "FuzzTarget.h"
#include "model/ConditioningZones.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

TRV_FUZZ_TARGET(zone_polygon)
{
    CVectorNodos vertices;
    ParsePolygonText(std::string_view(reinterpret_cast<const char*>(data), size), vertices);
    CPoligono polygon;
    polygon.vertices = vertices;
    (void)polygon.Contains({0.5, 0.5});
    CVectorNodos again;
    ParsePolygonText(FormatPolygonText(vertices), again);
    if (again.GetSize() != vertices.GetSize())
        std::abort();
    return 0;
}
