// One generation of the plan's results: the definitions a request opens, their common columns,
// the deletion of earlier rows and the closing that writes them out.

#include "reports/Reports.h"

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "document/PlanCatalogue.h"
#include "document/ReportPreparation.h"
#include "document/TrevantorDoc.h"
#include "params/Parameters.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// The three names of the main slots a request chooses; empty when it chooses none.
struct TMainNames
{
    const char* driverSummary = "";
    const char* tripSummary = "";
    const char* scheduling = "";
};

constexpr TMainNames kTemporaryNames{"DRIVER_SUMMARY_TMP", "DRIVER_TRIP_SUMMARY_TMP",
                                     "SCHEDULING_RESULT_TMP"};
constexpr TMainNames kWebNames{"DRIVER_SUMMARY_WEB", "", "SCHEDULING_RESULT_WEB"};
constexpr TMainNames kBothNames{"DRIVER_SUMMARY_BOTH", "DRIVER_TRIP_SUMMARY_BOTH",
                                "SCHEDULING_RESULT_BOTH"};
constexpr TMainNames kCustomerNames{"CUSTOMER_DRIVER_SUMMARY", "CUSTOMER_DRIVER_TRIP_SUMMARY",
                                    "CUSTOMER_SCHEDULING_RESULT"};
constexpr TMainNames kPlainNames{"DRIVER_SUMMARY", "DRIVER_TRIP_SUMMARY", "SCHEDULING_RESULT"};

std::string ScheduleDateText(const trv::OleDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%04d", date.GetDay(), date.GetMonth(),
                  date.GetYear());
    return text;
}

void NameSlots(const TMainNames& names, TReportOutput& driverSummary, TReportOutput& tripSummary,
               TReportOutput& scheduling)
{
    driverSummary.name = names.driverSummary;
    tripSummary.name = names.tripSummary;
    scheduling.name = names.scheduling;
}

// The target a definition writes: its file, else its connection or address.
std::string OutputTarget(const CFetch& fetch)
{
    return fetch.m_strCurrentFile.empty() ? fetch.m_strFile : fetch.m_strCurrentFile;
}

} // namespace

CReports::CReports(CTrevantorDoc& document) : m_document(document) {}

bool CReports::Generate(unsigned flags, const TReportRequest& request)
{
    const bool result = GenerateUnderLock(flags, request);
    SendTripMails();
    return result;
}

bool CReports::GenerateUnderLock(unsigned flags, const TReportRequest& request)
{
    // The plan is held for the whole generation; without one given, the published one.
    TPlanSnapshotPtr published;
    if (request.plan == nullptr)
        published = m_document.PlanSnapshot();
    static const TPlanSnapshot kNoPlan;
    const TPlanSnapshot& plan = request.plan ? *request.plan : (published ? *published : kNoPlan);
    m_flags = flags;
    m_written.clear();
    const bool web = (flags & kReportWeb) != 0;
    const bool writable = CPlanCatalogue(plan).HasRows() && !CheckIncompatibilities(plan);
    TReportPreparation preparation;
    preparation.numberGroups = UserParameters().CalcularNumerosDeAgrupacion != 0;
    preparation.lockOrders = (flags & (kReportTemporary | kReportWeb)) == 0 &&
                             (flags & kReportCustomer) != 0 &&
                             UserParameters().LockOrdersToResourcesOnReportGenerate != 0;
    preparation.row = request.row;
    preparation.trip = request.trip;
    preparation.adjustQuantities = writable;
    // The model writes run first as a document command under the step lock; the pass holds the
    // outputs' lock it hands back, and no lock of the search.
    const std::unique_lock<std::mutex> writing = PrepareReportData(m_document, plan, preparation);
    m_schedulingDate = request.date;
    m_creationId = request.creationId;
    const std::string dateText = ScheduleDateText(request.date);
    if (UserParameters().GenerateXML != 0)
        GenerateViajesXML(plan);

    TReportOutput driverSummary, tripSummary, scheduling, outputFile, tanks, productsInTanks;
    bool result = true;
    for (const auto& [bit, name] : {std::pair{kReportProductStocks, "PRODUCT_STOCKS"},
                                    std::pair{kReportIntermediate, "INTERMEDIATE_OUTPUT"}}) {
        if (!(flags & bit))
            continue;
        NameSlots({"", "", name}, driverSummary, tripSummary, scheduling);
        result = OpenOutputs(true, request.condition, driverSummary, tripSummary, scheduling,
                             dateText, false) &&
                 result;
    }
    const TMainNames* names = nullptr;
    if (flags & kReportTemporary) {
        names = &kTemporaryNames;
    } else if (web) {
        names = &kWebNames;
    } else if (flags & kReportCustomer) {
        names = (flags & kReportPlain) ? &kBothNames : &kCustomerNames;
    } else if (flags & kReportPlain) {
        TRV_TRACE(2, "CReports::Generate",
                  "Generando TrevantorReports (Shedule/Driver trip/Driver sum)");
        names = &kPlainNames;
    }
    if (names) {
        const bool customer = names == &kCustomerNames;
        NameSlots(*names, driverSummary, tripSummary, scheduling);
        result = OpenOutputs(true, request.condition, driverSummary, tripSummary, scheduling,
                             dateText, customer) &&
                 result;
        if (customer) {
            result = OpenTankSlot(tanks, "TANKS_SUMMARY") && result;
            result = OpenTankSlot(productsInTanks, "PRODUCTS_IN_TANKS_SUMMARY") && result;
            if (request.fileName && scheduling.opened)
                *request.fileName = OutputTarget(scheduling.fetch);
        }
    }
    if (!web) {
        outputFile.name = "OUTPUTFILE";
        result = OpenOutputFile(outputFile, true) && result;
    }

    if (writable)
        GeneratePlainTextReport(driverSummary, tripSummary, scheduling, outputFile, tanks,
                                productsInTanks, plan, request.row);
    else
        TRV_TRACE(2, "CReports::GeneratePlainTextReport", "Sin solución que escribir");
    FlushRouteFiles();
    result = !m_rowRefused && result;

    OpenOutputs(false, "", driverSummary, tripSummary, scheduling, dateText, false);
    OpenOutputFile(outputFile, false);
    CloseSlot(tanks);
    CloseSlot(productsInTanks);
    if (!web)
        GeneraStopPointsOutput();
    return result;
}

