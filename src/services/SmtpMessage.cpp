// The message half of the mail client: the fields of one message, its header block with the MIME
// layout, and its delivery over the session.

#include "KLV/Base64.h"
#include "KLV/Trace.h"
#include "services/Smtp.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/random.h>

namespace {

constexpr const char* kMimeBoundary = "__MESSAGE__ID__54yg6f6h6y456345";
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kTextPartHead =
    "Content-type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n";
// Attachments are read and encoded in pieces of this size: each gives one 72-character line.
constexpr std::size_t kAttachmentPiece = 54;
// Attachments of a message together, in whole KiB.
constexpr std::uintmax_t kMaxAttachmentKiB = 5120;
// A block of encoded lines goes out once its raw bytes, plus two per line, pass this.
constexpr std::size_t kAttachmentBlock = 5119;
// The longest line a message may carry, without its CR LF.
constexpr std::size_t kMaxMessageLine = 998;
// Body text goes out in blocks of whole lines of at most this many bytes.
constexpr std::size_t kBodyBlock = 5120;
// Raw bytes per encoded word of a header: 60 characters of base64 inside the word.
constexpr std::size_t kEncodedWordBytes = 45;

bool IsPlainHeaderText(std::string_view text)
{
    for (const char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

// Bytes of `text` from `start`, at most `limit`, never ending inside a UTF-8 sequence (unless
// one sequence alone is longer than the limit).
std::size_t CharacterCut(std::string_view text, std::size_t start, std::size_t limit)
{
    if (text.size() - start <= limit)
        return text.size() - start;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[start + cut]) & 0xc0) == 0x80)
        --cut;
    return cut > 0 ? cut : limit;
}

// A header's free text: as it stands when it is short printable ASCII, else as UTF-8 encoded
// words on folded lines, which also keeps line ends in the text from starting a header.
std::string HeaderText(std::string_view text, std::size_t headerNameLength)
{
    if (IsPlainHeaderText(text) && headerNameLength + text.size() <= kMaxMessageLine)
        return std::string(text);
    std::string words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t length = CharacterCut(text, start, kEncodedWordBytes);
        if (!words.empty())
            words += "\r\n ";
        words += "=?UTF-8?B?" + Base64Encode(text.substr(start, length)) + "?=";
        start += length;
    }
    return words;
}

// An address goes between angle brackets into commands and headers: nothing may end or leave
// them.
bool IsSafeAddress(std::string_view address)
{
    for (const char c : address)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '<' || c == '>')
            return false;
    return true;
}

// "<a>,<b>": each record in angle brackets, separated by a comma; a list too long for one line
// continues on folded lines.
std::string AddressList(const std::vector<std::string>& addresses, std::size_t headerNameLength)
{
    std::string list;
    std::size_t lineLength = headerNameLength;
    for (const std::string& address : addresses) {
        const std::string record = "<" + address + ">";
        if (!list.empty()) {
            list += ',';
            ++lineLength;
            if (lineLength + record.size() > kMaxMessageLine) {
                list += "\r\n ";
                lineLength = 1;
            }
        }
        list += record;
        lineLength += record.size();
    }
    return list;
}

// "+0100": the local zone's offset from UTC.
std::string ZoneOffset(const std::tm& local)
{
    const int minutes = static_cast<int>(local.tm_gmtoff / 60 % (100 * 60));
    const int magnitude = minutes < 0 ? -minutes : minutes;
    char text[32];
    std::snprintf(text, sizeof text, "%c%02d%02d", minutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}

std::string DateHeader()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now <= 0 || ::localtime_r(&now, &local) == nullptr)
        throw ECSmtp(409);
    char text[128];
    std::snprintf(text, sizeof text, "Date: %d %s %d %02d:%02d:%02d %s\r\n", local.tm_mday,
                  kMonthNames[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, ZoneOffset(local).c_str());
    return text;
}

// A message's own id: the time and random bytes, at the sender's domain.
std::string MessageIdHeader(const std::string& sender, const std::string& localHost)
{
    unsigned char random[12];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        throw ECSmtp(409);
    std::string id = std::to_string(std::time(nullptr)) + ".";
    char digits[3];
    for (const unsigned char byte : random) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        id += digits;
    }
    const std::size_t at = sender.rfind('@');
    const std::string domain =
        at != std::string::npos && at + 1 < sender.size() ? sender.substr(at + 1) : localHost;
    return "Message-ID: <" + id + "@" + domain + ">\r\n";
}

