/*
 * Gives ECSmtp the English text for its numeric ids and recovers the mail password from its stored
 * form. The ECSmtp constructors that take an id pass through TextOf, which searches a constant
 * table, so the wording shown to the planner is decided here. The two functions share no state and
 * can be called in any order.
 */
#include "KLV/Utils.h"
#include "document/MailClient.h"

#include <algorithm>
#include <iterator>

namespace {

// The lookup compares ids one after another, so the rows need no particular order; were an id
// repeated, the first row would win.
struct TMailErrorText
{
    int id;
    const char* text;
};

// The texts keep their historical spelling: callers and users match them as they stand.
constexpr TMailErrorText kMailErrorTable[] = {
    {100, "Unable to initialise winsock2"},
    {101, "Wrong version of the winsock2"},
    {102, "Function send() failed"},
    {103, "Function recv() failed"},
    {104, "Function connect failed"},
    {105, "Unable to determine remote server"},
    {106, "Invalid winsock2 socket"},
    {107, "Function hostname() failed"},
    {108, "Function ioctlsocket() failed"},
    {109, "The mail server refused the connection or cannot be reached"},
    {110, "Improper IPv4 address"},
    {200, "Undefined message header"},
    {201, "Undefined mail sender"},
    {202, "Undefined message subject"},
    {203, "Undefined at least one reciepent"},
    {204, "Undefined user login"},
    {205, "Undefined user password"},
    {206, "Invalid user login or password"},
    {207, "Server returned a bad digest MD5 response"},
    {208, "Unable to determine server name for digest MD5 response"},
    {209, "Undefined recipent mail"},
    {300, "Server returned error after sending MAIL FROM"},
    {301, "Server returned error after sending EHLO"},
    {302, "Server returned error after sending AUTH PLAIN"},
    {303, "Server returned error after sending AUTH LOGIN"},
    {304, "Server returned error after sending AUTH CRAM-MD5"},
    {305, "Server returned error after sending AUTH DIGEST-MD5"},
    {306, "Server returned error after sending MD5 DIGEST"},
    {307, "Server returned error after sending DATA"},
    {308, "Server returned error after sending QUIT"},
    {309, "Server returned error after sending RCPT TO"},
    {310, "Error in message body"},
    {400, "Server has closed the connection"},
    {401, "Server is not ready"},
    {402, "Server not responding"},
    {403, "The mail server did not accept the connection in time"},
    {404, "File not exist"},
    {405, "Message is too big"},
    {406, "Bad login or password"},
    {407, "Undefined xyz SMTP response"},
    {408, "Lack of memory"},
    {409, "time() error"},
    {410, "RecvBuf is empty"},
    {411, "SendBuf is empty"},
    {412, "Specified line number is out of message size"},
    {413, "Server returned error after sending STARTTLS"},
    {414, "SSL problem"},
    {415, "Failed to send data block"},
    {416, "The STARTTLS command is not supported by the server"},
    {417, "AUTH LOGIN is not supported by the server"},
    {418, "The mail was not sent within its time limit"},
    {419, "No receiver is configured for the mail"},
};

} // namespace

// Returns a string of its own rather than a pointer into the table, so the constructors can append
// the server's reply to it.
std::string ECSmtp::TextOf(int id)
{
    // 0 is the id that the description-only constructor leaves in m_id. Answering it before the
    // search keeps such an error from being described as undefined.
    if (id == 0)
        return {};
    const auto found = std::find_if(std::begin(kMailErrorTable), std::end(kMailErrorTable),
                                    [id](const TMailErrorText& entry) { return entry.id == id; });
    // For example, 205 gives "Undefined user password", while 299 has no row and gives "Undefined
    // error id".
    return found == std::end(kMailErrorTable) ? "Undefined error id" : found->text;
}

// Works on a copy, so the stored setting keeps its scrambled form and can be read again.
std::string MailPasswordOf(const std::string& stored)
{
    std::string password = stored;
    // The built-in default is not scrambled in the settings, so it must be returned as it stands;
    // running it through UnscrambleText would treat plain text as scrambled.
    if (password != kMailDefaultPassword)
        UnscrambleText(password.data(), static_cast<int>(password.size()));
    return password;
}
