/*
 * Answers requests from the message queue about the orders of the open plan. Each text goes into
 * m_held, and AnswerHeld takes them one at a time through MustWait, Process and Handle. An order
 * just brought in can start a wait instead of an answer; the timer follows it through OnWaitStep
 * until EndWait refreshes the document and replies. While m_busy or m_wait is set, no further
 * request is started. Status replies begin with 0, proposals with 1.
 */
#include "app/QueueRequests.h"

#include "KLV/Trace.h"
#include "document/DocumentLocks.h"
#include "document/QueueTransport.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/LateOrders.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Text.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>

// Traces written through this macro carry one method name, whichever method they come from.
#define QUEUE_TRACE(level, ...) TRV_TRACE(level, "CMainFrame::OnMensajeColaRecibido", __VA_ARGS__)

namespace {

constexpr const char* kConnectionOk = "0\tCONEXION CON TREVANTOR OK";
constexpr const char* kEngineStopped = "0\tMOTOR DE PLANIFICACION PARADO";
constexpr const char* kUnknownOrder = "0\tPEDIDO DESCONOCIDO";
constexpr const char* kAmbiguous = "0\tMAS DE UN RESULTADO MISMO PATRON DE BUSQUEDA";
constexpr const char* kOrderFound = "0\tPEDIDO UBICADO CON EXITO";
constexpr const char* kManualIntervention = "0\tPLANIFICADOR NECESITA INTERVENCION MANUAL";
constexpr int kOutputsReportKind = 2;
constexpr int kDefaultResponseSeconds = 5;

// The comparison is exact. With customers kept in the lines one matching line is enough, and an
// order without lines does not match.
bool PhoneMatches(const COrder& order, const std::string& phone, bool customerInLines)
{
    if (!customerInLines)
        return order.customer.location.phoneNumber == phone;
    return std::any_of(order.lines.begin(), order.lines.end(), [&](const COrderLine* line) {
        return line->customer.location.phoneNumber == phone;
    });
}

} // namespace

// ---- Proposal rows ----------------------------------------------------------------------------

TPackData PackRow(const TRetrasados& record)
{
    TPackData row;
    row.sortKey = record.cost;
    row.orderCode = record.orderCode;
    row.pairCode = record.lorryText;
    row.pairRow = record.pairRow;
    row.serviceTime = record.arrival;
    row.windows = record.serviceDays;
    row.trip = record.trip;
    row.stop = record.stop;
    row.totalKm = record.km;
    row.totalCost = record.money;
    row.solution = record.minutesOutOfWindows;
    if (!record.lateOrders.empty()) {
        TQueueGroup& late = row.trips.emplace_back();
        late.text = record.lorryText;
        late.number = record.trip;
        // The braces fill TQueueItem by position, windows before service time; both are strings,
        // so a swap would compile unnoticed.
        for (const TLateOrder& order : record.lateOrders)
            late.items.push_back(
                {order.lateMinutes, order.orderCode, order.name, order.serviceDays, order.arrival});
    }
    return row;
}

// ---- Finding the order --------------------------------------------------------------------------

TQueueOrderMatch FindQueueOrder(const COrders& orders, int searchMode, const std::string& pattern)
{
    const std::string upper = trv::ToUpper(pattern);
    TQueueOrderMatch match;
    if (searchMode == 0) {
        match.index = orders.FindOrderByPattern(upper, 0, false, -1, false);
        // The pattern search gives one index and no total, so the count is at most 1 here and such
        // a request is never called ambiguous.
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
        // The index stays at the first match while the count goes on, as Handle needs the count to
        // tell one order from several.
        if (match.index < 0)
            match.index = i;
        ++match.count;
    }
    return match;
}

// ---- The handler --------------------------------------------------------------------------------

struct CQueueRequestHandler::TNewOrderWait
{
    // A copy, as the request that Process handles ends with that call, before a timed answer is
    // sent.
    TQueueRequest request;
    int order = -1;
    // The order is found again by it: the list may change while the loop goes on.
    std::string orderCode;
    int startGeneration = 0;
    std::chrono::steady_clock::time_point start;
    int limitSeconds = kDefaultResponseSeconds;
};

