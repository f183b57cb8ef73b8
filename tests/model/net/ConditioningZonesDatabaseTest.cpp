// Conditioning zones in the company's database, on SQLite and PostgreSQL alike, and the demo
// company's database made from its script with the bundled definitions.

#include "DatabaseTableTest.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "SampleDatabase.h"
#include "TempFolder.h"
#include "model/ModelContext.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object, which must not be deleted here.
const auto* const zonesPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

// The order matters: a definition's position is the index into a zone's values, so SMALL_TRUCK is
// 0 and CRANE is 1 in the checks below.
void DefineRequirements()
{
    for (const char* name : {"SMALL_TRUCK", "CRANE"}) {
        CCondicionante* definition = ModelContext().requirementDefinitions.NewElement();
        definition->name = name;
        definition->type = REQ_TYPE_EQUAL;
    }
}

// Needs the requirement definitions in place first, because the values are sized by their count
// and the value is stored at the position FindByName returns. The other requirements are left
// without a value.
TZonaCondicionante Circle(const std::string& requirement, int value, double radiusKm)
{
    TZonaCondicionante zone;
    zone.kind = ZONE_CIRCLE;
    zone.longitude = -3.7;
    zone.latitude = 40.4;
    zone.shape = std::make_unique<CCirculo>(zone.longitude, zone.latitude, radiusKm);
    zone.requirementName = requirement;
    zone.requirementText = std::to_string(value);
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    zone.values.Init(definitions.GetSize());
    zone.values.SetValue(definitions.FindByName(requirement), value);
    return zone;
}

// Takes the requirement fields from Circle and replaces its shape, so the radius of 0 is dropped.
// The centre moves to the polygon's first corner, which keeps it apart from a circle of the same
// requirement. The kind is a parameter so that kinds other than ZONE_POLYGON can carry a polygon
// too.
TZonaCondicionante Polygon(const std::string& requirement, int value, int kind)
{
    TZonaCondicionante zone = Circle(requirement, value, 0);
    zone.kind = kind;
    zone.longitude = -3.71;
    zone.latitude = 40.39;
    auto polygon = std::make_unique<CPoligono>();
    // Corners are longitude,latitude pairs, each closed by a bar. The final bar adds no corner:
    // four are read back.
    ParsePolygonText("-3.71,40.39|-3.69,40.39|-3.69,40.41|-3.71,40.41|", polygon->vertices);
    zone.shape = std::move(polygon);
    return zone;
}

// The model, the company name and the definition files outlive a single test, so they are cleared
// here to keep one test's database out of the next.
void ResetGlobals()
{
    trv::ResetAppGlobals();
    CFetch::ResetDefinitionFiles();
    trv::ClearProfileCache();
    ResetModelContext();
}

class ConditioningZonesDatabaseTest : public DatabaseTableTest
{
  protected:
    void SetUp() override
    {
        // The two databases declare a self-numbering key differently; the remaining columns are
        // the same for both.
        const bool sqlite = GetParam() == Backend::SQLite;
        // Quoted names keep their case on PostgreSQL, as the engine quotes them.
        std::string columns =
            sqlite ? "\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT" : "\"ID\" SERIAL PRIMARY KEY";
        columns += ", \"COORDLON\" DOUBLE PRECISION, \"COORDLAT\" DOUBLE PRECISION, "
                   "\"TIPO_ZONA\" INTEGER, \"NOMBRE_CONDICIONANTE\" VARCHAR(100), "
                   "\"VALOR_CONDICIONANTE_TXT\" VARCHAR(255), \"VALOR_CONDICIONANTE\" "
                   "VARCHAR(255), \"POLIGONO\" TEXT, \"RADIO\" DOUBLE PRECISION, "
                   "\"CLIENTE\" VARCHAR(100), \"ACTIVADO\" INTEGER";
        CreateTable("zc_", columns);
        std::string definitions = "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/"
                                  "MM/YYYY\n[DECIMALS]\nDEFAULT=6\n[DEFAULT]\nDECIMAL_SEP=.\n";
        // Reading and writing each need two sections: one ending in _FORMAT that names the
        // connection, table and key, and one that maps fields to columns. Both point at the same
        // table here, so what is saved can be searched again.
        for (const char* name : {"ZONASCONDICIONANTES_READ", "ZONASCONDICIONANTES_WRITE"}) {
            definitions += std::string("[") + name +
                           "_FORMAT]\nTYPE=DATABASE\nFILENAME=" + m_connection +
                           "\nTABLENAME=" + m_table +
                           "\nKEY=ID\nREQUIREMENTS=VALOR_CONDICIONANTE\n[" + name + "]\n";
            for (const char* field :
                 {"ID", "COORDLON", "COORDLAT", "TIPO_ZONA", "NOMBRE_CONDICIONANTE",
                  "VALOR_CONDICIONANTE_TXT", "VALOR_CONDICIONANTE", "POLIGONO", "RADIO", "CLIENTE",
                  "ACTIVADO"})
                definitions += std::string(field) + "=" + field + "\n";
        }
        trv::test::WriteFileBytes(m_folder.File("Data.ini"), definitions);
        // The reset must come before the next two steps, since the requirement definitions and the
        // zones with their definition file live in the model context.
        ResetModelContext();
        DefineRequirements();
        zones().SetDefinitionFile(m_folder.File("Data.ini"));
        // The quote in the company name makes each statement that writes or compares the company
        // depend on correct quoting.
        trv::SetCompanyName("O'Brien");
    }
    void TearDown() override
    {
        ResetGlobals();
        DatabaseTableTest::TearDown();
    }
    static CZonaCondicionante& zones() { return ModelContext().zones; }

