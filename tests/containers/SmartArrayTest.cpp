/*
 * Exercises the growable array templates through their public calls and checks the results against
 * values worked out by hand or against a std::vector put through the same steps. Growth is watched
 * through the capacity, which shows when a new block was taken and how large it is. Ownership is
 * watched through objects that log their destruction in a static map, which the fixture empties
 * before its tests. The sorting cases use records whose second field takes no part in the
 * comparison, so the order of equal elements can be seen.
 */
#include "containers/SmartArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Objects that record how often each of them was destroyed.
struct Counted
{
    // Keyed by id, not by address, so two objects that were given the same id in turn add up to 2.
    // It is static and outlives the arrays, which lets a test read the counts after an array is
    // gone.
    static inline std::map<int, int> destructions;
    int id;
    explicit Counted(int idIn) : id(idIn) {}
    ~Counted() { ++destructions[id]; }
};

int Destructions(int id)
{
    // Looks up with find because operator[] would insert a zero entry, and one test requires the
    // map to be empty.
    auto found = Counted::destructions.find(id);
    return found == Counted::destructions.end() ? 0 : found->second;
}

class OwningArrayTest : public ::testing::Test
{
  protected:
    // The map is shared by the whole process; without the clear, counts from an earlier test would
    // be added to this one's.
    void SetUp() override { Counted::destructions.clear(); }

    // Hands over new objects with ids 0 to count - 1. In an array that was empty before, id and
    // index agree.
    static void Fill(CSmartPtrArray<Counted>& array, int count)
    {
        for (int id = 0; id < count; ++id)
            array.Add(new Counted(id));
    }
};

TEST(SmartArrayGrowth, FirstBlockHoldsTheRequestOrTheStep)
{
    CSmartIntArray exact;
    // Without a step the first block is as large as the request: 7 elements, capacity 7.
    exact.SetSize(7);
    EXPECT_EQ(exact.GetCapacity(), 7);

    CSmartIntArray stepped;
    // The request of 3 is below the step of 10, so the step sets the block size. The size stays 3,
    // and the new elements read as 0.
    stepped.SetSize(3, 10);
    EXPECT_EQ(stepped.GetCapacity(), 10);
    EXPECT_EQ(stepped.GetSize(), 3);
    EXPECT_EQ(stepped[2], 0);
}

TEST(SmartArrayGrowth, StepIsHalfTheCountAtLeast4AndAtLeastTheGrowBy)
{
    struct Case
    {
        int fullCount;
        int growBy;
        int expectedStep;
    };
    // The step is the largest of count / 2, 4 and growBy. 9 / 2 gives 4 and 10 / 2 gives 5, so the
    // minimum stops mattering at 10. With a growBy of 500, a count of 100 grows by 500, but 2000
    // grows by its half, 1000.
    const Case cases[] = {{1, 0, 4},          {9, 0, 4},       {10, 0, 5},       {9000, 0, 4500},
                          {100000, 0, 50000}, {100, 500, 500}, {2000, 500, 1000}};
    for (const Case& c : cases) {
        CSmartIntArray array;
        array.SetSize(c.fullCount);
        // The growBy is set in a second call of the same size. Given in the first call, 500 would
        // have made the first block 500 long for a count of 100, and the array would not be full.
        array.SetSize(c.fullCount, c.growBy);
        ASSERT_EQ(array.GetCapacity(), c.fullCount);
        array.Add(1);
        EXPECT_EQ(array.GetCapacity(), c.fullCount + c.expectedStep) << "full at " << c.fullCount;
    }
}

