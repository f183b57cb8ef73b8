/*
 * Carries the SMTP dialogue with a mail server: connecting, TLS, login, commands with their
 * replies, and closing. OpenSession sets the order, and each SMTP step goes through Command, which
 * takes its time-outs and expected code from kSmtpCommands, writes the text and has ReadReply
 * store the answer in m_reply. Later steps depend on stored replies: the EHLO copy decides on
 * STARTTLS and the login method, and the MD5 logins read their challenge from m_reply. The socket
 * is non-blocking, so waiting is done in WaitFor, and m_tls decides whether bytes go through
 * OpenSSL or in clear.
 */
#include "services/Smtp.h"

#include "KLV/Base64.h"
#include "KLV/Trace.h"
#include "services/MD5.h"
#include "services/SmtpReply.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Neither a command nor a reply may grow past what the buffers of the dialogue hold.
constexpr std::size_t kMaxSmtpText = 10239;
// Short waits for each step, so a server that is down or silent fails the mail soon; the whole
// mail has CSmtp::kMailTimeLimitSeconds.
constexpr int kConnectWait = 10;

// The columns are number, send wait, receive wait, expected code and error. MAIL FROM, {9, 20, 20,
// 250, 300}, allows 20 seconds for each wait to write or read, and a reply other than 250 raises
// error 300. A receive wait of 0, as for message data, makes Command return without reading, since
// the server answers only after the final dot.
constexpr TSmtpCommand kSmtpCommands[] = {
    {0, 0, 20, 220, 402},   // greeting
    {1, 20, 20, 250, 301},  // EHLO
    {2, 20, 20, 235, 302},  // AUTH PLAIN
    {3, 20, 20, 334, 303},  // AUTH LOGIN
    {4, 20, 20, 334, 304},  // AUTH CRAM-MD5
    {5, 20, 20, 334, 305},  // AUTH DIGEST-MD5
    {6, 20, 20, 334, 306},  // DIGEST-MD5 response
    {7, 20, 20, 334, 407},  // login of AUTH LOGIN
    {8, 20, 20, 235, 406},  // final authentication step
    {9, 20, 20, 250, 300},  // MAIL FROM
    {10, 20, 20, 250, 309}, // RCPT TO
    {11, 20, 20, 354, 307}, // DATA
    {12, 20, 0, 0, 415},    // a block of message data
    {13, 20, 60, 250, 310}, // end of the message
    {14, 20, 20, 221, 308}, // QUIT
    {15, 20, 20, 220, 413}, // STARTTLS
};

std::string SmtpLocalHostName()
{
    // The buffer starts zeroed and its last byte is not offered to gethostname, so the name stays
    // terminated.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        throw ECSmtp(107);
    return name;
}

std::string Md5Hex(const std::string& text)
{
    MD5 digest;
    digest.update(text.data(), text.size());
    digest.finalize();
    return digest.hex_digest();
}

// Gives the 16 digest bytes themselves, as input to a further hash; Md5Hex gives the same digest
// as 32 characters.
std::string Md5Raw(const std::string& text)
{
    MD5 digest;
    digest.update(text.data(), text.size());
    digest.finalize();
    return digest.raw_digest();
}

// The quoted value starting `skip` characters after the first `name` of the challenge.
bool QuotedValue(const std::string& challenge, const char* name, std::size_t skip,
                 std::string& value)
{
    // With skip 7, the text nonce="abc" is read from position 7 up to the quote at 10, giving abc.
    // A missing name returns false and leaves the value untouched, while a missing closing quote
    // throws, so a caller can tell an absent field from a broken one.
    const std::size_t at = challenge.find(name);
    if (at == std::string::npos)
        return false;
    const std::size_t start = at + skip;
    const std::size_t end =
        start <= challenge.size() ? challenge.find('"', start) : std::string::npos;
    if (end == std::string::npos)
        throw ECSmtp(207);
    value = challenge.substr(start, end - start);
    return true;
}

