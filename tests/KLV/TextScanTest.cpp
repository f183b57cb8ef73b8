#include "KLV/TextScan.h"

#include <gtest/gtest.h>

#include <string>

// Texts of every length up to two and a half blocks, with the searched character at every
// position (the block reads, the overlapping reads of short texts and the last overlapping block
// all see it) and nowhere.
TEST(TextScanTest, ContainsAnyOfSeesEveryPositionOfEveryLength)
{
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::string plain(size, 'a');
        EXPECT_FALSE(trv::scan::ContainsAnyOf(plain, ';', '"', '\n')) << size;
        for (std::size_t at = 0; at < size; ++at) {
            for (const char found : {';', '"', '\n'}) {
                std::string text = plain;
                text[at] = found;
                EXPECT_TRUE(trv::scan::ContainsAnyOf(text, ';', '"', '\n')) << size << " " << at;
                EXPECT_FALSE(trv::scan::ContainsAnyOf(text, '#')) << size << " " << at;
            }
        }
    }
    // The bytes beyond a short text are never read as its own: a view inside a longer one.
    const std::string longer = "abc;";
    EXPECT_FALSE(trv::scan::ContainsAnyOf(std::string_view(longer).substr(0, 3), ';'));
    const std::string wider = std::string(17, 'a') + ";";
    EXPECT_FALSE(trv::scan::ContainsAnyOf(std::string_view(wider).substr(0, 17), ';'));
    // Bytes above 127 neither match nor hide a match.
    EXPECT_FALSE(trv::scan::ContainsAnyOf("\xc3\xa9\xff\x80", ';'));
    EXPECT_TRUE(trv::scan::ContainsAnyOf("\xc3\xa9\xff\x80\xc3\xa9\xff\x80;", ';'));
}

// Texts of every length up to two and a half blocks against themselves, against a copy with one
// byte changed at every position, and against a text one byte longer.
TEST(TextScanTest, SameTextSeesEveryDifferingPositionOfEveryLength)
{
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string text;
        for (std::size_t at = 0; at < size; ++at)
            text += static_cast<char>('a' + at % 26);
        EXPECT_TRUE(trv::scan::SameText(text, std::string(text))) << size;
        EXPECT_FALSE(trv::scan::SameText(text, text + "a")) << size;
        for (std::size_t at = 0; at < size; ++at) {
            std::string other = text;
            other[at] = '\xe9';
            EXPECT_FALSE(trv::scan::SameText(text, other)) << size << " " << at;
        }
    }
    // Only the bytes of the views count, not what follows them.
    EXPECT_TRUE(trv::scan::SameText(std::string_view("abc;").substr(0, 3), "abc"));
}