TEST(SmartArrayGrowth, AddingOneAtATimeIsAmortised)
{
    CSmartIntArray array;
    std::vector<int> capacities;
    for (int value = 0; value < 200000; ++value) {
        const int before = array.GetCapacity();
        const int countBefore = array.GetSize();
        array.Add(value);
        if (array.GetCapacity() != before) {
            // The first block holds the single element requested. Later ones add half the count
            // taken before the Add, or 4 if that is more.
            const int expected = before == 0 ? 1 : before + std::max(countBefore / 2, 4);
            ASSERT_EQ(array.GetCapacity(), expected) << "full at " << countBefore;
            capacities.push_back(array.GetCapacity());
        }
    }
    // Geometric growth: a few dozen blocks for 200,000 elements, not hundreds.
    EXPECT_LT(capacities.size(), 40u);
    // From 1 the minimum of 4 applies three times, since 1 / 2, 5 / 2 and 9 / 2 are at most 4.
    // After 13 the half takes over with 6.
    EXPECT_EQ(std::vector<int>(capacities.begin(), capacities.begin() + 4),
              (std::vector<int>{1, 5, 9, 13}));
    // Values equal their indices, so an element lost or misplaced in one of the moves to a new
    // block shows here.
    for (int i = 0; i < array.GetSize(); ++i)
        ASSERT_EQ(array[i], i);
}

TEST(SmartArrayGrowth, StringsSurviveGrowthInsertionAndRemoval)
{
    CSmartStringArray array;
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        // Long enough to live on the heap, so a byte-copied string would dangle.
        std::string text = "element number " + std::to_string(i) + " with a long tail";
        array.Add(text);
        expected.push_back(text);
    }
    // From here on each change is repeated on the vector. The counts run 2000, 2001 after the
    // insertion, 1998 after the removal and 1500 after the cut.
    array.InsertAt(5, "inserted");
    expected.insert(expected.begin() + 5, "inserted");
    // The second argument is a count, whereas erase takes an end position, hence 10 + 3 = 13
    // there.
    array.RemoveAt(10, 3);
    expected.erase(expected.begin() + 10, expected.begin() + 13);
    array.SetSize(1500);
    expected.resize(1500);
    // Gives up the spare capacity, which moves the strings once more, this time into a smaller
    // block.
    array.FreeExtra();
    EXPECT_EQ(array.GetCapacity(), 1500);
    // Must stop the test on a mismatch, because std::equal below reads as many expected elements
    // as the array has.
    ASSERT_EQ(array.GetSize(), 1500);
    EXPECT_TRUE(std::equal(array.begin(), array.end(), expected.begin()));
}

TEST(SmartArrayGrowth, ElementPassedFromTheSameArraySurvivesGrowth)
{
    CSmartStringArray array;
    array.Add("first element, long enough to be on the heap");
    for (int round = 0; round < 50; ++round) {
        // The argument is an element of the array being changed. When the call needs a new block,
        // the text has to be taken before the old element goes away.
        array.Add(array[0]);
        array.InsertAt(0, array[array.GetSize() - 1]);
        // Writing two past the end leaves two empty strings before the new element, which the
        // check below skips. A round thus adds 1 + 1 + 3 = 5 elements.
        array.SetAtGrow(array.GetSize() + 2, array[1]);
    }
    for (const std::string& text : array) {
        if (!text.empty()) {
            EXPECT_EQ(text, "first element, long enough to be on the heap");
        }
    }
}

TEST_F(OwningArrayTest, DeletesEachObjectExactlyOnce)
{
    {
        // The inner scope ends the array's life before the final counts are read.
        CSmartPtrArray<Counted> array;
        Fill(array, 10);

        array.RemoveAt(3); // 3
        EXPECT_EQ(Destructions(3), 1);
        EXPECT_EQ(array.GetSize(), 9);
        EXPECT_EQ(array[3]->id, 4);

        array.SetSize(6); // 7, 8, 9
        for (int id : {7, 8, 9})
            EXPECT_EQ(Destructions(id), 1) << id;

        array.InsertAt(1, new Counted(100));
        array.Add(nullptr);   // a null slot is skipped
        array.RemoveAt(0, 2); // 0 and 100
        EXPECT_EQ(Destructions(0), 1);
        EXPECT_EQ(Destructions(100), 1);

        // Size zero also gives back the block, so the capacity is 0 and begin() is null.
        array.SetSize(0); // 1, 2, 4, 5, 6
        EXPECT_EQ(array.GetCapacity(), 0);
        EXPECT_EQ(array.begin(), nullptr);

        // Reuses ids 0 to 2 on an array that has released its block. Their counts therefore end at
        // 2, one from the removals above and one from the destructor.
        Fill(array, 3); // 0, 1, 2 again
    }
    // Destruction deleted the last three; nothing was deleted twice.
    for (int id = 0; id < 10; ++id)
        EXPECT_EQ(Destructions(id), id <= 2 ? 2 : 1) << id;
    EXPECT_EQ(Destructions(100), 1);
}

