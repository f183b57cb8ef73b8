/*
 * Checks a node list that merges locations lying at almost the same point, finds nodes by
 * coordinates and keeps them in a text file. ListPlace builds the locations handed to AddNode and
 * FindNode, while the search test writes x and y straight into nodes obtained from
 * GetOrCreateNode. The file tests go through Save, Load and Init and look at nodes by index,
 * because a gap in the numbering has to survive the round trip. No list is shared between tests,
 * but the locale is process-wide and is put back after use.
 */
#include "routing/SchNodesList.h"

#include "../KLV/TraceCapture.h"
#include "KLV/Geodesy.h"
#include "TempFolder.h"
#include "model/Locations.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

// x is the longitude and y the latitude. The defaults supply a postcode and a city, so a test that
// cares about the point alone still gets a location AddNode accepts.
TLocationData ListPlace(double x, double y, const std::string& postcode = "28001",
                        const std::string& city = "MADRID", const std::string& nodeCode = "")
{
    TLocationData location;
    location.postcode = postcode;
    location.city = city;
    location.nodeCode = nodeCode;
    location.coordinates.longitude = x;
    location.coordinates.latitude = y;
    return location;
}

TEST(SchNodesListTest, PointsWithinTheBoundShareANode)
{
    struct Case
    {
        const char* name;
        TLocationData second;
        int expected; // index AddNode gives the second location
    };
    // All rows are compared with a first node at (-3.7, 40.4). A difference of 0.000005 on one
    // axis joins that node and gives 0, while 0.00002 opens node 1. The row with no identifying
    // text gives -1 although its coordinates are equal, and a node code alone is enough to be
    // accepted.
    const Case cases[] = {
        {"0.000005 apart in x", ListPlace(-3.700005, 40.4), 0},
        {"0.000005 apart in y", ListPlace(-3.7, 40.400005), 0},
        {"0.00002 apart", ListPlace(-3.70002, 40.4), 1},
        {"no postcode, city or node code", ListPlace(-3.7, 40.4, "", "", ""), -1},
        {"node code only", ListPlace(-3.7, 40.4, "", "", "N7"), 0},
        {"not located", ListPlace(kNotLocatedCoordinate, kNotLocatedCoordinate), 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CSchNodesList nodes;
        // A fresh list per row makes the first index 0, so an expected 0 below means the node was
        // shared and 1 means a new one was made.
        ASSERT_EQ(nodes.AddNode(ListPlace(-3.7, 40.4)), 0);
        EXPECT_EQ(nodes.AddNode(test.second), test.expected);
    }
    // A location without coordinates never matches, not even another one without them.
    CSchNodesList nodes;
    EXPECT_EQ(nodes.AddNode(ListPlace(kNotLocatedCoordinate, kNotLocatedCoordinate)), 0);
    EXPECT_EQ(nodes.AddNode(ListPlace(kNotLocatedCoordinate, kNotLocatedCoordinate)), 1);
    EXPECT_EQ(nodes.FindNode(ListPlace(kNotLocatedCoordinate, kNotLocatedCoordinate)), -1);
}

TEST(SchNodesListTest, FindNodeGivesTheLowestMatchingIndex)
{
    // Node 1 and node 0 both match the query, on different grid cells, and node 2 lies beside
    // the query in its own cell but too far: the answer is 0 whatever the cells say.
    CSchNodesList nodes;
    // Index 2 is created before 0 and 1, so the order of creation differs from the order of the
    // indexes and cannot decide the answer by accident.
    nodes.GetOrCreateNode(2)->x = 10.00002;
    nodes.GetOrCreateNode(2)->y = 50.0;
    CNode* first = nodes.GetOrCreateNode(0);
    first->x = 9.999996;
    first->y = 50.0;
    CNode* second = nodes.GetOrCreateNode(1);
    second->x = 10.000004;
    second->y = 50.0;
    // Nodes 0 and 1 are both 0.000004 from the query, on opposite sides, and node 2 is 0.00002
    // away.
    EXPECT_EQ(nodes.FindPoint(10.0, 50.0), 0);
    // Moving node 0 away is seen by the next search.
    nodes.GetNode(0)->x = 20.0;
    // The coordinate was changed through the pointer from GetNode, without any call that tells the
    // list, so a search must not rely on positions remembered from the search before.
    EXPECT_EQ(nodes.FindPoint(10.0, 50.0), 1);
    // Points off any sensible grid still match exactly.
    nodes.GetOrCreateNode(3)->x = 1e300;
    nodes.GetNode(3)->y = 0.0;
    // At 1e300 neighbouring doubles are much further apart than the tolerance, so a match here
    // needs the very same value.
    EXPECT_EQ(nodes.FindPoint(1e300, 0.0), 3);
    // Off the grid too the lowest match wins, a neighbour beyond the tolerance does not match,
    // and a NaN coordinate matches nothing.
    for (const auto& [index, x] : {std::pair{6, 25000.0}, {4, 25000.000004}, {5, 25000.00003}}) {
        // Node 6 sits exactly on 25000.0 and is created first, yet node 4, 0.000004 away, has the
        // lower index and must win: the index counts, not the distance.
        nodes.GetOrCreateNode(index)->x = x;
        nodes.GetNode(index)->y = 0.0;
    }
    EXPECT_EQ(nodes.FindPoint(25000.0, 0.0), 4);
    // From here node 4 is 0.000026 away and node 6 is 0.00003 away, so both are out of reach.
    EXPECT_EQ(nodes.FindPoint(25000.00003, 0.0), 5);
    nodes.GetOrCreateNode(7)->x = std::nan("");
    nodes.GetNode(7)->y = 0.0;
    // NaN is not equal to itself, so even the node holding the same value is not found.
    EXPECT_EQ(nodes.FindPoint(std::nan(""), 0.0), -1);
}

TEST(SchNodesListTest, SaveThenLoadKeepsNodesAndEmptySlotsInAnyLocale)
{
    trv::test::TempFolder folder;
    CSchNodesList nodes;
    // This goes into slot 0. The twelve decimals matter because the longitude is later compared
    // for exact equality, so the file has to carry enough digits.
    nodes.AddNode(ListPlace(-3.123456789012, 40.987654321098, "28001", "MADRID", "N1"));
    nodes.GetOrCreateNode(3)->postcode = "08001"; // slots 1 and 2 stay empty
    nodes.GetNode(3)->x = 2.17;
    nodes.GetNode(3)->y = 41.38;
    nodes.GetNode(3)->feedbackCode = "Z1";

    // setlocale returns null for a locale that is not installed, and the name is spelled
    // differently from system to system, so the first spelling that works is kept.
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if ((comma = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    EXPECT_NE(comma, nullptr) << "tools/install-deps.sh generates de_DE.UTF-8";
    const std::string path = folder.File("plan.nod");
    // Saving and loading both run while the decimal mark of the locale is a comma.
    ASSERT_TRUE(nodes.Save(path));
    CSchNodesList loaded;
    ASSERT_TRUE(loaded.Load(path));
    std::setlocale(LC_ALL, "C");

    EXPECT_EQ(loaded.GetMaxIndex(), 3);
    EXPECT_TRUE(loaded.SameNodes(nodes));
    // An empty slot reads back as null, not as a node with blank fields.
    EXPECT_EQ(loaded.GetNode(1), nullptr);
    EXPECT_EQ(loaded.GetNode(2), nullptr);
    EXPECT_EQ(loaded.GetNode(0)->x, -3.123456789012);
    EXPECT_EQ(loaded.GetNode(0)->nodeCode, "N1");
    EXPECT_EQ(loaded.GetNode(3)->feedbackCode, "Z1");
    EXPECT_EQ(loaded.GetNode(3)->postcode, "08001");
    // None of the texts stored above contains a comma, so one in the file could only come from a
    // number written in the German way.
    EXPECT_EQ(trv::test::ReadFileBytes(path).find(','), std::string::npos);
}

TEST(SchNodesListTest, LoadReadsEveryLineOfHandWrittenFiles)
{
    trv::test::TempFolder folder;
    struct Case
    {
        const char* name;
        std::string text;
        int maxIndex;
        std::vector<bool> present;
    };
    // The line's position is the node's index. In the last row the first line has its first four
    // fields empty and leaves slot 0 empty, although a fifth field and a code follow; the second
    // line still becomes node 1.
    const Case cases[] = {
        {"empty file", "", -1, {}},
        {"last line without line end", "1\tA\t\t1.5\t2.5\t\t\n2\tB\t\t3.5\t4.5\t", 1, {true, true}},
        {"first four fields empty",
         "\t\t\t\t7.5\tZ\t\n 28001 \tC\t\t1\t2\t\t\r\n",
         1,
         {false, true}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CSchNodesList nodes;
        ASSERT_TRUE(nodes.Init(folder.Write("nodes.nod", test.text)));
        EXPECT_EQ(nodes.GetMaxIndex(), test.maxIndex);
        for (std::size_t index = 0; index < test.present.size(); ++index)
            EXPECT_EQ(nodes.GetNode(static_cast<int>(index)) != nullptr, test.present[index]);
    }
    CSchNodesList nodes;
    ASSERT_TRUE(
        nodes.Init(folder.Write("nodes.nod", "\t\t\t\t7.5\tZ\t\n 28001 \tC\t\t1\t2\t\t\r\n")));
    // The blanks around the postcode are trimmed, and the line ending in CR LF is read like the
    // others.
    EXPECT_EQ(nodes.GetNode(1)->postcode, "28001");
    EXPECT_EQ(nodes.GetNode(1)->y, 2.0);
    EXPECT_EQ(nodes.FindPoint(1.0, 2.0), 1);
}

TEST(SchNodesListTest, UnreadableFileIsTracedAndRefused)
{
    TraceCapture trace(1);
    CSchNodesList nodes;
    // A node is put in first so that the -1 below shows the failed Init emptied the list instead
    // of leaving the old content.
    nodes.AddNode(ListPlace(1, 2));
    EXPECT_FALSE(nodes.Init((trace.Folder() / "missing.nod").string()));
    EXPECT_EQ(nodes.GetMaxIndex(), -1);
    const std::vector<std::string> messages = trace.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().find("cannot be read"), std::string::npos);
}

} // namespace
