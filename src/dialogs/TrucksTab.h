#pragma once

#include "controls/Tab.h"

#include <string>
#include <vector>

class CFormatEdit;
class CLorryDriver;
class CRecordEditorPlan;
struct CResources;
class CSmartStringArray;
class CSmartIntArray;
class CTanks;
struct TNumberFormat;

// What the resource editor's pages ask of the editor that hosts them. Pages work without one
// (tests of a single page): there is then no engine and no other page.
class CTruckPagesHost
{
  public:
    virtual ~CTruckPagesHost() = default;
    // A new record is shown on a scratch pair.
    virtual bool IsNewRecord() const = 0;
    virtual CRecordEditorPlan& Plan() const = 0;
    // The deactivated box was clicked: closing takes the step lock.
    virtual void MarkStateToggled() = 0;
    // The tanks page exists and its "InBulk" box is ticked.
    virtual bool TanksInBulk() const = 0;
};

// Base of the resource editor's pages: each shows a lorry-driver pair.
class CTrucksTab : public CTab
{
    Q_OBJECT

  public:
    using CTab::CTab;

    void SetHost(CTruckPagesHost* host) { m_host = host; }
    CTruckPagesHost* Host() const { return m_host; }
    bool IsNewRecord() const { return m_host != nullptr && m_host->IsNewRecord(); }
    // The host's plan; null without a host.
    CRecordEditorPlan* Plan() const;

  private:
    CTruckPagesHost* m_host = nullptr;
};

// The catalogue's number format given to a number edit (null: nothing).
void ApplyNumberFormat(CFormatEdit* edit, const TNumberFormat& format);
// A definition's width of the key, `fallback` when it gives none.
int TruckTextWidth(const char* key, int fallback = 500);

// ---- Times of day with a day offset ---------------------------------------------------------

inline constexpr int kTruckDayMinutes = 1440;

// A time as the pickers show it: the time of day and the days it lies away from the planning
// day.
struct TDayTime
{
    int dayOffset = 0;
    int minuteOfDay = 0;
};

// The offset is the floor division by a day, so every value has a time of day in 0..1439.
TDayTime SplitDayOffset(int minutes);
// A time of day back into minutes: unticked it lies on the planning day; ticked it keeps the
// offset it was loaded with, or takes `tickedOffset` when it was loaded on the planning day.
int JoinDayOffset(int minuteOfDay, int loadedOffset, bool ticked, int tickedOffset);

// ---- Tanks ----------------------------------------------------------------------------------

// One row of the tanks list: a capacity and its groups as shown ("3-5-7", "4" or "").
struct TTankRow
{
    float capacity = 0;
    std::string groups;
};

// "3-5-7" into 3, 5 and 7; one number alone is one group, an empty text none.
std::vector<int> ParseTankGroups(const std::string& text);
std::string FormatTankGroups(const CSmartIntArray& groups);
// The trailer's tanks rebuilt from the rows in ascending capacity, each with its own row's
// groups (none when `withGroups` is false).
void RebuildTanks(CTanks& tanks, const std::vector<TTankRow>& rows, bool withGroups);

// ---- Transport card -------------------------------------------------------------------------

enum TransportCardType : int
{
    kNationalCard = 0,
    kRegionalCard = 1,
    kLocalCard = 2,
};

// Which controls of the transport card page a card type enables.
struct TCardTypeControls
{
    bool province = false;
    bool clearProvince = false; // the province choice goes back to none
    bool location = false;      // the home location's fields and its radius
    bool clearLocation = false; // the home location's fields are emptied
    bool country = false;
};

TCardTypeControls CardTypeControls(int cardType, bool international);

// "No Provincia" and the provinces of regional transport cards; a pair stores the index.
void GetTransportCardProvinces(CSmartStringArray& names);

// ---- Identity -------------------------------------------------------------------------------

// Which code and plate edits the details page shows; the truck plate is always shown.
struct TIdentityShown
{
    bool truckCode = false;
    bool trailerCode = false;
    bool trailerPlate = false;
};

// A code equal to its plate is not shown twice; the trailer plate shows unless every code
// and plate is the truck's code.
TIdentityShown IdentityShown(const std::string& truckCode, const std::string& truckPlate,
                             const std::string& trailerCode, const std::string& trailerPlate);

// ---- A new pair -----------------------------------------------------------------------------

// The pair of the truck and trailer of these plates (compared upper-cased) and the driver of
// this name (upper-cased), each created with its plate or name when missing. `existed` tells
// that the three already formed a pair, which is then returned.
CLorryDriver* AddLorryDriverByPlates(CResources& fleet, const std::string& truckPlate,
                                     const std::string& trailerPlate, const std::string& driverName,
                                     int& existed);