TEST_F(OwningArrayTest, MoveAssignmentDeletesTheTargetsObjectsOnly)
{
    CSmartPtrArray<Counted> target;
    target.Add(new Counted(1));
    CSmartPtrArray<Counted> source;
    source.Add(new Counted(2));
    target = std::move(source);
    // The target's old object goes at the assignment, while the object taken over stays alive. The
    // source ends empty, so its destructor has nothing to delete.
    EXPECT_EQ(Destructions(1), 1);
    EXPECT_EQ(Destructions(2), 0);
    ASSERT_EQ(target.GetSize(), 1);
    EXPECT_EQ(target[0]->id, 2);
    EXPECT_EQ(source.GetSize(), 0);
}

TEST_F(OwningArrayTest, CopyIntoAPlainPointerArrayLeavesOwnershipAlone)
{
    CSmartPtrArray<Counted> owner;
    Fill(owner, 4);
    {
        // The base template with plain pointers does not delete what they point to.
        CSmartArray<Counted*, Counted*, 0, 0> view;
        view.Copy(owner);
        view.Append(owner);
        EXPECT_EQ(view.GetSize(), 8);
        // Index 5 is the second pointer of the appended half: 4 from the copy, then index 1.
        EXPECT_EQ(view[5], owner[1]);
        // Drops seven pointers here and the last one when the view goes out of scope; neither may
        // destroy an object.
        view.SetSize(1);
    }
    // Checked while the owner still lives, since its own destructor will delete the four objects.
    EXPECT_TRUE(Counted::destructions.empty());
}

TEST(SmartArrayAdding, InsertBeyondTheEndValueInitialisesTheGap)
{
    CSmartIntArray array;
    array.Add(9);
    // With one element the index is 4, so positions 1 to 3 are created as zeros.
    array.InsertAt(array.GetSize() + 3, 7);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{9, 0, 0, 0, 7}));

    // The third argument is a repeat count: two fives go in at index 1.
    array.InsertAt(1, 5, 2);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()),
              (std::vector<int>{9, 5, 5, 0, 0, 0, 7}));
}

struct Keyed
{
    // Both comparisons look at the key alone. The text serves as a label that tells equal records
    // apart.
    int key;
    std::string text;
    auto operator<=>(const Keyed& other) const { return key <=> other.key; }
    // Has to be written out, since a <=> that is not defaulted does not supply ==.
    bool operator==(const Keyed& other) const { return key == other.key; }
};

TEST(SmartArrayAdding, AddSortedPutsARepeatBeforeItsEqual)
{
    CSmartSortedWordArray words;
    for (unsigned short value : {5, 1, 3, 9, 3, 7})
        words.AddSorted(value);
    EXPECT_EQ(std::vector<unsigned short>(words.begin(), words.end()),
              (std::vector<unsigned short>{1, 3, 3, 5, 7, 9}));
    // The binary search meets the 3 at index 2 first: the repeat goes there, before it.
    EXPECT_EQ(words.AddSorted(3), 2);
    // The array now holds seven words, 1 3 3 3 5 7 9, so the 9 sits at index 6 and is pushed to 7.
    EXPECT_EQ(words.AddSorted(9), 6); // before the 9 already there
    EXPECT_EQ(words.AddSorted(0), 0);

    // Records ordered by key only show which of two equals comes first.
    CSmartArray<Keyed, const Keyed&, 1, 0> records;
    records.AddSorted({1, "one"});
    records.AddSorted({3, "old"});
    records.AddSorted({5, "five"});
    // The search meets the old record with key 3 at index 1, and the new one takes that place.
    EXPECT_EQ(records.AddSorted({3, "new"}), 1);
    EXPECT_EQ(records[1].text, "new");
    EXPECT_EQ(records[2].text, "old");

    // Strings are inserted in case-counting order, repeats kept.
    CSmartSortStringArray texts;
    // Capitals have lower character codes than small letters, which puts "C" ahead of "a".
    for (const char* text : {"b", "a", "C", "b"})
        texts.AddSorted(text);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()),
              (std::vector<std::string>{"C", "a", "b", "b"}));
}

