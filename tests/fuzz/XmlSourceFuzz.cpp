// XML sources: the document flattened into records, whole or below a prefix element. Also
// checks the promise the nesting limit rests on: the parser never builds elements deeper than
// the measure of the text says.

#include "FetchFuzz.h"
#include "FuzzTarget.h"
#include "KLV/XmlNesting.h"

#include <rapidxml/rapidxml.hpp>

namespace {

constexpr std::string_view kXmlDefinitions = "[XML_FORMAT]\nTYPE=XML\n"
                                             "[XML]\nDEPOT=Root.Depot\nID=Root.Order.Id\n"
                                             "QTY=Root.Order.Qty\n"
                                             "[XML_PREFIX_FORMAT]\nTYPE=XML\nPREFIXXML=Root.Order\n"
                                             "[XML_PREFIX]\nID=Id\nSKU=Line.Sku\n";

// Gives the depth of the deepest element below the node, counting the node itself as depth. The
// document goes in as 0, so its root element is 1 and <a><b/>text</a> gives 2; text nodes add
// nothing.
int DeepestElement(const rapidxml::xml_node<>* node, int depth)
{
    int deepest = depth;
    for (const rapidxml::xml_node<>* child = node->first_node(); child;
         child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            deepest = std::max(deepest, DeepestElement(child, depth + 1));
    return deepest;
}

void CheckNestingMeasure(std::string_view input)
{
    // A low limit lets short inputs fall on both sides of it.
    constexpr int kSmallLimit = 6;
    // The promise covers only texts that the measure accepts; for one it rejects there is nothing
    // to compare.
    if (!XmlNestingWithin(input, kSmallLimit))
        return;
    // The parser changes the text in place and needs a closing zero, so it gets a copy of its own.
    std::string text(input);
    text.push_back('\0');
    rapidxml::xml_document<> document;
    try {
        document.parse<rapidxml::parse_default>(text.data());
    } catch (const rapidxml::parse_error&) {
        // A text that does not parse gives no finished tree to measure.
        return;
    }
    TRV_FUZZ_CHECK(DeepestElement(&document, 0) <= kSmallLimit);
}

} // namespace

TRV_FUZZ_TARGET(xml_source)
{
    std::string_view input = trv::fuzz::AsText(data, size);
    const std::string& definitions = trv::fuzz::Definitions(kXmlDefinitions);
    // Taken first, so that the nesting check and the source file see the same text.
    const bool prefixed = trv::fuzz::TakeSelector(input) % 2 == 1;
    CheckNestingMeasure(input);
    const std::string source = trv::fuzz::WriteFile("source.xml", input);
    CFetch fetch;
    // The names are those of both sections together, so either choice also asks for a field its
    // section lacks: SKU without the prefix, DEPOT and QTY with it.
    if (trv::fuzz::OpenDefinition(fetch, prefixed ? "XML_PREFIX" : "XML", source, definitions))
        trv::fuzz::ReadEveryRecord(fetch, {"DEPOT", "ID", "QTY", "SKU"});
    return 0;
}
