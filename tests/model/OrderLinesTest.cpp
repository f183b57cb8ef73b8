// Delivery points, product lines and an order's line list: derivations, totals, line order and
// the lookups of lines.

#include "CleanModelTest.h"
#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "TempFolder.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks what customers, order lines and line lists derive from their own data, and how lines go
// on and off a vehicle's on-board record. Tests build loose lines with Line, give them to a
// COrderLines list and compare the resulting order with Names. Most derived figures and texts
// appear only after CalculateFields, so parameters that steer it are set first. CTruckOrderLines
// is filled from single lines, whole lists or another record, and keeps running totals that must
// fall again when lines come off.
class OrderLinesTest : public CleanModelTest
{
  protected:
    // The caller owns the line until it is moved into InsertLine or pendingLine, or released into
    // Add.
    static std::unique_ptr<COrderLine> Line(const std::string& name, int priority, float volume)
    {
        auto line = std::make_unique<COrderLine>();
        line->productName = name;
        line->compartmentPriority = priority;
        line->volume = volume;
        return line;
    }

    // Reads the names in list order, so one comparison covers both which lines are present and
    // where they stand.
    static std::vector<std::string> Names(const COrderLines& lines)
    {
        std::vector<std::string> names;
        for (const COrderLine* line : lines)
            names.push_back(line->productName);
        return names;
    }
};

TEST_F(OrderLinesTest, CustomerProvinceComesFromTheSpanishPostcode)
{
    struct Case
    {
        int country;
        const char* postcode;
        int province;
    };
    // The first two digits give the province: 08 gives 8 and 50 gives 50, but 51 is past the range
    // and gives -1. The same 08020 with country 33 gives -1 too, as only country 34 is read this
    // way.
    for (const Case& c : {Case{34, "08020", 8}, Case{34, "50001", 50}, Case{34, "51100", -1},
                          Case{33, "08020", -1}}) {
        CCustomer customer;
        customer.location.country = c.country;
        customer.location.postcode = c.postcode;
        customer.CalculateFields();
        EXPECT_EQ(customer.province, c.province) << c.country << " " << c.postcode;
    }
    // Postcodes keep the position of their first appearance.
    EXPECT_EQ(ModelContext().postcodes.Find("08020"), 0);
    // Four customers bring three different postcodes, since 08020 comes twice. 51100 is kept even
    // though it yields no province.
    EXPECT_EQ(ModelContext().postcodes.GetSize(), 3);
}

TEST_F(OrderLinesTest, ProvinceBeyondTheTableIsTraced)
{
    trv::test::ProgramFolder folder;
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the resets below.
    std::ofstream(folder.File("Config.ini")) << "[LOG]\nLevel=1\n";
    // Trace and globals are reset after the file is written, so that the log level comes from this
    // Config.ini and not from values read earlier.
    trv::ResetTrace();
    trv::ResetAppGlobals();
    CCustomer customer;
    customer.location.country = 34;
    customer.location.code = "C7";
    customer.location.postcode = "51100";
    customer.CalculateFields();
    // Without the flush the message might not yet be in the file that is opened next.
    trv::FlushTrace();
    std::ifstream log(trv::GetTraceLogPath());
    std::stringstream text;
    text << log.rdbuf();
    // The log text is already copied, so the global state can be put back before the check.
    trv::ResetTrace();
    trv::ResetAppGlobals();
    EXPECT_NE(text.str().find("[C7] es superior al numero de provincia [CP=51100]"),
              std::string::npos)
        << text.str();
}

TEST_F(OrderLinesTest, DeliveryWindowOutsideTheOpeningHoursIsUnset)
{
    CCustomer inside;
    inside.location.openingHours.InsertWindow(600, 1080);
    // 660 to 720 lies inside the opening hours of 600 to 1080 and stands as given.
    inside.location.deliveryWindow = CTimeWindow(660, 720);
    inside.CalculateFields();
    EXPECT_EQ(inside.location.deliveryWindow.start, 660);

    CCustomer early;
    early.location.openingHours.InsertWindow(600, 1080);
    // The window starts at 540, an hour before opening. It isn't trimmed to 600 to 660 but unset
    // as a whole.
    early.location.deliveryWindow = CTimeWindow(540, 660);
    early.CalculateFields();
    EXPECT_TRUE(early.location.deliveryWindow.IsUnset());
}

