#pragma once

// The sample company grown to a given count of orders, for the runs that measure how planning
// scales: its orders repeated over new customers a little apart from the sample's (a copy of
// the 200 orders at a time), a vehicle for about every 15 orders cycled from the sample's fleet,
// and four depots (the sample's two and a twin of each that every other copy uses). Copy 0 keeps
// the sample's codes; the same count always writes the same bytes.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trv::test {

struct ScaledCompanySize
{
    int orders = 0;
    int orderLines = 0;
    int customers = 0;
    int vehicles = 0;
    int depots = 0;
};

namespace scaled {

inline constexpr int kOrdersPerVehicle = 15;

using Row = std::vector<std::string>;

inline Row SplitRow(const std::string& line)
{
    Row row;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';'))
        row.push_back(field);
    if (!line.empty() && line.back() == ';')
        row.emplace_back();
    return row;
}

inline std::string JoinRow(const Row& row)
{
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k)
        line += (k ? ";" : "") + row[k];
    return line + "\n";
}

inline std::vector<Row> ReadRows(const std::filesystem::path& file)
{
    std::vector<Row> rows;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            rows.push_back(SplitRow(line));
    return rows;
}

inline void WriteRows(const std::filesystem::path& file, const std::vector<Row>& rows)
{
    std::ofstream out(file, std::ios::binary);
    for (const Row& row : rows)
        out << JoinRow(row);
}

// A code of copy `copy`: the sample's own for copy 0.
inline std::string CopyCode(const std::string& code, int copy)
{
    return copy == 0 || code.empty() ? code : code + "-" + std::to_string(copy);
}

// The twin depots: where each lies and what it is called.
struct Depot
{
    const char* code;
    const char* twin;
    const char* twinName;
    const char* twinTown;
    const char* twinPostcode;
    double twinLongitude;
    double twinLatitude;
};
inline constexpr Depot kDepots[] = {
    {"MAD", "GET", "Depósito Getafe", "Getafe", "28906", -3.73250, 40.30570},
    {"ALC", "ALB", "Depósito Alcobendas", "Alcobendas", "28108", -3.64150, 40.54750},
};

inline const Depot* FindDepot(const std::string& code)
{
    for (const Depot& depot : kDepots)
        if (code == depot.code)
            return &depot;
    return nullptr;
}

// Odd copies take the twin of their sample depot.
inline std::string DepotOfCopy(const std::string& code, int copy)
{
    const Depot* depot = FindDepot(code);
    return depot != nullptr && copy % 2 == 1 ? depot->twin : code;
}

inline std::string Coordinate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", value);
    return text;
}

// Copy `copy` of a customer lies up to 2.5 km from the sample's, on a spiral of the copies.
inline void MoveCustomer(Row& row, int copy, int longitudeColumn, int latitudeColumn)
{
    if (copy == 0 || row[longitudeColumn].empty() || row[latitudeColumn].empty())
        return;
    const double angle = copy * 2.399963; // the golden angle: the copies never line up
    const double km = 0.3 + 2.2 * std::fmod(copy * 0.6180339887, 1.0);
    const double latitude = std::stod(row[latitudeColumn]);
    const double longitude = std::stod(row[longitudeColumn]);
    row[latitudeColumn] = Coordinate(latitude + km * std::sin(angle) / 111.2);
    row[longitudeColumn] =
        Coordinate(longitude + km * std::cos(angle) / (111.2 * std::cos(latitude * M_PI / 180)));
}

inline std::vector<Row> ScaledOrders(const std::vector<Row>& sample, int orders,
                                     ScaledCompanySize& size)
{
    // Orders as runs of lines with one code.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t k = 0; k < sample.size(); ++k)
        if (runs.empty() || sample[k][0] != sample[runs.back().first][0])
            runs.emplace_back(k, k + 1);
        else
            runs.back().second = k + 1;
    std::vector<Row> rows;
    std::vector<std::string> customers;
    for (int order = 0; order < orders; ++order) {
        const int copy = order / static_cast<int>(runs.size());
        const auto [first, last] = runs[static_cast<std::size_t>(order) % runs.size()];
        for (std::size_t k = first; k < last; ++k) {
            Row row = sample[k];
            row[0] = CopyCode(row[0], copy);
            row[3] = CopyCode(row[3], copy);
            row[11] = DepotOfCopy(row[11], copy);
            MoveCustomer(row, copy, 8, 9);
            customers.push_back(row[3]);
            rows.push_back(std::move(row));
        }
    }
    std::sort(customers.begin(), customers.end());
    size.customers =
        static_cast<int>(std::unique(customers.begin(), customers.end()) - customers.begin());
    size.orders = orders;
    size.orderLines = static_cast<int>(rows.size());
    return rows;
}

