/*
 * Sends HTTP GET and POST requests through one libcurl handle kept by the object, and turns the
 * answer into status, headers, cookies, raw bytes and decoded text. SendHttpRequest drives it all:
 * it checks the method and address, sets the options, and lets OnHeader and OnBody gather the
 * answer in a local Exchange while the transfer runs. For a request without a body it then moves
 * the result into members and calls ReadResponseHeaders before DecodeResponseContent, which relies
 * on the charset found there. Header values are picked out by MatchAllGroups, whose patterns use
 * their own small syntax.
 */
#include "KLV/WinHttpClient.h"

#include "KLV/Trace.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <regex>

namespace {

constexpr std::uint32_t kErrorEmptyAddress = 3;
constexpr std::uint32_t kErrorBadMethod = 87;
constexpr long kConnectTimeoutMilliseconds = 5000;
constexpr long kMaximumRedirects = 10;
// Bounds the part of a refused POST's answer that goes into the trace and the error text.
constexpr std::size_t kTracedBodyCharacters = 200;

// A CURLU is allocated by libcurl and has to go back through curl_url_cleanup, not delete.
struct CurlUrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Frees the whole chain, not just the head. libcurl does not copy a list given as
// CURLOPT_HTTPHEADER, so the owner must outlive the transfer.
struct CurlListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// What one exchange received: the headers of the final answer and its body.
struct Exchange
{
    std::string headers;
    std::string body;
    // Both progress callbacks stay unset when the request carries a body, so an upload reports
    // nothing through OnBody.
    WinHttpClient::ProgressFunction progress = nullptr;
    std::function<void(std::uint64_t, std::uint64_t)> progressBytes;
    // 0 means no limit.
    std::uint64_t maxBytes = 0;
    // Lets OnBody ask the running transfer for its declared length.
    CURL* handle = nullptr;
};

// libcurl calls this once per header line, with data that is not zero-terminated. The return value
// must equal the bytes given, or the transfer is aborted.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    // A new status line starts a new answer (after a redirect or an interim 100): only the
    // final answer's headers are kept.
    if (line.starts_with("HTTP/"))
        exchange->headers.clear();
    // The status line itself is kept as well, since the clearing happens before this append.
    exchange->headers.append(line);
    return size * count;
}

// Called for each piece of the body as it arrives. With maxBytes 1000 and 900 bytes held, a piece
// of 200 is refused whole, curl_easy_perform returns an error and SendHttpRequest fails.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    // Answering fewer bytes than given makes libcurl end the transfer.
    if (exchange->maxBytes != 0 && exchange->body.size() + size * count > exchange->maxBytes)
        return 0;
    exchange->body.append(data, size * count);
    if (!exchange->progress && !exchange->progressBytes)
        return size * count;
    // The length stays -1 when the server declares none. The percentage callback is then skipped,
    // while the byte callback still runs with a total of 0.
    curl_off_t length = -1;
    curl_easy_getinfo(exchange->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (exchange->progress && length > 0)
        exchange->progress(static_cast<double>(exchange->body.size()) * 100.0 /
                           static_cast<double>(length));
    if (exchange->progressBytes)
        exchange->progressBytes(exchange->body.size(),
                                length > 0 ? static_cast<std::uint64_t>(length) : 0);
    return size * count;
}

// The address as it may appear in the trace: no user, password, query or fragment, which may
// carry credentials or tokens.
std::string TraceableUrl(const std::string& url)
{
    CurlUrl handle(curl_url());
    // An address that cannot be parsed cannot be stripped either, so a fixed text stands in for
    // it.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "(unparsable address)";
    for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_QUERY, CURLUPART_FRAGMENT,
                           CURLUPART_OPTIONS})
        curl_url_set(handle.get(), part, nullptr, 0);
    char* text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return "(unparsable address)";
    // The text belongs to libcurl, so it is copied before curl_free releases it.
    std::string result(text);
    curl_free(text);
    return result;
}