TEST(SmartArrayAdding, NoRepeatStringArrayIgnoresCase)
{
    CSmartSortNoRepeatStringArray array;
    // AddUnique returns the index of the match, or of the new element if there is none. New
    // elements go to the end here: the indices 0, 1 and 2 are the order of arrival.
    EXPECT_EQ(array.AddUnique("ñandú"), 0);
    EXPECT_EQ(array.AddUnique("Lisboa"), 1);
    EXPECT_EQ(array.AddUnique("ÑANDÚ"), 0);
    EXPECT_EQ(array.AddUnique("LISBOA"), 1);
    EXPECT_EQ(array.AddUnique("nandu"), 2); // other letters, not another case
    EXPECT_EQ(array.GetSize(), 3);
    // A repeat in another case leaves the first spelling in place.
    EXPECT_EQ(array[0], "ñandú");
    EXPECT_EQ(array.Find("ÑandÚ"), 0);
    EXPECT_EQ(array.FindFrom(-1, "LISBOA"), -1); // FindFrom counts case
    // The start index itself is searched: from 1 the string at 1 is found, from 2 it is missed.
    EXPECT_EQ(array.FindFrom(1, "Lisboa"), 1);
    EXPECT_EQ(array.FindFrom(2, "Lisboa"), -1);
}

TEST(SmartArrayAdding, PlainArraysFindByEquality)
{
    CSmartIntArray numbers;
    for (int value : {4, 8, 15})
        numbers.Add(value);
    EXPECT_EQ(numbers.Find(15), 2);
    EXPECT_EQ(numbers.Find(16), -1);
    // A value already present gives its index and adds nothing, so 16 then lands at index 3.
    EXPECT_EQ(numbers.AddUnique(8), 1);
    EXPECT_EQ(numbers.AddUnique(16), 3);

    CSmartNoRepeatIntArray unique;
    for (int value : {3, 1, 3, 2, 1})
        unique.AddUnique(value);
    EXPECT_EQ(std::vector<int>(unique.begin(), unique.end()), (std::vector<int>{3, 1, 2}));

    // Both variables hold 0, so a search that compared the values pointed to would wrongly match
    // &b.
    int a = 0, b = 0;
    CSmartArray<int*, int*, 0, 0> pointers;
    pointers.Add(&a);
    EXPECT_EQ(pointers.Find(&b), -1);
    EXPECT_EQ(pointers.Find(&a), 0);
}

// Counts the comparisons the sort makes.
class CountingKeyedArray : public CSmartArray<Keyed, const Keyed&, 1, 0>
{
  public:
    // Sort calls this virtual function, so the override sees its comparisons; the result still
    // comes from the base class.
    int Compare(const Keyed& a, const Keyed& b) const override
    {
        ++comparisons;
        return CSmartArray::Compare(a, b);
    }
    // Mutable because Compare is const.
    mutable long long comparisons = 0;
};

