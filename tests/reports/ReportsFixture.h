#pragma once

// A program folder whose definitions are ';' text files under "out/", and a document without
// an engine to generate from.

#include "DocumentProcess.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "QtCoreTestApplication.h"
#include "TempFolder.h"
#include "document/TrevantorDoc.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The value formats every definitions file of these tests starts with.
inline constexpr const char* kReportFormats = "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]"
                                              "\nDEFAULT=DD/MM/YYYY\n[DEFAULT]\nDECIMAL_SEP=.\n";

// A ';' text definition of `name` writing `file`, with `columns` in order as its header.
inline std::string ColumnsDefinitionText(const std::string& name,
                                         const std::vector<std::string>& columns,
                                         const std::string& file)
{
    std::string header;
    std::string places;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        header += (k ? ";" : "") + columns[k];
        places += columns[k] + "=" + std::to_string(k + 1) + "\n";
    }
    return "[" + name + "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\nBUILD_HEADER=" + header +
           "\nFILENAME=" + file + "\n[" + name + "]\n" + places;
}

class ReportsTest : public ::testing::Test
{
  protected:
    static constexpr const char* kHeader = "DATE;CREATION_ID;EMPRESA";

    ReportsTest()
    {
        trv::test::EnsureCoreApplication();
        ResetProgramState();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        std::filesystem::create_directories(folder.File("out"));
    }
    ~ReportsTest() override
    {
        ResetProgramState();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    // A ';' text definition of `name` writing "out/<name>.txt" with `columns` in order.
    std::string ColumnsDefinition(const std::string& name,
                                  const std::vector<std::string>& columns) const
    {
        return ColumnsDefinitionText(name, columns, folder.File("out/" + name + ".txt"));
    }

    // A text definition of `name` writing "<folder>/<name>.txt" with the common columns.
    std::string TextDefinition(const std::string& name, const std::string& folderName = "out") const
    {
        return "[" + name +
               "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\nBUILD_HEADER=" + kHeader +
               "\nFILENAME=" + folder.File(folderName + "/" + name + ".txt") + "\n[" + name +
               "]\nDATE=1\nCREATION_ID=2\nEMPRESA=3\n";
    }

    void WriteDefinitions(const std::vector<std::string>& names, const std::string& extra = "")
    {
        std::string text = std::string(kReportFormats) + extra;
        for (const std::string& name : names)
            text += TextDefinition(name);
        folder.Write("Data.ini", text);
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    bool Written(const std::string& name, const std::string& folderName = "out") const
    {
        return std::filesystem::exists(folder.File(folderName + "/" + name + ".txt"));
    }

    trv::test::ProgramFolder folder{"trv_reports"};
};
