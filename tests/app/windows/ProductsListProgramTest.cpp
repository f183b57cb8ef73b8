// The program itself, with a display: its main window's products list takes part in the batch
// run's orders import.

#include "BatchCompany.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ProductsListProgramTest = BatchCompanyTest;

TEST_F(ProductsListProgramTest, TheImportOfAWindowedRunPassesThroughTheProductsList)
{
    const std::string log = program.File("products.log");
    SetKey("Config.ini", "LOG", "Level", "2");
    SetKey("Config.ini", "LOG", "FicheroLog", log);
    std::string printed;
    ASSERT_EQ(RunProgram("QT_QPA_PLATFORM=offscreen", "/BATCH /ACME / / /G3 /Morning.opt", printed),
              0)
        << printed;
    EXPECT_THAT(trv::test::ReadFileBytes(log),
                ::testing::HasSubstr("CDlgProductsList::StoreStock"));
}

} // namespace