std::string PriorityHeader(int priority)
{
    switch (priority) {
    case 2:
        return "X-Priority: 2 (High)\r\n";
    case 4:
        return "X-Priority: 4 (Low)\r\n";
    default:
        return "X-Priority: 3 (Normal)\r\n";
    }
}

// What follows the path's last "/" or "\".
std::string AttachmentName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `parameter="name"`, or the name percent-encoded as UTF-8 when quotes cannot hold it.
std::string NameParameter(const char* parameter, const std::string& name)
{
    const bool quotable = IsPlainHeaderText(name) &&
                          name.find_first_of("\"\\") == std::string::npos &&
                          name.size() <= kMaxMessageLine / 2;
    if (quotable)
        return std::string(parameter) + "=\"" + name + "\"";
    std::string encoded = std::string(parameter) + "*=UTF-8''";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letterOrDigit || std::string_view("!#$&+-.^_`|~").find(c) != std::string::npos) {
            encoded += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            encoded += hex;
        }
    }
    return encoded;
}

// One body text as message lines: every line end inside it starts a new line (a bare CR or LF
// may not travel alone, and could otherwise end the message early), a line longer than the
// limit is broken at a character, and a line starting with "." gets another.
std::string BodyLines(std::string_view text)
{
    std::string lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = text.substr(start, end - start);
        std::size_t at = 0;
        do {
            const bool dot = at < line.size() && line[at] == '.';
            const std::size_t length = CharacterCut(line, at, kMaxMessageLine - (dot ? 1 : 0));
            if (dot)
                lines += '.';
            lines.append(line.substr(at, length));
            lines += "\r\n";
            at += length;
        } while (at < line.size());
        if (end == text.size())
            return lines;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

struct MailFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using MailFileHandle = std::unique_ptr<std::FILE, MailFileCloser>;

// What a mail filter lets through: a zip archive (the plan files are) says so.
const char* AttachmentType(const std::string& path)
{
    char head[4] = {};
    const MailFileHandle file(std::fopen(path.c_str(), "rb"));
    const bool zip = file && std::fread(head, 1, sizeof head, file.get()) == sizeof head &&
                     std::string_view(head, sizeof head) == std::string_view("PK\x03\x04", 4);
    return zip ? "application/zip" : "application/octet-stream";
}

} // namespace

void CSmtp::SetSenderName(const std::string& name)
{
    m_senderName = name;
}

void CSmtp::SetSenderMail(const std::string& address)
{
    if (!IsSafeAddress(address))
        throw ECSmtp(201);
    m_senderMail = address;
}

void CSmtp::SetReplyTo(const std::string& address)
{
    if (!IsSafeAddress(address))
        throw ECSmtp(209);
    m_replyTo = address;
}

void CSmtp::SetSubject(const std::string& subject)
{
    m_subject = subject;
}

void CSmtp::SetXPriority(int priority)
{
    m_priority = priority;
}

void CSmtp::SetXMailer(const std::string& mailer)
{
    m_mailer = mailer;
}

void CSmtp::DelRecipients()
{
    m_to.clear();
}

void CSmtp::DelCCRecipients()
{
    m_cc.clear();
}

void CSmtp::DelBCCRecipients()
{
    m_bcc.clear();
}

void CSmtp::DelAttachments()
{
    m_attachments.clear();
}

void CSmtp::AddToRecipient(const std::string& address)
{
    if (address.empty() || !IsSafeAddress(address))
        throw ECSmtp(209);
    m_to.push_back(address);
}

void CSmtp::AppendBodyLine(const std::string& line)
{
    m_bodyLines.push_back(line);
}

void CSmtp::AttachFile(const std::string& path)
{
    m_attachments.push_back(path);
}

std::string CSmtp::BuildHeaders() const
{
    std::string headers = DateHeader();
    if (m_to.empty())
        throw ECSmtp(203);
    if (m_senderMail.empty())
        throw ECSmtp(201);
    headers += MessageIdHeader(m_senderMail, m_localHostName);
    headers += "From: " + HeaderText(m_senderName, 6) + " <" + m_senderMail + ">\r\n";
    if (!m_mailer.empty())
        headers += "X-Mailer: " + HeaderText(m_mailer, 10) + "\r\n";
    if (!m_replyTo.empty())
        headers += "Reply-To: " + m_replyTo + "\r\n";
    headers += PriorityHeader(m_priority);
    headers += "To: " + AddressList(m_to, 4) + "\r\n";
    // Blind copies are never shown to the other recipients.
    if (!m_cc.empty())
        headers += "Cc: " + AddressList(m_cc, 4) + "\r\n";
    headers += "Subject: " + (m_subject.empty() ? " " : HeaderText(m_subject, 9)) + "\r\n";
    headers += "MIME-Version: 1.0\r\n";
    if (m_attachments.empty())
        return headers + kTextPartHead + "\r\n";
    headers +=
        "Content-Type: multipart/mixed; boundary=\"" + std::string(kMimeBoundary) + "\"\r\n\r\n";
    return headers + "--" + kMimeBoundary + "\r\n" + kTextPartHead + "\r\n";
}

