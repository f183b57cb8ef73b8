#include "document/ParametersStore.h"

#include "DocumentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class ParametersStoreTest : public DocumentTest
{
  protected:
    ParametersStoreTest()
    {
        ParamsFilePath = folder.File("Params.ini");
        OverrideParamsFilePath.clear();
    }
};

// The values the dialog put into the parameters, one per block.
void SetStoreTestValues(CUserParameters& parameters)
{
    parameters.CostFactor = 17;    // weighting block
    parameters.SchedulingTime = 1; // scheduling options
    parameters.CheapestTime = 123; // main block
    parameters.LoadTime = 41;      // only in the full set
}

struct TStoreFileReading
{
    int costFactor = 0;
    int schedulingTime = 0;
    int cheapestTime = 0;
    int loadTime = 0;
    int editedKey = 0;
};

TStoreFileReading ReadStoredFileAfresh(const std::string& file)
{
    trv::ClearProfileCache();
    CUserParameters fresh;
    fresh.LoadCostFactors(file);
    fresh.LoadSchedulingDate(file);
    fresh.LoadMainParameters(file);
    fresh.LoadServiceTimes(file);
    return {fresh.CostFactor, fresh.SchedulingTime, fresh.CheapestTime, fresh.LoadTime,
            trv::GetProfileInt("Parameters", "EditedKey", -1, file)};
}

} // namespace

// One OK's end state for each plan state: which blocks reach which file, what each file gives
// when loaded afresh, and where the parameters are read back from. An edited free row wins over
// the full set for its key; an unchanged one, "=" inside it, is written nowhere.
TEST_F(ParametersStoreTest, EndStateOfEachPlanState)
{
    const std::string company = folder.File("Params.ini");
    const std::string copy = folder.File("Trevantor.ini");
    using B = TParameterBlock;
    struct Case
    {
        const char* name;
        bool fromPlanFile;
        bool boxTicked;
        std::vector<TParameterWrite> writes;
        bool companyFullSet;
    };
    const Case cases[] = {
        {"new plan", false, false, {{B::fullSet, ""}}, true},
        {"plan file, box clear",
         true,
         false,
         {{B::fullSet, copy}, {B::weighting, ""}, {B::scheduling, ""}, {B::mainBlock, ""}},
         false},
        {"plan file, box ticked", true, true, {{B::fullSet, copy}, {B::fullSet, ""}}, true},
    };
    const TStoreFileReading stored{17, 1, 124, 41, 7};
    const TStoreFileReading untouched{1, 0, 300, 30, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(company);
        std::filesystem::remove(copy);
        trv::ClearProfileCache();
        const TParametersStoreTargets targets{c.fromPlanFile ? copy : "", c.boxTicked, ""};
        EXPECT_EQ(ParameterBlockWrites(targets), c.writes);

        CUserParameters& parameters = UserParameters();
        SetStoreTestValues(parameters);
        const std::vector<TParameterRow> rows = {
            {"EditedKey", "1", "7"}, {"CheapestTime", "123", "124"}, {"FreeText", "a=b", "a=b"}};
        ASSERT_TRUE(StoreParameters(parameters, targets, rows));

        const TStoreFileReading fromCompany = ReadStoredFileAfresh(company);
        const TStoreFileReading expectedCompany =
            c.companyFullSet ? stored : TStoreFileReading{17, 1, 123, untouched.loadTime, -1};
        EXPECT_EQ(fromCompany.costFactor, expectedCompany.costFactor);
        EXPECT_EQ(fromCompany.schedulingTime, expectedCompany.schedulingTime);
        EXPECT_EQ(fromCompany.cheapestTime, expectedCompany.cheapestTime);
        EXPECT_EQ(fromCompany.loadTime, expectedCompany.loadTime);
        EXPECT_EQ(fromCompany.editedKey, expectedCompany.editedKey);
        if (c.fromPlanFile) {
            const TStoreFileReading fromCopy = ReadStoredFileAfresh(copy);
            EXPECT_EQ(fromCopy.costFactor, stored.costFactor);
            EXPECT_EQ(fromCopy.loadTime, stored.loadTime);
            EXPECT_EQ(fromCopy.cheapestTime, stored.cheapestTime);
            EXPECT_EQ(fromCopy.editedKey, stored.editedKey);
        } else {
            EXPECT_FALSE(std::filesystem::exists(copy));
        }
        for (const std::string& file : {company, copy})
            EXPECT_EQ(trv::GetProfileString("Parameters", "FreeText", "none", file), "none");
        // Read back from the file that holds the full set the plan goes on with.
        EXPECT_EQ(parameters.LoadTime, 41);
        EXPECT_EQ(parameters.CheapestTime, 124);
        EXPECT_EQ(parameters.CostFactor, 17);
    }
}

