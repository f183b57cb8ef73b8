/*
 * Checks the matrix of straight-line distances and times, its rescaling by a factor, the node
 * check for that mode and the reading of the routing configuration. The fixture resets the global
 * parameters, file paths, profile cache and routing context around each test and switches the
 * straight-line mode on. Tests register nodes through Nodes, choose speeds through Speeds, run a
 * fill or rescale and then read single cells. Because settings are global, a test that changes a
 * speed or a switch must do so before the call it wants to affect.
 */
#include "routing/StraightLineDistances.h"

#include "ClassNodes.h"
#include "KLV/Geodesy.h"
#include "TempFolder.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <omp.h>

namespace {

// Everything reset here lives outside the fixture, so SetUp cleans up after earlier tests and
// TearDown keeps these settings from reaching later ones.
class StraightLineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetRoutingContext();
        ResetUserParameters();
        ResetParameterFilePaths();
        trv::ClearProfileCache();
        UserParameters().EuclideanInEffect = 1;
    }
    void TearDown() override
    {
        ResetRoutingContext();
        ResetUserParameters();
        ResetParameterFilePaths();
        trv::ClearProfileCache();
    }

    // Points the speed table at a freshly written file and drops cached profiles, so a second call
    // within one test takes effect as well.
    void Speeds(const std::string& fast, const std::string& slow)
    {
        SpeedTableFilePath = program.Write("SpeedTable.ini", "[SpeedTable]\nNationalFast=" + fast +
                                                                 "\nNationalSlow=" + slow + "\n");
        trv::ClearProfileCache();
    }

    // Nodes 0.. at the points, each at its own row of one matrix; the class's node list.
    std::vector<int> Nodes(const std::vector<std::pair<double, double>>& points)
    {
        return AddClassNodes(points);
    }

    trv::test::ProgramFolder program;
};

TEST_F(StraightLineTest, CellsAreGreatCircleKmAtTheAverageNationalSpeed)
{
    Speeds("80", "60");
    const std::vector<int> classNodes =
        Nodes({{-3.0, 40.0}, {-3.0, 41.0}, {kNotLocatedCoordinate, kNotLocatedCoordinate}});
    CDistancesArray matrix;
    // One degree of latitude is about 111.3 km. At the mean of 80 and 60, 70 km/h, that takes
    // 111.3 * 60 / 70 = 95.4 minutes, stored as 95.
    ASSERT_TRUE(ActualizaDistanciasEuclideas(matrix, nullptr, 3, classNodes,
                                             trv::OleDate(2024, 12, 11), 0));
    EXPECT_EQ(matrix.GetStraightLineFlag(), 1);
    EXPECT_EQ(matrix.GetDate(), trv::OleDate(2024, 12, 11));
    EXPECT_NEAR(matrix.Cell(0, 1).km, 111.3, 0.05);
    EXPECT_EQ(matrix.Cell(0, 1).minutes, 95);
    EXPECT_EQ(matrix.Cell(1, 0).km, matrix.Cell(0, 1).km);
    EXPECT_EQ(matrix.Cell(0, 0).km, 0.0f);
    // The node without coordinates: 0 km, 0 minutes in its row and its column.
    for (int other = 0; other < 3; ++other) {
        EXPECT_EQ(matrix.Cell(2, other).km, 0.0f);
        EXPECT_EQ(matrix.Cell(other, 2).minutes, 0);
    }

    // Speeds of 0: 1 km/h.
    Speeds("0", "0");
    // The matrix already has its size, so the fill alone is repeated. At 1 km/h a kilometre takes
    // 60 minutes, which makes about 6,680 minutes for this cell, with the fraction cut off.
    FillStraightLineMatrix(matrix, classNodes);
    EXPECT_EQ(matrix.Cell(0, 1).minutes, static_cast<int>(matrix.Cell(0, 1).km * 60.0));

    // One node: one cell of 0 km and 0 minutes.
    CDistancesArray single;
    ActualizaDistanciasEuclideas(single, nullptr, 1, {0}, trv::OleDate(), 0);
    EXPECT_EQ(single.Cell(0, 0).km, 0.0f);
    EXPECT_EQ(single.Cell(0, 0).minutes, 0);

    // Switched off: a zero matrix of the right size.
    UserParameters().EuclideanInEffect = 0;
    // The matrix still holds the cells and the flag of the fills above, so zeros here show that
    // they were cleared and not merely left untouched.
    ActualizaDistanciasEuclideas(matrix, nullptr, 3, classNodes, trv::OleDate(), 0);
    EXPECT_EQ(matrix.GetNodeCount(), 3);
    EXPECT_EQ(matrix.Cell(0, 1).km, 0.0f);
    EXPECT_EQ(matrix.GetStraightLineFlag(), 0);
}

