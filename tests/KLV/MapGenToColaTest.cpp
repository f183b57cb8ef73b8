/*
 * These tests check a bounded cache that maps fixed-length sequences of 16-bit items to a cost and
 * drops the least recently used entry when full. Busca looks a key up and also yields its hash,
 * Inserta adds a key or replaces its cost, and Borra removes one. The key length has to be set
 * before keys are passed, since calls receive only a pointer to the items, and it also fixes the
 * capacity. The last test compares a long random run with a simple model built from a list and a
 * map, calling the cache's own consistency check after each step.
 */
#include "KLV/MapGenToCola.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <random>
#include <vector>

namespace {

using Key = std::vector<unsigned short>;

// Key number n of length 3, distinct for every n below 65536 x 65536.
Key KeyNumber(int n)
{
    // The low 16 bits go first and the high 16 bits second, so 65537 becomes {1, 1, 7}.
    return {static_cast<unsigned short>(n & 0xFFFF), static_cast<unsigned short>(n >> 16), 7};
}

// A hit is also a use: it makes the key the most recent one, so calling this in a test changes
// which key is evicted next. The cost is written only on a hit, and a miss leaves the caller's
// variable as it was.
bool Has(CMapGenToCola& cache, const Key& key, float* cost = nullptr)
{
    float found = 0.0f;
    unsigned hash = 0;
    const bool hit = cache.Busca(found, hash, key.data());
    if (hit && cost)
        *cost = found;
    return hit;
}

void Insert(CMapGenToCola& cache, const Key& key, float cost)
{
    cache.Inserta(key.data(), cost, 0, false);
}

TEST(MapGenToColaTest, HashIsTimes33PlusItem)
{
    for (int length = 0; length < 10; ++length) {
        Key key;
        std::uint32_t expected = 0;
        for (int i = 0; i < length; ++i) {
            // Large items make the hash exceed 32 bits from length 5 on, where the first item
            // alone contributes 65535 * 33^4. The expected value wraps in the same way because it
            // is a 32-bit unsigned.
            key.push_back(static_cast<unsigned short>(65535 - 977 * i));
            expected = expected * 33 + key.back();
        }
        EXPECT_EQ(CMapGenToCola::Hash(key.data(), length), expected) << length;
    }
    CMapGenToCola cache;
    cache.Inicializa(3);
    const Key key{1, 2, 3};
    float cost = 0.0f;
    unsigned hash = 0;
    // The cache is empty, so this look-up misses, yet it must still deliver the hash: (1 * 33 + 2)
    // * 33 + 3 = 1158.
    cache.Busca(cost, hash, key.data());
    EXPECT_EQ(hash, (1u * 33 + 2) * 33 + 3) << "a look-up hands its hash to the insertion";
}

TEST(MapGenToColaTest, EvictsTheLeastRecentlyInsertedOrFound)
{
    for (const bool touchFirst : {false, true}) {
        CMapGenToCola cache;
        cache.Inicializa(3);
        for (int n = 0; n < CMapGenToCola::kMaxEntries; ++n)
            Insert(cache, KeyNumber(n), static_cast<float>(n));
        ASSERT_EQ(cache.GetCount(), CMapGenToCola::kMaxEntries);
        if (touchFirst) {
            EXPECT_TRUE(Has(cache, KeyNumber(0))) << "a hit makes key 0 the last to go";
        }
        // One key more than the cache holds. Key 0 is the oldest and goes, unless the look-up
        // above refreshed it, in which case key 1 goes instead.
        Insert(cache, KeyNumber(CMapGenToCola::kMaxEntries), 1.0f);
        EXPECT_EQ(cache.GetCount(), CMapGenToCola::kMaxEntries);
        EXPECT_EQ(Has(cache, KeyNumber(0)), touchFirst);
        EXPECT_EQ(Has(cache, KeyNumber(1)), !touchFirst);
        EXPECT_TRUE(Has(cache, KeyNumber(CMapGenToCola::kMaxEntries)));
        EXPECT_TRUE(cache.Comprueba());
    }
}

// Long genes keep fewer entries, so the keys stay within their bound whatever the order count;
// past the length that fills the bound, fewer still: a gene of 20,000 orders rarely repeats.
TEST(MapGenToColaTest, LongKeysBoundTheEntriesByTheirItems)
{
    constexpr int kFull = static_cast<int>(CMapGenToCola::kFullKeyLength);
    constexpr int kLongLength = 23000;
    struct Case
    {
        int keyLength;
        int capacity;
    };
    // Up to kFull the capacity is the maximum, even for length 0. Beyond it the capacity falls
    // with about the square of the length: doubling kFull leaves 2501, roughly a quarter of the
    // 9992 at kFull + 1. It never reaches zero, as the key of 1 << 20 items still gets one place.
    for (const Case& c :
         {Case{0, CMapGenToCola::kMaxEntries}, Case{3, CMapGenToCola::kMaxEntries},
          Case{kFull, CMapGenToCola::kMaxEntries}, Case{kFull + 1, 9992}, Case{2 * kFull, 2501},
          Case{21333, 61}, Case{kLongLength, 53}, Case{1 << 20, 1}}) {
        CMapGenToCola cache;
        cache.Inicializa(c.keyLength);
        EXPECT_EQ(cache.GetCapacity(), c.capacity) << c.keyLength;
    }
    CMapGenToCola cache;
    cache.Inicializa(3);
    cache.SetKeyLength(kLongLength);
    ASSERT_EQ(cache.GetCapacity(), 53) << "a new key length sets the bound again";
    auto longKey = [](int n) {
        // The keys differ in their first item only; the other 22999 items are all 1.
        Key key(kLongLength, 1);
        key.front() = static_cast<unsigned short>(n);
        return key;
    };
    // Inserts 54 keys into 53 places, so just key 0 is evicted.
    for (int n = 0; n <= 53; ++n)
        Insert(cache, longKey(n), static_cast<float>(n));
    EXPECT_EQ(cache.GetCount(), 53);
    EXPECT_FALSE(Has(cache, longKey(0)));
    float cost = 0.0f;
    EXPECT_TRUE(Has(cache, longKey(53), &cost));
    EXPECT_EQ(cost, 53.0f);
    EXPECT_TRUE(cache.Comprueba());
}

TEST(MapGenToColaTest, InsertingAPresentSequenceKeepsTheCount)
{
    CMapGenToCola cache;
    cache.Inicializa(3);
    Insert(cache, KeyNumber(1), 5.0f);
    Insert(cache, KeyNumber(2), 6.0f);
    // The return value tells a new key from a present one: false means the key was already there
    // and only its cost changed, here from 5 to 4.
    EXPECT_FALSE(cache.Inserta(KeyNumber(1).data(), 4.0f, 0, false));
    EXPECT_EQ(cache.GetCount(), 2);
    float cost = 0.0f;
    EXPECT_TRUE(Has(cache, KeyNumber(1), &cost));
    EXPECT_EQ(cost, 4.0f);
}

TEST(MapGenToColaTest, EmptiedCacheMissesEverything)
{
    CMapGenToCola cache;
    cache.Inicializa(3);
    for (int n = 0; n < 50; ++n)
        Insert(cache, KeyNumber(n), 1.0f);
    cache.Vacia();
    EXPECT_EQ(cache.GetCount(), 0);
    for (int n = 0; n < 50; ++n)
        EXPECT_FALSE(Has(cache, KeyNumber(n))) << n;
    EXPECT_TRUE(cache.Comprueba());
    // Key 3 was in the cache before it was emptied, so this shows that an old key can come back.
    Insert(cache, KeyNumber(3), 2.0f);
    EXPECT_TRUE(Has(cache, KeyNumber(3)));

    // A new key length empties it too: old keys are shorter than the new ones.
    cache.SetKeyLength(4);
    EXPECT_EQ(cache.GetCount(), 0);
    // Begins with the same three items as KeyNumber(3), which was cached just before. An entry
    // left over from the shorter length could be mistaken for this key.
    const Key longer{3, 0, 7, 1};
    EXPECT_FALSE(Has(cache, longer));
    Insert(cache, longer, 1.0f);
    EXPECT_TRUE(Has(cache, longer));

    // A cache never set up misses and fills on the first insertion.
    CMapGenToCola fresh;
    fresh.SetKeyLength(3);
    EXPECT_FALSE(Has(fresh, KeyNumber(1)));
    // Removing from a cache that has no entries yet must report false and do no harm.
    EXPECT_FALSE(fresh.Borra(KeyNumber(1).data()));
    Insert(fresh, KeyNumber(1), 1.0f);
    EXPECT_TRUE(Has(fresh, KeyNumber(1)));
}

// A cache whose storage was given back at a search's end misses what it held and, should a
// search use it again, fills up to its bound as a fresh one does.
TEST(MapGenToColaTest, ReleasedCacheMissesAndFillsAgain)
{
    CMapGenToCola cache;
    cache.Inicializa(3);
    const int capacity = cache.GetCapacity();
    for (int n = 0; n < 50; ++n)
        Insert(cache, KeyNumber(n), 1.0f);
    cache.Libera();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_TRUE(cache.Comprueba());
    for (int n = 0; n < 50; ++n)
        EXPECT_FALSE(Has(cache, KeyNumber(n))) << n;
    EXPECT_FALSE(cache.Borra(KeyNumber(1).data()));
    // Inserts capacity + 1 keys, so the refilled cache has to evict key 0 once, which proves that
    // the bound survived the release.
    for (int n = 0; n <= capacity; ++n)
        Insert(cache, KeyNumber(n), static_cast<float>(n));
    EXPECT_EQ(cache.GetCount(), capacity);
    EXPECT_FALSE(Has(cache, KeyNumber(0)));
    float cost = 0.0f;
    EXPECT_TRUE(Has(cache, KeyNumber(capacity), &cost));
    EXPECT_EQ(cost, static_cast<float>(capacity));
    EXPECT_TRUE(cache.Comprueba());
}

// A random run against a plain model of the same bounded LRU map; the queue checks itself
// after every step.
TEST(MapGenToColaTest, RandomRunMatchesAModelAndStaysConsistent)
{
    CMapGenToCola cache;
    cache.Inicializa(3);
    std::list<int> order; // most recent first
    // Each key number maps to its cost and its position in the list. A std::list iterator stays
    // valid while other elements come and go, so a key can be moved or removed without a search.
    std::map<int, std::pair<float, std::list<int>::iterator>> model;
    auto touch = [&](int n) {
        order.erase(model[n].second);
        order.push_front(n);
        model[n].second = order.begin();
    };

    // The fixed seed makes a failing step repeatable with the same standard library.
    std::mt19937 random(45);
    // Just over the bound, so insertions keep evicting.
    std::uniform_int_distribution<int> keyOf(0, CMapGenToCola::kMaxEntries * 11 / 10);
    std::uniform_int_distribution<int> action(0, 999);
    for (int step = 0; step < 100000; ++step) {
        const int n = keyOf(random);
        const Key key = KeyNumber(n);
        const int what = action(random);
        const auto inModel = model.find(n);
        // Out of 1000 action values, 500 are look-ups, 490 insertions and 10 removals, so the
        // cache fills up and stays nearly full.
        if (what < 500) {
            float cost = 0.0f;
            ASSERT_EQ(Has(cache, key, &cost), inModel != model.end()) << step;
            if (inModel != model.end()) {
                ASSERT_EQ(cost, inModel->second.first) << step;
                // Mirrors the cache, where a hit makes the key the most recent.
                touch(n);
            }
        } else if (what < 990) {
            const auto cost = static_cast<float>(step);
            ASSERT_EQ(cache.Inserta(key.data(), cost, 0, false), inModel == model.end()) << step;
            if (inModel != model.end()) {
                inModel->second.first = cost;
            } else {
                if (static_cast<int>(model.size()) == CMapGenToCola::kMaxEntries) {
                    // The map entry goes first because the key to erase is read from the back of
                    // the list.
                    model.erase(order.back());
                    order.pop_back();
                }
                order.push_front(n);
                model[n] = {cost, order.begin()};
            }
        } else {
            ASSERT_EQ(cache.Borra(key.data()), inModel != model.end()) << step;
            if (inModel != model.end()) {
                order.erase(inModel->second.second);
                model.erase(inModel);
            }
        }
        if (step == 70000) { // once, after the cache has been full for a long time
            cache.Vacia();
            model.clear();
            order.clear();
        }
        ASSERT_EQ(cache.GetCount(), static_cast<int>(model.size())) << step;
        ASSERT_TRUE(cache.Comprueba()) << step;
    }
}

} // namespace
