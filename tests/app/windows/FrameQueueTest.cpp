// The main window's part in unattended work: the queue's order questions go to the services'
// transport, and the batch start waits for the map view the window holds.

#include "FrameTest.h"
#include "document/BatchRun.h"
#include "document/QueueTransport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingTransport : public QueueTransport
{
  public:
    int SendQueueMessage(const std::string& destination, const std::string& /*label*/,
                         const std::string& body) override
    {
        sent.push_back(destination + "|" + body);
        return 0;
    }
    std::vector<std::string> sent;
};

class MapViews : public DocumentRunViews
{
  public:
    bool MapReady() const override { return ready; }
    bool ready = false;
};

using FrameQueueTest = FrameTest;

TEST_F(FrameQueueTest, QueueMessagesAreAnsweredThroughTheServicesTransport)
{
    const QByteArray ping("QUEUE\tanything\t0\t0\t666");
    frame->OnMensajeColaRecibido(ping); // no transport yet: dropped
    EXPECT_EQ(frame->QueueRequests(), nullptr);

    RecordingTransport transport;
    frame->SetQueueTransport(&transport);
    frame->OnMensajeColaRecibido(ping);
    frame->OnMensajeColaRecibido(QByteArray("QUEUE\tA1\t1\t0"));
    EXPECT_EQ(transport.sent, (std::vector<std::string>{"QUEUE|0\tCONEXION CON TREVANTOR OK",
                                                        "QUEUE|0\tMENSAJE INCOMPLETO"}));
    frame->SetQueueTransport(nullptr);
    frame->OnMensajeColaRecibido(ping);
    EXPECT_EQ(transport.sent.size(), 2u);
}

TEST_F(FrameQueueTest, TheBatchStartAsksTheFramesMapView)
{
    EXPECT_TRUE(frame->MapReady()); // no map view: nothing to wait for
    MapViews map;
    frame->SetMapViews(&map);
    EXPECT_FALSE(frame->MapReady());
    document.SetTimer(kTimerBatchStart, 750);
    timers->Advance(750);
    EXPECT_EQ(timers->DueIn(kTimerBatchStart), 5000);
    map.ready = true;
    EXPECT_TRUE(frame->MapReady());
}

} // namespace
