// Which output definitions a generation opens for its request flags, and what a missing or a
// failing definition does to the others.

#include "ReportsFixture.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// All of these are defined in each case of the flags test, so a file that is absent afterwards was
// not chosen rather than not defined. A new output has to be added here, or its being written by
// mistake would go unseen.
const std::vector<std::string> kEveryOutput = {
    "DRIVER_SUMMARY",
    "DRIVER_TRIP_SUMMARY",
    "SCHEDULING_RESULT",
    "DRIVER_SUMMARY_TMP",
    "DRIVER_TRIP_SUMMARY_TMP",
    "SCHEDULING_RESULT_TMP",
    "DRIVER_SUMMARY_WEB",
    "SCHEDULING_RESULT_WEB",
    "DRIVER_SUMMARY_BOTH",
    "DRIVER_TRIP_SUMMARY_BOTH",
    "SCHEDULING_RESULT_BOTH",
    "CUSTOMER_DRIVER_SUMMARY",
    "CUSTOMER_DRIVER_TRIP_SUMMARY",
    "CUSTOMER_SCHEDULING_RESULT",
    "TANKS_SUMMARY",
    "PRODUCTS_IN_TANKS_SUMMARY",
    "PRODUCT_STOCKS",
    "INTERMEDIATE_OUTPUT",
    "OUTPUTFILE",
};

// The request flags and the import setting of one generation, with the exact set of outputs it
// must write.
struct FlagsCase
{
    unsigned flags;
    int outputFileToImport;
    std::set<std::string> written;
};

std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

// Flags are not simply added up: 0x02 alone chooses the customer outputs, but together with 0x04
// it gives the TMP ones and with 0x08 the BOTH ones. OUTPUTFILE comes on top when the import
// setting is 1, as the two 0x08 cases show, except for the web request 0x10.
TEST_F(ReportsTest, TheFlagsChooseTheDefinitionsWritten)
{
    const std::vector<FlagsCase> cases = {
        {0x04 | 0x02,
         1,
         {"DRIVER_SUMMARY_TMP", "DRIVER_TRIP_SUMMARY_TMP", "SCHEDULING_RESULT_TMP", "OUTPUTFILE"}},
        {0x02,
         1,
         {"CUSTOMER_DRIVER_SUMMARY", "CUSTOMER_DRIVER_TRIP_SUMMARY", "CUSTOMER_SCHEDULING_RESULT",
          "TANKS_SUMMARY", "PRODUCTS_IN_TANKS_SUMMARY", "OUTPUTFILE"}},
        {0x0A,
         1,
         {"DRIVER_SUMMARY_BOTH", "DRIVER_TRIP_SUMMARY_BOTH", "SCHEDULING_RESULT_BOTH",
          "OUTPUTFILE"}},
        {0x08, 1, {"DRIVER_SUMMARY", "DRIVER_TRIP_SUMMARY", "SCHEDULING_RESULT", "OUTPUTFILE"}},
        {0x08, 0, {"DRIVER_SUMMARY", "DRIVER_TRIP_SUMMARY", "SCHEDULING_RESULT"}},
        {0x10, 1, {"DRIVER_SUMMARY_WEB", "SCHEDULING_RESULT_WEB"}},
        {0x20, 1, {"PRODUCT_STOCKS", "OUTPUTFILE"}},
        {0x40, 1, {"INTERMEDIATE_OUTPUT", "OUTPUTFILE"}},
        {0x80, 1, {"OUTPUTFILE"}},
    };
    trv::SetCompanyName("North");
    CTrevantorDoc document;
    for (const FlagsCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << test.flags << " import "
                                        << test.outputFileToImport);
        // The folder is emptied so that a file from the previous case cannot pass for one written
        // now.
        std::filesystem::remove_all(folder.File("out"));
        std::filesystem::create_directories(folder.File("out"));
        WriteDefinitions(kEveryOutput);
        UserParameters().OutputFileToImport = test.outputFileToImport;
        TReportRequest request;
        request.date = trv::OleDate(2026, 3, 9);
        request.creationId = 7;
        // A new object for each case, so that Written() lists the targets of this generation only.
        CReports reports(document);
        EXPECT_TRUE(reports.Generate(test.flags, request));
        std::set<std::string> written;
        for (const std::string& name : kEveryOutput)
            if (Written(name)) {
                written.insert(name);
                EXPECT_EQ(FirstLine(folder.File("out/" + name + ".txt")), kHeader) << name;
            }
        // Comparing whole sets catches an extra file as well as a missing one.
        EXPECT_EQ(written, test.written);
        std::set<std::string> recorded;
        // The object's own record must agree with what lies on disk, in names and in full paths.
        // Going through a set, it would not show a name recorded twice.
        for (const TReportTarget& output : reports.Written()) {
            recorded.insert(output.name);
            EXPECT_EQ(output.target, folder.File("out/" + output.name + ".txt"));
        }
        EXPECT_EQ(recorded, test.written);
    }
}

// A definition that is not there is skipped; one that cannot be opened fails the generation,
// and the others are still written.
TEST_F(ReportsTest, AFailingDefinitionFailsTheResultAndTheOthersAreWritten)
{
    // A plain file stands where the second definition wants its folder, so its output cannot be
    // created.
    folder.Write("blocked", "a plain file where a folder should be");
    std::string text = std::string(kReportFormats) + TextDefinition("DRIVER_SUMMARY") +
                       TextDefinition("SCHEDULING_RESULT", "blocked");
    CTrevantorDoc document;
    TReportRequest request;
    request.date = trv::OleDate(2026, 3, 9);

    // Flag 0x08 asks for three outputs and only one is defined here, so two are missing.
    WriteDefinitions({"DRIVER_SUMMARY"});
    EXPECT_TRUE(CReports(document).Generate(0x08, request)) << "missing ones are no failure";
    EXPECT_TRUE(Written("DRIVER_SUMMARY"));

    // Removed so that finding it again proves the second generation wrote it.
    std::filesystem::remove(folder.File("out/DRIVER_SUMMARY.txt"));
    folder.Write("Data.ini", text);
    // Data.ini was replaced directly, so the definitions and profile values read earlier must be
    // dropped before the next generation.
    CFetch::ResetDefinitionFiles();
    trv::ClearProfileCache();
    EXPECT_FALSE(CReports(document).Generate(0x08, request));
    EXPECT_TRUE(Written("DRIVER_SUMMARY"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.File("blocked")));
}

// The customer output hands back the target of its scheduling result.
TEST_F(ReportsTest, TheCustomerRequestReturnsItsSchedulingTarget)
{
    WriteDefinitions({"CUSTOMER_SCHEDULING_RESULT"});
    CTrevantorDoc document;
    std::string target;
    TReportRequest request;
    // The request only borrows the string, which must therefore outlive the generation.
    request.fileName = &target;
    EXPECT_TRUE(CReports(document).Generate(0x02, request));
    EXPECT_EQ(target, folder.File("out/CUSTOMER_SCHEDULING_RESULT.txt"));
}
