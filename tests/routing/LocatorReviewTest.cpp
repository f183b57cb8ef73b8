/*
 * Checks what a user reviewing doubtful addresses sees and changes: unresolved nodes with their
 * candidates, and the locator's entries as rows, counters, map marks and exported records. The
 * tests call the review functions directly and record the effects in a small plan, a record writer
 * and a map that keeps its calls as text. Most locator tests start from FillLocator, whose entry
 * at index i has status i + 1 for the first seven, so expected indexes, keys and coordinates
 * follow from that numbering. Translations are shared state, reset before and after each test.
 */
#include "routing/LocatorReview.h"

#include "KLV/Translate.h"
#include "RecordingMapMarks.h"
#include "model/Locations.h"
#include "model/LookupTables.h"
#include "routing/PlanLocations.h"
#include "routing/SchNodesList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TLocationData ReviewPlace(const std::string& postcode, const std::string& city)
{
    TLocationData location;
    location.postcode = postcode;
    location.city = city;
    return location;
}

// Two orders (delivery and origin) and one truck (base, end base, warehouse; the driver's base
// is not the truck's and must stay).
class TwoOrdersOneTruck : public CPlanLocations
{
  public:
    // Only the first delivery matches the node used in the candidate test; the second differs in
    // postcode and city.
    TLocationData deliveries[2] = {ReviewPlace("28 001", "MADRID"),
                                   ReviewPlace("08001", "BARCELONA")};
    // The second origin differs from the first by nothing but the blank after the city, which
    // shows that the city is compared exactly.
    TLocationData origins[2] = {ReviewPlace("28 001", "MADRID"), ReviewPlace("28 001", "MADRID ")};
    TLocationData base = ReviewPlace("28 001", "MADRID");
    TLocationData endBase = ReviewPlace("28 001", "MADRID");
    TLocationData warehouse = ReviewPlace("28 001", "MADRID");
    TLocationData driverBase = ReviewPlace("28 001", "MADRID");

    int GetOrderCount() const override { return 2; }
    void GetOrderDeliveries(int order, std::vector<TLocationData*>& locations) override
    {
        locations.push_back(&deliveries[order]);
    }
    TLocationData* GetOrderOrigin(int order) override { return &origins[order]; }
    int GetPairCount() const override { return 1; }
    TPairLocations GetPairLocations(int) override
    {
        // The pair holds pointers to this object's own fields, so a candidate applied through the
        // interface can be read back from those fields.
        TPairLocations pair;
        pair.truckBase = &base;
        pair.truckEndBase = &endBase;
        pair.truckWarehouse = &warehouse;
        pair.driverBase = &driverBase;
        return pair;
    }
    uint32_t GetRejectionMask(int, int) const override { return 0; }
    int GetWarehouseCount() const override { return 0; }
    TLocationData* GetWarehouseLocation(int) override { return nullptr; }
};

CNode ReviewNode(const std::string& postcode, const std::string& city, double x = 0, double y = 0,
                 const std::string& code = "")
{
    CNode node;
    node.postcode = postcode;
    node.city = city;
    node.x = x;
    node.y = y;
    node.nodeCode = code;
    return node;
}

// Keeps what the export tried to write apart from what was accepted, and can refuse to open or
// refuse one chosen code.
class ReviewRecordWriter : public LocationRecordWriter
{
  public:
    bool Open() override { return opens; }
    bool Write(const TLocatorExportRecord& record) override
    {
        // Noted before the refusal, so the list shows whether the export goes on after a failed
        // record.
        attempted.push_back(record.code);
        if (record.code == failing)
            return false;
        written.push_back(record);
        return true;
    }
    void Close() override { closed = true; }
    bool opens = true;
    // Compared with the code of every record: while it is empty, a record with an empty code is
    // refused, so exported entries need a key.
    std::string failing;
    std::vector<std::string> attempted;
    std::vector<TLocatorExportRecord> written;
    bool closed = false;
};

class LocatorReviewTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The expected texts below depend on these translations, so the dictionary starts empty
        // whatever ran before.
        trv::ResetDictionary();
        SetTranslation("CoordinateLocated", "Coordenada");
        SetTranslation("PossiblesNodesFor", "Posibles para");
        SetTranslation("NoPossibleNodeFor", "Sin posibles para");
    }
    void TearDown() override { trv::ResetDictionary(); }

    // Entries with statuses 1 to 7 and one more confirmed.
    void FillLocator()
    {
        // Index and status differ by one: status 5 sits at index 4 with key K5, category 0 and the
        // point -8.5, 45.
        for (int status = 1; status <= 7; ++status) {
            CLocatorPossibleLocations& entry = locator.AddEntry();
            entry.key = "K" + std::to_string(status);
            entry.name = "Name " + std::to_string(status);
            entry.status = status;
            entry.category = status % 5;
            // The entry not found gets no coordinates, so the map and export tests have one with
            // nothing to show.
            if (status != kLocatorNotFound) {
                entry.x = -3.5 - status;
                entry.y = 40.0 + status;
            }
        }
        // The status 1 entry loses the point given in the loop and keeps only a saved position,
        // the case of a point refused by the router.
        locator.Entry(0).ClearPoint();
        locator.Entry(0).savedX = -1.25;
        locator.Entry(0).savedY = 41.5;
        // A second confirmed entry, at index 7, makes one counter differ from the others. It has
        // no key, name or point.
        locator.AddEntry().status = kLocatorConfirmed;
    }

    CLocator locator;
};

TEST_F(LocatorReviewTest, UnresolvedNodesAreWalkedAndNamed)
{
    CSchNodesList nodes;
    *nodes.AddNewNode() = ReviewNode(" 28001 ", "MADRID ");
    *nodes.AddNewNode() = ReviewNode("08001", "BARCELONA");
    *nodes.AddNewNode() = ReviewNode("41001", "SEVILLA");
    CCheckedNodesList checked;
    // Results are appended in node order, because the walk and the candidates refer to a node by
    // its index.
    checked.AppendChecked(nodes.GetNode(0), false);
    checked.AppendChecked(nodes.GetNode(1), true);
    checked.AppendChecked(nodes.GetNode(2), false);
    auto candidates = std::make_unique<CSchNodesList>();
    *candidates->AddNewNode() = ReviewNode("28.001", "MADRID");
    // Only node 0 gets candidates; node 2 is just as unresolved but has none, which selects the
    // other message.
    checked.SetCandidates(0, std::move(candidates));

    // The walk goes 0, 2, -1: node 1 was accepted and is passed over, and -1 marks the end.
    EXPECT_EQ(checked.FirstUnresolved(nodes), 0);
    EXPECT_EQ(checked.NextUnresolved(nodes, 0), 2);
    EXPECT_EQ(checked.NextUnresolved(nodes, 2), -1);
    // With candidates the message joins the node's trimmed postcode and city by a comma, without
    // them by a blank. The text is the node's own: the candidate's 28.001 does not appear.
    EXPECT_EQ(NodeErrorMessages(checked, nodes),
              (std::vector<std::string>{"Posibles para : 28001,MADRID",
                                        "Sin posibles para : 41001 SEVILLA"}));
    EXPECT_EQ(NodeErrorText(checked, 0), "Posibles para");
    EXPECT_EQ(NodeErrorText(checked, 2), "Sin posibles para");

    // A shorter node list bounds the walk.
    CSchNodesList twoNodes;
    twoNodes.AddNewNode();
    twoNodes.AddNewNode();
    EXPECT_EQ(checked.NextUnresolved(twoNodes, 0), -1);

    CCheckedNodesList allAccepted;
    allAccepted.AppendChecked(nodes.GetNode(0), true);
    EXPECT_EQ(allAccepted.FirstUnresolved(nodes), -1);
    EXPECT_TRUE(NodeErrorMessages(allAccepted, nodes).empty());
}

TEST_F(LocatorReviewTest, CandidateLinesAndTheSingleChoice)
{
    const CNode candidate = ReviewNode(" 28.001 ", "Madrid");
    // The postcode asked for decides how the candidate's is shown. Asked as 28 001, the line has a
    // blank where the candidate has a dot; asked as 28001, the dot stays and only the outer blanks
    // go.
    EXPECT_EQ(NodeCandidateLine("28 001", candidate), "28 001,Madrid");
    EXPECT_EQ(NodeCandidateLine("28001", candidate), "28.001,Madrid");

    struct Case
    {
        const char* line;
        bool split;
        const char* postcode;
        const char* city;
    };
    // The line is cut at its first comma and both parts are trimmed, so a city may contain further
    // commas. A lone comma still counts as a split, into two empty parts.
    const Case cases[] = {
        {"28001 , Madrid, Centro", true, "28001", "Madrid, Centro"},
        {"28001,Madrid", true, "28001", "Madrid"},
        {",", true, "", ""},
        {"no comma", false, "", ""},
    };
    for (const Case& c : cases) {
        // Declared anew for each case, so a value left by the previous line cannot satisfy the
        // next.
        std::string postcode, city;
        EXPECT_EQ(SplitCandidateLine(c.line, postcode, city), c.split) << c.line;
        EXPECT_EQ(postcode, c.postcode) << c.line;
        EXPECT_EQ(city, c.city) << c.line;
    }
}

