// The start-up pieces a batch run needs: the command-line words, the company and its alias, and
// the configuration files' paths.

#include "app/StartUp.h"

#include "BatchCompany.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLineTest, KeepsTenWordsWithTheFlagsUnderASlash)
{
    const char* argv[] = {"trevantor", "-BATCH", "/ACME+NORTE", "plain", "4",  "5", "6",
                          "7",         "8",      "9",           "10",    "11", "12"};
    CPascalCommandLine commandLine;
    commandLine.Parse(static_cast<int>(std::size(argv)), argv);
    const std::vector<std::string> expected = {"/BATCH", "/ACME+NORTE", "plain", "4", "5",
                                               "6",      "7",           "8",     "9", "10"};
    EXPECT_EQ(commandLine.Words(), expected);
}

using StartUpTest = BatchCompanyTest;

TEST_F(StartUpTest, TheCompanyComesFromTheWordsElseTheCompanyFile)
{
    const std::string folder = program.Path().string() + "/";
    EXPECT_EQ(CompanyFromWords({"/BATCH", "/ACME+NORTE"}, folder), "ACME NORTE");
    EXPECT_EQ(CompanyFromWords({"/BATCH"}, folder), "Distribuciones Meseta");
    EXPECT_EQ(CompanyFromWords({"/BATCH", ""}, folder), "Distribuciones Meseta");
    // A company named in "Empresa.ini" runs under its alias; one without a key is its own.
    EXPECT_EQ(CompanyAliasOf("Distribuciones Meseta", folder), "Demo");
    EXPECT_EQ(CompanyAliasOf("ACME", folder), "ACME");
}

TEST_F(StartUpTest, FileNamesPlaceTheCompanysFilesInItsConfigurationFolder)
{
    const std::string folder = program.Path().string() + "/";
    const std::string company = folder + "ACME/Configuration/";
    LoadFileNames(folder, "ACME");
    // Empty values in the sample's "FileNames.ini": the company's folder.
    EXPECT_EQ(CustomerLabelsFilePath, company + "Labels.ini");
    EXPECT_EQ(ShowParamsFilePath, company + "ShowParams.ini");
    EXPECT_EQ(SpeedTableFilePath, company + "SpeedTable.ini");
    EXPECT_EQ(CustomPntTableFilePath, company + "CustomTablaPen.txt");
    // Values given: the program folder's.
    EXPECT_EQ(ParamsFilePath, folder + "Params.ini");
    EXPECT_EQ(SchedulerIniFilePath, folder + "Config.ini");
    EXPECT_EQ(PntTableFilePath, folder + "TablaPen.txt");
    EXPECT_EQ(ColumnsFilePath, folder + "Columns.ini");
    EXPECT_EQ(SystemProfilesDir, folder + "Profiles/System/");
    EXPECT_EQ(UserProfilesDir, folder + "Profiles/User/");
    EXPECT_EQ(OverrideParamsFilePath, company + "Params-Corvane.ini");

    std::filesystem::remove(program.File("FileNames.ini"));
    LoadFileNames(folder, "ACME");
    EXPECT_EQ(ParamsFilePath, company + "ACMEParams.ini");
    EXPECT_EQ(CustomerLabelsFilePath, company + "Labels.ini");
    EXPECT_EQ(SchedulerIniFilePath, folder + "Config.ini");
}

} // namespace
