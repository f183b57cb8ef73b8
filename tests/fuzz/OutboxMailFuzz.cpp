// A kept mail's file as a planner or a damaged disk may leave it in the outbox: read, written
// again and read back the same.

#include "FuzzTarget.h"
#include "document/ResultMails.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

TRV_FUZZ_TARGET(outbox_mail)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<TMailContent> mail = ReadOutboxMail(text, "/outbox/entry");
    if (!mail)
        return 0;
    const std::string name = mail->attachment.empty()
                                 ? std::string()
                                 : std::filesystem::path(mail->attachment).filename().string();
    const std::optional<TMailContent> again =
        ReadOutboxMail(OutboxMailText(*mail, name), "/outbox/entry");
    if (!again || again->subject != mail->subject || again->recipients != mail->recipients ||
        again->bodyLines != mail->bodyLines || again->attachment != mail->attachment)
        std::abort();
    return 0;
}
