#pragma once

// A clean process for the map view's tests: a program folder of the test's own (its
// "Config.ini" is the configuration file), the desktop's folders inside it, the program-wide
// objects reset and the widgets' application object.

#include "DocumentProcess.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "WidgetTest.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "views/MapGeometry.h"

#include <memory>
#include <string>

class ViewsTest : public trv::test::WidgetTest
{
  protected:
    ViewsTest()
        : desktop("XDG_DATA_HOME", folder.File("desktop/share")),
          settings("XDG_CONFIG_HOME", folder.File("desktop/config")),
          cache("XDG_CACHE_HOME", folder.File("desktop/cache")),
          tools("PATH", folder.File("no-tools"))
    {
        ResetProgramState();
        PntTableFilePath = trv::test::ProgramDir() + "/TablaPen.txt";
    }
    ~ViewsTest() override { ResetProgramState(); }

    void WriteConfig(const std::string& text)
    {
        folder.Write("Config.ini", text);
        trv::ClearProfileCache();
    }

    std::unique_ptr<CTrevantorDoc> NewDocument()
    {
        auto document = std::make_unique<CTrevantorDoc>(nullptr);
        EXPECT_TRUE(document->OnNewDocument());
        return document;
    }

    trv::test::ProgramFolder folder;
    trv::test::EnvironmentOverride desktop;
    trv::test::EnvironmentOverride settings;
    trv::test::EnvironmentOverride cache;
    trv::test::EnvironmentOverride tools;
};

// The view's visible area as a rectangle.
template <typename View> trv::map::TMapRect VisibleAreaOf(View& view)
{
    long area[4] = {0, 0, 0, 0};
    view.GetVisibleArea(area);
    return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
            static_cast<int>(area[3])};
}