// The request header lines to send. The body's length and the accepted encodings are libcurl's
// to state: a stale Content-Length would cut or stall the body, and an Accept-Encoding we did
// not ask libcurl to decode would leave compressed bytes in the response.
CurlList BuildHeaderList(const std::string& headers, const std::string& cookies)
{
    curl_slist* list = nullptr;
    std::size_t start = 0;
    while (start < headers.size()) {
        // Stops at either CR or LF, so a CRLF pair produces an empty piece between the two
        // characters, which the check for empty lines drops.
        std::size_t end = headers.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line(trv::Trim(std::string_view(headers).substr(start, end - start)));
        start = end + 1;
        if (line.empty())
            continue;
        // Without a colon, find gives npos and the whole line counts as the name.
        const std::string name = line.substr(0, line.find(':'));
        if (trv::EqualsNoCase(trv::Trim(name), "Content-Length") ||
            trv::EqualsNoCase(trv::Trim(name), "Accept-Encoding"))
            continue;
        // curl_slist_append copies the text, so the temporary strings here may go; it returns the
        // head of the list, which must be stored again.
        list = curl_slist_append(list, line.c_str());
    }
    if (!cookies.empty())
        list = curl_slist_append(list, ("Cookie: " + cookies).c_str());
    // No "Expect: 100-continue" round trip before a body.
    list = curl_slist_append(list, "Expect:");
    return CurlList(list);
}

// The header pattern syntax in ECMAScript terms.
std::string TranslatePattern(const std::string& pattern)
{
    // Braces mark the captured group, \b is a space or tab and \n is any line ending; the rest
    // passes through. "Set-Cookie:\b*{.+?}\n" becomes "Set-Cookie:[ \t]*(.+?)(?:\r\n|\r|\n)".
    // Repetition counts such as {2,3} are therefore not available, and a literal brace needs a
    // backslash.
    std::string result;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '{') {
            result += '(';
        } else if (c == '}') {
            result += ')';
        } else if (c == '\\' && i + 1 < pattern.size()) {
            const char next = pattern[++i];
            if (next == 'b')
                result += "[ \\t]";
            else if (next == 'n')
                result += "(?:\\r\\n|\\r|\\n)";
            else
                (result += '\\') += next;
        } else {
            result += c;
        }
    }
    return result;
}

std::string FirstGroup(const std::string& pattern, const std::string& text)
{
    std::vector<std::string> groups;
    if (!MatchAllGroups(pattern, text, groups))
        return {};
    // MatchAllGroups returns true only with at least one result, so front() has an element.
    return groups.front();
}

} // namespace

WinHttpClient::WinHttpClient(const std::string& url, int) : m_strUrl(url) {}

WinHttpClient::~WinHttpClient()
{
    // The handle is created by the first request that gets past the checks, so it may still be
    // null here.
    if (m_hInternet)
        curl_easy_cleanup(static_cast<CURL*>(m_hInternet));
}

// Keeps the lines unparsed; BuildHeaderList splits and filters them anew for each request.
bool WinHttpClient::SetAdditionalRequestHeaders(const std::string& headers)
{
    if (&headers != &m_strRequestHeaders)
        m_strRequestHeaders = headers;
    return true;
}

// Returns false so that callers can record the error and leave in one statement. The code may be a
// constant of this file, a CURLcode, a CURLUcode or an HTTP status, so the number alone does not
// tell which kind of failure it was.
bool WinHttpClient::Fail(std::string& errorText, std::uint32_t code, const std::string& text)
{
    m_dwLastError = code;
    errorText = text;
    return false;
}