// The construction heuristics sort every order of a plan: tens of thousands of elements, so a
// quadratic sort would dominate their start.
TEST(SmartArraySort, SortIsStableAndTakesAboutNLogNComparisons)
{
    constexpr int count = 20000;
    CountingKeyedArray array;
    // Indices 0, 1 and 2 all give key 6666, index 3 gives 6665. The text records the order of
    // arrival.
    for (int i = 0; i < count; ++i)
        array.Add({(count - i) / 3, std::to_string(i)}); // descending, three of each key
    array.Sort();
    for (int i = 1; i < count; ++i) {
        ASSERT_LE(array[i - 1].key, array[i].key) << i;
        // The texts are compared as numbers, since "10" sorts before "9" as a string.
        if (array[i - 1].key == array[i].key)
            ASSERT_LT(std::stoi(array[i - 1].text), std::stoi(array[i].text)) << i;
    }
    // The bound is 2 * 20000 * 15 = 600,000, with log2 of 20,000 rounded up from about 14.3.
    EXPECT_LT(array.comparisons, 2LL * count * 15); // 2 n log2 n; a bubble sort needs ~n²/2
}

TEST(SmartArraySort, StringArraysSortIgnoringCaseAndStably)
{
    CSmartStringArray array;
    // Pairs that differ only in case keep their order of arrival: "ALFA" was added before "alfa",
    // but "beta" before "Beta". The accented words come after the b's.
    for (const char* text : {"beta", "Álamo", "ALFA", "alfa", "Beta", "álamo"})
        array.Add(text);
    array.Sort();
    EXPECT_EQ(std::vector<std::string>(array.begin(), array.end()),
              (std::vector<std::string>{"ALFA", "alfa", "beta", "Beta", "Álamo", "álamo"}));
}

TEST(SmartArraySort, QuickSortMatchesTheStandardSortAndCopesWithSortedInput)
{
    // A fixed seed gives the same strings in each run.
    std::mt19937 random(7);
    CSmartStringArray array;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        // 5000 strings share 1000 numbers, so there are many repeats. The mixed suffixes show that
        // case counts: "7B" comes before "7a".
        std::string text = std::to_string(random() % 1000) + (i % 2 ? "a" : "B");
        array.Add(text);
        expected.push_back(text);
    }
    // The upper bound is the last index, not one past it.
    array.QuickSort(0, array.GetSize() - 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(std::equal(array.begin(), array.end(), expected.begin()));

    // Already sorted input, the slow and deep case of a first-element pivot.
    CSmartStringArray sorted;
    // Starting at 1000000 keeps all numbers at seven digits, so their text order is their numeric
    // order.
    for (int i = 0; i < 20000; ++i)
        sorted.Add(std::to_string(1000000 + i));
    sorted.QuickSort(0, sorted.GetSize() - 1);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

TEST(SmartArrayCopy, CopyConstructsOrReleasesTheDifference)
{
    CSmartStringArray longer;
    for (const char* text : {"one", "two", "three", "four"})
        longer.Add(text);
    CSmartStringArray target;
    target.SetSize(1, 10); // spare capacity for the copy
    // One string is overwritten and three are constructed in spare capacity, so the block stays at
    // 10.
    target.Copy(longer);
    EXPECT_EQ(target.GetCapacity(), 10);
    EXPECT_EQ(std::vector<std::string>(target.begin(), target.end()),
              std::vector<std::string>(longer.begin(), longer.end()));

    CSmartStringArray shorter;
    shorter.Add("only");
    // Going from four strings to one has to release the three left over.
    target.Copy(shorter);
    ASSERT_EQ(target.GetSize(), 1);
    EXPECT_EQ(target[0], "only");

    // Append returns the index of the first element added, which is the old size.
    EXPECT_EQ(target.Append(longer), 1);
    // The array is its own source, so it must append the five elements it had at the start, even
    // if it grows on the way.
    EXPECT_EQ(target.Append(target), 5);
    EXPECT_EQ(target.GetSize(), 10);
    EXPECT_EQ(target[9], "four");

    CSmartStringArray copied(target);
    EXPECT_EQ(copied.GetSize(), 10);
    EXPECT_EQ(copied[5], "only");
}

} // namespace
