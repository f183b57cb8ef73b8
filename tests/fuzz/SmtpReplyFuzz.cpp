// What a mail server sends: whatever the bytes, a reply is complete only once a final line has
// arrived, more bytes never change a complete reply's code, and a keyword is offered only where
// the reply holds it.

#include "FuzzSupport.h"
#include "services/SmtpReply.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace {

std::string LowerSmtp(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

TRV_FUZZ_TARGET(smtp_reply)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TSmtpReplyScan whole = ScanSmtpReply(bytes);
    TRV_FUZZ_CHECK(whole.code >= 0 && whole.code <= 999);
    TRV_FUZZ_CHECK(whole.complete || whole.code == 0);
    TRV_FUZZ_CHECK(!whole.complete || bytes.find("\r\n") != std::string_view::npos);

    // Read in two chunks: the first one's verdict stands once it is complete.
    const TSmtpReplyScan first = ScanSmtpReply(bytes.substr(0, size / 2));
    TRV_FUZZ_CHECK(!first.complete || (whole.complete && whole.code == first.code));

    // The first line (or the whole input) as a keyword.
    const std::string_view keyword = bytes.substr(0, std::min(bytes.find('\n'), std::size_t{12}));
    const bool offered = SmtpReplyOffers(bytes, keyword);
    TRV_FUZZ_CHECK(!offered ||
                   LowerSmtp(bytes.substr(1)).find(LowerSmtp(keyword)) != std::string::npos);
    const bool auth = SmtpReplyOffers(bytes, "AUTH");
    TRV_FUZZ_CHECK(!auth || LowerSmtp(bytes).find("auth") != std::string::npos);

    trv::fuzz::Outcome(whole.complete ? (auth ? "complete with auth" : "complete") : "incomplete");
    return 0;
}
