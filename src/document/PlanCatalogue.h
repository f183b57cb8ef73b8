#pragma once

#include "params/VariableAccess.h"

#include <cstdint>
#include <string>

class CFieldRecord;
class COrder;
class CStopPoint;
class CTruckTrips;
class CWorkspaceTrips;
class TPlanSnapshot;
struct TSnapshotStop;
struct TStateColors;

// The catalogue's view of a published plan, for the lists that show its columns (the info
// panel, the web service's tables). It hands out the entities behind a pair row and a stop as
// read-only references, and what such a row shows beside the catalogue's columns; the readers
// name neither the decoded trips nor the model objects behind them.

// A pair row: the fleet's pair and its published trips with their summary.
struct TPairEntities
{
    TEntityRef pair;
    TEntityRef trips;
};

// A stop, with its place, its order and its pair, as the stop dialogs' columns take them; null
// where it has none.
struct TStopEntities
{
    TEntityRef stop;
    TEntityRef place;
    TEntityRef order;
    TEntityRef pair;
};

// What a stop row shows beside the catalogue's columns.
struct TStopRowLook
{
    std::uint32_t textColor = 0;
    std::int32_t backColor = 0;
    std::string reasons; // why it shows so: a rejection's explanation, else the stop's messages
    // Of its order; -1 and 0 for a stop without one.
    std::int32_t orderIndex = -1; // the order's own number in the order list
    std::int32_t orderLines = 0;
    std::int32_t assignedTrip = 0;
    bool orderAssigned = false;
    bool servedInRealTime = false;
};

// Empty entities of every kind a column may show, to ask the catalogue about a column (is it
// numeric?) without a plan.
TPairEntities EmptyPairEntities();
TStopEntities EmptyStopEntities();

class CPlanCatalogue
{
  public:
    // The snapshot outlives the catalogue.
    explicit CPlanCatalogue(const TPlanSnapshot& snapshot);

    // False for a snapshot built from figures alone: it has no rows to show.
    bool HasRows() const { return m_decoded != nullptr; }

    // Rows past the published pairs show the pair with no trips.
    TPairEntities Pair(int row) const;
    // Null references outside the plan.
    TStopEntities Stop(int row, int trip, int stop) const;

    // The stop's own finish of a column's text (a parking mark, a day off's description ...).
    void FinishStopText(int row, int trip, int stop, const std::string& key,
                        std::string& text) const;
    TStopRowLook StopLook(int row, int trip, int stop, const TStateColors& colors) const;
    // The pair's text colour by the state of its published trips.
    std::uint32_t PairStateColor(int row, const TStateColors& colors) const;
    // Some stop of the pair's trips serves an order the list holds without a prefixed resource.
    bool HoldsUnprefixedOrder(int row) const;
    // The order a published stop names, read-only; null for a stop without one.
    const COrder* StopOrder(const TSnapshotStop& stop) const;

    // ---- What the result rows write beside the snapshot's figures ----
    // A published stop's catalogue columns, showing `km` as its kilometres; any other stop (an
    // order outside the trips) writes the columns of its own figures.
    void WriteStopColumns(const TSnapshotStop& stop, float km, CFieldRecord& record) const;
    // The pair's totals: its vehicle's, and its trips' and driver's. Nothing for a row the plan
    // does not hold.
    void WriteLorryTotalsColumns(int row, CFieldRecord& record) const;
    void WriteTripTotalsColumns(int row, CFieldRecord& record) const;

  private:
    const CTruckTrips& PairTrips(int row) const;
    const CStopPoint* StopAt(int row, int trip, int stop) const;
    // The decoded stop behind a published one; null for a stop outside the snapshot.
    const CStopPoint* DecodedStop(const TSnapshotStop& stop) const;
    const CTruckTrips* PublishedPair(int row) const;

    const TPlanSnapshot& m_snapshot;
    const CWorkspaceTrips* m_decoded = nullptr;
};

// Fills the snapshot's looks (the pairs' colours, the trips' mixed kinds and the pending stops)
// from the decoded plan it was read from and the fleet; part of the publish.
void ReadPlanLooks(const CWorkspaceTrips& decoded, TPlanSnapshot& snapshot);

// The catalogue columns of a published stop and of a pair's totals, for the outputs' rows.
// Nothing is recomputed: the publishing completed every pair's summary.
class CFieldRecord;
bool WriteStopColumns(const CStopPoint& stop, CFieldRecord& record);
// The pair's totals over its trips: its vehicle's, and its trips' and driver's.
bool WriteLorryTotalsColumns(const CTruckTrips& trips, CFieldRecord& record);
bool WriteTripTotalsColumns(const CTruckTrips& trips, CFieldRecord& record);
// The pair's own columns and those of its trailer, truck and driver, where it has them.
class CLorryDriver;
void WritePairColumns(const CLorryDriver& pair, CFieldRecord& record);
