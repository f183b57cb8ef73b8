// The sparse texts an order keeps: only written texts are held, and a text handed out for writing
// stays valid while others come and go.

#include "model/SparseTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SparseTextsTest, ReadingMakesNothingAndAnEmptyValueMakesNoText)
{
    CSparseTexts texts;
    EXPECT_EQ(texts.Get(3), "");
    texts.Set(5, "");
    EXPECT_EQ(texts.HeldCount(), 0);
    texts.Set(5, "E");
    texts.Set(5, "");
    EXPECT_EQ(texts.Get(5), "");
}

TEST(SparseTextsTest, AWrittenTextStaysWhereItIsWhileOthersAreAdded)
{
    CSparseTexts texts;
    std::string& middle = texts.Edit(10);
    // Before it, after it and at the head of the list.
    for (int which : {12, 11, 0, 20, 9})
        texts.Set(which, "T" + std::to_string(which));
    middle = "M";
    EXPECT_EQ(texts.Get(10), "M");
    for (int which : {0, 9, 11, 12, 20})
        EXPECT_EQ(texts.Get(which), "T" + std::to_string(which)) << which;
    EXPECT_EQ(texts.Get(13), "");
    EXPECT_EQ(texts.HeldCount(), 6);
}

TEST(SparseTextsTest, ACopyTakesTheSourcesTextsAndKeepsItsOwnInPlace)
{
    CSparseTexts source;
    source.Set(2, "S2");
    source.Edit(4); // empty: copied as none
    source.Set(7, "S7");
    CSparseTexts target;
    std::string& kept = target.Edit(7);
    target.Set(1, "T1");
    target = source;
    EXPECT_EQ(target.Get(1), "");
    EXPECT_EQ(target.Get(2), "S2");
    EXPECT_EQ(target.Get(4), "");
    EXPECT_EQ(&kept, &target.Get(7));
    EXPECT_EQ(kept, "S7");
    // The copy is deep.
    source.Set(2, "changed");
    EXPECT_EQ(target.Get(2), "S2");
    const CSparseTexts constructed(source);
    EXPECT_EQ(constructed.Get(2), "changed");
    EXPECT_EQ(constructed.HeldCount(), 2);
}

TEST(SparseTextsTest, DroppingEmptyTextsKeepsTheOthers)
{
    CSparseTexts texts;
    for (int which = 0; which < 21; ++which)
        texts.Edit(which);
    texts.Set(0, "first");
    texts.Set(15, "code");
    texts.Set(20, "last");
    texts.DropEmpty();
    EXPECT_EQ(texts.HeldCount(), 3);
    EXPECT_EQ(texts.Get(0), "first");
    EXPECT_EQ(texts.Get(15), "code");
    EXPECT_EQ(texts.Get(20), "last");
    texts.Set(3, "new");
    EXPECT_EQ(texts.Get(3), "new");
}

} // namespace