inline std::vector<Row> ScaledFleet(const std::vector<Row>& sample, int vehicles)
{
    std::vector<Row> rows;
    for (int vehicle = 0; vehicle < vehicles; ++vehicle) {
        const int copy = vehicle / static_cast<int>(sample.size());
        Row row = sample[static_cast<std::size_t>(vehicle) % sample.size()];
        for (const int column : {0, 1, 9, 10, 12})
            row[column] = CopyCode(row[column], copy);
        if (const Depot* depot = FindDepot(row[2]); depot != nullptr && copy % 2 == 1) {
            row[2] = row[16] = depot->twin;
            row[3] = depot->twinName;
            row[4] = depot->twinTown;
            row[5] = Coordinate(depot->twinLongitude);
            row[6] = Coordinate(depot->twinLatitude);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

inline std::vector<Row> ScaledDepots(const std::vector<Row>& sample)
{
    std::vector<Row> rows = sample;
    for (const Row& original : sample) {
        const Depot* depot = FindDepot(original[0]);
        if (depot == nullptr)
            continue;
        Row twin = original;
        twin[0] = depot->twin;
        twin[1] = depot->twinName;
        twin[3] = depot->twinTown;
        twin[4] = depot->twinPostcode;
        twin[7] = Coordinate(depot->twinLongitude);
        twin[8] = Coordinate(depot->twinLatitude);
        twin[20] = std::string("D-") + depot->twin;
        rows.push_back(std::move(twin));
    }
    return rows;
}

// Every depot's products, the stock grown with the copies each depot serves.
inline std::vector<Row> ScaledProducts(const std::vector<Row>& sample, int copies)
{
    const int copiesPerDepot = std::max(1, (copies + 1) / 2);
    std::vector<Row> rows;
    for (const bool twin : {false, true})
        for (Row row : sample) {
            const Depot* depot = FindDepot(row[0]);
            if (twin && depot == nullptr)
                continue;
            if (twin)
                row[0] = depot->twin;
            row[3] = std::to_string(std::stoll(row[3]) * copiesPerDepot);
            rows.push_back(std::move(row));
        }
    return rows;
}

inline std::vector<Row> ScaledDaysOff(const std::vector<Row>& sample, int copies)
{
    std::vector<Row> rows;
    for (int copy = 0; copy < copies; ++copy)
        for (Row row : sample) {
            row[0] = CopyCode(row[0], copy);
            rows.push_back(std::move(row));
        }
    return rows;
}

} // namespace scaled

// Writes the sample company of `sample` (the repository's samples/Demo) into `company`, grown to
// `orders` orders; what it holds.
inline ScaledCompanySize WriteScaledCompany(const std::filesystem::path& sample,
                                            const std::filesystem::path& company, int orders)
{
    using namespace scaled;
    std::filesystem::create_directories(company);
    std::filesystem::copy(sample, company,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    ScaledCompanySize size;
    const std::vector<Row> sampleOrders = ReadRows(sample / "Orders.ord");
    WriteRows(company / "Orders.ord", ScaledOrders(sampleOrders, orders, size));
    const std::vector<Row> sampleFleet = ReadRows(sample / "Fleet.veh");
    size.vehicles = std::max(1, (orders + kOrdersPerVehicle - 1) / kOrdersPerVehicle);
    WriteRows(company / "Fleet.veh", ScaledFleet(sampleFleet, size.vehicles));
    const std::vector<Row> depots = ScaledDepots(ReadRows(sample / "Warehouses.wrh"));
    size.depots = static_cast<int>(depots.size());
    WriteRows(company / "Warehouses.wrh", depots);
    // Copies of the sample's orders, and of its fleet, whichever needs more.
    int sampleOrderCount = 0;
    for (std::size_t k = 0; k < sampleOrders.size(); ++k)
        sampleOrderCount += k == 0 || sampleOrders[k][0] != sampleOrders[k - 1][0];
    const int copies = std::max((orders + sampleOrderCount - 1) / sampleOrderCount,
                                (size.vehicles + static_cast<int>(sampleFleet.size()) - 1) /
                                    static_cast<int>(sampleFleet.size()));
    WriteRows(company / "Warehouses.prd-wrh",
              ScaledProducts(ReadRows(sample / "Warehouses.prd-wrh"), copies));
    WriteRows(company / "CustomerDaysOff.csv",
              ScaledDaysOff(ReadRows(sample / "CustomerDaysOff.csv"), copies));
    return size;
}

} // namespace trv::test