bool CReports::OpenOutputs(bool open, const std::string& condition, TReportOutput& driverSummary,
                           TReportOutput& tripSummary, TReportOutput& scheduling,
                           const std::string& dateText, bool withConditionDialog)
{
    TReportOutput* const slots[] = {&driverSummary, &tripSummary, &scheduling};
    if (!open) {
        for (TReportOutput* slot : slots)
            CloseSlot(*slot);
        return true;
    }
    bool result = true;
    for (TReportOutput* slot : slots) {
        const bool isScheduling = slot == &scheduling;
        result = OpenSlot(*slot, isScheduling ? dateText : "", isScheduling ? condition : "",
                          isScheduling && withConditionDialog ? m_conditionBuilder : nullptr) &&
                 result;
    }
    for (TReportOutput* slot : slots)
        if (slot->opened)
            PrepareRecord(*slot);
    return result;
}

bool CReports::OpenOutputFile(TReportOutput& slot, bool open)
{
    if (UserParameters().OutputFileToImport == 0)
        return true;
    if (!open) {
        CloseSlot(slot);
        return true;
    }
    if (!OpenSlot(slot, "", "", nullptr))
        return false;
    slot.fetch.ClearRecord();
    slot.fetch.DeleteData("");
    return slot.opened;
}

// Opens a slot under its name; true when it opened or its definition does not exist.
bool CReports::OpenSlot(TReportOutput& slot, const std::string& dateText,
                        const std::string& condition, CFetchConditionBuilder* builder)
{
    // A slot named again (product stocks, then intermediate output) writes out what it held.
    CloseSlot(slot);
    if (slot.name.empty() || !slot.fetch.IsDefined(slot.name))
        return true;
    slot.opened = slot.fetch.Init(slot.name, dateText, "", FETCH_MODE_WRITE, "", "", condition, 1,
                                  nullptr, "", "", builder) != 0;
    if (!slot.opened)
        TRV_TRACE(1, "CReports::OpenOutputs", "%s no se pudo abrir: %s %s", slot.name.c_str(),
                  OutputTarget(slot.fetch).c_str(), slot.fetch.m_strLastError.c_str());
    return slot.opened;
}

void SetCommonColumns(CFetch& fetch, const trv::OleDate& date, int creationId)
{
    fetch.SetFieldDate("DATE", date);
    fetch.SetFieldInt("CREATION_ID", creationId);
    fetch.SetFieldString("EMPRESA", trv::GetCompanyName());
}

// The common columns go in before the deletion, so a deletion keyed on them finds the rows of
// the same date, creation and company.
void CReports::PrepareRecord(TReportOutput& slot)
{
    CFetch& fetch = slot.fetch;
    fetch.ClearRecord();
    SetCommonColumns(fetch, m_schedulingDate, m_creationId);
    fetch.DeleteData("");
    if (!fetch.m_strDeleteSentence.empty())
        fetch.DeleteData(fetch.m_strDeleteSentence);
}

bool CReports::OpenTankSlot(TReportOutput& slot, const char* name)
{
    slot.name = name;
    if (!OpenSlot(slot, "", "", nullptr))
        return false;
    if (slot.opened)
        slot.fetch.ClearRecord();
    return true;
}

void CReports::CloseSlot(TReportOutput& slot)
{
    if (!slot.opened)
        return;
    slot.opened = false;
    // A text target counts the records it wrote, not the lines of its file.
    int rows = slot.fetch.GetRecordCount();
    if (rows <= 0)
        rows = slot.fetch.m_nRecordsPassed;
    if (!slot.fetch.Close())
        TRV_TRACE(1, "CReports::Generate", "%s no se pudo completar: %s", slot.name.c_str(),
                  OutputTarget(slot.fetch).c_str());
    m_written.push_back({slot.name, OutputTarget(slot.fetch), rows < 0 ? 0 : rows});
}

// A folder per trip was meant for trip files that are no longer written; the folder stays, as
// other programs look for it.
void CReports::GenerateViajesXML(const TPlanSnapshot& plan)
{
    const bool everyTrip = UserParameters().ResourcesReturnToBase == 0;
    for (int row = 0; row < plan.PairCount(); ++row)
        for (const TSnapshotTrip& trip : plan.PairTrips(row))
            if (everyTrip || trip.stopCount > 2) {
                std::error_code error;
                std::filesystem::create_directories(".//Outputs", error);
                return;
            }
}
