#pragma once

// One generation of the plan's results: which output definitions a request opens, their common
// columns and the deletion of earlier rows, and the writing pass over the solution.

#include "KLV/Fetch.h"
#include "document/WebExport.h"
#include "platform/OleDate.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCustomer;
class CRouteFileBatch;
class CLorryDriver;
class COrder;
class CTrevantorDoc;
class TPlanSnapshot;
struct TSnapshotStop;

// Request flags of a generation; other bits are not examined.
enum TReportFlags : unsigned
{
    kReportCustomer = 0x02,
    kReportTemporary = 0x04,
    kReportPlain = 0x08,
    kReportWeb = 0x10,
    kReportProductStocks = 0x20,
    kReportIntermediate = 0x40,
};

// One output slot: a definition opened for writing under its name.
// The scheduling row's write condition: an order with a customer code; in line mode every line
// with one.
bool OrderIsWritten(const COrder& order);

struct TReportOutput
{
    CFetch fetch;
    bool opened = false;
    std::string name;
};

// What one generation asks besides its flags.
struct TReportRequest
{
    trv::OleDate date;
    int creationId = -1;
    // An extra write condition of the scheduling result; empty for none.
    std::string condition;
    // The plan to write; null: the document's published plan.
    const TPlanSnapshot* plan = nullptr;
    // -1: every lorry-driver row.
    int row = -1;
    // -1: no trip.
    int trip = -1;
    // Receives the target (file name or URL) of the customer scheduling result when given.
    std::string* fileName = nullptr;
};

// How far a writing pass got, through the installed progress (the wait dialog while shown).
struct TReportProgress
{
    int total = 0;
    int done = 0;

    bool IsCancelled() const;
    void Advance();
};

// What the walk hands the stop rows for one stop of a trip; the unplanned orders leave the trip
// parts empty.
struct TStopRowInputs
{
    int row = -1;  // -1: no lorry-driver
    int trip = -1; // within the row's trips; -1: an order outside them
    const TSnapshotStop* stop = nullptr;
    const TSnapshotStop* loadStop = nullptr;
    const TSnapshotStop* unloadStop = nullptr;
    const TSnapshotStop* startStop = nullptr;
    const TSnapshotStop* endStop = nullptr;
    const TSnapshotStop* lastOrderStop = nullptr;
    const TSnapshotStop* previousOrderStop = nullptr;
    // The kilometres its visit's first order stop was reached with, which every stop of the
    // visit shows.
    float visitKm = 0;
    int tripNumber = 0;
    int absoluteTrip = 0;
    int subtrip = 0;
    // The stop rows built in the trip so far, plus one: unlike the subtrip, never taken back.
    int absoluteSubtrip = 0;
    bool tripHasOrder = false;
    float lorryKm = 0;
    int dayStart = -1;
    int dayEnd = -1;
    float tripKm = 0;
    float serviceKm = 0;
    int serviceMinutes = 0;
    int serviceStart = 0;
    int serviceEnd = 0;
    float tripFareCost = 0;
    bool moreThanOneZone = false;
    bool completeAndSafe = false;
    bool goodFirstTrip = false;
    int positioningMinutes = 0;
    float positioningKm = 0;
    float partialServiceKm = 0;
    bool lastTrip = false;
};

// The columns every result row carries, whatever else it clears: the scheduling date, the
// creation id and the company.
void SetCommonColumns(CFetch& fetch, const trv::OleDate& date, int creationId);

// The drivers' route files' folder: "Path" of [PDA] in the configuration file, a relative one
// inside the program folder; empty when none is set.
std::string RouteFilesFolder();

// The report writer: one object per call, built on the caller's stack.
class CReports
{
  public:
    explicit CReports(CTrevantorDoc& document);
    // Writes the route files still gathered.
    ~CReports();

    // Lent to a definition that asks the planner for its write condition; none keeps the
    // definition's own.
    void SetConditionBuilder(CFetchConditionBuilder* builder) { m_conditionBuilder = builder; }

