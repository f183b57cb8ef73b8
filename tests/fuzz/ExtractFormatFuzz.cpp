// The first bytes of an OpenStreetMap extract, which tell its format to the road-data tool.

#include "FuzzSupport.h"
#include "routing/RoadData.h"

#include <string>
#include <string_view>

TRV_FUZZ_TARGET(extract_format)
{
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const TExtractFormat format = ExtractFormatOf(head);
    // XML is told by an "<osm" element, which a head without one never has.
    TRV_FUZZ_CHECK(format != TExtractFormat::xml || head.find("<osm") != std::string_view::npos);
    // A byte-order mark in front of XML without one changes nothing.
    if (format == TExtractFormat::xml && !head.starts_with("\xEF\xBB\xBF"))
        TRV_FUZZ_CHECK(ExtractFormatOf("\xEF\xBB\xBF" + std::string(head)) == TExtractFormat::xml);
    return 0;
}
