/*
 * Turns a checked plan into an InstanceResult and prints such results as text lines, route lists,
 * summaries and CSV rows. MakeResult computes the gap and the peer ratio; the writers work from
 * what it stored and show a missing figure as a dash, as a blank or not at all. The line, summary
 * and CSV writers test for an error before using the figures, which hold only defaults in a failed
 * result. WriteSummaries groups the results by ClassOf and hands each group to WriteSummary.
 * Nothing is kept between calls.
 */
#include "VrptwReport.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace vrptw {

InstanceResult MakeResult(const std::string& instance, const CheckResult& check,
                          const BestKnown& best, double seconds, std::vector<Route> routes)
{
    InstanceResult result;
    result.instance = instance;
    result.vehicles = check.vehicles;
    result.distance = check.distance;
    result.best = best;
    // A best known of zero is skipped like a missing one, because it is the divisor. A distance of
    // 1010 against 1000 gives 100 * 10 / 1000 = 1 percent; a plan shorter than the best known
    // gives a negative gap.
    if (best.distance && *best.distance > 0)
        result.gapPercent = 100.0 * (check.distance - *best.distance) / *best.distance;
    if (best.peerDistance && *best.peerDistance > 0)
        result.peerRatio = check.distance / *best.peerDistance;
    result.feasible = check.Feasible() ? "yes" : check.violation;
    result.unassigned = static_cast<int>(check.unassigned.size());
    result.seconds = seconds;
    result.routes = std::move(routes);
    return result;
}

// Letters are read up to the first other character and a single digit is added, so "rc208" gives
// "RC2". A name that starts with a digit gives that digit alone; one that starts with neither is
// returned whole.
std::string ClassOf(const std::string& instance)
{
    std::string name;
    std::size_t at = 0;
    // The casts matter: std::isalpha and std::toupper are undefined for a negative char, which a
    // non-ASCII name can hold.
    while (at < instance.size() && std::isalpha(static_cast<unsigned char>(instance[at])))
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(instance[at++])));
    if (at < instance.size() && std::isdigit(static_cast<unsigned char>(instance[at])))
        name += instance[at];
    return name.empty() ? instance : name;
}

namespace {

std::string Gap(const std::optional<double>& gap)
{
    return gap ? trv::FormatDouble(*gap, 2) + "%" : "-";
}

// The distance as printed: the comparison with the best known is made on it, as the tables
// give two decimals.
double Printed(double distance)
{
    // A distance of 828.9444 becomes 828.94 and so equals a tabled 828.94, where the raw value
    // would count as above it.
    return trv::ParseDouble(trv::FormatDouble(distance, 2));
}

std::string CsvQuoted(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char character : text) {
        if (character == '"')
            quoted += '"';
        quoted += character;
    }
    return quoted + "\"";
}

void WriteSummary(std::ostream& out, const std::string& title,
                  const std::vector<const InstanceResult*>& results)
{
    std::vector<double> gaps;
    double peerSum = 0;
    int peers = 0;
    int atOrBelow = 0;
    int vehicles = 0;
    int failed = 0;
    double seconds = 0;
    std::string worstInstance;
    for (const InstanceResult* result : results) {
        seconds += result->seconds;
        // Counts failed runs as well as plans that are infeasible or leave customers out, so it
        // has to come before failed runs are skipped. An infeasible plan still adds its vehicles
        // and its gap below.
        if (!result->Succeeded())
            ++failed;
        if (result->Failed())
            continue;
        vehicles += result->vehicles;
        if (result->peerRatio) {
            peerSum += *result->peerRatio;
            ++peers;
        }
        if (!result->gapPercent)
            continue;
        // The empty test comes first because max_element would return the end iterator, which must
        // not be dereferenced. The strict comparison keeps the first of several equally bad
        // instances.
        if (gaps.empty() || *result->gapPercent > *std::max_element(gaps.begin(), gaps.end()))
            worstInstance = result->instance;
        gaps.push_back(*result->gapPercent);
        // Reading best.distance relies on MakeResult setting gapPercent only when that value is
        // present.
        if (result->Succeeded() && Printed(result->distance) <= *result->best.distance)
            ++atOrBelow;
    }
    out << title << ": " << results.size() << " instances";
    if (!gaps.empty()) {
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        // For the sorted gaps 1, 2, 4, 9 the middle is index 2, and the median is (2 + 4) / 2 = 3.
        const std::size_t middle = sorted.size() / 2;
        const double median =
            sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
        double sum = 0;
        for (const double gap : gaps)
            sum += gap;
        out << ", mean gap " << trv::FormatDouble(sum / static_cast<double>(gaps.size()), 2)
            << "%, median " << trv::FormatDouble(median, 2) << "%, worst "
            << trv::FormatDouble(sorted.back(), 2) << "% (" << worstInstance
            << "), at or below best known " << atOrBelow << "/" << gaps.size();
    }
    if (peers > 0)
        out << ", peer " << trv::FormatDouble(peerSum / peers, 3) << "x";
    out << ", vehicles " << vehicles << ", time " << trv::FormatDouble(seconds, 1)
        << " s, all feasible "
        << (failed == 0 ? std::string("yes") : "no (" + std::to_string(failed) + " not)") << "\n";
}

} // namespace