    // Writes the results the flags ask for. True when every output asked for that is defined
    // could be opened; a missing definition is skipped, a failing one does not stop the others.
    bool Generate(unsigned flags, const TReportRequest& request);

    // Opens (or closes) the three main slots; opening writes the common columns and deletes the
    // earlier rows. False when a defined slot could not be opened.
    bool OpenOutputs(bool open, const std::string& condition, TReportOutput& driverSummary,
                     TReportOutput& tripSummary, TReportOutput& scheduling,
                     const std::string& dateText, bool withConditionDialog);
    // The order file for re-import; true without doing anything while "OutputFileToImport" is 0.
    bool OpenOutputFile(TReportOutput& slot, bool open);
    // The trips folder ".//Outputs"; nothing is written into it.
    void GenerateViajesXML(const TPlanSnapshot& plan);
    // The writing pass over the six slots.
    void GeneratePlainTextReport(TReportOutput& driverSummary, TReportOutput& tripSummary,
                                 TReportOutput& scheduling, TReportOutput& outputFile,
                                 TReportOutput& tanks, TReportOutput& productsInTanks,
                                 const TPlanSnapshot& plan, int row);

    // ---- Tank and product rows, excess reduction (TankRows.cpp) ----
    // Writes TANKS_SUMMARY when its slot is open, then the products in the tanks.
    void WriteTanksSummary(TReportOutput& tanks, TReportOutput& productsInTanks,
                           const TPlanSnapshot& plan);
    // Writes PRODUCTS_IN_TANKS_SUMMARY when its slot is open. The excess reduction of the order
    // lines' adjusted values ran before the pass (document/ReportPreparation.h).
    void ProductosLlevadosEnDepositos(TReportOutput& slot, const TPlanSnapshot& plan,
                                      const std::string& deletionCondition);

    // ---- Route files and stop-point output (RouteFiles.cpp) ----
    // One station of the driver's route file of the day `date` falls on, numbered after the
    // stations this generation wrote there; a stop of the same visit as the last one shares its
    // station. An empty driver code writes nothing.
    void WriteRouteFile(const std::string& driverCode, const trv::OleDate& date,
                        const CCustomer& customer, bool sameVisit);
    void GeneraStopPointsOutput();
    // Writes each route file the stations gathered since the last call, once; the generation
    // calls it after its pass.
    void FlushRouteFiles();

    // ---- Navigation-device files and fleet-service upload (NavigationFiles.cpp,
    // FleetUpload.cpp) ----
    void GenerateTOMTOMFiles();
    // Pair row -1 uploads every pair, trip -1 every trip of each.
    void GenerateTOMTOMWeb(int row, int trip);

    // ---- Saturation indices (SaturationRecords.cpp) ----
    // The incumbent's saturation indices into the "IS_" definitions of the saturation file.
    // False, with nothing written, without the file, one of the definitions or an engine.
    bool CalculaIndiceSaturacion();
    // Every day from `firstDay` on of the `days` of the scheduling period and of the plan's work,
    // each one's rows dated "YYYYMMDD", from one reading of the incumbent the document makes.
    bool CalculaIndiceSaturacionPorFactoriaTramoHorarioMatricula(const std::string& carrier,
                                                                 const trv::OleDate& firstDay,
                                                                 int days);

    // The definitions the last generation opened, in order of closing.
    const std::vector<TReportTarget>& Written() const { return m_written; }

    // ---- Writing pass and routes report (WritingPass.cpp) ----
    // True when the plan has stops with an unavoidable incompatibility; they are shown.
    bool CheckIncompatibilities(const TPlanSnapshot& plan);
    // Has the document route every trip of the published plan into a report; true.
    bool GenerateRoutesReport();
    // Tests learn which row writers the pass called, in order.
    void RecordWriterCalls(std::vector<std::string>* calls) { m_writerCalls = calls; }

