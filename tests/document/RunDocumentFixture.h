#pragma once

// A plan placed on the map and a document over it with recording windows and a clock the test
// moves, for the tests of running a plan.

#include "DocumentFixture.h"
#include "RecordingRunViews.h"
#include "RunFixture.h"
#include "document/TimerService.h"
#include "optimiser/EngineStart.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/Dispatcher.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Seconds since 1970 of a local date and time: the test clock of timers and copies.
inline std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

class RunDocumentTest : public DocumentTest
{
  protected:
    RunDocumentTest()
    {
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\n");
    }

    // The plan first: the document installs its hooks in the model the plan was built in.
    template <class Document = RecordingRunDocument> std::unique_ptr<Document> Open(int orders = 8)
    {
        plan.BuildRandom(orders, 5);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        auto document = std::make_unique<Document>(&views);
        document->SetClock([this] { return now; });
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        document->SetTimerService(std::move(manual));
        return document;
    }

    // A run started paused on a stored sequence, as a plan opened with its solution starts.
    template <class Document = RecordingRunDocument> std::unique_ptr<Document> StartPaused()
    {
        auto document = Open<Document>();
        document->SetLoadedSequence(StoredSequence());
        document->OnPlay();
        return document;
    }

    // A plan of `orders` orders (`offOrders` deactivated) on the planning day of the running
    // plan's tests, with a `Document` over `windows`; `started` gives it an engine no worker
    // runs, as a run's start leaves it.
    template <class Document>
    std::unique_ptr<Document> OpenStartedPlan(DocumentViews* windows, int orders, bool started,
                                              const std::vector<int>& offOrders)
    {
        plan.BuildRandom(orders, 7);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        auto document = std::make_unique<Document>(windows);
        document->SetClock([this] { return now; });
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        document->SetTimerService(std::move(manual));
        for (int order : offOrders)
            OrderAt(order).plan.deactivated = 1;
        if (started) {
            std::unique_ptr<CTrevantorEngine> engine = StartEngine(*document, 0, nullptr);
            EXPECT_NE(engine, nullptr);
            document->AttachEngine(std::move(engine));
        }
        return document;
    }

    // Ends the run as an external command does: no question, no save.
    static void StopQuietly(CTrevantorDoc& document)
    {
        document.SetAskUser(false);
        document.StopStop();
    }

    // Every pair's block with its share of the orders in turn: a sequence a plan may store.
    std::vector<unsigned short> StoredSequence() const
    {
        const int pairs = plan.PairCount();
        const int orders = ModelContext().orders.GetSize();
        std::vector<unsigned short> items;
        for (int row = 0; row < pairs; ++row) {
            items.push_back(static_cast<unsigned short>(row));
            for (int order = row * orders / pairs; order < (row + 1) * orders / pairs; ++order)
                items.push_back(plan.OrderItem(order));
        }
        return items;
    }

    CRunFixture plan;
    RecordingRunViews views;
    std::int64_t now = 1000;
    // The open document's timers, fired by the test.
    CManualTimerService* timers = nullptr;
};