std::string RandomHex(std::size_t bytes)
{
    std::string random(bytes, '\0');
    // A short result counts as a failure, so the text is not built from fewer random bytes than
    // asked. Each byte becomes two characters: 16 bytes give 32.
    if (::getrandom(random.data(), bytes, 0) != static_cast<ssize_t>(bytes))
        throw ECSmtp(207);
    std::string hex;
    char digits[3];
    for (const unsigned char byte : random) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

// The trace shows a command or reply on its line, without its final CR LF.
std::string WithoutLineEnd(const std::string& text)
{
    return text.ends_with("\r\n") ? text.substr(0, text.size() - 2) : text;
}

} // namespace

CSmtp::CSmtp() : m_localHostName(SmtpLocalHostName()) {}

CSmtp::~CSmtp()
{
    // An exception leaving a destructor would end the program, so whatever CloseSession throws
    // stops here.
    try {
        CloseSession();
    } catch (...) {
    }
    FreeTls();
    // CloseSession leaves the context alone so that a later session can use it again; it is
    // released only here.
    if (m_tlsContext)
        SSL_CTX_free(m_tlsContext);
}

// Port 0 lets Connect choose a default. The host is also the name that TlsHandshake requires in
// the server's certificate.
void CSmtp::SetSMTPServer(const std::string& host, unsigned short port)
{
    m_server = host;
    m_port = port;
}

void CSmtp::SetSecurityType(TMailSecurity security)
{
    m_security = security;
}

void CSmtp::SetAuthenticate(bool on)
{
    m_authenticate = on;
}

void CSmtp::SetLogin(const std::string& login)
{
    m_login = login;
}

void CSmtp::SetPassword(const std::string& password)
{
    m_password = password;
}

// Command relies on finding a row, so a new command number needs its entry in the table first.
const TSmtpCommand* CSmtp::FindCommand(int number)
{
    const auto found = std::find_if(std::begin(kSmtpCommands), std::end(kSmtpCommands),
                                    [number](const TSmtpCommand& c) { return c.number == number; });
    return found == std::end(kSmtpCommands) ? nullptr : found;
}

void CSmtp::WaitFor(short events, int seconds, int timeoutId) const
{
    using std::chrono::milliseconds;
    pollfd watched{m_socket, events, 0};
    auto wait = milliseconds(std::lround(seconds * 1000.0 * m_waitScale));
    if (m_deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(
            *m_deadline - std::chrono::steady_clock::now());
        // A limit already passed must be caught here, because a negative wait would let poll block
        // without end.
        if (left <= milliseconds::zero())
            throw ECSmtp(418);
        // The shorter limit wins and brings its own error: with 5 seconds of the mail's time left,
        // a 20 second wait becomes 5 and ends in 418 instead of the caller's id.
        if (left < wait) {
            wait = left;
            timeoutId = 418;
        }
    }
    const int waitMilliseconds = static_cast<int>(wait.count());
    int ready;
    do
        ready = ::poll(&watched, 1, waitMilliseconds);
    while (ready < 0 && errno == EINTR);
    // A broken or closed connection also counts as ready; the socket call after the wait reports
    // it.
    if (ready < 0)
        throw ECSmtp(109);
    if (ready == 0)
        throw ECSmtp(timeoutId);
}

