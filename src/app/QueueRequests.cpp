#include "app/QueueRequests.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "document/QueueTransport.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#define QUEUE_TRACE(level, ...) TRV_TRACE(level, "CMainFrame::OnMensajeColaRecibido", __VA_ARGS__)

namespace {

constexpr const char* kCaller = "CMainFrame::OnMensajeColaRecibido";
constexpr const char* kIncomplete = "0\tMENSAJE INCOMPLETO";
constexpr const char* kConnectionOk = "0\tCONEXION CON TREVANTOR OK";
constexpr const char* kEngineStopped = "0\tMOTOR DE PLANIFICACION PARADO";
constexpr const char* kUnknownOrder = "0\tPEDIDO DESCONOCIDO";
constexpr const char* kAmbiguous = "0\tMAS DE UN RESULTADO MISMO PATRON DE BUSQUEDA";
constexpr const char* kOrderFound = "0\tPEDIDO UBICADO CON EXITO";
constexpr const char* kManualIntervention = "0\tPLANIFICADOR NECESITA INTERVENCION MANUAL";
constexpr int kOutputsReportKind = 2;
constexpr std::size_t kMaxReplyRows = 6;

std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t tab = std::min(text.find('\t', start), text.size());
        if (tab > start)
            fields.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

// The C library's reading: a text without digits is 0.
int ToInt(const std::string& text)
{
    return std::atoi(text.c_str());
}

bool PhoneMatches(const COrder& order, const std::string& phone, bool customerInLines)
{
    if (!customerInLines)
        return order.customer.location.phoneNumber == phone;
    return std::any_of(order.lines.begin(), order.lines.end(), [&](const COrderLine* line) {
        return line->customer.location.phoneNumber == phone;
    });
}

} // namespace

// ---- Request and reply texts ----------------------------------------------------------------

bool TQueueRequest::Parse(const std::string& text)
{
    const std::vector<std::string> fields = SplitFields(text);
    if (fields.empty())
        return false;
    replyAddress = fields[0];
    if (fields.size() > 1)
        searchText = fields[1];
    if (fields.size() > 2)
        propose = ToInt(fields[2]);
    if (fields.size() > 3)
        bringIn = ToInt(fields[3]);
    if (fields.size() > 4)
        searchMode = ToInt(fields[4]);
    outputs = fields.size() > 5 ? ToInt(fields[5]) : 0;
    if (fields.size() < 5) {
        replyText = kIncomplete;
        return true;
    }
    return false;
}

void TQueueReply::SortRows(std::vector<TPackData>& rows)
{
    // Stable, as the answer's order of equal rows is what the optimiser gave.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TPackData& a, const TPackData& b) { return a.sortKey < b.sortKey; });
}

void TQueueReply::Format(TQueueRequest& request)
{
    SortRows(request.rows);
    const std::size_t count = std::min(request.rows.size(), kMaxReplyRows);
    std::string& text = request.replyText;
    text.clear();
    text += trv::FormatC("1\t%d\t", static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const TPackData& row = request.rows[i];
        text +=
            trv::FormatC("%s\t%s\t%d\t%s\t%s\t%d\t%d\t%.02f\t%.02f\t%d\t%d", row.orderCode.c_str(),
                         row.pairCode.c_str(), row.pairRow, row.serviceTime.c_str(),
                         row.windows.c_str(), row.trip, row.stop, row.totalKm, row.totalCost,
                         row.solution, static_cast<int>(row.trips.size()));
        for (const TRetrasados& trip : row.trips) {
            text += trv::FormatC("\t%s\t%d\t%d", trip.text.c_str(), trip.number,
                                 static_cast<int>(trip.items.size()));
            // The service time goes before the windows, unlike the record's order.
            for (const TQueueItem& item : trip.items)
                text += trv::FormatC("\t%d\t%s\t%s\t%s\t%s", item.minutes, item.orderCode.c_str(),
                                     item.customerName.c_str(), item.serviceTime.c_str(),
                                     item.windows.c_str());
        }
        text += '\t';
    }
    request.rows.clear();
}

// ---- Finding the order --------------------------------------------------------------------------

TQueueOrderMatch FindQueueOrder(const COrders& orders, int searchMode, const std::string& pattern)
{
    const std::string upper = trv::ToUpper(pattern);
    TQueueOrderMatch match;
    if (searchMode == 0) {
        match.index = orders.FindOrderByPattern(upper, 0, false, -1, false);
        match.count = match.index >= 0 ? 1 : 0;
        return match;
    }
    if (searchMode == 1) {
        match.index = orders.FindOrderByCode(upper, match.count, 0, false);
        return match;
    }
    const bool customerInLines = UserParameters().CustomerInOrderLines != 0;
    for (int i = 0; i < orders.GetSize(); ++i) {
        if (!PhoneMatches(*orders[i], upper, customerInLines))
            continue;
        if (match.index < 0)
            match.index = i;
        ++match.count;
    }
    return match;
}

// ---- The handler --------------------------------------------------------------------------------

CQueueRequestHandler::CQueueRequestHandler(CTrevantorDoc* document, QueueTransport& transport)
    : m_document(document), m_transport(transport)
{
}

void CQueueRequestHandler::OnMensajeColaRecibido(const QByteArray& text)
{
    TQueueRequest request;
    if (request.Parse(text.toStdString())) {
        Reply(request, request.replyText);
        return;
    }
    if (request.IsEmpty())
        return;
    Handle(request);
}

void CQueueRequestHandler::Reply(const TQueueRequest& request, const std::string& text)
{
    m_transport.SendQueueMessage(request.replyAddress, "", text);
}

void CQueueRequestHandler::Handle(TQueueRequest& request)
{
    if (request.searchMode == kQueueConnectionTest)
        return Reply(request, kConnectionOk);
    if (m_document == nullptr)
        return;
    if (request.outputs != 0) {
        const CStepLock step(kCaller);
        if (CTrevantorEngine* engine = m_document->Engine()) {
            const std::unique_ptr<TGen> copy = EvaluatedIncumbentCopy(*engine, kCaller);
            m_document->Reports().Generate(kOutputsReportKind, m_document->PlanningDate(), "",
                                           *copy);
        }
        return;
    }
    if (request.bringIn != 0) {
        m_document->PedidosAppendImportar(request.searchText);
        if (m_document->Engine() == nullptr)
            return Reply(request, kEngineStopped);
    }
    const TQueueOrderMatch match =
        FindQueueOrder(ModelContext().orders, request.searchMode, request.searchText);
    if (match.index < 0)
        return Reply(request, kUnknownOrder);
    if (request.searchMode != 0 && match.count > 1)
        return Reply(request, kAmbiguous);
    if (request.propose != 0) {
        Reply(request, kOrderFound);
        if (m_document->Engine() == nullptr)
            Reply(request, kManualIntervention);
        return;
    }
    if (m_document->Engine() == nullptr) {
        // Waiting for a new order needs a running optimiser; a plain question about an order
        // outside any plan gets no answer, as one the plan does not serve.
        if (request.bringIn != 0)
            Reply(request, kManualIntervention);
        return;
    }
    // The order's place and its cheapest insertion come with the optimiser's proposal rows.
    QUEUE_TRACE(2, "Propuestas por la cola sin implementar todavía: %s",
                request.searchText.c_str());
}
