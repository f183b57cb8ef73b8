// The web service's menus, trips lines and resources document over hand-made menus and the info
// panel's hand-made plan, published as a snapshot.

#include "services/WebServiceMenus.h"

#include "../views/InfoFixturePlan.h"
#include "document/PlanMenus.h"
#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/Parameters.h"
#include "services/ResourcesXml.h"

#include <gtest/gtest.h>

#include <clocale>
#include <json/json.h>
#include <memory>
#include <sstream>
#include <string>
#include <tinyxml.h>

namespace {

// Key and text are the same, so the expected labels can be read straight from the menus built
// here. A disabled item gets "disabled":true in the output, while an enabled one has no such
// field.
TMenuItem Item(int id, const char* text, bool enabled = true)
{
    TMenuItem item;
    item.id = id;
    item.key = text;
    item.text = text;
    item.enabled = enabled;
    return item;
}

TMenuItem Separator()
{
    TMenuItem item;
    item.separator = true;
    return item;
}

// A submenu has id 0 here but is written with commandID -1, so a client cannot take it for a
// command.
TMenuItem Popup(const char* text, std::vector<TMenuItem> items)
{
    TMenuItem item = Item(0, text);
    item.items = std::move(items);
    return item;
}

// The trucks menu 160 as the panel holds it, DeactivateResource greyed.
TMenu TrucksMenu()
{
    // Two of these commands, ShowRoute (32824) and PrintDlgInfo (33093), are missing from the
    // expected text. Each stands next to a separator, so the test also sees that the separators
    // around a dropped command stay single.
    TMenu menu;
    menu.items = {Item(32802, "ActivateResource"),
                  Item(32803, "DeactivateResource", false),
                  Separator(),
                  Popup("MenuAssign",
                        {Item(32991, "MenuAssignAllTrips"), Item(32992, "MenuUnassignAllTrips")}),
                  Separator(),
                  Item(32824, "ShowRoute"),
                  Item(33329, "GenerateCustomOutput"),
                  Item(33093, "PrintDlgInfo"),
                  Separator(),
                  Item(33208, "MenuDeleteRealLoad")};
    return menu;
}

TEST(WebServiceMenusTest, MenusCollapseExcludedCommandsAndSeparatorsAndNestTheirSubmenus)
{
    EXPECT_EQ(GetMenuText(TrucksMenu()),
              "[{\"label\":\"ActivateResource\",\"commandID\":32802},"
              "{\"label\":\"DeactivateResource\",\"commandID\":32803,\"disabled\":true},"
              "{\"separator\":true},"
              "{\"label\":\"MenuAssign\",\"commandID\":-1,\"items\":["
              "{\"label\":\"MenuAssignAllTrips\",\"commandID\":32991},"
              "{\"label\":\"MenuUnassignAllTrips\",\"commandID\":32992}]},"
              "{\"separator\":true},"
              "{\"label\":\"GenerateCustomOutput\",\"commandID\":33329},"
              "{\"separator\":true},"
              "{\"label\":\"MenuDeleteRealLoad\",\"commandID\":33208}]");
    // The edge cases: an empty menu is still an array, a separator at the start is kept although
    // the command behind it is dropped, and quotes, backslashes and tabs are escaped as JSON
    // needs.
    const struct
    {
        TMenu menu;
        const char* text;
    } cases[] = {
        {TMenu{}, "[]"},
        {TMenu{{Separator(), Item(32810, "ShowUnsuitables"), Item(32804, "ActivateOrder")}},
         "[{\"separator\":true},{\"label\":\"ActivateOrder\",\"commandID\":32804}]"},
        {TMenu{{Item(32805, "Quote \" and \\ and\ttab")}},
         "[{\"label\":\"Quote \\\" and \\\\ and\\ttab\",\"commandID\":32805}]"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(GetMenuText(row.menu), row.text);
    // A label past the buffer is cut before the character that would not fit.
    TMenu longLabel{{Item(32804, "")}};
    // 998 one-byte letters and the two-byte ñ make 1000 bytes. The expected label has 998, so the
    // ñ goes as a whole; keeping one of its two bytes would leave broken UTF-8 in the answer.
    longLabel.items[0].text = std::string(998, 'a') + "ñ";
    EXPECT_EQ(GetMenuText(longLabel),
              "[{\"label\":\"" + std::string(998, 'a') + "\",\"commandID\":32804}]");
}

// The info panel's plan (pair 0: depot, orders 0 and 1, return; pair 1: one order; pair 2 none)
// published as a snapshot.
class PublishedPlanTest : public ::testing::Test
{
  protected:
    PublishedPlanTest()
    {
        // The values are chosen to be awkward: coordinates with a negative sign and decimals, a
        // name with the characters that XML and JSON must escape, and a driver with letters
        // outside ASCII.
        OrderAt(0).customer.location.coordinates.longitude = -3.70379;
        OrderAt(0).customer.location.coordinates.latitude = 40.416775;
        OrderAt(0).customer.location.name = "Bar <Sol> & \"Luna\"";
        Resources().pairs[0]->driver->name = "Peñarrubia Sánchez";
        Resources().pairs[0]->GetTruck()->plate = "1234ABC";
        Resources().pairs[1]->GetTruck()->plate = "9999XYZ";
        // Expected again as the Version attribute of the resources document.
        UserParameters().ExeVersion = "9.1.2";
    }

    // The plan as it stands now, published.
    const TPlanSnapshot* Published()
    {
        // Each call refills the same member, so the pointer stays good for the life of the
        // fixture, but an older one then shows the newer plan. Call it again after changing the
        // plan.
        snapshot = plan.Snapshot();
        return &snapshot;
    }

    CInfoFixturePlan plan;
    TPlanSnapshot snapshot;
};

TEST_F(PublishedPlanTest, TripsLinesListEveryVehicleWithItsLocatedStopsInTheCLocale)
{
    // Without a published snapshot the answer is an empty list, still valid JSON.
    EXPECT_EQ(GetTripsLines(nullptr), "[]");
    // Takes the place from pair 1's only order stop, so that vehicle keeps its trip but has no
    // point left to list.
    plan.trips.GetPairPlan(1)->GetTrip(0)->stops[1].place = nullptr;
    // Copied into a string because the next setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // German numbers have a decimal comma: 40.416775 would become 40,416775, and the point would
    // read as having three numbers instead of two.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // made by tools/install-deps.sh
    const std::string text = GetTripsLines(Published());
    // Put back before any check, so a failure cannot leave the comma behind for other tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Longitude comes first and both numbers have six decimals, so -3.70379 is written as
    // -3.703790. The angle brackets and the ampersand stay as they are, while the quotes are
    // escaped.
    EXPECT_NE(text.find("{\"point\":[-3.703790,40.416775],\"name\":\"Bar <Sol> & \\\"Luna\\\"\","
                        "\"type\":" +
                        std::to_string(STOP_DELIVERY) + "}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{\"Vehicle\":2,\"Color\":\"#"), std::string::npos);
    // Pair 2 has no trips but is still listed. The comparison runs to the end of the text, so it
    // also proves that the list closes without a comma.
    const std::string last = ",{\"Vehicle\":2,\"Color\":\"#FF00FF\",\"Trips\":[]}]";
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
    // The depots were never located and pair 1's order stop has no place: its trip is empty.
    EXPECT_NE(text.find(",{\"Vehicle\":1,\"Color\":\"#FF0000\",\"Trips\":[[]]},"),
              std::string::npos)
        << text;
    // Strict JSON, which a client's parser takes: no comma before a closing bracket.
    Json::Value parsed;
    // The reader's default settings are more lenient; strictMode makes it refuse what is not plain
    // JSON.
    Json::CharReaderBuilder strict;
    Json::CharReaderBuilder::strictMode(&strict.settings_);
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(strict, in, &parsed, &errors)) << errors << text;
    EXPECT_EQ(parsed.size(), 3u);
    EXPECT_EQ(text.find("12345678"), std::string::npos) << text;
}

std::string ElementText(const TiXmlElement* parent, const char* path)
{
    const TiXmlElement* element = parent;
    for (std::string rest = path; element != nullptr && !rest.empty();) {
        const size_t slash = rest.find('/');
        element = element->FirstChildElement(rest.substr(0, slash).c_str());
        // Without a slash left this was the last name, and the empty rest ends the loop.
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    if (element == nullptr)
        return "<none>";
    return element->GetText() != nullptr ? element->GetText() : "";
}

TEST_F(PublishedPlanTest, TheResourcesDocumentSelectsByPlateAndListsTheWorkingStops)
{
    // An empty plate selects all three pairs, "1234abc" finds 1234ABC whatever the case, and an
    // unknown plate finds none.
    const struct
    {
        const char* plate;
        int resources;
    } cases[] = {{"", 3}, {"1234abc", 1}, {"NOPE", 0}};
    for (const auto& row : cases) {
        TiXmlDocument read;
        read.Parse(GeneraXMLVehiculos(row.plate, false, Published()).c_str());
        // Stops here on unreadable XML, because the lines below follow the root element without
        // checking it.
        ASSERT_FALSE(read.Error()) << row.plate;
        const TiXmlElement* resources = read.RootElement()->FirstChildElement("Resources");
        int count = 0;
        for (const TiXmlElement* r = resources->FirstChildElement("Resource"); r != nullptr;
             r = r->NextSiblingElement("Resource"))
            ++count;
        EXPECT_EQ(count, row.resources) << row.plate;
    }
    // With no match, and with no snapshot at all, the Resources element is still written, only
    // empty, so a client finds the same structure each time.
    EXPECT_NE(GeneraXMLVehiculos("NOPE", false, Published()).find("<Resources />"),
              std::string::npos);
    EXPECT_NE(GeneraXMLVehiculos("", false, nullptr).find("<Resources />"), std::string::npos);

    // A stop from 08:05 to 08:50 and a time of the next day; pair 0's depot and return are work.
    CStopPoint& stop = plan.trips.GetPairPlan(0)->GetTrip(0)->stops[1];
    // Times are minutes from midnight: 485 is 8 * 60 + 5 and 530 is 8 * 60 + 50, hence
    // "08:05-08:50" below.
    stop.start = 485;
    stop.end = 530;
    // 1490 and 1510 minutes. The hours go on past 24, so the expected text is "24:50-25:10" and
    // not a time that looks like the early morning of the same day.
    plan.trips.GetPairPlan(0)->GetTrip(0)->stops[2].start = 24 * 60 + 50;
    plan.trips.GetPairPlan(0)->GetTrip(0)->stops[2].end = 25 * 60 + 10;
    const std::string text = GeneraXMLVehiculos("1234ABC", true, Published());
    // rfind from position 0 can match only at the very start, so this compares the beginning of
    // the document, declaration and version included.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>"
                         "<Trevantor Version=\"9.1.2\"><Resources><Resource><TRUCK>",
                         0),
              0u)
        << text;
    TiXmlDocument read;
    read.Parse(text.c_str());
    ASSERT_FALSE(read.Error()) << text;
    const TiXmlElement* resource =
        read.RootElement()->FirstChildElement("Resources")->FirstChildElement("Resource");
    EXPECT_EQ(ElementText(resource, "DRIVER/DRIVER_NAME"), "Peñarrubia Sánchez");
    EXPECT_EQ(ElementText(resource, "TRUCK/TRUCK_PLATE"), "1234ABC");
    // The second STOPPOINT is the stop at index 1, because the depot at index 0 is written too.
    // Its number counts from 1, so it is "2".
    const TiXmlElement* point = resource->FirstChildElement("TRIPS")
                                    ->FirstChildElement("TRIP")
                                    ->FirstChildElement("STOPPOINTS")
                                    ->FirstChildElement("STOPPOINT")
                                    ->NextSiblingElement("STOPPOINT");
    ASSERT_NE(point, nullptr) << text;
    EXPECT_EQ(ElementText(point, "STOPPOINT_TIME"), "08:05-08:50");
    // The type is padded with a leading zero, and a client reads it as text.
    EXPECT_EQ(ElementText(point, "STOPPOINT_TYPE"), "0" + std::to_string(STOP_DELIVERY));
    EXPECT_EQ(ElementText(point, "STOPPOINT_NUMBER"), "2");
    EXPECT_EQ(ElementText(point, "STOPPOINT_NAME"), "Bar <Sol> & \"Luna\"");
    // The parser has already undone the escaping in the check above, so the raw text is searched
    // to see that it was really there.
    EXPECT_NE(text.find("Bar &lt;Sol&gt; &amp; &quot;Luna&quot;"), std::string::npos) << text;
    EXPECT_EQ(ElementText(point->NextSiblingElement("STOPPOINT"), "STOPPOINT_TIME"), "24:50-25:10");
    // Without trips asked for, no TRIPS; a pair without trips gets an empty one.
    EXPECT_EQ(GeneraXMLVehiculos("1234ABC", false, Published()).find("<TRIPS"), std::string::npos);
    EXPECT_NE(GeneraXMLVehiculos("", true, Published()).find("<TRIPS />"), std::string::npos);
}

} // namespace
