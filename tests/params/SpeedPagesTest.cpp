// The road-speed pages' storage without windows: the values as boxes give them, which files each
// host and plan state writes, the change reported, and the default speeds by road level.

#include "params/SpeedPages.h"

#include "ParamsTestSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

class SpeedPagesTest : public ParamsFolderTest
{
  protected:
    TSpeedPageFiles Files() const
    {
        return {Path("plan/Trevantor.vel"), Path("plan/Trevantor.ini"), Path("SpeedTable.ini"),
                Path("Params.ini")};
    }
};

TEST_F(SpeedPagesTest, BoxValuesAsStored)
{
    const struct
    {
        double kmh;
        int stored; // -1: refused
    } speeds[] = {{87.9, 87},  {0, 0},   {0.99, 0}, {32767.5, 32767},
                  {32768, -1}, {-1, -1}, {1e9, -1}};
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.kmh);
        const std::optional<std::int16_t> stored = SpeedFromBox(c.kmh);
        EXPECT_EQ(stored ? *stored : -1, c.stored);
    }
    EXPECT_EQ(ShortestFastestOnSlider(140), 100);
    EXPECT_EQ(ShortestFastestOnSlider(-3), 0);
    EXPECT_EQ(ShortestFastestOnSlider(40), 40);
    EXPECT_EQ(MotorwaysRadioIndex(37), 1);
    EXPECT_EQ(MotorwaysRadioIndex(0), 0);
    EXPECT_EQ(TollFactorOfRadio(MotorwaysRadioIndex(37)), 100);
    EXPECT_EQ(TollFactorOfRadio(0), 0);
}

// The profile read: the plan's own file only for a plan read from a plan file that has one.
TEST_F(SpeedPagesTest, ProfileReadFromThePlansFileOrTheSpeedTable)
{
    WriteFile("SpeedTable.ini", "[SpeedTable]\nMotorwayFast=100\nResidentAreas=20\n"
                                "[RoutingParameters]\nShortestFastest=140\nTollFactor=37\n");
    const struct
    {
        bool planLoaded;
        bool planFile;
        int motorwayFast;
    } cases[] = {{false, true, 100}, {true, false, 100}, {true, true, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planLoaded << c.planFile);
        std::filesystem::remove_all(Path("plan"));
        if (c.planFile)
            WriteFile("plan/Trevantor.vel", "[SpeedTable]\nMotorwayFast=77\n");
        CSpeedProfile profile(Files());
        const TSpeedTable& shown = profile.Load(c.planLoaded);
        EXPECT_EQ(shown.speeds[0], c.motorwayFast);
        EXPECT_EQ(profile.ProfilePath(), c.motorwayFast == 77 ? Files().planSpeedFile : "");
        if (c.motorwayFast == 100) {
            EXPECT_EQ(shown.speeds[9], 20);
            EXPECT_EQ(shown.speeds[10], 20);
            EXPECT_EQ(shown.shortestFastest, 100);
            EXPECT_EQ(shown.tollFactor, 37);
        }
    }
}

// Where one store writes, for every host and plan state: each written speed file reads back as
// the page's values, each written parameters file gives its routing keys, the others keep their
// bytes.
TEST_F(SpeedPagesTest, StoreWritesWhereTheHostAndPlanSay)
{
    using H = SpeedPageHost;
    const struct
    {
        TSpeedStoreCase store;
        const char* written; // plan speeds, plan parameters, speed table, company parameters
    } cases[] = {
        {{false, H::ParametersDialog, false}, "0011"}, {{false, H::ParametersDialog, true}, "0011"},
        {{true, H::ParametersDialog, false}, "1110"},  {{true, H::ParametersDialog, true}, "1111"},
        {{false, H::RouteDialog, false}, "0011"},      {{true, H::RouteDialog, false}, "1100"},
    };
    TSpeedTable values;
    values.speeds = {120, 95, 70, 55, 60, 45, 35, 15, 12, 9, 7};
    values.shortestFastest = 30;
    values.tollFactor = 0;
    const std::map<std::string, std::string> before = {
        {"plan/Trevantor.vel", "[SpeedTable]\nMotorwayFast=88\n"},
        {"plan/Trevantor.ini", "[Parameters]\nRouteModeForRouting=0\n"},
        {"SpeedTable.ini", "[SpeedTable]\nMotorwayFast=99\n"},
        {"Params.ini", "[Parameters]\nRouteModeForRouting=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.store.planLoaded << static_cast<int>(c.store.host)
                                        << c.store.alsoCompanyFile);
        for (const auto& [name, text] : before)
            WriteFile(name, text);
        UserParameters().RouteModeForRouting = 1;
        UserParameters().VehTypeForRouting = 4;
        CSpeedProfile profile(Files());
        profile.Load(c.store.planLoaded);
        EXPECT_TRUE(profile.Save(values, c.store, UserParameters()));
        trv::ClearProfileCache();
        int index = 0;
        for (const auto& name :
             {"plan/Trevantor.vel", "plan/Trevantor.ini", "SpeedTable.ini", "Params.ini"}) {
            SCOPED_TRACE(name);
            const bool written = c.written[index++] == '1';
            if (!written) {
                EXPECT_EQ(ReadFile(name), before.at(name));
            } else if (std::string(name).ends_with(".ini") &&
                       name != std::string("SpeedTable.ini")) {
                // A load sets the vehicle type aside: the file's own key is what was written.
                CUserParameters loaded;
                loaded.LoadRoutingParams(Path(name));
                EXPECT_EQ(loaded.RouteModeForRouting, 1);
                EXPECT_EQ(trv::GetProfileInt("Parameters", "VehTypeForRouting", -1, Path(name)), 4);
            } else {
                TSpeedTable read;
                ReadSpeedTable(read, Path(name));
                EXPECT_TRUE(SameSpeedTable(read, values));
            }
        }
        EXPECT_EQ(profile.ProfilePath(), c.store.planLoaded ? Files().planSpeedFile : "");
    }
}

