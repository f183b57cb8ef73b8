// A message's bytes as the queue's listener reads them: whatever they hold, the text handed on is
// valid UTF-8 ending before the first NUL, the bytes themselves when they are UTF-8, and it is
// refused exactly when it holds more than 4,095 characters.

#include "FuzzSupport.h"
#include "platform/Text.h"
#include "services/MSMQEventCmdTarget.h"

#include <string>
#include <string_view>

TRV_FUZZ_TARGET(queue_body)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view head = bytes.substr(0, bytes.find('\0'));
    std::string text;
    const bool read = ReadQueueBody(bytes, text);
    TRV_FUZZ_CHECK(trv::IsValidUtf8(text));
    TRV_FUZZ_CHECK(text.find('\0') == std::string::npos);
    TRV_FUZZ_CHECK(read == (trv::Length(text) <= CMSMQEventCmdTarget::kMaxBodyCharacters));
    const bool utf8 = trv::IsValidUtf8(head);
    TRV_FUZZ_CHECK(!utf8 || text == head);
    trv::fuzz::Outcome(!read ? "refused" : utf8 ? "utf-8" : "windows-1252");
    return 0;
}