CQueueRequestHandler::CQueueRequestHandler(CTrevantorDoc* document, QueueTransport& transport)
    : m_document(document), m_transport(transport), m_timer(std::make_unique<QTimer>()),
      m_heldTimer(std::make_unique<QTimer>())
{
    m_timer->setInterval(kWaitStepMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnWaitStep(); });
    m_heldTimer->setInterval(kWaitStepMs);
    QObject::connect(m_heldTimer.get(), &QTimer::timeout, [this] { AnswerHeld(); });
}

CQueueRequestHandler::~CQueueRequestHandler() = default;

void CQueueRequestHandler::SetDocument(CTrevantorDoc* document)
{
    // A wait exists only together with a document. Dropping it before the pointer changes lets
    // OnWaitStep use m_document without a null check.
    if (document != m_document && m_wait) {
        QUEUE_TRACE(2, "Plan cerrado esperando el pedido nuevo [%s]",
                    m_wait->request.searchText.c_str());
        m_timer->stop();
        m_wait.reset();
    }
    m_document = document;
    AnswerHeld();
}

void CQueueRequestHandler::OnMensajeColaRecibido(const QByteArray& text)
{
    m_held.push_back(text);
    AnswerHeld();
}

// If the loop stops for m_busy, the call that set it goes on with the queue afterwards; if for
// m_wait, OnWaitStep comes back here. The timer is therefore needed only when the first request
// itself must wait.
void CQueueRequestHandler::AnswerHeld()
{
    // In their order, each after the one before has been answered.
    while (!m_busy && !m_wait && !m_held.empty()) {
        if (MustWait(m_held.front())) {
            m_heldTimer->start();
            return;
        }
        // Taken out before it is handled, since a nested event loop may append requests to the
        // queue meanwhile.
        const QByteArray next = m_held.front();
        m_held.pop_front();
        Process(next);
    }
    m_heldTimer->stop();
}

bool CQueueRequestHandler::MustWait(const QByteArray& text)
{
    // Without a document nothing is held back: the connection test and incomplete requests still
    // get their reply, the others end in Handle without one.
    if (m_document == nullptr)
        return false;
    if (m_document->IsPlanOutputRunning())
        return true;
    TQueueRequest request;
    // An incomplete request need not wait, since Process only answers it with the notice.
    if (request.Parse(text.toStdString()) || request.bringIn == 0)
        return false;
    // The order's import and its place in the plan must not come in under a dialog that may
    // be changing the plan itself.
    return m_modalOpen && m_modalOpen();
}