TEST_F(OrderLinesTest, AccumulateAddsAmountsAndJoinsDifferentNames)
{
    struct Case
    {
        const char* held;
        const char* added;
        const char* joined;
    };
    // Only a different name is joined, with a slash; adding A to A must not give "A/A".
    for (const Case& c : {Case{"A", "A", "A"}, Case{"A", "B", "A/B"}, Case{"A", "", "A"}}) {
        COrderLine held;
        held.productName = c.held;
        held.volume = 2;
        held.customer.location.serviceMinutes = 5;
        COrderLine added;
        added.productName = c.added;
        added.volume = 3;
        added.customer.location.serviceMinutes = 9;
        held.Accumulate(added);
        EXPECT_EQ(held.productName, c.joined);
        EXPECT_FLOAT_EQ(held.volume, 5);
        // Volumes add up, 2 + 3 = 5, but service minutes of 5 and 9 give 9, not 14.
        EXPECT_EQ(held.customer.location.serviceMinutes, 9);
    }
}

TEST_F(OrderLinesTest, LinesStandByPriorityThenLargerVolume)
{
    COrderLines lines;
    lines.InsertLine(Line("P2", 2, 1));
    lines.InsertLine(Line("P1", 1, 1));
    lines.InsertLine(Line("P1-small", 1, 0.5f));
    lines.InsertLine(Line("P1-large", 1, 4));
    // Priority decides first, so P2 comes last although it was inserted first. Within priority 1
    // the volumes run 4, 1, 0.5.
    EXPECT_EQ(Names(lines), (std::vector<std::string>{"P1-large", "P1", "P1-small", "P2"}));
    // InsertLine keeps the header's volume up to date by itself, 1 + 1 + 0.5 + 4 = 6.5, with no
    // call to CalculateFields.
    EXPECT_FLOAT_EQ(lines.header.totalVolume, 6.5f);
}

// Times are minutes from midnight. A window of 60 to 120 belongs to the night after an evening one
// of 1380 to 1440, so adding a day of 1440 turns it into 1500 to 1560 and the lines sort in travel
// order.
TEST_F(OrderLinesTest, LineModeMovesAnEarlyWindowToTheNextDay)
{
    UserParameters().CustomerInOrderLines = 1;
    COrderLines lines;
    auto night = Line("night", 0, 1);
    night->customer.assignedWindow = CTimeWindow(60, 120);
    // The list takes the line over through pendingLine, and AddPendingLine returns the position it
    // was given.
    lines.pendingLine = std::move(night);
    EXPECT_EQ(lines.AddPendingLine(), 0);
    auto evening = Line("evening", 0, 1);
    evening->customer.assignedWindow = CTimeWindow(1380, 1440);
    lines.pendingLine = std::move(evening);
    // The evening line goes in at 0, ahead of the night line already there.
    EXPECT_EQ(lines.AddPendingLine(), 0);
    EXPECT_EQ(Names(lines), (std::vector<std::string>{"evening", "night"}));
    EXPECT_EQ(lines[1]->customer.assignedWindow.start, 1500);
    EXPECT_EQ(lines[1]->customer.assignedWindow.end, 1560);
}

TEST_F(OrderLinesTest, DerivationSumsNumbersAndWritesSummaryTexts)
{
    COrderLines lines;
    auto whole = Line("NAME", 0, 3);
    // Lines are bulk unless told otherwise, so this line is the packed one and the other the bulk
    // one; that is why both flags come out true.
    whole->inBulk = false;
    whole->minutesAtWarehouse = 10;
    auto half = Line("NAME", 0, 2.5f);
    half->length = 7;
    half->minutesAtWarehouse = 5;
    lines.Add(whole.release());
    lines.Add(half.release());
    bool hasBulk = false;
    bool hasPacked = false;
    lines.CalculateFields(hasBulk, hasPacked, 4);

    EXPECT_TRUE(hasBulk);
    EXPECT_TRUE(hasPacked);
    // A whole volume is written without decimals and any other with two, so 3 and 2.50. The second
    // text always has six decimals and a bar after every number.
    EXPECT_EQ(lines.productQuantitiesText, " 3 NAME | 2.50 NAME  ");
    EXPECT_EQ(lines.quantitiesText, "3.000000|2.500000|");
    EXPECT_FLOAT_EQ(lines.header.packedVolume, 3);
    EXPECT_FLOAT_EQ(lines.header.bulkVolume, 2.5f);
    // Only the bulk line has a length, and it reaches the bulk total; warehouse minutes add over
    // both lines, 10 + 5 = 15.
    EXPECT_EQ(lines.header.bulkLength, 7);
    EXPECT_EQ(lines.header.minutesAtWarehouse, 15);
    for (int i = 0; i < lines.GetSize(); ++i) {
        // Line ids count from 1 while positions count from 0. The order index is the last argument
        // of CalculateFields, and each line starts out representing just itself.
        EXPECT_EQ(lines[i]->lineId, i + 1);
        EXPECT_EQ(lines[i]->orderIndex, 4);
        ASSERT_EQ(lines[i]->representedLines.GetSize(), 1);
        EXPECT_EQ(lines[i]->representedLines[0], lines[i]);
    }
}