    // Appends and saves the zone as the zone dialog does; the identifier read back.
    int Save(const TZonaCondicionante& zone)
    {
        // The zone must be in the list before it is saved: the argument is const, and the new
        // identifier and the stored mark are set on the list's entry.
        zones().AppendZone(zone);
        EXPECT_TRUE(zones().SaveNewZone(zone));
        const TZonaCondicionante& last = zones().GetZone(zones().GetCount() - 1);
        EXPECT_EQ(last.stored, 1);
        return last.id;
    }
    std::vector<std::string> Names()
    {
        return QueryRows("SELECT \"NOMBRE_CONDICIONANTE\" FROM " + m_table + " ORDER BY \"ID\"");
    }
};

TEST_P(ConditioningZonesDatabaseTest, ZonesAreSavedReloadedUpdatedAndDeleted)
{
    // Another company's zone at the same place and of the same name.
    Run("INSERT INTO " + m_table +
        " (\"COORDLON\", \"COORDLAT\", \"TIPO_ZONA\", \"NOMBRE_CONDICIONANTE\", \"RADIO\", "
        "\"CLIENTE\", \"ACTIVADO\") VALUES (-3.7, 40.4, 0, 'CRANE', 1.5, 'SUR', 1)");
    // The row inserted directly has taken identifier 1, so the saved zones get higher ones, rising
    // in the order they were saved.
    const int circle = Save(Circle("CRANE", 1, 1.5));
    const int square = Save(Polygon("SMALL_TRUCK", 2, ZONE_POLYGON));
    const int odd = Save(Polygon("CRANE", 3, 2));
    EXPECT_GT(circle, 1);
    EXPECT_GT(square, circle);
    EXPECT_GT(odd, square);

    // The search replaces the list and does not add to it: three zones were in it before and three
    // are there after. The table's fourth row belongs to another company and is left out. The
    // zones come in identifier order.
    zones().SearchInDatabase();
    ASSERT_EQ(zones().GetCount(), 3);
    const TZonaCondicionante& first = zones().GetZone(0);
    EXPECT_EQ(first.id, circle);
    EXPECT_EQ(first.kind, ZONE_CIRCLE);
    EXPECT_EQ(first.active, 1);
    EXPECT_EQ(first.requirementText, "1");
    EXPECT_EQ(first.values.GetInt(1), 1);
    // The zone says nothing about requirement 0, so after reading it holds the value that stands
    // for any.
    EXPECT_EQ(first.values.GetInt(0), kAnyRequirementValue);
    const auto* read = dynamic_cast<const CCirculo*>(first.shape.get());
    ASSERT_NE(read, nullptr);
    EXPECT_DOUBLE_EQ(read->radiusKm, 1.5);
    EXPECT_DOUBLE_EQ(read->latitude, 40.4);
    // A kind-2 zone keeps its kind and its vertices.
    for (int position : {1, 2}) {
        const auto* polygon = dynamic_cast<const CPoligono*>(zones().GetZone(position).shape.get());
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->vertices.GetSize(), 4);
        EXPECT_TRUE(polygon->Contains({-3.7, 40.4}));
    }
    EXPECT_EQ(zones().GetZone(2).kind, 2);
    EXPECT_EQ(zones().GetZone(1).values.GetInt(0), 2);

    // Switched off and updated: the same row changes.
    TZonaCondicionante off = zones().GetZone(2);
    off.active = 0;
    ASSERT_TRUE(zones().UpdateZone(off));
    zones().SearchInDatabase();
    ASSERT_EQ(zones().GetCount(), 3);
    EXPECT_EQ(zones().GetZone(2).id, odd);
    EXPECT_EQ(zones().GetZone(2).active, 0);
    EXPECT_EQ(zones().GetZone(2).kind, 2);
    const auto* updated = dynamic_cast<const CPoligono*>(zones().GetZone(2).shape.get());
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->vertices.GetSize(), 4);

    // Deleted by identifier: exactly that row; by name and centre: the company's only.
    ASSERT_TRUE(zones().DeleteZone(zones().GetZone(1)));
    // With an identifier of -1 the row is found by name, centre and company. The other company's
    // CRANE has the same name and centre but another company, and the kind-2 CRANE has another
    // centre, so both rows remain.
    TZonaCondicionante byPlace = zones().GetZone(0);
    byPlace.id = -1;
    ASSERT_TRUE(zones().DeleteZone(byPlace));
    EXPECT_EQ(Names(), (std::vector<std::string>{"CRANE", "CRANE"}));
    zones().SearchInDatabase();
    ASSERT_EQ(zones().GetCount(), 1);
    EXPECT_EQ(zones().GetZone(0).id, odd);
}