void CQueueRequestHandler::Process(const QByteArray& text)
{
    m_busy = true;
    const CScopeExit done([this] { m_busy = false; });
    TQueueRequest request;
    if (request.Parse(text.toStdString())) {
        Reply(request, request.replyText);
        return;
    }
    // A text without fields leaves no address to answer to.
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
    // Answered before the document is looked at, so the test also works with no plan open.
    if (request.searchMode == kQueueConnectionTest)
        return Reply(request, kConnectionOk);
    if (m_document == nullptr)
        return;
    if (request.outputs != 0) {
        // Written beside the window's thread; the next requests wait for the end (MustWait).
        if (!m_document->StartPlanOutput(kOutputsReportKind))
            QUEUE_TRACE(2, "Salidas pedidas sin motor de planificación");
        return;
    }
    if (request.bringIn != 0) {
        // The import comes before the search, so that the order it brings can be found below.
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
    // This comes before StartWait: a request with both propose and bringIn set imports the order
    // and is answered without a wait. With no engine running it gets two messages.
    if (request.propose != 0) {
        Reply(request, kOrderFound);
        if (m_document->Engine() == nullptr)
            Reply(request, kManualIntervention);
        return;
    }
    if (request.bringIn != 0)
        return StartWait(request, match.index);
    // A plain question about an order without a running plan gets no answer, as one the plan
    // does not serve.
    if (m_document->Engine() != nullptr)
        AnswerWithPlace(request, match.index);
}

void CQueueRequestHandler::StartWait(const TQueueRequest& request, int order)
{
    m_wait = std::make_unique<TNewOrderWait>();
    m_wait->request = request;
    m_wait->order = order;
    m_wait->orderCode = ModelContext().orders[order]->Text(ORDER_CODE);
    m_wait->startGeneration = m_document->EngineGeneration();
    m_wait->start = std::chrono::steady_clock::now();
    m_wait->limitSeconds = trv::GetProfileInt("Parameters", "TiempoRespuestaServidor",
                                              kDefaultResponseSeconds, ConfigurationFile());
    QUEUE_TRACE(2, "Esperando el pedido nuevo [%s] desde la generación %d, %d segundos como mucho",
                request.searchText.c_str(), m_wait->startGeneration, m_wait->limitSeconds);
    // The first look comes at once: with no time to give, the answer needs no timer.
    if (WaitGoesOn())
        m_timer->start();
    else
        EndWait();
}

// Whichever limit comes first ends the wait: begun at generation 200 it is over at 1700, or
// earlier once limitSeconds have passed. A limit of 0 ends it at the first look, and so does a
// negative generation.
bool CQueueRequestHandler::WaitGoesOn()
{
    const int generation = m_document->EngineGeneration();
    if (generation < 0)
        return false;
    const auto waited = std::chrono::steady_clock::now() - m_wait->start;
    return generation - m_wait->startGeneration < kNewOrderGenerations &&
           waited < std::chrono::seconds(m_wait->limitSeconds);
}

void CQueueRequestHandler::OnWaitStep()
{
    // Like every timer's work, the answer waits while long work holds the document's timers:
    // it must not change the plan in the middle of theirs.
    if (!m_wait || m_busy || m_document->GetTimerBusyCount() != 0)
        return;
    if (WaitGoesOn())
        return;
    // AnswerHeld comes last, as it takes nothing while m_wait or m_busy is set.
    m_timer->stop();
    EndWait();
    AnswerHeld();
}

void CQueueRequestHandler::EndWait()
{
    const std::unique_ptr<TNewOrderWait> wait = std::move(m_wait);
    // With m_wait moved out, m_busy alone holds back requests that arrive during the refresh. Its
    // old value is put back rather than false, because StartWait can call this from within
    // Process, which is still busy.
    const bool wasBusy = m_busy;
    m_busy = true;
    const CScopeExit done([this, wasBusy] { m_busy = wasBusy; });
    if (m_document->Engine() == nullptr)
        return Reply(wait->request, kManualIntervention);
    m_document->ForceRefresh();
    m_document->OnRefreshCustomize();
    // The refresh may have ended the run.
    if (m_document->Engine() == nullptr)
        return Reply(wait->request, kManualIntervention);
    const int order = WaitedOrder(*wait);
    if (order < 0)
        return Reply(wait->request, kUnknownOrder);
    AnswerWithPlace(wait->request, order);
}

int CQueueRequestHandler::WaitedOrder(const TNewOrderWait& wait)
{
    const COrders& orders = ModelContext().orders;
    // The index alone is not enough: an order inserted ahead moves the waited one from 12 to 13,
    // and the code at 12 no longer matches. The search by code then finds it.
    if (wait.order < orders.GetSize() && orders[wait.order]->Text(ORDER_CODE) == wait.orderCode)
        return wait.order;
    int count = 0;
    return orders.FindOrderByCode(wait.orderCode, count, 0, false);
}

void CQueueRequestHandler::AnswerWithPlace(TQueueRequest& request, int order)
{
    CLateOrdersList records;
    const bool served = m_document->ProposePlaceOfOrder(order, request.bringIn != 0, records);
    if (!served) {
        QUEUE_TRACE(2, "El pedido [%s] no está servido en la solución: sin respuesta",
                    request.searchText.c_str());
        return;
    }
    request.rows.reserve(static_cast<std::size_t>(records.GetSize()));
    for (const TRetrasados* record : records)
        request.rows.push_back(PackRow(*record));
    TQueueReply::Format(request);
    Reply(request, request.replyText);
    // Marked only once the answer has been handed to the transport; an order that is not served
    // returns above unmarked.
    ModelContext().orders[order]->reportedOverQueue = 1;
    QUEUE_TRACE(2, "MSMQ: retorna(a máquina:[%s] mensaje:[%s])", request.replyAddress.c_str(),
                request.replyText.c_str());
}
