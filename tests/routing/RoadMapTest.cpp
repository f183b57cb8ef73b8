/*
 * Checks that an OSM XML dump turns into road segments with a class and a shared name, and that
 * the two helpers below the reader work alone. ReadDump takes any input stream, so the tests feed
 * it strings and need no files. A successful read is judged by the segment and name lists, a
 * failed one by the error text it fills in. RoadClassOf and XmlAttributeText are called directly,
 * which tells a wrong class or a wrongly decoded name apart from a fault in the reading.
 */
#include "routing/RoadMap.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Three nodes, a named primary road through them, a motorway link to a node the dump lacks and
// a footway: the form the road-network tools dump their database in.
constexpr const char* kDump = R"(<?xml version='1.0' encoding='UTF-8' ?>
<osm version='0.6' generator='Routino'>
  <node id='1' lat='43.7300000' lon='7.4200000' version='1' />
  <node id='2' lat='43.7310000' lon='7.4210000' version='1' />
  <node id='3' lat='43.7320000' lon='7.4230000' version='1' />
  <way id='1' version='1'>
    <nd ref='1' />
    <nd ref='2' />
    <nd ref='3' />
    <tag k='highway' v='primary' />
    <tag k='name' v='Avenue de la Costa &amp; Proven&#xE7;ale' />
  </way>
  <way id='2' version='1'>
    <nd ref='3' />
    <nd ref='99' />
    <tag k='highway' v='motorway_link' />
  </way>
  <way id='3' version='1'>
    <nd ref='3' />
    <nd ref='1' />
    <tag k='highway' v='footway' />
    <tag k='name' v='Avenue de la Costa &amp; Proven&#xE7;ale' />
  </way>
</osm>
)";

TEST(RoadMapTest, ReadsEverySegmentWithItsClassAndName)
{
    std::istringstream dump(kDump);
    CRoadMap roads;
    std::string error;
    ASSERT_TRUE(roads.ReadDump(dump, error)) << error;
    // Two segments of the primary road, none of the link to the missing node, one footway.
    ASSERT_EQ(roads.Segments().size(), 3u);
    // Segments keep the order of the dump, so this one runs from node 1 to node 2: longitude1
    // comes from node 1 and latitude2 from node 2.
    const TRoadMapSegment& first = roads.Segments()[0];
    EXPECT_EQ(first.roadClass, ERoadClass::Primary);
    EXPECT_DOUBLE_EQ(first.longitude1, 7.42);
    EXPECT_DOUBLE_EQ(first.latitude2, 43.731);
    ASSERT_EQ(roads.NameCount(), 1);
    // &#xE7; becomes the two UTF-8 bytes C3 A7. The literal is split because the "a" of "ale" is a
    // hex digit and would otherwise be taken into the \xA7 escape.
    EXPECT_EQ(roads.Name(first.name), "Avenue de la Costa & Proven\xC3\xA7"
                                      "ale");
    EXPECT_EQ(roads.Segments()[2].roadClass, ERoadClass::Path);
    // One name, shared by the two roads that carry it.
    EXPECT_EQ(roads.Segments()[2].name, first.name);
}

TEST(RoadMapTest, RefusesANodeItCannotReadWithItsLine)
{
    std::istringstream dump("<osm>\n  <node id='1' lat='north' lon='7.4' />\n</osm>\n");
    CRoadMap roads;
    std::string error;
    EXPECT_FALSE(roads.ReadDump(dump, error));
    // The bad node follows the first line break, so lines are counted from 1.
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST(RoadMapTest, ClassesOfHighwayValues)
{
    // A _link value shares the class of its road, and an empty value falls to Path.
    const std::pair<const char*, ERoadClass> cases[] = {
        {"motorway", ERoadClass::Motorway},
        {"trunk_link", ERoadClass::Trunk},
        {"secondary", ERoadClass::Secondary},
        {"living_street", ERoadClass::Residential},
        {"service", ERoadClass::Service},
        {"steps", ERoadClass::Path},
        {"", ERoadClass::Path},
    };
    for (const auto& [highway, roadClass] : cases)
        EXPECT_EQ(RoadClassOf(highway), roadClass) << highway;
}

TEST(RoadMapTest, AttributesDecodeReferencesAndKeepUnknownOnes)
{
    // Decimal 233 is E9, in UTF-8 C3 A9. An unknown entity, a surrogate such as D800, which is no
    // character, and a bare ampersand stay as written.
    const std::pair<const char*, const char*> cases[] = {
        {"<tag k='name' v='A &lt;B&gt; &quot;C&quot;' />", "A <B> \"C\""},
        {"<tag k='name' v='caf&#233;' />", "caf\xC3\xA9"},
        {"<tag k='name' v='&nope; &#xD800; &' />", "&nope; &#xD800; &"},
        {"<tag k=\"name\" v=\"double\" />", "double"},
    };
    for (const auto& [element, expected] : cases) {
        std::string value;
        ASSERT_TRUE(XmlAttributeText(element, "v", value)) << element;
        EXPECT_EQ(value, expected) << element;
    }
    std::string value;
    // A value whose quote is never closed is refused, not read up to the end of the element.
    EXPECT_FALSE(XmlAttributeText("<tag k='name' v='open />", "v", value));
}

} // namespace