TEST_F(OrderLinesTest, ParametersChangeHowLinesAreDerived)
{
    // With factors on, quantity and volume come from the items: 4 x 2.5 = 10 and 4 x 0.5 = 2. The
    // volume of 0 given to Line is overwritten.
    UserParameters().UsingMultiplicativeFactors = 1;
    UserParameters().VariableTimeOnlyOneLine = 1;
    COrderLines lines;
    for (int i = 0; i < 2; ++i) {
        auto line = Line("P", 0, 0);
        line->items = 4;
        line->factor = 2.5f;
        line->volumeFactor = 0.5f;
        line->minutesAtWarehouse = 10;
        line->minutesAtCustomer = 3;
        lines.Add(line.release());
    }
    bool hasBulk = false;
    bool hasPacked = false;
    lines.CalculateFields(hasBulk, hasPacked, -1);
    EXPECT_FLOAT_EQ(lines[0]->quantity, 10);
    EXPECT_FLOAT_EQ(lines[0]->volume, 2);
    EXPECT_FLOAT_EQ(lines.header.totalQuantity, 20);
    // With VariableTimeOnlyOneLine set, two lines of 10 and 3 minutes still total 10 and 3. The
    // second line's own warehouse minutes are cleared, so later sums over the lines agree with the
    // header.
    EXPECT_EQ(lines.header.minutesAtWarehouse, 10);
    EXPECT_EQ(lines.header.minutesAtCustomer, 3);
    EXPECT_EQ(lines[1]->minutesAtWarehouse, 0);
}

TEST_F(OrderLinesTest, CommonWarehousesFollowTheLinesAndIgnoreUnknownCodes)
{
    UserParameters().LoadingProblem = 3;
    for (const char* code : {"W0", "W1", "W2"})
        ModelContext().wareHouses.AddWareHouse()->location.code = code;
    // Lines name warehouses by code; CalculateFields turns the codes into indexes, which follow
    // the order in which the warehouses were added.
    auto withCodes = [](std::initializer_list<const char*> codes) {
        auto line = std::make_unique<COrderLine>();
        for (const char* code : codes)
            line->possibleWarehouses.Add(code);
        return line;
    };
    COrderLines lines;
    lines.Add(withCodes({"W0", "W1", "NOWHERE"}).release());
    lines.Add(withCodes({"W1", "W2"}).release());
    bool hasBulk = false;
    bool hasPacked = false;
    lines.CalculateFields(hasBulk, hasPacked, -1);
    ASSERT_EQ(lines.commonWarehouses.GetSize(), 1);
    // The lines allow W0, W1 and W1, W2, so only W1, index 1, is common to both.
    EXPECT_EQ(lines.commonWarehouses[0], 1u);
    // NOWHERE matches no warehouse and is dropped, leaving two indexes for the three codes.
    EXPECT_EQ(lines[0]->possibleWarehouseIndexes.GetSize(), 2);

    // A line allowing no warehouse empties the set; the next line fills it again.
    lines.Add(withCodes({}).release());
    lines.Add(withCodes({"W2"}).release());
    lines.CalculateFields(hasBulk, hasPacked, -1);
    ASSERT_EQ(lines.commonWarehouses.GetSize(), 1);
    EXPECT_EQ(lines.commonWarehouses[0], 2u);
}