void CSmtp::Connect()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        m_socket = -1;
        throw ECSmtp(106);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // With port 0 the "mail" service entry is used, or 25 when there is none. s_port is already in
    // network byte order, so it must not pass through htons.
    const servent* service = m_port == 0 ? ::getservbyname("mail", "tcp") : nullptr;
    address.sin_port = m_port != 0 ? htons(m_port) : service ? service->s_port : htons(25);
    try {
        // A numeric address needs no lookup. A name is resolved to IPv4 only, to match the AF_INET
        // socket, and the first address found is the one tried.
        if (::inet_pton(AF_INET, m_server.c_str(), &address.sin_addr) != 1) {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (m_server.empty() || ::getaddrinfo(m_server.c_str(), nullptr, &hints, &found) != 0)
                throw ECSmtp(105);
            address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
            ::freeaddrinfo(found);
        }
        // This must come before connect, which would otherwise block outside the limits of
        // WaitFor.
        const int flags = ::fcntl(m_socket, F_GETFL);
        if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0)
            throw ECSmtp(108);
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (errno != EINPROGRESS)
                throw ECSmtp(104);
            WaitFor(POLLOUT, kConnectWait, 403);
            // Becoming writable only means that the attempt has ended; SO_ERROR tells whether it
            // succeeded.
            int failure = 0;
            socklen_t length = sizeof failure;
            if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &failure, &length) != 0 ||
                failure != 0)
                throw ECSmtp(109);
        }
    } catch (const ECSmtp&) {
        ::close(m_socket);
        // Deliver opens a session only while the socket is -1, so a failed attempt restores that
        // value for the next one.
        m_socket = -1;
        throw;
    }
}

void CSmtp::OpenSession()
{
    TRV_TRACE(2, "CSmtp::OpenSession", "connecting to %s:%u", m_server.c_str(), m_port);
    // The handler below looks for "530" in m_reply, so a reply left from an earlier session must
    // not remain.
    m_reply.clear();
    Connect();
    try {
        if (m_security != TMailSecurity::none)
            CreateTlsContext();
        // Here the handshake precedes even the greeting, while STARTTLS needs the greeting and a
        // first EHLO in clear.
        if (m_security == TMailSecurity::tls)
            TlsHandshake();
        Command(0, "");
        SendEhlo();
        if (m_security == TMailSecurity::startTls ||
            (m_security == TMailSecurity::automatic && SmtpReplyOffers(m_ehloReply, "STARTTLS"))) {
            // With startTls this is reached even without an offer, and UpgradeToTls then throws
            // 416. EHLO is repeated because a server may offer other login methods once the
            // channel is encrypted, and Authenticate reads the latest list.
            UpgradeToTls();
            SendEhlo();
        }
        if (m_authenticate && SmtpReplyOffers(m_ehloReply, "AUTH"))
            Authenticate();
    } catch (const ECSmtp& error) {
        TRV_TRACE(1, "CSmtp::OpenSession", "%s (%d)", error.what(), error.GetErrorNum());
        // A server that demands authentication has ended the dialogue: no QUIT.
        if (m_reply.starts_with("530"))
            m_connected = false;
        CloseSession();
        throw;
    }
}

void CSmtp::CloseSession()
{
    if (m_connected) {
        // Best effort: a failed goodbye must not hide why the session is being closed.
        try {
            SendQuitCommand();
        } catch (const ECSmtp& error) {
            TRV_TRACE(2, "CSmtp::CloseSession", "QUIT failed: %s", error.what());
            m_connected = false;
        }
    }
    // TLS ends before the socket closes because SSL_shutdown still writes to it. With the flag
    // cleared and the socket at -1, closing again does nothing.
    FreeTls();
    if (m_socket != -1) {
        ::close(m_socket);
        m_socket = -1;
    }
}

void CSmtp::SendEhlo()
{
    Command(1, "EHLO " + m_localHostName + "\r\n");
    // The next command overwrites m_reply, so the offers are kept apart. Only an accepted EHLO
    // sets m_connected, which is what makes CloseSession send QUIT.
    m_ehloReply = m_reply;
    m_connected = true;
}

void CSmtp::UpgradeToTls()
{
    if (!SmtpReplyOffers(m_ehloReply, "STARTTLS"))
        throw ECSmtp(416);
    Command(15, "STARTTLS\r\n");
    TlsHandshake();
}

void CSmtp::SendQuitCommand()
{
    // Cleared before sending, so a QUIT that fails is not tried again by a later close.
    m_connected = false;
    Command(14, "QUIT\r\n");
}

