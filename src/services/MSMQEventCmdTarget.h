#pragma once

#include "document/QueueTransport.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

// Listens to the server queue on a thread of its own and hands each request text to the main
// thread (through the installed dispatcher), one at a time: the next message is taken only once
// the receiver has run on the previous one. The queue belongs to one listener at a time: the
// first holds a lock on it until it stops, and a second (another planner of this user) does
// not read it. Stopping wakes the thread at once; a request still waiting for the main thread
// then is dropped. Nothing here throws.
class CMSMQEventCmdTarget : public CQueueListener
{
  public:
    // The main window's message a request arrives as.
    static constexpr int kMessageArrived = 7025;
    // Longer request texts are refused.
    static constexpr std::size_t kMaxBodyCharacters = 4095;

    // The receiver runs on the main thread with the request text in UTF-8.
    using Receiver = std::function<void(const std::string& body)>;

    explicit CMSMQEventCmdTarget(Receiver receiver);
    ~CMSMQEventCmdTarget() override;
    CMSMQEventCmdTarget(const CMSMQEventCmdTarget&) = delete;
    CMSMQEventCmdTarget& operator=(const CMSMQEventCmdTarget&) = delete;

    // Listens to the queue `path` ("/name"), which must exist, be open to this user alone and
    // not be listened to by another listener; a listening started before ends first. True when
    // listening.
    bool StartListening(const std::string& path);
    // The last StartListening failed because another listener holds the queue.
    bool HeldElsewhere() const { return m_heldElsewhere; }
    // Call it from the main thread: once it returns the receiver is not called again.
    void StopListening() override;
    bool IsListening() const { return m_thread.joinable(); }

  private:
    struct Shared;

    Receiver m_receiver;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    bool m_heldElsewhere = false;
};

// The request text of a message's bytes: up to its first NUL, in UTF-8 (bytes that are not
// UTF-8 read as Windows-1252). False when it holds more than
// CMSMQEventCmdTarget::kMaxBodyCharacters characters.
bool ReadQueueBody(std::string_view bytes, std::string& text);
