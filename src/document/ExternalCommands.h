#pragma once

#include <cstdint>

// Commands pressed remotely by clients of the web service. The service thread cannot run them:
// they touch windows and the data the optimiser reads. It queues a record and posts it to the
// main thread, where the open plan runs it (CTrevantorDoc::ProcessCommand).

// One posted command: four 32-bit words, zero-filled before the first two are set.
struct TExternalCommandRecord
{
    // An order index or a lorry-driver row, as the command reads it.
    std::int32_t value1 = 0;
    // The lorry-driver row of an order assignment, the target row of a trips assignment.
    std::int32_t value2 = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
};
static_assert(sizeof(TExternalCommandRecord) == 16, "the record is four 32-bit words");

// The main window's message that carries an external command.
inline constexpr unsigned kExternalCommandMessage = 7027;

// Safe from any thread: appends the record to the pending list and posts a call to the main
// thread that hands it to the open plan. Answers 1 at once; the command's own result is not
// reported to the client.
int PostExternalCommand(unsigned id, int value1, int value2);

// Whether the open plan runs the command `id` (its values are checked when it runs): a client is
// told at once whether its command was taken. Safe from any thread.
bool IsExternalCommandKnown(unsigned id);

// Removes the record from the pending list and deletes it; false (nothing deleted) when the
// list does not hold it.
bool ReleaseExternalCommand(TExternalCommandRecord* record);

// Records posted whose command has not run yet.
int PendingExternalCommandCount();