void CSmtp::Command(int number, const std::string& text, const char* shown)
{
    const TSmtpCommand& command = *FindCommand(number);
    // Message blocks pass this limit too. SendAttachment stays under it: a block goes out after at
    // most 92 full lines of 74 bytes, 6808 in all.
    if (text.size() > kMaxSmtpText)
        throw ECSmtp(408);
    // The greeting is a command without text: nothing is written and only the reply is read.
    if (!text.empty()) {
        TRV_TRACE(3, "CSmtp::WriteCommand", "sent: %s",
                  shown ? shown : WithoutLineEnd(text).c_str());
        WriteCommand(command, text);
    }
    if (command.receiveTimeout != 0)
        ReadReply(command);
}

void CSmtp::WriteCommand(const TSmtpCommand& command, const std::string& text)
{
    if (m_tls) {
        TlsWrite(command, text);
        return;
    }
    // send may take just part of the text, so the loop goes on from what was taken. MSG_NOSIGNAL
    // turns a closed connection into an error here instead of a SIGPIPE, which by default ends the
    // process.
    for (std::size_t sent = 0; sent < text.size();) {
        WaitFor(POLLOUT, command.sendTimeout, 402);
        const ssize_t written =
            ::send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (written <= 0)
            throw ECSmtp(102);
        sent += static_cast<std::size_t>(written);
    }
}

void CSmtp::ReadReply(const TSmtpCommand& command)
{
    std::string collected;
    TSmtpReplyScan scan;
    while (!scan.complete) {
        // A reply can arrive in pieces or span several lines, so the whole text collected so far
        // is scanned again after each read.
        collected += ReadSocket(command);
        if (collected.size() > kMaxSmtpText)
            throw ECSmtp(408);
        scan = ScanSmtpReply(collected);
    }
    // Stored before the code is checked, so that after a refusal OpenSession can still see which
    // reply came.
    m_reply = collected;
    TRV_TRACE(3, "CSmtp::ReadReply", "received: %s", WithoutLineEnd(m_reply).c_str());
    if (scan.code != command.expectedCode)
        throw ECSmtp(command.errorId, WithoutLineEnd(m_reply));
}

std::string CSmtp::ReadSocket(const TSmtpCommand& command)
{
    if (m_tls)
        return TlsRead(command);
    char chunk[kMaxSmtpText];
    for (;;) {
        WaitFor(POLLIN, command.receiveTimeout, 402);
        const ssize_t received = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (received < 0)
            throw ECSmtp(103);
        // Zero bytes means that the server has closed the connection, which is an error while a
        // reply is awaited.
        if (received == 0)
            throw ECSmtp(400);
        return std::string(chunk, static_cast<std::size_t>(received));
    }
}

void CSmtp::Authenticate()
{
    if (m_login.empty())
        throw ECSmtp(204);
    if (m_password.empty())
        throw ECSmtp(205);
    // The first match in this order is used, whatever order the server lists them in: an offer of
    // CRAM-MD5 and PLAIN leads to PLAIN.
    if (SmtpReplyOffers(m_ehloReply, "LOGIN"))
        AuthLogin();
    else if (SmtpReplyOffers(m_ehloReply, "PLAIN"))
        AuthPlain();
    else if (SmtpReplyOffers(m_ehloReply, "CRAM-MD5"))
        AuthCramMd5();
    else if (SmtpReplyOffers(m_ehloReply, "DIGEST-MD5"))
        AuthDigestMd5();
    else
        throw ECSmtp(417);
}

void CSmtp::AuthLogin()
{
    Command(3, "AUTH LOGIN\r\n");
    // The table expects 334 after the login and 235 after the password, so the two steps need
    // different command numbers although both send one encoded line.
    Command(7, Base64Encode(m_login) + "\r\n", "***");
    Command(8, Base64Encode(m_password) + "\r\n", "***");
}

