// The about box offscreen: its version lines, the versions recorded with the parameters, the
// legal notice and the customer-support button.

#include "app/AboutDlg.h"

#include "TempFolder.h"
#include "WidgetTest.h"
#include "params/ParameterFiles.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ctime>
#include <filesystem>

namespace {

using trv::test::TempFolder;

// Each test gets its own temporary folder as the current directory, so no "MapServ.cfg" is found
// there unless the test writes one.
class AboutDlgTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterAboutForm();
        // The map data folder is found from the current folder's "MapServ.cfg".
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    void TearDown() override
    {
        // Step out of the temporary folder before the `folder` member is destroyed, which happens
        // only after TearDown; otherwise the process would stay in that folder.
        std::filesystem::current_path(previousFolder);
        // A global that a test may have pointed at a file in its own folder; left set, it would
        // carry over into the next test.
        ParamsFilePath.clear();
        WidgetTest::TearDown();
    }

    // qobject_cast gives null both for a null pointer and for a widget that is not a QLabel, so
    // either shows up as a "(none)" mismatch instead of a crash.
    std::string Text(CAboutDlg& about, int id) const
    {
        auto* label = qobject_cast<QLabel*>(about.GetDlgItem(id));
        return label != nullptr ? label->text().toStdString() : "(none)";
    }

    TempFolder folder;
    std::filesystem::path previousFolder;
};

TEST_F(AboutDlgTest, VersionLinesShowMajorMinorAndBuild)
{
    // The first pair is joined before the bracket and the second pair inside it: 4 and 12 give
    // 4.12, 3 and 907 give 3.907.
    const unsigned parts[4] = {4, 12, 3, 907};
    EXPECT_EQ(AboutVersionLine("Version", parts), "Version 4.12 (Build 3.907)");

    SetTexts({{"Version", "Versión"},
              {"VersionMapasTreva", "Mapas"},
              {"VersionDllMapasTreva", "Biblioteca"}});
    CAboutDlg about("About");
    ASSERT_TRUE(about.Create());
    // Read at run time rather than written as a literal, so a new program version does not break
    // the test.
    unsigned program[4];
    ProgramVersionParts(program);
    EXPECT_EQ(Text(about, CAboutDlg::kProgramVersionId), AboutVersionLine("Versión", program));
    // No map data folder: no "Map.ini", so 0.0; the map is drawn without a separate library.
    EXPECT_EQ(Text(about, CAboutDlg::kMapDataVersionId), "Mapas 0.0 (Build 0.0)");
    EXPECT_EQ(Text(about, CAboutDlg::kMapLibraryVersionId), "Biblioteca 0.0 (Build 0.0)");
}

TEST_F(AboutDlgTest, TheMapDataVersionComesFromMapIniOfTheGeoFolder)
{
    folder.Write("MapServ.cfg", "[Locator]\nMapPath0=" + folder.File("maps") + "\n");
    // Uninitialised, so the first call must fill all four elements even though there is no Map.ini
    // yet.
    unsigned parts[4];
    folder.Write("maps/Spain.geo/Other.txt", "");
    MapDataVersionParts(parts);
    EXPECT_EQ(AboutVersionLine("Maps", parts), "Maps 0.0 (Build 0.0)");
    // Only two of the four numbers are given; the build pair must still come out as 0.0.
    folder.Write("maps/Spain.geo/Map.ini", "[MapModel]\nVersion.Major=3\nVersion.Minor=7\n");
    MapDataVersionParts(parts);
    EXPECT_EQ(AboutVersionLine("Maps", parts), "Maps 3.7 (Build 0.0)");
}

TEST_F(AboutDlgTest, RecordedVersionsAndTheLegalNoticeOfThisYear)
{
    SetTexts({{"VersionSolucion", "Program:"},
              {"VersionMapasSolucion", "Maps:"},
              {"VersionDllSolucion", "Library:"},
              {"AboutLegalNotice", "(C) %d us"}});
    struct Case
    {
        const char* parameters;
        const char* program;
        const char* maps;
    };
    const Case cases[] = {
        {"[Parameters]\nA=1\n", "Program: ", "Maps: "},
        {"[Version]\nExeVersion=2.1.0.0\nMapsVersion=3.7\n", "Program: 2.1.0.0", "Maps: 3.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        ParamsFilePath = folder.Write("Params.ini", c.parameters);
        CAboutDlg about("About");
        ASSERT_TRUE(about.Create());
        EXPECT_EQ(Text(about, CAboutDlg::kRecordedProgramId), c.program);
        EXPECT_EQ(Text(about, CAboutDlg::kRecordedMapDataId), c.maps);
        // Neither parameters file has an entry for the library, so this line stays bare in both
        // cases.
        EXPECT_EQ(Text(about, CAboutDlg::kRecordedMapLibraryId), "Library: ");
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CAboutDlg about("About");
    ASSERT_TRUE(about.Create());
    // The %d of the text is replaced by the year; tm_year counts from 1900, so 124 stands for
    // 2024.
    EXPECT_EQ(Text(about, CAboutDlg::kLegalNoticeId),
              "(C) " + std::to_string(local.tm_year + 1900) + " us");
    EXPECT_EQ(about.windowTitle().toStdString(), "About");
}

TEST_F(AboutDlgTest, TheSupportButtonOpensTheTargetOrIsDisabledWithoutOne)
{
    for (const char* target : {"", "https://support.example.org/"}) {
        SCOPED_TRACE(target);
        SetTexts({{"CustomerSupport", target}});
        CAboutDlg about("About");
        std::vector<std::string> opened;
        // Records the target instead of opening it; set before the first click can arrive.
        about.openTarget = [&opened](const std::string& file) { opened.push_back(file); };
        ASSERT_TRUE(about.Create());
        about.show();
        auto* support = qobject_cast<QPushButton*>(about.GetDlgItem(CAboutDlg::kSupportId));
        ASSERT_NE(support, nullptr);
        EXPECT_EQ(support->isEnabled(), *target != '\0');
        QTest::mouseClick(support, Qt::LeftButton);
        // Calls the handler past the button. A disabled button ignores the click, so with an empty
        // target this call shows that the handler itself opens nothing; with a target, click and
        // call add one entry each.
        about.OnSupport();
        if (*target == '\0')
            EXPECT_TRUE(opened.empty());
        else
            EXPECT_EQ(opened, (std::vector<std::string>{target, target}));
    }
}

} // namespace
