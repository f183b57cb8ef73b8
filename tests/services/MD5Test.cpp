/*
 * Checks an MD5 digest object against known values and its behaviour when it is called in the
 * wrong order. The expected order is update, then finalize, then reading the digest; Md5Hex runs
 * it for one text, and the second test leaves it on purpose.
 */
#include "services/MD5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Md5Hex(const std::string& text)
{
    MD5 digest;
    digest.update(text.data(), text.size());
    digest.finalize();
    return digest.hex_digest();
}

} // namespace

TEST(MD5, KnownDigests)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Longer than one block, so the padding crosses into a second one.
    EXPECT_EQ(
        Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(MD5, MisuseAfterOrBeforeFinalizeChangesNothingAndSaysSo)
{
    MD5 digest;
    testing::internal::CaptureStderr();
    EXPECT_EQ(digest.hex_digest(), "");
    EXPECT_EQ(digest.raw_digest(), "");
    // The two early reads gave empty strings and must not have disturbed the state: the digest
    // below is that of plain "abc".
    digest.update("abc", 3);
    digest.finalize();
    digest.finalize();
    digest.update("more", 4);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(digest.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
    // The raw form is 16 bytes, half the length of the 32 hexadecimal digits.
    EXPECT_EQ(digest.raw_digest().size(), 16u);
    EXPECT_EQ(said, "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n"
                    "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n"
                    "MD5::finalize:  Already finalized this digest!\n"
                    "MD5::update:  Can't update a finalized digest!\n");
}