TEST_P(ConditioningZonesDatabaseTest, ANameWithQuotesIsItsOwn)
{
    // The third definition gets position 2, which is the index checked after the reload.
    CCondicionante* definition = ModelContext().requirementDefinitions.NewElement();
    definition->name = "O'Hara's";
    definition->type = REQ_TYPE_BOOL;
    const int id = Save(Circle("O'Hara's", 1, 0.5));
    EXPECT_GT(id, 0);
    zones().SearchInDatabase();
    ASSERT_EQ(zones().GetCount(), 1);
    EXPECT_EQ(zones().GetZone(0).requirementName, "O'Hara's");
    EXPECT_EQ(zones().GetZone(0).values.GetInt(2), 1);
    TZonaCondicionante byName = zones().GetZone(0);
    byName.id = -1;
    // With no identifier in the zone, the row is looked up by its contents, so the quotes in both
    // the zone's name and the company's name have to survive the query.
    EXPECT_EQ(zones().ReadBackId(byName), id);
    ASSERT_TRUE(zones().DeleteZone(byName));
    zones().SearchInDatabase();
    EXPECT_EQ(zones().GetCount(), 0);
}

// A failed save reports false and leaves the zone in the list unsaved, with identifier -1 and
// stored at 0.
TEST_P(ConditioningZonesDatabaseTest, AnUnreachableTableWritesNothing)
{
    trv::test::WriteFileBytes(
        m_folder.File("Missing.ini"),
        "[ZONASCONDICIONANTES_WRITE_FORMAT]\nTYPE=DATABASE\nFILENAME=" + m_connection +
            "\nTABLENAME=nothing_here\nKEY=ID\n"
            "[ZONASCONDICIONANTES_WRITE]\nID=ID\nCLIENTE=CLIENTE\n");
    zones().SetDefinitionFile(m_folder.File("Missing.ini"));
    const TZonaCondicionante zone = Circle("CRANE", 1, 1);
    zones().AppendZone(zone);
    EXPECT_FALSE(zones().SaveNewZone(zone));
    EXPECT_EQ(zones().GetZone(0).id, -1);
    EXPECT_EQ(zones().GetZone(0).stored, 0);
    EXPECT_FALSE(zones().DeleteZone(zone));
    EXPECT_EQ(zones().ReadBackId(zone), -1);
    // The definition file has no section for reading, so the search ends with an empty list, and
    // the unsaved zone goes with it.
    zones().SearchInDatabase();
    EXPECT_EQ(zones().GetCount(), 0);
}

// Each TEST_P above runs once per database, and BackendName supplies the suffix that tells the
// runs apart.
INSTANTIATE_TEST_SUITE_P(Databases, ConditioningZonesDatabaseTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// The demo company's database made from its script serves the bundled definitions.
TEST(ConditioningZonesSampleDatabase, TheScriptsTableTakesZones)
{
    // Declared first so that it is destroyed last: the database and its definitions are made in
    // this folder.
    trv::test::TempFolder folder("trv_zone_sample_database");
    const std::string definitions = MakeSampleDatabase(folder);
    ResetModelContext();
    DefineRequirements();
    CZonaCondicionante& zones = ModelContext().zones;
    zones.SetDefinitionFile(definitions);
    trv::SetCompanyName("Demo");
    const TZonaCondicionante zone = Polygon("CRANE", 4, ZONE_POLYGON);
    zones.AppendZone(zone);
    EXPECT_TRUE(zones.SaveNewZone(zone));
    // This is the first zone put into the table, so its identifier is 1.
    EXPECT_EQ(zones.GetZone(0).id, 1);
    zones.SearchInDatabase();
    ASSERT_EQ(zones.GetCount(), 1);
    EXPECT_EQ(zones.GetZone(0).values.GetInt(1), 4);
    EXPECT_TRUE(zones.DeleteZone(zones.GetZone(0)));
    zones.SearchInDatabase();
    EXPECT_EQ(zones.GetCount(), 0);
    // This is a plain test without the fixture's TearDown, so it clears the shared state itself.
    ResetGlobals();
}

} // namespace