TEST_F(OrderLinesTest, LoadingMinutesAtAWarehouseUseItsRates)
{
    CWareHouse* wareHouse = ModelContext().wareHouses.AddWareHouse();
    // Product 0 loads at a rate of 2; product 1 has a rate of 0, which must never be used as a
    // divisor.
    for (float speed : {2.0f, 0.0f}) {
        TProductWareHouse* product = wareHouse->products.AddProduct();
        product->loadingSpeed = speed;
    }
    COrderLines lines;
    // The warehouse has two products, so index 7 points past its list and must be skipped.
    for (int product : {0, 1, 7}) {
        auto line = Line("P", 0, 9);
        line->productIndex = product;
        lines.Add(line.release());
    }
    // The header's minutes are the fallback when the warehouse gives no usable rate.
    lines.header.minutesAtWarehouse = 99;
    // Only the product with a positive rate takes time: 9 / 2 -> 4.
    EXPECT_EQ(lines.GetLoadingMinutes(0), 4);
    // There is no warehouse 1, so the header's 99 is returned.
    EXPECT_EQ(lines.GetLoadingMinutes(1), 99);
    // The one line with a usable rate now points to the zero-rate product, which leaves nothing to
    // calculate and brings the fallback back.
    lines[0]->productIndex = 1;
    EXPECT_EQ(lines.GetLoadingMinutes(0), 99);
}

TEST_F(OrderLinesTest, LinesAreFoundByProductCustomerAndKey)
{
    UserParameters().CustomerInOrderLines = 1;
    COrderLines lines;
    for (const char* customer : {"c1", "c2"}) {
        auto line = std::make_unique<COrderLine>();
        line->productCode = "gasoil";
        line->customer.location.code = customer;
        lines.Add(line.release());
    }
    // A line's key is its customer code, a middle dot and its product code, compared without
    // regard to case; a plain full stop in between finds nothing.
    EXPECT_EQ(lines.FindLineByKey("C2·GASOIL"), 1);
    EXPECT_EQ(lines.FindLineByKey("C2.GASOIL"), -1);
    EXPECT_EQ(lines.FindLine("GASOIL", 0, "C2"), 1);
    // Product and customer still match here, so the middle argument alone makes the search fail.
    EXPECT_EQ(lines.FindLine("GASOIL", 1, "C2"), -1);
}