TEST_F(LocatorReviewTest, ApplyCandidateMovesEveryOrderAndTruckLocationAtTheNode)
{
    TwoOrdersOneTruck plan;
    const CNode node = ReviewNode("28 001", "MADRID");
    const CNode candidate = ReviewNode("28001", "MADRID CENTRO", -3.7, 40.4, "N28");

    // Five places match both postcode and city: one delivery, one origin, and the truck's base,
    // end base and warehouse.
    EXPECT_EQ(CCheckedNodesList::ApplyCandidate(plan, node, candidate), 5);
    // A moved place takes the candidate's point and code along with its address; with the address
    // alone it would keep its former position.
    for (TLocationData* moved :
         {&plan.deliveries[0], &plan.origins[0], &plan.base, &plan.endBase, &plan.warehouse}) {
        EXPECT_EQ(moved->postcode, "28001");
        EXPECT_EQ(moved->city, "MADRID CENTRO");
        EXPECT_EQ(moved->coordinates.longitude, -3.7);
        EXPECT_EQ(moved->coordinates.latitude, 40.4);
        EXPECT_EQ(moved->id, "N28");
    }
    // Another city, a city with a trailing blank and a driver's base stay.
    EXPECT_EQ(plan.deliveries[1].postcode, "08001");
    EXPECT_EQ(plan.origins[1].postcode, "28 001");
    EXPECT_EQ(plan.driverBase.postcode, "28 001");
}