// Blocks until the exchange ends. True means an answer arrived, not that it was a success: a GET
// answered with 404 returns true, and only m_nStatusCode shows it. For a POST, a status of 400 or
// more returns false.
bool WinHttpClient::SendHttpRequest(std::string& errorText, const std::string& method, int)
{
    if (m_strUrl.empty())
        return Fail(errorText, kErrorEmptyAddress, "The address is empty.");
    const std::string verb = trv::ToUpper(method);
    if (verb != "GET" && verb != "POST")
        return Fail(errorText, kErrorBadMethod, "Unsupported method " + method + ".");

    if (!m_hInternet) {
        // The static local runs the global initialisation once per process, even with several
        // clients on several threads, and its result is remembered for later calls.
        static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (globalInit != CURLE_OK || !(m_hInternet = curl_easy_init()))
            return Fail(errorText, CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
    }
    CURL* handle = static_cast<CURL*>(m_hInternet);
    // Options start afresh for each request; the connection cache stays.
    curl_easy_reset(handle);

    // Parsing first rejects a bad address before any connection and yields the host name. libcurl
    // keeps only a pointer to this object, so it must live until the transfer is over.
    CurlUrl address(curl_url());
    if (CURLUcode code = curl_url_set(address.get(), CURLUPART_URL, m_strUrl.c_str(), 0);
        code != CURLUE_OK) {
        TRV_TRACE(1, "WinHttpClient::SendHttpRequest", "%s: %s", TraceableUrl(m_strUrl).c_str(),
                  curl_url_strerror(code));
        return Fail(errorText, code, curl_url_strerror(code));
    }
    char* host = nullptr;
    if (curl_url_get(address.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        m_strHost = host;
        curl_free(host);
    }

    // The presence of request data, not the method, decides how the answer is handled: a POST
    // without data is read like a GET.
    const bool withBody = !m_pRequestData.empty();
    Exchange exchange;
    exchange.handle = handle;
    exchange.progress = withBody ? nullptr : m_pfnProgress;
    if (!withBody)
        exchange.progressBytes = m_progressBytes;
    exchange.maxBytes = m_nMaxResponseBytes;
    char curlError[CURL_ERROR_SIZE] = "";
    CurlList headers = BuildHeaderList(m_strRequestHeaders, m_strRequestCookies);

    curl_easy_setopt(handle, CURLOPT_CURLU, address.get());
    // libcurl may be built with other schemes such as file or ftp; these two options refuse them
    // both for the first address and for redirect targets.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaximumRedirects);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, m_strUserAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMilliseconds);
    // There is no limit on total time. The transfer is ended only when it stays below one byte per
    // second for m_nStallSeconds, so a long download may go on as long as data flows.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, m_nStallSeconds);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (!m_bRequireValidSsl) {
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    // Clearing the certificate directory leaves the named file as the source of accepted issuers
    // instead of adding to a default directory.
    if (!m_strCaFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, m_strCaFile.c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
    // Direct unless a proxy is named: the environment's proxy variables are not followed.
    curl_easy_setopt(handle, CURLOPT_PROXY, m_strProxy.substr(0, 259).c_str());
    if (!m_strProxy.empty() && !m_strProxyUser.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, m_strProxyUser.c_str());
        if (!m_strProxyPassword.empty())
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, m_strProxyPassword.c_str());
    }
    if (verb == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl does not copy the data, so m_pRequestData must not change until
        // curl_easy_perform returns. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, m_pRequestData.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(m_pRequestData.size()));
    } else if (withBody) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, m_pRequestData.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(m_pRequestData.size()));
        // Setting POSTFIELDS turns the request into a POST, so the method name has to be put back
        // to GET afterwards.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode result = curl_easy_perform(handle);
    // The address, the header list and the error buffer end with this call while the handle lives
    // on, so their pointers are taken out of it on success and failure alike.
    curl_easy_setopt(handle, CURLOPT_CURLU, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    if (result != CURLE_OK) {
        // The buffer holds a more specific message when libcurl wrote one; otherwise the general
        // text of the result code is used.
        const std::string text = curlError[0] ? curlError : curl_easy_strerror(result);
        // 0 marks that no complete answer was received.
        m_nStatusCode = 0;
        TRV_TRACE(1, "WinHttpClient::SendHttpRequest", "%s %s: %s", verb.c_str(),
                  TraceableUrl(m_strUrl).c_str(), text.c_str());
        return Fail(errorText, result, text);
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &m_nStatusCode);

    // After a request with a body the answer's headers are replaced by a fixed mark, and the
    // received body stays in exchange.body, where the refused-POST branch below reads it.
    if (withBody) {
        m_strResponseHeaders = "S_OK";
    } else {
        // The order matters: the headers must be in their member before they are searched, and
        // both charset and bytes must be set before decoding.
        m_strResponseHeaders = std::move(exchange.headers);
        ReadResponseHeaders();
        m_pResponseBytes = std::move(exchange.body);
        // A last report once the body is complete: 50 bytes of a declared 200 give 25, and a
        // length of 0 gives 100 instead of a division by zero.
        if (m_pfnProgress)
            m_pfnProgress(m_nContentLength ? static_cast<double>(m_pResponseBytes.size()) * 100.0 /
                                                 m_nContentLength
                                           : 100.0);
        DecodeResponseContent();
    }

    // A refused post is a failure: the caller must not take the document as delivered.
    if (verb == "POST" && m_nStatusCode >= 400) {
        // Without request data the body has already been moved out of exchange, so it has to be
        // read from the member.
        const std::string& body = withBody ? exchange.body : m_pResponseBytes;
        const std::string start = trv::Left(trv::DecodeFileText(body), kTracedBodyCharacters);
        TRV_TRACE(1, "WinHttpClient::SendHttpRequest", "POST %s: HTTP %ld %s",
                  TraceableUrl(m_strUrl).c_str(), m_nStatusCode, start.c_str());
        return Fail(errorText, static_cast<std::uint32_t>(m_nStatusCode),
                    "HTTP " + std::to_string(m_nStatusCode) + " " + start);
    }
    return true;
}

// Searches the whole header block without regard to case. A member changes only when its header is
// found and otherwise keeps its value.
void WinHttpClient::ReadResponseHeaders()
{
    // A forced charset wins over whatever the server declares.
    if (!m_bForceCharset) {
        if (std::string charset = FirstGroup("charset={[A-Za-z0-9\\-_]+}", m_strResponseHeaders);
            !charset.empty())
            m_strResponseCharset = charset;
    }
    if (std::string length = FirstGroup("Content-Length: {[0-9]+}", m_strResponseHeaders);
        !length.empty())
        m_nContentLength = static_cast<int>(std::strtol(length.c_str(), nullptr, 10));
    if (std::string location = FirstGroup("Location: {[0-9]+}", m_strResponseHeaders);
        !location.empty())
        m_strLocation = location;

    std::vector<std::string> cookies;
    // Two lines "Set-Cookie: a=1" and "Set-Cookie: b=2" end up as "a=1; b=2;". Values that differ
    // only in case are joined once, because MatchAllGroups drops repeats.
    if (!MatchAllGroups("Set-Cookie:\\b*{.+?}\\n", m_strResponseHeaders, cookies))
        return;
    std::string joined;
    for (const std::string& cookie : cookies) {
        if (!joined.empty())
            joined += "; ";
        joined += cookie;
    }
    joined = std::string(trv::Trim(joined));
    if (!joined.ends_with(';'))
        joined += ';';
    m_strResponseCookies = joined;
}

void WinHttpClient::DecodeResponseContent()
{
    // The text ends at the first zero byte; find gives npos when there is none, and min then picks
    // the full size. m_pResponseBytes itself keeps all bytes.
    const std::string_view bytes(m_pResponseBytes.data(),
                                 std::min(m_pResponseBytes.size(), m_pResponseBytes.find('\0')));
    const bool declaredUtf8 = m_strResponseCharset.size() >= 5 &&
                              trv::EqualsNoCase(m_strResponseCharset.substr(0, 5), "utf-8");
    // Without a charset, DecodeFileText handles the bytes. Declared UTF-8 is taken over only if
    // the bytes really are valid; a lone 0xE9 is not, so it is read as Windows-1252 and becomes
    // "é". Other declared charsets are read as Windows-1252 too.
    if (m_strResponseCharset.empty())
        m_strResponseContent = trv::DecodeFileText(bytes);
    else if (declaredUtf8 && trv::IsValidUtf8(bytes))
        m_strResponseContent = std::string(bytes);
    else
        m_strResponseContent = trv::Cp1252ToUtf8(bytes);
}

// Writes the raw bytes, not the decoded text. With an empty response it returns before fopen, so
// an existing file is not truncated.
bool WinHttpClient::SaveResponseToFile(const std::string& path) const
{
    if (m_pResponseBytes.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(m_pResponseBytes.data(), 1, m_pResponseBytes.size(), file) ==
                         m_pResponseBytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered data may fail to reach the disk only then; a failure can leave a partial
    // file behind.
    return std::fclose(file) == 0 && written;
}

// Collects the first group of each match, in order of appearance. It returns false for an empty
// pattern or text, an invalid pattern, or no result, and results is emptied beforehand in each
// case.
bool MatchAllGroups(const std::string& pattern, const std::string& text,
                    std::vector<std::string>& results)
{
    results.clear();
    if (pattern.empty() || text.empty())
        return false;
    // Declared outside the try block because the iterators below keep a pointer to it for the
    // whole loop.
    std::regex expression;
    try {
        expression =
            std::regex(TranslatePattern(pattern), std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error&) {
        return false;
    }
    for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
         match != std::sregex_iterator(); ++match) {
        // The size counts the full match plus the groups, so less than 2 means the pattern has no
        // group.
        if (match->size() < 2)
            continue;
        std::string group = (*match)[1].str();
        // Repeats are found without regard to case and the first spelling stays: "UTF-8" followed
        // by "utf-8" leaves only "UTF-8".
        const bool seen = std::any_of(results.begin(), results.end(), [&](const std::string& s) {
            return trv::EqualsNoCase(s, group);
        });
        if (!seen)
            results.push_back(std::move(group));
    }
    return !results.empty();
}