// The free editor's rows: the company's file then the override file's other keys (the company's
// value wins for a key in both, whatever its letter case), allowed keys only unless every key is
// asked for, a value keeps its own "=", and no section anywhere leaves the editor's rows as they
// were.
TEST_F(ParametersStoreTest, TheFreeEditorsRows)
{
    ShowParamsFilePath = folder.File("ShowParams.ini");
    OverrideParamsFilePath = folder.File("Params-Corvane.ini");
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char* name;
        const char* company;
        const char* maker;
        const char* allowed;
        bool everyKey;
        std::optional<Rows> rows;
    };
    const Case cases[] = {
        {"nothing allowed", "[Parameters]\nLoadTime=5\nWTFrom=8\n", "", "", false, Rows{}},
        {"every key", "[Parameters]\nLoadTime=5\nWTFrom=8\n", "", "", true,
         Rows{{"LoadTime", "5"}, {"WTFrom", "8"}}},
        {"allowed only", "[Parameters]\nLoadTime=5\nWTFrom=8\n", "",
         "[Allowed Params]\nWTFrom=1\nLoadTime=0\n", false, Rows{{"WTFrom", "8"}}},
        {"override file adds its own keys", "[Parameters]\nLoadTime=5\nFormula=a=b+c\n",
         "[Parameters]\nloadtime=9\nLoadTime=7\nUnloadTime=3\n", "", true,
         Rows{{"LoadTime", "5"}, {"Formula", "a=b+c"}, {"UnloadTime", "3"}}},
        {"only the override file", "", "[Parameters]\nUnloadTime=3\n", "", true,
         Rows{{"UnloadTime", "3"}}},
        {"no section anywhere", "[Other]\nA=1\n", "", "", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("Params.ini", c.company);
        folder.Write("Params-Corvane.ini", c.maker);
        folder.Write("ShowParams.ini", c.allowed);
        trv::ClearProfileCache();
        const auto rows = CollectParameterRows(UserParameters(), "", c.everyKey);
        ASSERT_EQ(rows.has_value(), c.rows.has_value());
        if (!rows)
            continue;
        Rows shown;
        for (const TParameterRow& row : *rows) {
            EXPECT_EQ(row.value, row.loadedValue);
            shown.emplace_back(row.key, row.value);
        }
        EXPECT_EQ(shown, *c.rows);
    }
}

// A plan copy is the only source; one without the section gets the full set written first.
TEST_F(ParametersStoreTest, TheFreeEditorReadsThePlanCopyOnly)
{
    folder.Write("Params.ini", "[Parameters]\nCompanyOnly=1\n");
    const std::string copy = folder.File("Trevantor.ini");
    folder.Write("Trevantor.ini", "[Info]\nA=1\n");
    trv::ClearProfileCache();
    UserParameters().LoadTime = 41;
    const auto rows = CollectParameterRows(UserParameters(), copy, true);
    ASSERT_TRUE(rows.has_value());
    const auto loadTime = std::find_if(
        rows->begin(), rows->end(), [](const TParameterRow& row) { return row.key == "LoadTime"; });
    ASSERT_NE(loadTime, rows->end());
    EXPECT_EQ(loadTime->value, "41");
    EXPECT_TRUE(std::none_of(rows->begin(), rows->end(),
                             [](const TParameterRow& row) { return row.key == "CompanyOnly"; }));
}