TEST_F(LocatorReviewTest, CoordinatesAndTheWebMapQuery)
{
    // The typed text has latitude first, while points elsewhere in these tests are given as
    // longitude, latitude. No country is known for such a point, hence -1.
    const TLocatorData typed = CoordinateCandidate("40.4168,-3.7038");
    EXPECT_EQ(typed.street, "Coordenada");
    EXPECT_DOUBLE_EQ(typed.latitude, 40.4168);
    EXPECT_DOUBLE_EQ(typed.longitude, -3.7038);
    EXPECT_EQ(typed.country, -1);
    EXPECT_TRUE(typed.postcode.empty() && typed.city.empty() && typed.houseNumber.empty());

    // A missing second number reads as 0, and so does text that is no number. The result alone
    // cannot tell these from a real 0.
    const TLocatorData noComma = CoordinateCandidate("40.5");
    EXPECT_DOUBLE_EQ(noComma.latitude, 40.5);
    EXPECT_EQ(noComma.longitude, 0.0);
    EXPECT_EQ(CoordinateCandidate("abc,def").latitude, 0.0);

    // One row comes from typed coordinates and one from a found address, because the query treats
    // them differently.
    const std::vector<std::string> typedRow = AddressSearchRow(typed);
    TLocatorData found;
    found.street = "Calle Mayor";
    found.houseNumber = "1";
    found.city = "Madrid";
    found.suburb = "Sol";
    const std::vector<std::string> foundRow = AddressSearchRow(found);

    struct Case
    {
        const char* name;
        std::string address, postcode, city, coordinates;
        const std::vector<std::string>* row;
        const char* query;
    };
    // Coordinates win over a row, and a row over the typed fields. A row of typed coordinates is
    // queried by its position with six decimals, a found one by street, number, city and suburb.
    // Three empty fields still leave their two separators, giving ++.
    const Case cases[] = {
        {"coordinates", "", "", "", "40.4168,-3.7038", nullptr, "40.4168,+-3.7038"},
        {"coordinates win over the row", "", "", "", "1,2", &foundRow, "1,+2"},
        {"empty fields", "", "", "", "", nullptr, "++"},
        {"address encoded", "Tom & Jerry #5", "28001", "Madrid", "", nullptr,
         "Tom%20%26%20Jerry%20%235+28001+Madrid"},
        {"typed row", "x", "", "", "", &typedRow, "40.416800+-3.703800"},
        {"found row", "x", "", "", "", &foundRow, "Calle%20Mayor+1+Madrid+Sol"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebMapQuery(c.address, c.postcode, c.city, c.coordinates, c.row), c.query)
            << c.name;

    // The query goes into the address as it stands, so it must already be encoded: a raw & or #
    // would end the q value. An empty base gives no address.
    EXPECT_EQ(WebMapUrl("https://maps.example/", "a+b"), "https://maps.example/maps?q=a+b&t=h");
    EXPECT_EQ(WebMapUrl("", "a+b"), "");
}

TEST_F(LocatorReviewTest, SearchRowIsCentredAndMarked)
{
    TLocatorData found;
    found.street = "Calle Mayor";
    found.suburb = "Sol";
    found.postcode = "28013";
    found.city = "Madrid";
    // This and the latitude are exact in binary, so the recorded text is not disturbed by rounding
    // after the position has passed through the row as text.
    found.longitude = -3.5;
    found.latitude = 40.25;
    RecordingMapMarks map;
    EXPECT_EQ(ShowSearchRowOnMap(AddressSearchRow(found), map), "Calle Mayor Sol, 28013 Madrid");
    // The map is centred before the mark is set, and the mark carries the same label the function
    // returns.
    EXPECT_EQ(map.calls,
              (std::vector<std::string>{"centre -3.5,40.25",
                                        "mark -3.5,40.25 Calle Mayor Sol, 28013 Madrid"}));
}

TEST_F(LocatorReviewTest, ShortCountryCodes)
{
    BuildCountryTable();
    EXPECT_EQ(CountryShortCode(34), "E");
    // A country that is not in the table, -1 or 1000, gives an empty code.
    EXPECT_EQ(CountryShortCode(-1), "");
    EXPECT_EQ(CountryShortCode(1000), "");
}

TEST_F(LocatorReviewTest, RowsCountersAndColours)
{
    FillLocator();
    SetTranslation("Error", "Error");
    SetTranslation("All", "Todos");

    // The counters cover every entry whatever the filter shows.
    const TLocatorCounts counts = CountLocatorStatuses(locator);
    // Eight entries in all, one for each status except confirmed, which has two.
    EXPECT_EQ(counts, (TLocatorCounts{8, 1, 1, 1, 1, 2, 1, 1}));
    // The filter returns entry indexes, not statuses: the entry not found has status 2 and index
    // 1. Filter 0 lets every entry through.
    EXPECT_EQ(LocatorFilteredEntries(locator, kLocatorNotFound), std::vector<int>{1});
    EXPECT_EQ(LocatorFilteredEntries(locator, kLocatorConfirmed), (std::vector<int>{4, 7}));
    EXPECT_EQ(LocatorFilteredEntries(locator, 0).size(), 8u);
    EXPECT_EQ(LocatorFilterLabel(kLocatorFilters[0], counts), "Todos(8)");
    EXPECT_EQ(LocatorFilterLabel(kLocatorFilters[6], counts), "Error(1)");

    // Status 1 shows where the router refused the point.
    const std::vector<std::string> isolated = LocatorRow(locator.Entry(0));
    EXPECT_EQ(isolated[kLocatorLongitudeColumn], "-1.250000");
    EXPECT_EQ(isolated[kLocatorLatitudeColumn], "41.500000");
    // An entry with another status shows its own point: status 5 gives -3.5 - 5 = -8.5.
    EXPECT_EQ(LocatorRow(locator.Entry(4))[kLocatorLongitudeColumn], "-8.500000");

    // Statuses outside 1 to 7, tried here with 0 and 9, fall back to black, the colour of status
    // 4.
    const std::pair<int, TRgbColour> colours[] = {
        {1, {255, 0, 255}},   {2, {255, 0, 0}}, {3, {255, 127, 0}},
        {4, {0, 0, 0}},       {5, {0, 170, 0}}, {6, {0, 170, 170}},
        {7, {170, 170, 170}}, {0, {0, 0, 0}},   {9, {0, 0, 0}}};
    for (const auto& [status, colour] : colours)
        EXPECT_EQ(LocatorStatusColour(status), colour) << status;
}

TEST_F(LocatorReviewTest, EntriesAndCandidatesOnTheMap)
{
    FillLocator();
    RecordingMapMarks map;
    EXPECT_EQ(ShowLocatorEntryOnMap(locator.Entry(0), map), "Name 1"); // rejected position
    EXPECT_EQ(ShowLocatorEntryOnMap(locator.Entry(1), map), "");       // none
    TLocatorData candidate;
    candidate.street = "Mayor";
    candidate.houseNumber = "3";
    candidate.postcode = "28013";
    candidate.city = "Madrid";
    candidate.longitude = 2;
    candidate.latitude = 3;
    EXPECT_EQ(ShowCandidateOnMap(candidate, map), "Mayor 3,28013 Madrid");
    // An entry without any position makes one call recorded as none and returns an empty label; it
    // neither centres nor marks.
    EXPECT_EQ(map.calls,
              (std::vector<std::string>{"centre -1.25,41.5", "mark -1.25,41.5 Name 1", "none",
                                        "centre 2,3", "mark 2,3 Mayor 3,28013 Madrid"}));
}

TEST_F(LocatorReviewTest, AssigningConfirmsEverySelectedEntryAtThePoint)
{
    FillLocator();
    // The three entries start as refused by the router, not found and status 3, so the assignment
    // is shown to replace different states.
    AssignLocatorPosition(locator, {0, 1, 2}, -3.25, 40.75);
    for (int index : {0, 1, 2}) {
        EXPECT_EQ(locator.Entry(index).status, kLocatorConfirmed);
        EXPECT_EQ(locator.Entry(index).x, -3.25);
        EXPECT_EQ(locator.Entry(index).y, 40.75);
        // For index 0 this also shows that the saved position has given way: while the status was
        // 1, the row printed -1.25.
        EXPECT_EQ(LocatorRow(locator.Entry(index))[kLocatorLongitudeColumn], "-3.250000");
    }
    // Index 3 was not selected and keeps its status 4.
    EXPECT_EQ(locator.Entry(3).status, kLocatorCity);
}

TEST_F(LocatorReviewTest, ExportWritesEveryLocatedEntryAndReportsAFailedRecord)
{
    FillLocator();
    ReviewRecordWriter writer;
    writer.failing = "K4";
    // Entry 1 has no located position and is left out silently.
    EXPECT_FALSE(ExportLocatorEntries(locator, {1, 2, 3, 4}, "ACME", writer));
    // K5 is tried after K4 was refused: one failed record makes the result false but does not stop
    // the rest.
    EXPECT_EQ(writer.attempted, (std::vector<std::string>{"K3", "K4", "K5"}));
    ASSERT_EQ(writer.written.size(), 2u);
    EXPECT_EQ(writer.written[1].code, "K5");
    EXPECT_EQ(writer.written[1].company, "ACME");
    // K5 is index 4, whose point and category come from status 5: -3.5 - 5 = -8.5, and 5 % 5 = 0
    // for the type.
    EXPECT_EQ(writer.written[1].longitude, -8.5);
    EXPECT_EQ(writer.written[1].type, 0);
    // The writer is closed even when a record has failed.
    EXPECT_TRUE(writer.closed);

    ReviewRecordWriter fine;
    EXPECT_TRUE(ExportLocatorEntries(locator, {2, 3}, "ACME", fine));

    ReviewRecordWriter closed;
    closed.opens = false;
    // If the writer cannot be opened the export reports failure before it offers any record.
    EXPECT_FALSE(ExportLocatorEntries(locator, {2, 3}, "ACME", closed));
    EXPECT_TRUE(closed.attempted.empty());
}

TEST_F(LocatorReviewTest, CsvMatchesTheGoldenFile)
{
    SetTranslation("Code", "Código");
    CLocator two;
    CLocatorPossibleLocations& first = two.AddEntry();
    first.key = "C1";
    // Double quotes and a semicolon inside the name are characters a CSV field has to protect.
    first.name = "Bar \"El Sol\"; S.L.";
    first.street = "Av. Mayor 3";
    first.postcode = "28013";
    first.city = "Madrid";
    first.status = kLocatorConfirmed;
    first.category = 0;
    first.x = -3.5;
    first.y = 40.25;
    // The first entry is complete before this one is added, so its reference is not used after the
    // list has grown.
    CLocatorPossibleLocations& second = two.AddEntry();
    second.key = "D2";
    second.name = "Depósito";
    // Status and point keep their defaults, so the golden file also covers the row of an entry
    // without a position.
    second.category = 2;
    std::vector<std::vector<std::string>> rows;
    for (int index = 0; index < two.GetCount(); ++index)
        rows.push_back(LocatorRow(two.Entry(index)));

    // The golden file is found beside this source through its compile-time path, so the source
    // folder must be present when the test runs.
    const std::filesystem::path golden =
        std::filesystem::path(__FILE__).parent_path() / "LocatorList.golden.csv";
    // Binary mode keeps the line ends as stored, so the comparison is byte for byte.
    std::ifstream file(golden, std::ios::binary);
    ASSERT_TRUE(file) << golden;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(LocatorCsvText("Confirmados(1)", rows), expected.str());

    // Before any filter was chosen the title and dash lines are empty.
    EXPECT_EQ(LocatorCsvText("", {}).substr(0, 4), "\n\n\n\n");
}

} // namespace