    // ---- Trip and stop rows (TripRows.cpp) ----
    // The walk over the rows' trips and stops (row -1: every row); true.
    bool GenerateTrips(TReportOutput& scheduling, TReportOutput& outputFile,
                       TReportOutput& driverSummary, TReportOutput& tripSummary,
                       const TPlanSnapshot& plan, TReportProgress& progress, int row);
    // One scheduling row per order of `orders` as a stop of `stopType`.
    void WriteUnplannedOrders(TReportOutput& scheduling, TReportOutput& outputFile,
                              TReportOutput& tripSummary, const TPlanSnapshot& plan,
                              const std::vector<int>& orders, int stopType,
                              TReportProgress& progress);
    // The rows of one stop: the scheduling row, the order file's row, the trip summary's row.
    void WriteStopRows(TReportOutput& scheduling, TReportOutput& outputFile,
                       TReportOutput& tripSummary, const TPlanSnapshot& plan,
                       TStopRowInputs& inputs);
    // Each row's base of the vehicle-day trip numbers.
    void CalculateVehicleDayNumbers(const TPlanSnapshot& plan);
    // Each trip's number among the trips of its trailer, by first service arrival.
    void CalculateTrailerTripNumbers(const TPlanSnapshot& plan);
    // By the trip's index in the plan's trips; 0 for a trip without a served stop.
    int TripTrailerNumber(int trip) const;
    // The driver summary row of the pair at `row`.
    void WriteDriverSummary(TReportOutput& slot, const TPlanSnapshot& plan, int row, int dayStart,
                            int dayEnd, float lorryKm);
    // Hands the trip mails the walk collected to the document's mail; called once no lock is
    // held, so the walk never waits for the mail server.
    void SendTripMails();

  private:
    bool OpenSlot(TReportOutput& slot, const std::string& dateText, const std::string& condition,
                  CFetchConditionBuilder* builder);
    void PrepareRecord(TReportOutput& slot);
    bool OpenTankSlot(TReportOutput& slot, const char* name);
    void CloseSlot(TReportOutput& slot);

    CTrevantorDoc& m_document;
    CFetchConditionBuilder* m_conditionBuilder = nullptr;
    trv::OleDate m_creationTime;
    trv::OleDate m_schedulingDate;
    int m_creationId = 0;
    unsigned m_flags = 0;
    std::vector<unsigned> m_vehicleDayBase;
    std::vector<TReportTarget> m_written;
    // Shared only so that its type stays private to the route files.
    std::shared_ptr<CRouteFileBatch> m_routeFiles;

    // ---- Writing pass and rows ----
    bool GenerateUnderLock(unsigned flags, const TReportRequest& request);
    void NoteWriterCall(const char* writer);
    void WriteSchedulingRow(CFetch& fetch, const TPlanSnapshot& plan, TStopRowInputs& inputs,
                            const CLorryDriver* pair, const COrder* order);
    void WriteOutputFileRow(TReportOutput& slot, const TStopRowInputs& inputs,
                            const CLorryDriver* pair, const COrder& order);
    void WriteTripSummaryRow(TReportOutput& slot, const TStopRowInputs& inputs);
    int VehicleDayNumber(const TStopRowInputs& inputs, const CLorryDriver* pair,
                         const COrder* order) const;
    void CollectTripMail(const CLorryDriver& pair,
                         const std::vector<std::pair<double, double>>& points);

    struct TTripMail
    {
        std::string subject;
        std::string body;
        std::string recipient;
    };
    std::vector<std::string>* m_writerCalls = nullptr;
    std::string m_fetchUser;
    // A row a target refused: the generation's result is false.
    bool m_rowRefused = false;
    int m_absoluteTrip = 0;
    int m_reportsWithStops = 0;
    std::vector<int> m_tripTrailerNumbers; // by the plan's trip index
    std::vector<TTripMail> m_tripMails;
};
