/*
 * Checks the texts and numbers an ECSmtp error carries: built from an id, built from a text, and
 * for the ids listed as raised by the client's code. The first test pins each text word for word,
 * so rewording or renumbering one needs the same change in its table. The last test mainly asks
 * that an id has a text other than the fallback.
 */
#include "document/MailClient.h"
#include "services/Smtp.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(MailErrors, EveryIdDescribesItselfWithItsText)
{
    // The order of the rows plays no part. 0 expects the empty text, while 999 and -1 are ids
    // without a text of their own and expect the fallback.
    const std::pair<int, const char*> table[] = {
        {0, ""},
        {100, "Unable to initialise winsock2"},
        {101, "Wrong version of the winsock2"},
        {102, "Function send() failed"},
        {103, "Function recv() failed"},
        {104, "Function connect failed"},
        {105, "Unable to determine remote server"},
        {106, "Invalid winsock2 socket"},
        {107, "Function hostname() failed"},
        {108, "Function ioctlsocket() failed"},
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
        {109, "The mail server refused the connection or cannot be reached"},
        {403, "The mail server did not accept the connection in time"},
        {418, "The mail was not sent within its time limit"},
        {419, "No receiver is configured for the mail"},
        {999, "Undefined error id"},
        {-1, "Undefined error id"},
    };
    for (const auto& [id, text] : table) {
        const ECSmtp error(id);
        EXPECT_EQ(error.Describe(), text) << id;
        // The number stays as given even when the text falls back: 999 is still reported as 999,
        // not as 0.
        EXPECT_EQ(error.GetErrorNum(), id);
    }
}

TEST(MailErrors, TheTextFormDescribesItselfWithItsText)
{
    try {
        throw ECSmtp("the plan could not be saved");
    } catch (const ECSmtp& error) {
        EXPECT_EQ(error.Describe(), "the plan could not be saved");
        // An error built from a text alone reports 0, the number whose own text is empty, so
        // Describe() must return the given text rather than look one up by number.
        EXPECT_EQ(error.GetErrorNum(), 0);
    }
}

TEST(MailErrors, EveryErrorTheClientRaisesHasAText)
{
    // The ids of the client's code besides those of its command table.
    std::vector<int> ids = {102, 103, 104, 105, 106, 107, 108, 109, 201, 203, 204, 205, 207,
                            208, 209, 400, 403, 404, 405, 408, 409, 414, 416, 417, 418};
    // Counts up from 0 until FindCommand gives null, so a gap in the numbers would end the check
    // early: were 5 missing, the error ids of 6 and above would go untested.
    for (int number = 0; const TSmtpCommand* command = CSmtp::FindCommand(number); ++number)
        ids.push_back(command->errorId);
    for (const int id : ids)
        EXPECT_NE(ECSmtp::TextOf(id), "Undefined error id") << id;
    // A server reply given with the id follows the id's text after a colon and a space.
    EXPECT_EQ(ECSmtp(309, "550 5.1.2 no such domain").Describe(),
              "Server returned error after sending RCPT TO: 550 5.1.2 no such domain");
}
