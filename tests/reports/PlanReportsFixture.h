#pragma once

// A running plan (an engine no worker runs) written through ';' text definitions of the test's
// own columns under "out/", with the program's dictionaries.

#include "PlanRulesFixture.h"
#include "ReportsFixture.h"
#include "TestPaths.h"
#include "document/WebExport.h"
#include "reports/Reports.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The fields of one line of a ';' result file; a final ';' ends with an empty field.
inline std::vector<std::string> ReportLineFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ';');)
        fields.push_back(field);
    if (!line.empty() && line.back() == ';')
        fields.emplace_back();
    return fields;
}

class PlanReportsTest : public PlanRulesTest
{
  protected:
    PlanReportsTest()
    {
        std::filesystem::copy(trv::test::ProgramDir() + "/Languages", folder.File("Languages"),
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(folder.File("out"));
    }

    // A ';' text definition of `name` writing "out/<name>.txt" with `columns` in order.
    std::string ColumnsDefinition(const std::string& name,
                                  const std::vector<std::string>& columns) const
    {
        return ColumnsDefinitionText(name, columns, folder.File("out/" + name + ".txt"));
    }

    // Data.ini with the value formats and `definitions`.
    void WriteDataIni(const std::string& definitions)
    {
        folder.Write("Data.ini", "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HHH:MM\n[DATE]\n"
                                 "DEFAULT=DD/MM/YYYY\n[DEFAULT]\nDECIMAL_SEP=.\n" +
                                     definitions);
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    // The lines of "out/<name>.txt", header first; none when it was not written.
    std::vector<std::string> OutputLines(const std::string& name) const
    {
        std::ifstream in(folder.File("out/" + name + ".txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The incumbent copied and decoded with its trips, as the save and the web export pass it.
    static std::unique_ptr<TGen> IncumbentCopy(CTrevantorDoc& document)
    {
        return EvaluatedIncumbentCopy(*document.Engine(), "test");
    }

    // The pair's plan in a gene the test owns, to change its stops.
    static CTruckTrips& OwnPairTrips(const TGen& gene, int row)
    {
        return const_cast<CTruckTrips&>(*PairTripsOf(gene, row));
    }

    // The first pair row whose first trip serves an order; -1 without one.
    static int RowWithOrders(const TGen& gene)
    {
        for (int row = 0; row < Resources().pairs.GetSize(); ++row)
            if (const CTruckTrips* trips = PairTripsOf(gene, row);
                trips && trips->GetTripCount() > 0 && !TripOrders(*trips->GetTrip(0)).empty())
                return row;
        return -1;
    }
};