std::string InstanceLine(const InstanceResult& result)
{
    if (result.Failed())
        return result.instance + " failed: " + result.error;
    std::string line = result.instance + " " + std::to_string(result.vehicles) + " " +
                       trv::FormatDouble(result.distance, 2) + " " + Gap(result.gapPercent) + " " +
                       result.feasible + " " + std::to_string(result.unassigned) + " " +
                       trv::FormatDouble(result.seconds, 2);
    if (result.peerRatio)
        line += " peer " + trv::FormatDouble(*result.peerRatio, 3);
    if (!result.gapPercent && result.best.hierarchicalDistance)
        line += " (best known vehicles first: " +
                std::to_string(result.best.hierarchicalVehicles.value_or(0)) + " " +
                trv::FormatDouble(*result.best.hierarchicalDistance, 2) + ")";
    return line;
}

void WriteRoutes(std::ostream& out, const InstanceResult& result)
{
    int number = 0;
    for (const Route& route : result.routes) {
        // Skipped before the number is raised, so the printed routes are numbered without holes.
        if (route.empty())
            continue;
        out << "  route " << ++number << ":";
        for (const int customer : route)
            out << " " << customer;
        out << "\n";
    }
}

void WriteSummaries(std::ostream& out, const std::vector<InstanceResult>& results)
{
    // Both groupings point into results, which must stay unchanged until the summaries are
    // written.
    std::vector<const InstanceResult*> all;
    std::map<std::string, std::vector<const InstanceResult*>> classes;
    for (const InstanceResult& result : results) {
        all.push_back(&result);
        classes[ClassOf(result.instance)].push_back(&result);
    }
    WriteSummary(out, "all", all);
    for (const auto& [name, members] : classes)
        WriteSummary(out, name, members);
}

void WriteCsv(std::ostream& out, const std::vector<InstanceResult>& results)
{
    out << "instance,vehicles,distance,gap_percent,feasible,unassigned,seconds,peer\n";
    for (const InstanceResult& result : results) {
        out << CsvQuoted(result.instance) << ",";
        if (result.Failed()) {
            // The commas keep a failed row at the header's eight columns: vehicles, distance and
            // gap stay blank, the error stands under "feasible", and the last three are blank.
            out << ",,," << CsvQuoted("failed: " + result.error) << ",,,\n";
            continue;
        }
        out << result.vehicles << "," << trv::FormatDouble(result.distance, 2) << ","
            << (result.gapPercent ? trv::FormatDouble(*result.gapPercent, 2) : "") << ","
            << CsvQuoted(result.feasible) << "," << result.unassigned << ","
            << trv::FormatDouble(result.seconds, 2) << ","
            << (result.peerRatio ? trv::FormatDouble(*result.peerRatio, 3) : "") << "\n";
    }
}

} // namespace vrptw