TEST_F(OrderLinesTest, DistinctTextsAndLoadGroupsKeepFirstPositions)
{
    CDistinctTexts texts;
    EXPECT_EQ(texts.FindOrAdd("Madrid"), 0);
    EXPECT_EQ(texts.FindOrAdd("Sevilla"), 1);
    EXPECT_EQ(texts.FindOrAdd("MADRID"), 0);
    EXPECT_EQ(texts.FindOrAdd("ÁVILA"), 2);
    // Ignoring case also covers accented letters, so Á and á count as the same.
    EXPECT_EQ(texts.Find("ávila"), 2);

    CProductLoadGroups groups;
    int index = -1;
    // FindOrAdd returns 1 when it added the group and 0 when the name was already there; the
    // position comes back through index.
    EXPECT_EQ(groups.FindOrAdd("G1", index), 1);
    EXPECT_EQ(groups.FindOrAdd("g1", index), 1); // names match exactly
    EXPECT_EQ(index, 1);
    EXPECT_EQ(groups.FindOrAdd("G1", index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(groups.FindIndex("none"), -1);
    EXPECT_EQ(groups[1]->index, 1);
    EXPECT_EQ(groups[1]->flag, 1);
}

TEST_F(OrderLinesTest, OnBoardLinesLoseVolumeAndDropNearlyEmptyEntries)
{
    COrderLine mixed;
    mixed.productIndex = 3;
    mixed.mixBulk = true;
    mixed.volume = 10;
    CTruckOrderLines onBoard;
    onBoard.AddLine(&mixed, 10);

    COrderLine part;
    part.productIndex = 3;
    part.volume = 4;
    // Taking 4 from the entry of 10 leaves 6. The entry stays, so no position is returned.
    EXPECT_EQ(onBoard.RemoveLine(part, true), -1);
    EXPECT_FLOAT_EQ(onBoard.volumes[0], 6);
    EXPECT_FLOAT_EQ(onBoard.totalVolume, 6);

    // Near 6 a float moves in steps of about 4.8e-7, so this value is one step below 6. The tiny
    // rest counts as empty, and the entry goes, with its position 0 returned.
    part.volume = 6 - 5e-7f;
    EXPECT_EQ(onBoard.RemoveLine(part, true), 0);
    EXPECT_EQ(onBoard.GetSize(), 0);

    // Without mixed bulk only an entry of exactly the line's volume matches.
    onBoard.AddLine(&mixed, 10);
    part.volume = 4;
    // The line has 4 and the entry 10, so without mixing nothing is taken off.
    EXPECT_EQ(onBoard.RemoveLine(part, false), -1);
    EXPECT_FLOAT_EQ(onBoard.volumes[0], 10);
}

} // namespace

namespace {

// Copies the volumes into a standard vector, so that a whole row can be compared at once.
std::vector<float> Volumes(const CTruckOrderLines& onBoard)
{
    return std::vector<float>(onBoard.volumes.begin(), onBoard.volumes.end());
}

// Placing keeps the largest volume first; equal volumes keep their arrival order.
TEST_F(OrderLinesTest, PlacedLinesKeepDescendingVolume)
{
    struct Case
    {
        std::vector<float> placed;
        std::vector<float> expected;
        std::vector<int> positions;
    };
    // In the first case 5 goes to 0, 9 pushes in front of it at 0, and 1 ends at 2. In the second
    // the later 3 goes behind its equal at 1, and then 7 takes 0.
    const Case cases[] = {
        {{5, 9, 1}, {9, 5, 1}, {0, 0, 2}},
        {{3, 3, 7}, {7, 3, 3}, {0, 1, 0}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        // The vector gets its full size at once, since the record is given addresses of its
        // elements and growth would move them.
        std::vector<COrderLine> lines(c.placed.size());
        CTruckOrderLines onBoard;
        std::vector<int> positions;
        for (std::size_t i = 0; i < c.placed.size(); ++i) {
            // Each line has its own product, so nothing merges although merging is on.
            lines[i].productIndex = static_cast<int>(i);
            positions.push_back(onBoard.PlaceLineInTanks(&lines[i], true, c.placed[i], 0));
        }
        EXPECT_EQ(Volumes(onBoard), c.expected);
        EXPECT_EQ(positions, c.positions);
        // The record's parallel arrays must grow together, or one index would no longer describe
        // one entry.
        EXPECT_EQ(onBoard.bytes.GetSize(), onBoard.GetSize());
    }
}

TEST_F(OrderLinesTest, MixedBulkLinesMergeAndOrdersComeOffSeparately)
{
    COrderLines first;
    first.InsertLine(Line("A", 0, 4));
    first.InsertLine(Line("B", 0, 6));
    COrderLines second;
    second.InsertLine(Line("A", 0, 5));
    for (COrderLines* lines : {&first, &second})
        for (COrderLine* line : *lines) {
            // Merging goes by product index, which is set by hand here because no product list is
            // built.
            line->productIndex = line->productName == "A" ? 1 : 2;
            line->mixBulk = 1;
            line->length = 10;
            line->items = 2;
        }

    CTruckOrderLines onBoard;
    onBoard.LoadOrderLinesIntoTanks(first, true);
    onBoard.LoadOrderLinesIntoTanks(second, true);
    EXPECT_EQ(Volumes(onBoard), (std::vector<float>{9, 6})); // A merged: 4 + 5
    EXPECT_FLOAT_EQ(onBoard.totalVolume, 15);
    // Merging joins volumes into one entry, but lengths and units still count all three lines: 3 x
    // 10 = 30 and 3 x 2 = 6.
    EXPECT_FLOAT_EQ(onBoard.totalLength, 30);
    EXPECT_FLOAT_EQ(onBoard.totalUnits, 6);

    // Taking the first order off leaves the second order's part of the merged entry on board.
    onBoard.RemoveOrderLines(first, true);
    ASSERT_EQ(onBoard.GetSize(), 1);
    // The merged 9 loses the first order's 4 and keeps 5, while the entry of 6 goes completely.
    EXPECT_FLOAT_EQ(onBoard.volumes[0], 5);
    EXPECT_EQ(onBoard.lines[0]->productIndex, 1);
    EXPECT_FLOAT_EQ(onBoard.totalVolume, 5);
    EXPECT_FLOAT_EQ(onBoard.totalUnits, 2);

    // Without merging the same product stays two entries.
    CTruckOrderLines apart;
    apart.LoadOrderLinesIntoTanks(first, false);
    apart.LoadOrderLinesIntoTanks(second, false);
    EXPECT_EQ(Volumes(apart), (std::vector<float>{6, 5, 4}));

    CTruckOrderLines copy;
    // Loading from another record merges as well, so the separate 5 and 4 become 9 again.
    copy.LoadVehicleLinesIntoTanks(apart, true);
    EXPECT_EQ(Volumes(copy), (std::vector<float>{9, 6}));
    copy.Clear();
    EXPECT_EQ(copy.GetSize(), 0);
    EXPECT_EQ(copy.totalVolume, 0);
    EXPECT_EQ(copy.totalLength, 0);
}

} // namespace
