#pragma once

// The statistics window's figures, computed without any widget: the texts of the run's times,
// of the plan's totals and cost points, the shares of the cost components and the profile's
// ratios. Numbers go through the catalogue's formats, never the process locale.

#include "KLV/NumberFormat.h"
#include "document/StatisticsTotals.h"
#include "optimiser/CostTotals.h"
#include "platform/OleDate.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CUserParameters;

// The parameters, formats and machine facts the figures are computed with.
struct TStatisticsSettings
{
    TCostWeights weights;
    bool respectPrefixedResource = true; // "RespectPreFixedResource"
    bool respectPrefixedDay = true;      // "RespectPreFixedServiceDate"
    bool multiDay = false;               // "SchedulingTime" 1
    std::vector<std::string> ratioLines; // the profile's "Ratios" lines, in file order
    TNumberFormat format1;               // the catalogue's first and second number formats
    TNumberFormat format2;
    std::string minutesFormat = "%H:%M";
    bool companyFile = true; // "Empresa.ini" lies beside the program
    int threads = 0;         // the search's threads
    int processors = 0;      // of the machine
};

// The settings as the parameters, the catalogue and the machine give them; threads are the
// caller's.
TStatisticsSettings CurrentStatisticsSettings(const CUserParameters& parameters);

// The run's clock as the document keeps it, in seconds.
struct TStatisticsRun
{
    std::int64_t generation = 0;
    int newPerGeneration = 0;
    std::int64_t runSeconds = 0;
    std::int64_t lastChangeRunSeconds = 0;
    std::int64_t startTime = 0; // since 1970
    std::int64_t now = 0;       // since 1970
    trv::OleDate planningDate;
};

// What every refresh writes, whatever the plan-changed flag.
struct TStatisticsRunTexts
{
    std::string running;   // 1073
    std::string rate;      // 1074
    std::string unchanged; // 1081
    std::string title;
};

TStatisticsRunTexts StatisticsRunTexts(const TStatisticsRun& run);

// "HH:MM:SS" of a span in whole hours (25 hours read 25:00:00); "--" for a negative one.
std::string StatisticsSpanText(std::int64_t seconds);

// The control id of each figure with its text, the table's order; the nights label's state.
struct TStatisticsFigureTexts
{
    std::vector<std::pair<int, std::string>> texts;
    bool nightsShown = false;
    // The text of a control; empty when the figures have none for it.
    std::string Text(int id) const;
};

// The totals, the cost points, the counts and the quantities; the running time at last change
// goes to 1072.
TStatisticsFigureTexts StatisticsFigureTexts(const TStatisticsTotals& totals,
                                             const TStatisticsSettings& settings,
                                             std::int64_t lastChangeRunSeconds);

// The filled fraction of each share bar, in the window's bar order (nine costs, then the two
// bonuses): each component over P + Bn; all 0 when that sum is 0.
inline constexpr std::size_t kStatisticsBarCount = 11;
std::array<float, kStatisticsBarCount> StatisticsBarFractions(const TStatisticsTotals& totals,
                                                              const TStatisticsSettings& settings);

struct TStatisticsRatioRow
{
    std::string caption;
    std::string value;
    bool operator==(const TStatisticsRatioRow&) const = default;
};

// One row per ratio line: the line translated and its value, "--" for a line that is no known
// key alone or whose figure cannot be computed.
std::vector<TStatisticsRatioRow> StatisticsRatioRows(const TStatisticsTotals& totals,
                                                     const TStatisticsSettings& settings);