void CSmtp::AuthPlain()
{
    // The token is an empty first field, the login and the password, parted by zero bytes. The
    // leading one is built by count because a "\0" literal would convert to an empty string. Login
    // "ann" with password "pw" gives 7 bytes, or 12 characters of base64.
    const std::string token = std::string(1, '\0') + m_login + '\0' + m_password;
    Command(2, "AUTH PLAIN " + Base64Encode(token) + "\r\n", "AUTH PLAIN ***");
}

std::string CSmtp::Challenge() const
{
    // Skips the code and its separator, "334 ". The min keeps substr from throwing on a shorter
    // reply. It must be called before another command replaces m_reply.
    return Base64Decode(std::string_view(m_reply).substr(std::min<std::size_t>(4, m_reply.size())));
}

void CSmtp::AuthCramMd5()
{
    Command(4, "AUTH CRAM-MD5\r\n");
    const std::string challenge = Challenge();
    // This is HMAC-MD5 keyed with the password. The key must fill exactly 64 bytes: a password of
    // 70 is first hashed to 16 bytes and then padded with 48 zeros, a shorter one is only padded.
    std::string key = m_password.size() > 64 ? Md5Raw(m_password) : m_password;
    key.resize(64, '\0');
    std::string inner = key, outer = key;
    for (char& c : inner)
        c = static_cast<char>(c ^ 0x36);
    for (char& c : outer)
        c = static_cast<char>(c ^ 0x5c);
    // The inner digest enters the outer hash as raw bytes; its hex form would give a different
    // result, and the server would refuse the login.
    const std::string response = m_login + ' ' + Md5Hex(outer + Md5Raw(inner + challenge));
    Command(8, Base64Encode(response) + "\r\n", "***");
}

std::string CSmtp::PeerAddress() const
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    char text[INET_ADDRSTRLEN] = {};
    if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET || !::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text))
        throw ECSmtp(208);
    return text;
}

void CSmtp::AuthDigestMd5()
{
    Command(5, "AUTH DIGEST-MD5\r\n");
    const std::string challenge = Challenge();
    std::string nonce, realm;
    if (!QuotedValue(challenge, "nonce", 7, nonce))
        throw ECSmtp(207);
    // The realm is optional: when absent it stays empty, is hashed as empty and is left out of the
    // text sent.
    QuotedValue(challenge, "realm", 7, realm);
    const std::string cnonce = RandomHex(16);
    // The count is 1 because each login asks for a new challenge and uses its nonce once. The
    // values hashed below must be the very ones sent, or the server computes another response.
    const std::string nc = "00000001";
    const std::string qop = "auth";
    const std::string uri = "smtp/" + PeerAddress();

    // The inner hash goes in as raw bytes, while the outer one, like ha2, is used as hex.
    const std::string ha1 =
        Md5Hex(Md5Raw(m_login + ':' + realm + ':' + m_password) + ':' + nonce + ':' + cnonce);
    const std::string ha2 = Md5Hex("AUTHENTICATE:" + uri);
    const std::string response =
        Md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ':' + qop + ':' + ha2);

    std::string text = "charset=utf-8,username=\"" + m_login + '"';
    if (!realm.empty())
        text += ",realm=\"" + realm + '"';
    text += ",nonce=\"" + nonce + "\",nc=" + nc + ",cnonce=\"" + cnonce + "\",digest-uri=\"" + uri +
            "\",response=" + response + ",qop=" + qop;
    Command(6, Base64Encode(text) + "\r\n", "***");
    // The server answers a correct response with one more 334; this bare line end acknowledges it,
    // and the final 235 follows.
    Command(8, "\r\n");
}

void CSmtp::CreateTlsContext()
{
    if (m_tlsContext)
        return;
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    m_tlsContext = SSL_CTX_new(TLS_client_method());
    if (!m_tlsContext)
        throw ECSmtp(414);
    // The server must prove who it is before any credential goes to it.
    SSL_CTX_set_verify(m_tlsContext, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(m_tlsContext) != 1)
        throw ECSmtp(414);
}

