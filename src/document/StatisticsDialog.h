#pragma once

#include "document/StatisticsTotals.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the statistics dialog shows of a run at each refresh pass.
struct TStatisticsFill
{
    // The search's run the figures come from; none shows the history alone.
    std::optional<TStatisticsEngineFacts> engine;
    // The published plan's figures, which the window shows; null before a plan is published.
    const TStatisticsTotals* totals = nullptr;
    // The published plan's value at every pass of this run, oldest first.
    const std::vector<float>* incumbentCosts = nullptr;
    bool refreshPending = false;
    int generation = 0;
    float lastShownCost = 0;
    std::int64_t runSeconds = 0;
    std::int64_t lastChangeRunSeconds = 0;
    std::int64_t runStartTime = 0;
};

// The run's statistics window, which the reports subsystem provides; the document creates,
// fills and keeps its position in "Pos.bin".
class CDlgStatistics
{
  public:
    static constexpr int kCompleteTemplate = 144;
    static constexpr int kShortTemplate = 500;

    virtual ~CDlgStatistics() = default;

    // Makes the window from the dialog template given.
    virtual void Create(int templateId) = 0;
    virtual void FillStatistics(const TStatisticsFill& fill) = 0;
    // The window's own state (its position and layout) as "Pos.bin" keeps it.
    virtual std::vector<unsigned char> SaveState() const = 0;
    // False when the bytes are not a state the window wrote; nothing changed then.
    virtual bool LoadState(std::span<const unsigned char> state) = 0;
    virtual void ResetLayout() = 0;
    virtual void Hide() = 0;
};
