#include "services/SmtpReply.h"

#include <gtest/gtest.h>

#include <string>

TEST(SmtpReply, FramingOfOneReply)
{
    struct Case
    {
        std::string bytes;
        bool complete;
        int code;
    };
    const Case cases[] = {
        {"220 ready\r\n", true, 220},
        {"250\r\n", true, 250},
        {"250-one\r\n250-two\r\n250 three\r\n", true, 250},
        {"250-one\r\n250-two\r\n", false, 0},
        {"250 ready", false, 0}, // no line end yet
        {"250 ready\r", false, 0},
        {"250-a\r\n554 no\r\n", true, 554}, // the final line gives the code
        {"hello\r\n220 ok\r\n", true, 220}, // a line without code is passed over
        {"25 x\r\n", false, 0},
        {"2500\r\n", false, 0}, // four digits are not a code and a blank
        {"25a ok\r\n", false, 0},
        {"\r\n\r\n", false, 0},
        {"221 bye\r\n250 late\r\n", true, 221}, // the first final line decides
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const TSmtpReplyScan scan = ScanSmtpReply(c.bytes);
        EXPECT_EQ(scan.complete, c.complete) << c.bytes;
        EXPECT_EQ(scan.code, c.code) << c.bytes;
    }
}

TEST(SmtpReply, KeywordsOffered)
{
    struct Case
    {
        std::string reply;
        std::string keyword;
        bool offered;
    };
    const std::string ehlo = "250-host\r\n250-AUTH LOGIN PLAIN\r\n250-STARTTLS\r\n250 8BITMIME\r\n";
    const Case cases[] = {
        {ehlo, "AUTH", true},
        {ehlo, "login", true},
        {ehlo, "PLAIN", true},
        {ehlo, "STARTTLS", true},
        {ehlo, "CRAM-MD5", false},
        {ehlo, "8BITMIME", true}, // the last line, ended by CR LF
        {"250-AUTH=LOGIN\r\n250 OK\r\n", "AUTH", true},
        {"250-AUTH=LOGIN\r\n250 OK\r\n", "LOGIN", true},
        {"250 AUTH CRAM-MD5X\r\n", "CRAM-MD5", false},
        {"250 XAUTH\r\n", "AUTH", false},
        {"AUTH \r\n", "AUTH", false}, // never at the very start
        {"250 AUTH", "AUTH", false},  // nothing after it
        {"250 AUTH\r", "AUTH", false},
        {"AUT", "AUTH", false},
        {ehlo, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmtpReplyOffers(c.reply, c.keyword), c.offered) << c.reply << " / " << c.keyword;
}
