#pragma once

// A clean process state for the plan document: a program folder of the test's own, the
// desktop's data and configuration folders inside it (file types are registered there, without
// the desktop's tools), the program-wide objects reset and a QCoreApplication for the
// document's queued calls.

#include "DocumentProcess.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "QtCoreTestApplication.h"
#include "RecordingDocumentViews.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class DocumentTest : public ::testing::Test
{
  protected:
    DocumentTest()
        : desktop("XDG_DATA_HOME", folder.File("desktop/share")),
          settings("XDG_CONFIG_HOME", folder.File("desktop/config")),
          // The desktop's MIME tools take about a second a call: without them registering a
          // file type only writes its files, which is what the tests read.
          tools("PATH", folder.File("no-tools"))
    {
        trv::test::EnsureCoreApplication();
        ResetProgramState();
        // The bundled penalty table, so that the parameters load.
        PntTableFilePath = trv::test::ProgramDir() + "/TablaPen.txt";
    }
    ~DocumentTest() override { ResetProgramState(); }

    void WriteConfig(const std::string& text)
    {
        folder.Write("Config.ini", text);
        trv::ClearProfileCache();
    }

    // The program's definitions and dictionaries, as the program folder holds them, and a
    // catalogue of the test's own: each document registers the catalogue's entities again.
    void InstallProgramDefinitions()
    {
        namespace fs = std::filesystem;
        fs::copy_file(trv::test::ProgramDir() + "/Data.ini", folder.File("Data.ini"));
        fs::copy(trv::test::ProgramDir() + "/Languages", folder.File("Languages"),
                 fs::copy_options::recursive);
        ResetTrevantorVariables();
    }

    std::unique_ptr<CTrevantorDoc> NewDocument(DocumentViews* views = nullptr)
    {
        auto document = std::make_unique<CTrevantorDoc>(views);
        EXPECT_TRUE(document->OnNewDocument());
        return document;
    }

    trv::test::ProgramFolder folder;
    trv::test::EnvironmentOverride desktop;
    trv::test::EnvironmentOverride settings;
    trv::test::EnvironmentOverride tools;
};
