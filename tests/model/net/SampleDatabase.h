#pragma once

#include "DatabaseTableTest.h"
#include "TempFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The demo company's database made in the folder from its script, and the bundled definitions
// pointed at it; the definitions file's path. A failure to make it fails the calling test.
inline std::string MakeSampleDatabase(trv::test::TempFolder& folder)
{
    const std::string database = folder.File("Demo.db");
    const std::string make =
        "sqlite3 " + database + " < " + std::string(TRV_SAMPLES_DIR) + "/Demo/Database.sql";
    EXPECT_EQ(std::system(make.c_str()), 0) << "sqlite3 is installed by tools/install-deps.sh";
    std::string definitions = trv::test::ReadFileBytes(trv::test::ProgramDir() + "/Data.ini");
    definitions.replace(definitions.find("[DEFAULT]\n"), 10,
                        "[DEFAULT]\nCONNECTION_STRING=Driver=" + NetPeers::Get("SQLITE_DRIVER") +
                            ";Database=" + database + "\n");
    return folder.Write("Data.ini", definitions);
}