void CSmtp::Deliver()
{
    m_deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(std::lround(kMailTimeLimitSeconds * 1000.0 * m_waitScale));
    try {
        if (m_socket == -1)
            OpenSession();
        SendMessage();
    } catch (const ECSmtp& error) {
        TRV_TRACE(1, "CSmtp::Deliver", "%s (%d)", error.what(), error.GetErrorNum());
        // A goodbye after the time is up would wait again.
        if (error.GetErrorNum() == 418)
            m_connected = false;
        CloseSession();
        m_deadline.reset();
        throw;
    }
    m_deadline.reset();
}

void CSmtp::SendMessage()
{
    if (m_senderMail.empty())
        throw ECSmtp(201);
    Command(9, "MAIL FROM:<" + m_senderMail + ">\r\n");
    if (m_to.empty())
        throw ECSmtp(203);
    for (const std::vector<std::string>* list : {&m_to, &m_cc, &m_bcc})
        for (const std::string& address : *list)
            Command(10, "RCPT TO:<" + address + ">\r\n");
    Command(11, "DATA\r\n");
    try {
        SendData(BuildHeaders());
        SendBody();
        std::uintmax_t totalBytes = 0;
        for (const std::string& path : m_attachments)
            SendAttachment(path, totalBytes);
        if (!m_attachments.empty())
            SendData("\r\n--" + std::string(kMimeBoundary) + "--\r\n");
    } catch (const ECSmtp&) {
        // Inside the message a QUIT would be more text: the server drops a message whose
        // connection closes before its final dot.
        m_connected = false;
        throw;
    }
    Command(13, "\r\n.\r\n");
}

void CSmtp::SendData(const std::string& block)
{
    const std::string shown = "(" + std::to_string(block.size()) + " bytes of the message)";
    Command(12, block, shown.c_str());
}

void CSmtp::SendBody()
{
    if (m_bodyLines.empty()) {
        SendData(" \r\n");
        return;
    }
    for (const std::string& line : m_bodyLines)
        SendLines(BodyLines(line));
}

void CSmtp::SendLines(const std::string& lines)
{
    // Every line is shorter than a block, so each block ends at a line end.
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = lines.size();
        if (end - start > kBodyBlock)
            end = lines.rfind("\r\n", start + kBodyBlock - 2) + 2;
        SendData(lines.substr(start, end - start));
        start = end;
    }
}

void CSmtp::SendAttachment(const std::string& path, std::uintmax_t& totalBytes)
{
    const std::string name = AttachmentName(path);
    SendData("--" + std::string(kMimeBoundary) + "\r\nContent-Type: " + AttachmentType(path) +
             "; " + NameParameter("name", name) +
             "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
             NameParameter("filename", name) + "\r\n\r\n");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ECSmtp(404);
    const MailFileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw ECSmtp(404);

    char piece[kAttachmentPiece];
    std::uintmax_t size = 0;
    for (std::size_t read; (read = std::fread(piece, 1, sizeof piece, file.get())) > 0;)
        size += read;
    totalBytes += size;
    if (totalBytes / 1024 > kMaxAttachmentKiB)
        throw ECSmtp(405);

    std::rewind(file.get());
    std::string block;
    std::size_t rawBytes = 0;
    // One read more than whole pieces: a size that is a multiple of 54 ends with an empty line.
    for (std::uintmax_t count = size / kAttachmentPiece + 1; count > 0; --count) {
        const std::size_t read = std::fread(piece, 1, sizeof piece, file.get());
        block += Base64Encode(piece, read) + "\r\n";
        rawBytes += read + 2;
        if (rawBytes > kAttachmentBlock) {
            SendData(block);
            block.clear();
            rawBytes = 0;
        }
    }
    if (!block.empty())
        SendData(block);
}