// The change is measured against the profile's file as it stands, so a "ShortestFastest" the
// slider had to limit counts as one.
TEST_F(SpeedPagesTest, StoreReportsAChangeOfAnyOfTheThirteen)
{
    WriteFile("SpeedTable.ini", "[RoutingParameters]\nShortestFastest=140\n");
    CSpeedProfile profile(Files());
    const TSpeedStoreCase store{false, SpeedPageHost::ParametersDialog, false};
    const TSpeedTable shown = profile.Load(false);
    EXPECT_TRUE(profile.Save(shown, store, UserParameters()));
    EXPECT_EQ(trv::GetProfileInt("RoutingParameters", "ShortestFastest", 0, Path("SpeedTable.ini")),
              100);
    EXPECT_FALSE(profile.Save(shown, store, UserParameters()));
    for (std::size_t changed = 0; changed < 13; ++changed) {
        SCOPED_TRACE(changed);
        TSpeedTable values = profile.Values();
        if (changed < 11)
            ++values.speeds[changed];
        else if (changed == 11)
            values.shortestFastest = 50;
        else
            values.tollFactor = 0;
        EXPECT_TRUE(profile.Save(values, store, UserParameters()));
        EXPECT_FALSE(profile.Save(values, store, UserParameters()));
    }
}

TEST_F(SpeedPagesTest, DefaultSpeedsByRoadLevel)
{
    // The definition the program ships.
    const TDefaultSpeedsFiles files{trv::test::ProgramDir() + "/Grafo.ini",
                                    Path("DefaultSpeeds.txt")};
    const TDefaultSpeeds saved{90.5, 70, 50, 30, 10};
    ASSERT_TRUE(SaveDefaultSpeeds(saved, files));
    EXPECT_EQ(ReadFile("DefaultSpeeds.txt"), "1;1;90.5\n1;2;70\n1;3;50\n1;4;30\n1;5;10\n");
    TDefaultSpeeds read{};
    ASSERT_TRUE(LoadDefaultSpeeds(read, files));
    EXPECT_EQ(read, saved);

    // Records of any vehicle type, the last of a level winning; a level without a box ignored.
    WriteFile("DefaultSpeeds.txt", "2;1;80\n1;1;85\n1;0;5\n1;6;6\n1;-1;7\n");
    read = {1, 2, 3, 4, 5};
    ASSERT_TRUE(LoadDefaultSpeeds(read, files));
    EXPECT_EQ(read, (TDefaultSpeeds{85, 2, 3, 4, 5}));

    const TDefaultSpeedsFiles undefined{Path("Grafo.ini"), Path("none.txt")};
    WriteFile("Grafo.ini", "");
    EXPECT_FALSE(LoadDefaultSpeeds(read, undefined));
    EXPECT_EQ(read, (TDefaultSpeeds{85, 2, 3, 4, 5}));
    EXPECT_FALSE(SaveDefaultSpeeds(saved, undefined));
    EXPECT_FALSE(std::filesystem::exists(Path("none.txt")));
}

} // namespace