TEST_F(StraightLineTest, FillDoesNotDependOnTheThreadCount)
{
    // The row runs backwards from 299, so a point's place in the vector differs from its row. As
    // 37 and 53 share no factor with 300, both products run through all 300 remainders: no two
    // points share an x or a y, with x from -9 to 5.95 and y from 36 to 44.97.
    std::vector<TStraightLinePoint> points;
    for (int node = 0; node < 300; ++node)
        points.push_back(
            {299 - node, -9.0 + (node * 37 % 300) * 0.05, 36.0 + (node * 53 % 300) * 0.03});
    // One point without coordinates takes both runs through the branch that leaves distances at
    // zero.
    points[17].x = kNotLocatedCoordinate;
    CDistancesArray first;
    CDistancesArray second;
    first.Allocate(300);
    second.Allocate(300);
    // The thread setting outlives this test, so the old value is kept and put back before the
    // check.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    FillStraightLineRows(first, points, 70.0);
    omp_set_num_threads(4);
    FillStraightLineRows(second, points, 70.0);
    omp_set_num_threads(threads);
    // Comparing bytes instead of rounded values makes a difference in the last bit of a single
    // distance fail.
    EXPECT_EQ(
        std::memcmp(first.Cells(), second.Cells(), first.GetCellCount() * sizeof(TDistanceCell)),
        0);
}

TEST_F(StraightLineTest, RescalingScalesKmFromTheCurrentFactor)
{
    // These nodes are about 111 km apart while the cells are set to 100 km, so the results show
    // that rescaling starts from the stored km and not from the coordinates.
    const std::vector<int> classNodes = Nodes({{0.0, 0.0}, {1.0, 0.0}});
    CDistancesArray matrix;
    matrix.Allocate(2);
    matrix.SetCell(0, 1, {100.0f, 1});
    matrix.SetCell(1, 0, {100.0f, 1});
    UserParameters().FactorDistanciasEuclideas = 1.0f;
    CBoolTable skip;
    skip.Create(2, 2);
    skip.SetBit(1, 0); // i = 1, j = 0 left alone
    // The factor goes from 1 to 1, so km stays at 100, and at 60 km/h that is 100 minutes. The
    // skipped cell keeps its 1 minute.
    RescaleStraightLineMatrix(2, matrix, &skip, 60.0, 1.0);
    EXPECT_EQ(matrix.Cell(0, 1).km, 100.0f);
    EXPECT_EQ(matrix.Cell(0, 1).minutes, 100);
    EXPECT_EQ(matrix.Cell(1, 0).minutes, 1);
    UserParameters().FactorDistanciasEuclideas = 0.0f; // taken as 1
    // The stored 100 km grow by 1.2 / 1 to 120 km. A speed of 0 counts as 1 km/h, so the result is
    // 120 * 60 = 7200 minutes.
    EXPECT_EQ(RescaleStraightLineCell(matrix, 0, 1, 0.0, 1.2), 7200);
    EXPECT_FLOAT_EQ(matrix.Cell(0, 1).km, 120.0f);
}

TEST_F(StraightLineTest, NodeCheckAcceptsEveryNodeWhenSwitchedOn)
{
    CSchNodesList nodes;
    // Creating index 1 leaves slot 0 empty, yet the list below has two entries and slot 0 counts
    // as checked.
    nodes.GetOrCreateNode(1)->postcode = "X";
    CCheckedNodesList checked;
    EXPECT_EQ(CheckNodesStraightLine(nodes, checked), 1);
    ASSERT_EQ(checked.GetSize(), 2);
    EXPECT_TRUE(checked.IsChecked(0));
    EXPECT_EQ(checked.GetNode(1)->postcode, "X");
    UserParameters().EuclideanInEffect = 0;
    CCheckedNodesList none;
    // Switched off, the check still returns 1; the difference shows in the list, which stays
    // empty.
    EXPECT_EQ(CheckNodesStraightLine(nodes, none), 1);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(StraightLineTest, RoutingConfigurationReadsConfigIni)
{
    TRoutingConfiguration configuration;
    // With no Config.ini written yet, this reads the defaults: method 1 and a graph file in the
    // program folder.
    configuration.Read();
    EXPECT_EQ(configuration.method, 1);
    EXPECT_EQ(configuration.nodeGraphPath, (program.Path() / "grafo.grf").string());
    program.Write("Config.ini",
                  "[Connection]\nMethode=Other\n[Configuration]\nNodeGraphPath=/data/g.grf\n");
    // The first Read may have left its profile in the cache, so it is cleared before the new file
    // is read.
    trv::ClearProfileCache();
    configuration.Read();
    EXPECT_EQ(configuration.method, 0);
    EXPECT_EQ(configuration.nodeGraphPath, "/data/g.grf");
    EXPECT_EQ(configuration.reserved, 0);
}

} // namespace
