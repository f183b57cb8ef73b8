/*
 * Checks the sequence file functions from both ends: what is written is compared byte by byte, and
 * what is read back is compared with the items. Hand-made byte strings then stand in for damaged
 * files, which must be refused without touching the caller's items. The last test decodes from
 * memory, where trailing data is allowed, unlike in a file of its own.
 */
#include "optimiser/SolutionSequence.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Items = std::vector<unsigned short>;
using trv::test::TempFolder;
using trv::test::WriteFileBytes;
} // namespace

// The bytes are the layout a plan file stores: 0, the count, then the items, little-endian.
TEST(SolutionSequenceTest, AFileRoundTripsInItsLayout)
{
    TempFolder folder;
    const std::string path = (folder.Path() / "plan.seq").string();
    // 258 is 0x0102 and comes out as the bytes 02 01, which shows the byte order; 65535 is the
    // largest item 16 bits can hold.
    const Items items{3, 0, 65535, 258};
    ASSERT_TRUE(WriteSolutionSequenceFile(path, items.data(), 4));
    // The length is given because the text holds zero bytes: 8 of header plus 4 items of 2 bytes
    // make 16.
    EXPECT_EQ(trv::test::ReadFileBytes(path),
              std::string("\0\0\0\0\4\0\0\0\3\0\0\0\xFF\xFF\x02\x01", 16));
    Items read;
    ASSERT_TRUE(ReadSolutionSequenceFile(path, read));
    EXPECT_EQ(read, items);

    // Both empty forms: the 8-byte one of earlier plans and the reserved word alone.
    ASSERT_TRUE(WriteSolutionSequenceFile(path, nullptr, 0));
    // Filled beforehand, so an empty result proves that reading cleared it.
    read = {1};
    ASSERT_TRUE(ReadSolutionSequenceFile(path, read));
    EXPECT_TRUE(read.empty());
    ASSERT_TRUE(WriteNoSolutionSequenceFile(path));
    EXPECT_EQ(trv::test::ReadFileBytes(path), std::string(4, '\0'));
    read = {1};
    ASSERT_TRUE(ReadSolutionSequenceFile(path, read));
    EXPECT_TRUE(read.empty());
}

TEST(SolutionSequenceTest, RefusedFilesLeaveTheItemsAlone)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // A count of 3 calls for 6 bytes of items; the cases below supply 4 and 7.
    const std::string header3("\0\0\0\0\3\0\0\0", 8);
    const Case cases[] = {
        {"short body", header3 + std::string("\1\0\2\0", 4)},
        {"count beyond the body", std::string("\0\0\0\0\x10\0\0\0", 8)},
        {"bytes after the items", header3 + std::string("\1\0\2\0\3\0\4", 7)},
        {"negative count", std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8)},
        {"count above 16-bit items", std::string("\0\0\0\0\x01\0\x01\0", 8)},
        {"leading word not 0", std::string("\1\0\0\0\0\0\0\0", 8)},
        {"short header", std::string("\0\0\0\0\0", 5)},
        {"reserved word and half a count", std::string("\0\0\0\0\0\0", 6)},
        {"reserved word not 0 alone", std::string("\1\0\0\0", 4)},
        {"empty", ""},
    };
    TempFolder folder;
    const std::string path = (folder.Path() / "plan.seq").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.bytes);
        Items items{9, 8};
        EXPECT_FALSE(ReadSolutionSequenceFile(path, items));
        EXPECT_EQ(items, (Items{9, 8}));
    }
    Items items{9};
    EXPECT_FALSE(ReadSolutionSequenceFile((folder.Path() / "missing.seq").string(), items));
    EXPECT_EQ(items, Items{9});
}

// Inside a plan file the sequence is followed by other data: the decoder says where it ends.
TEST(SolutionSequenceTest, DecodingTellsTheBytesTheSequenceTakes)
{
    const Items items{5, 6};
    std::vector<unsigned char> bytes = EncodeSolutionSequence(items.data(), 2);
    bytes.push_back(0xAB);
    Items read;
    // 8 bytes of header and 2 items of 2 bytes make 12; the 13th byte, 0xAB, is not counted.
    EXPECT_EQ(DecodeSolutionSequence(bytes.data(), bytes.size(), read), 12u);
    EXPECT_EQ(read, items);
}
