#pragma once

#include <string_view>

// Reading what an SMTP server sends: the framing of one reply and the keywords of its lines.

// The state of the bytes collected so far for one reply.
struct TSmtpReplyScan
{
    bool complete = false; // a final line has arrived
    int code = 0;          // the final line's three digits, when complete
};

// Scans from the start, line by line (CR LF ends a line). A line is final when it is at least 5
// bytes long with its CR LF, starts with three digits and is either exactly 5 bytes long or has a
// blank as its fourth byte; continuation lines ("250-...") and lines without a code are passed
// over. The first final line decides.
TSmtpReplyScan ScanSmtpReply(std::string_view collected);

// Whether the reply lists the keyword (case ignored): it must follow a blank, a hyphen or an
// equals sign, never start the text, and be followed by a blank, an equals sign or CR LF. So
// "250-AUTH LOGIN PLAIN\r\n" offers "AUTH", "LOGIN" and "PLAIN".
bool SmtpReplyOffers(std::string_view reply, std::string_view keyword);
