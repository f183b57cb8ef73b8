// Commands pressed remotely, as web-service clients send them: every 12 bytes a command id (the
// first byte picks one of the known ids, or the next four bytes give any id) and its two values,
// posted and run by the open plan. Values outside the plan are refused; every record is freed
// whatever became of its command. Play is left out: it starts the search's threads.

#include "FuzzSupport.h"
#include "document/ExternalCommands.h"
#include "document/TrevantorDoc.h"
#include "platform/Dispatcher.h"

#include <array>
#include <cstring>
#include <memory>

namespace {

// The commands clients may send, Stop included.
constexpr std::array<unsigned, 14> kKnownCommands = {
    32802, 32803, 32804, 32805, 32813, 32991, 32992, 32993, 32994, 33134, 33136, 33221, 33090, 0};
constexpr unsigned kPlayCommand = 32781;

std::int32_t Word(const std::uint8_t* bytes)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

CTrevantorDoc& OpenPlan()
{
    static CTrevantorDoc* document = [] {
        trv::fuzz::Folder();
        auto* made = new CTrevantorDoc();
        made->OnNewDocument();
        g_pDoc.store(made);
        // The posted commands run when the target pumps, as on the main thread.
        trv::InstallDispatcher(nullptr);
        return made;
    }();
    return *document;
}

} // namespace

TRV_FUZZ_TARGET(remote_commands)
{
    OpenPlan();
    constexpr std::size_t kRecord = 12;
    for (std::size_t at = 0; at + kRecord <= size; at += kRecord) {
        const std::uint8_t* record = data + at;
        unsigned id = kKnownCommands[record[0] % kKnownCommands.size()];
        if (id == 0)
            id = static_cast<unsigned>(Word(record)) >> 8;
        if (id == kPlayCommand)
            continue;
        TRV_FUZZ_CHECK(PostExternalCommand(id, Word(record + 4), Word(record + 8)) == 1);
    }
    trv::GetDispatcher().Pump();
    TRV_FUZZ_CHECK(PendingExternalCommandCount() == 0);
    trv::fuzz::Outcome("ran");
    return 0;
}
