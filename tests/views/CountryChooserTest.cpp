// The country chooser over a map folder of the test's own: the countries in file order, the
// stored choice, the silent default and the shipped country list.

#include "TestPaths.h"
#include "ViewsFixture.h"
#include "params/Parameters.h"
#include "views/DlgElegirPais.h"
#include "views/PlanDialogForms.h"

#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

namespace {

// The current folder, where the map configuration is looked for, while the object lives.
class CurrentFolder
{
  public:
    explicit CurrentFolder(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(saved_); }

  private:
    std::filesystem::path saved_;
};

class CountryChooserTest : public ViewsTest
{
  protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        RegisterPlanDialogForms();
        ParamsFilePath = folder.File("Params.ini");
        UserParameters().CountryIDC = -1;
    }

    // A map folder whose "Map.ini" holds `countries`, named by the current folder's MapServ.cfg.
    void WriteMap(const std::string& countries)
    {
        folder.Write("MapServ.cfg", "[Locator]\nMapPath0=" + folder.File("maps") + "\n");
        folder.Write("maps/Mapa.geo/Map.ini", countries);
        trv::ClearProfileCache();
    }

    int StoredCountry()
    {
        return trv::GetProfileInt("Parameters", "CountryIDC", -99, ParamsFilePath);
    }
};

TEST_F(CountryChooserTest, ListsTheCountriesInFileOrderAndStoresTheChosenId)
{
    WriteMap("[Other]\nX=1\n[Paises]\nPortugal=351\nFrancia=33\nAlemania=49\n");
    const CurrentFolder current(folder.Path());
    CDlgElegirPais dialog;
    bool stillOpenAfterEscape = false;
    QTimer::singleShot(0, [&] {
        QComboBox* countries = dialog.Countries();
        ASSERT_NE(countries, nullptr);
        ASSERT_EQ(countries->count(), 3);
        EXPECT_EQ(countries->itemText(0), "Portugal");
        EXPECT_EQ(countries->itemText(1), "Francia");
        EXPECT_EQ(countries->itemText(2), "Alemania");
        EXPECT_EQ(countries->currentIndex(), 0);
        // Escape never leaves the choice.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(countries, Qt::Key_Escape);
        stillOpenAfterEscape = dialog.isVisible();
        countries->setCurrentIndex(1);
        dialog.OnOK();
    });
    EXPECT_EQ(dialog.Choose(), IDOK);
    EXPECT_TRUE(stillOpenAfterEscape);
    EXPECT_EQ(UserParameters().CountryIDC, 33);
    EXPECT_EQ(StoredCountry(), 33);
}

// Nothing to choose from: the default country is stored and no window shows.
TEST_F(CountryChooserTest, WithoutCountriesStoresTheDefaultWithoutAWindow)
{
    struct Case
    {
        const char* name;
        const char* mapIni; // null: no Map.ini
        bool mapServ;
    };
    const Case cases[] = {
        {"no map configuration", nullptr, false},
        {"no Map.ini", nullptr, true},
        {"an empty section", "[Paises]\n[Next]\nA=1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.File("maps"));
        std::filesystem::remove(folder.File("MapServ.cfg"));
        if (c.mapServ)
            folder.Write("MapServ.cfg", "[Locator]\nMapPath0=" + folder.File("maps") + "\n");
        if (c.mapIni)
            folder.Write("maps/Mapa.geo/Map.ini", c.mapIni);
        trv::ClearProfileCache();
        UserParameters().CountryIDC = -1;
        const CurrentFolder current(folder.Path());
        CDlgElegirPais dialog;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = dialog.isVisible();
            dialog.close();
        });
        EXPECT_EQ(dialog.Choose(), IDOK);
        QTest::qWait(1);
        EXPECT_FALSE(shown);
        EXPECT_EQ(UserParameters().CountryIDC, 34);
        EXPECT_EQ(StoredCountry(), 34);
    }
}

TEST(MapCountries, LinesWithoutEqualsAreEmptyNames)
{
    trv::test::TempFolder folder("trv_countries");
    const std::string file =
        folder.Write("Map.ini", "[Paises]\nEspaña=34\n351\nSin código\nA=B=7\n; comment\n");
    const std::vector<TMapCountry> countries = ReadMapCountries(file);
    ASSERT_EQ(countries.size(), 4u);
    EXPECT_EQ(countries[0].name, "España");
    EXPECT_EQ(countries[0].id, 34);
    EXPECT_EQ(countries[1].name, "");
    EXPECT_EQ(countries[1].id, 351);
    EXPECT_EQ(countries[2].name, "");
    EXPECT_EQ(countries[2].id, 0);
    // The id is what follows the first "=".
    EXPECT_EQ(countries[3].name, "A");
    EXPECT_EQ(countries[3].id, 0);
}

// The program folder's own map configuration offers every country of the country table.
TEST(MapCountries, TheShippedListOffersSpainAs34)
{
    const CurrentFolder current(trv::test::ProgramDir());
    trv::ClearProfileCache();
    const std::vector<TMapCountry> countries = ReadMapCountries(MapCountriesFile());
    ASSERT_GT(countries.size(), 300u);
    int spain = 0;
    for (const TMapCountry& country : countries)
        if (country.id == 34) {
            EXPECT_EQ(country.name, "España");
            ++spain;
        }
    EXPECT_EQ(spain, 1);
}

} // namespace