void CSmtp::TlsHandshake()
{
    if (!m_tlsContext)
        throw ECSmtp(414);
    FreeTls();
    m_tls = SSL_new(m_tlsContext);
    if (!m_tls || SSL_set_fd(m_tls, m_socket) != 1)
        throw ECSmtp(414);
    SSL_set_mode(m_tls, SSL_MODE_AUTO_RETRY);
    in_addr numeric{};
    // A numeric server is matched against the addresses in the certificate. A host name is matched
    // as a name and also sent in the handshake, so that a server with several certificates can
    // pick the right one.
    const bool isAddress = ::inet_pton(AF_INET, m_server.c_str(), &numeric) == 1;
    const bool named =
        isAddress ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_tls), m_server.c_str()) == 1
                  : SSL_set_tlsext_host_name(m_tls, m_server.c_str()) == 1 &&
                        SSL_set1_host(m_tls, m_server.c_str()) == 1;
    if (!named)
        throw ECSmtp(414);
    for (;;) {
        const int result = SSL_connect(m_tls);
        // SSL_get_error has to follow its SSL call directly, because it also reads the thread's
        // error state.
        const int error = SSL_get_error(m_tls, result);
        if (result == 1)
            return;
        if (error == SSL_ERROR_WANT_READ)
            WaitFor(POLLIN, kConnectWait, 402);
        else if (error == SSL_ERROR_WANT_WRITE)
            WaitFor(POLLOUT, kConnectWait, 402);
        else {
            TRV_TRACE(1, "CSmtp::TlsHandshake", "handshake failed: %s",
                      ERR_error_string(ERR_get_error(), nullptr));
            // Half a handshake leaves no channel to say goodbye on.
            m_connected = false;
            throw ECSmtp(414);
        }
    }
}

void CSmtp::TlsWrite(const TSmtpCommand& command, const std::string& text)
{
    short events = POLLOUT;
    for (std::size_t sent = 0; sent < text.size();) {
        // When OpenSSL asks to wait, sent is unchanged, so the next SSL_write repeats the same
        // bytes and length, as OpenSSL requires.
        WaitFor(events, command.sendTimeout, 402);
        const int written =
            SSL_write(m_tls, text.data() + sent, static_cast<int>(text.size() - sent));
        const int error = SSL_get_error(m_tls, written);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
            events = POLLOUT;
        } else if (error == SSL_ERROR_WANT_READ) {
            events = POLLOUT | POLLIN;
        } else if (error != SSL_ERROR_WANT_WRITE) {
            throw ECSmtp(414);
        }
    }
}

std::string CSmtp::TlsRead(const TSmtpCommand& command)
{
    std::string received;
    short events = POLLIN;
    for (;;) {
        // Bytes already decrypted inside OpenSSL are invisible to poll, so waiting for them could
        // time out. With 1500 bytes in one record, the first read takes 1024 and the other 476 are
        // read without a wait.
        if (SSL_pending(m_tls) == 0)
            WaitFor(events, command.receiveTimeout, 402);
        char chunk[1024];
        const int read = SSL_read(m_tls, chunk, sizeof chunk);
        const int error = SSL_get_error(m_tls, read);
        if (read > 0) {
            received.append(chunk, static_cast<std::size_t>(read));
            if (received.size() > kMaxSmtpText)
                throw ECSmtp(408);
            if (SSL_pending(m_tls) == 0)
                return received;
        } else if (error == SSL_ERROR_ZERO_RETURN) {
            if (received.empty())
                throw ECSmtp(400);
            return received;
        } else if (error == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            events = POLLIN | POLLOUT;
        } else {
            throw ECSmtp(414);
        }
    }
}

void CSmtp::FreeTls()
{
    if (!m_tls)
        return;
    // This sends the closing notice without waiting for the server's. SSL_free leaves the
    // descriptor open, since SSL_set_fd does not take it over; CloseSession closes it.
    SSL_shutdown(m_tls);
    SSL_free(m_tls);
    m_tls = nullptr;
}
