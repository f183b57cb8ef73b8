#include "KLV/TextScan.h"

#include <gtest/gtest.h>

#include <string>

// Texts of every length up to three words, with the searched character at every position (the
// word reads, the short texts and the last overlapping word all see it) and nowhere.
TEST(TextScanTest, ContainsAnyOfSeesEveryPositionOfEveryLength)
{
    for (std::size_t size = 0; size <= 24; ++size) {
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
    // Bytes above 127 neither match nor hide a match.
    EXPECT_FALSE(trv::scan::ContainsAnyOf("\xc3\xa9\xff\x80", ';'));
    EXPECT_TRUE(trv::scan::ContainsAnyOf("\xc3\xa9\xff\x80\xc3\xa9\xff\x80;", ';'));
}
