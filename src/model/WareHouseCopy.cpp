/*
 * Lets orders that carry equal warehouses share one object. The content of a warehouse is written
 * into a byte string, and one map for the whole process leads from that string to the shared copy.
 * An order starts on the shared empty warehouse, gets its own copy when it is edited or assigned
 * something it cannot share, and can give that copy up after a stage. Own copies are stamped from
 * a global counter, so OpenStage must come before the edits and ShareSince, with its result, after
 * them.
 */
#include "model/WareHouseCopy.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace {

// A new field of these must join the key below: equal keys share one copy.
#if defined(__GLIBCXX__) && defined(__x86_64__)
static_assert(sizeof(CWareHouse) == 736 && sizeof(TLocationData) == 480 &&
                  sizeof(TProductWareHouse) == 112 && sizeof(CTimeTable) == 48 &&
                  sizeof(TGeoCoordinate) == 56,
              "a field was added: add it to WareHouseContentKey");
#endif

// Appends raw bytes, so equality is bitwise: 0.0 and -0.0 give different keys. Lists go in with
// their length first.
class CKey
{
  public:
    template <typename T> void Bits(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_text.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Text(const std::string& text)
    {
        // The length keeps neighbouring texts apart: "ab" then "c" would otherwise give the same
        // bytes as "a" then "bc".
        Bits(text.size());
        m_text += text;
    }
    void Date(const trv::OleDate& date)
    {
        Bits(date.GetValue());
        Bits(static_cast<int>(date.GetStatus()));
    }
    template <typename Array> void Elements(const Array& array)
    {
        Bits(array.GetSize());
        for (int i = 0; i < array.GetSize(); ++i)
            Bits(array[i]);
    }
    template <typename T> void Vector(const std::vector<T>& values)
    {
        Bits(values.size());
        m_text.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    void Hours(const CTimeTable& hours)
    {
        Elements(hours);
        Bits(hours.firstDay);
        Bits(hours.lastDay);
        Bits(hours.weekDayMask);
    }
    void Requirements(const TRequirementValues& values);
    void Location(const TLocationData& location);
    void Product(const TProductWareHouse& product);

    std::string Take() { return std::move(m_text); }

  private:
    std::string m_text;
};

void CKey::Requirements(const TRequirementValues& values)
{
    Bits(values.GetCount());
    for (int i = 0; i < values.GetCount(); ++i) {
        const TRequirementSlot& slot = values.GetSlot(i);
        Bits(slot.index());
        if (const int32_t* number = std::get_if<int32_t>(&slot)) {
            Bits(*number);
        } else if (const auto& set = std::get<1>(slot)) {
            Bits(set->GetSize());
            for (int k = 0; k < set->GetSize(); ++k)
                Text((*set)[k]);
        } else {
            // Stands where the size would, so a slot without a set differs from one with an empty
            // set, which writes 0.
            Bits(-1);
        }
    }
}

void CKey::Location(const TLocationData& location)
{
    for (int32_t number :
         {location.reference, location.streetNumber, location.country, location.serviceMinutes,
          location.parkingMinutes, location.cleaningMinutes, location.productChangeMinutes,
          location.nodeIndex, location.cluster, location.codeIndex, location.cityIndex})
        Bits(number);
    for (const std::string* text :
         {&location.id, &location.code, &location.name, &location.city, &location.postcode,
          &location.suburb, &location.street, &location.feedbackCode, &location.nodeCode,
          &location.phoneNumber})
        Text(*text);
    const TGeoCoordinate& point = location.coordinates;
    Bits(point.kind);
    Bits(point.form);
    for (double value : {point.X, point.Y, point.Z, point.longitude, point.latitude, point.height})
        Bits(value);
    Bits(location.deliveryWindow);
    Hours(location.openingHours);
}

void CKey::Product(const TProductWareHouse& product)
{
    Text(product.code);
    Text(product.name);
    Bits(product.productIndex);
    Bits(product.cost);
    Bits(product.stock);
    Bits(product.reserved);
    Bits(product.loadingSpeed);
    Bits(product.reservedWords);
}

// The shared copies by content, never freed.
class CSharedCopies
{
  public:
    static CSharedCopies& Get()
    {
        // Allocated once and never deleted, so pointers to the copies stay valid even while other
        // static objects are destroyed at exit.
        static CSharedCopies* copies = new CSharedCopies;
        return *copies;
    }
    const CWareHouse* Empty() const { return m_empty; }
    // The shared copy equal to `own`, which becomes that copy when there is none.
    const CWareHouse* Share(std::unique_ptr<CWareHouse>& own)
    {
        std::string key = WareHouseContentKey(*own);
        const std::lock_guard lock(m_mutex);
        // A new key inserts a null entry, which takes over own; for a known key own is freed by
        // the reset. Either way own is null afterwards. The warehouse itself does not move when
        // the map grows, so the returned pointer stays valid.
        std::unique_ptr<CWareHouse>& shared = m_byContent[std::move(key)];
        if (!shared)
            shared = std::move(own);
        own.reset();
        return shared.get();
    }

  private:
    CSharedCopies()
    {
        auto empty = std::make_unique<CWareHouse>();
        m_empty = Share(empty);
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<CWareHouse>> m_byContent;
    const CWareHouse* m_empty = nullptr;
};

std::atomic<uint64_t> g_stage{1};

// The coordinates' fields that a location's assignment leaves as they were.
bool SameLookupState(const TGeoCoordinate& a, const TGeoCoordinate& b)
{
    return a.kind == b.kind && a.form == b.form && std::memcmp(&a.X, &b.X, sizeof a.X) == 0 &&
           std::memcmp(&a.Y, &b.Y, sizeof a.Y) == 0 && std::memcmp(&a.Z, &b.Z, sizeof a.Z) == 0 &&
           std::memcmp(&a.height, &b.height, sizeof a.height) == 0;
}

void KeepLookupState(TGeoCoordinate& target, const TGeoCoordinate& kept)
{
    // Takes the whole coordinate from kept and puts only the longitude and latitude back.
    const double longitude = target.longitude;
    const double latitude = target.latitude;
    target = kept;
    target.longitude = longitude;
    target.latitude = latitude;
}

} // namespace

std::string WareHouseContentKey(const CWareHouse& wareHouse)
{
    CKey key;
    key.Elements(wareHouse.fixedTimes);
    key.Vector(wareHouse.finishToArrival);
    key.Vector(wareHouse.arrivalToFinish);
    for (int32_t number : {wareHouse.index, wareHouse.availableDocks, wareHouse.minimumProductLoad,
                           wareHouse.dockDataIndex})
        key.Bits(number);
    key.Date(wareHouse.dateFrom);
    key.Date(wareHouse.dateTo);
    key.Bits(wareHouse.capacityReducePercent);
    key.Bits(wareHouse.products.GetSize());
    for (const TProductWareHouse* product : wareHouse.products)
        key.Product(*product);
    key.Requirements(wareHouse.requirements);
    key.Location(wareHouse.location);
    key.Text(wareHouse.dockCode);
    key.Elements(wareHouse.docksPerSlot);
    return key.Take();
}

std::unique_ptr<CWareHouse> CloneWareHouse(const CWareHouse& source)
{
    auto copy = std::make_unique<CWareHouse>(source);
    // Assigning a location leaves the coordinates' lookup state out, so the coordinates are
    // assigned once more by themselves.
    copy->location.coordinates = source.location.coordinates;
    return copy;
}

// ---- The order's copy ---------------------------------------------------------------------------

CWareHouseCopy::CWareHouseCopy() : m_shared(CSharedCopies::Get().Empty()) {}

CWareHouseCopy& CWareHouseCopy::operator=(const CWareHouseCopy& other)
{
    if (this == &other)
        return *this;
    // Written in place, so pointers to the own copy stay valid, and its stage stays the one in
    // which it was made.
    if (m_own) {
        *m_own = *other;
        return *this;
    }
    const TGeoCoordinate& mine = m_shared->location.coordinates;
    // Sharing is possible only when both lookup states agree, as this copy must keep its own. An
    // own copy of other is cloned instead, since other may still edit or free it.
    if (!other.m_own && SameLookupState(mine, other->location.coordinates)) {
        m_shared = other.m_shared;
        return *this;
    }
    auto copy = CloneWareHouse(*other);
    KeepLookupState(copy->location.coordinates, mine);
    m_own = std::move(copy);
    m_ownStage = g_stage.load();
    return *this;
}

CWareHouse& CWareHouseCopy::Edit()
{
    // Only the first call clones and stamps; later edits keep the older stamp, so ShareSince
    // leaves the copy alone in a newer stage. A reference read before the first call still shows
    // the shared copy.
    if (!m_own) {
        m_own = CloneWareHouse(*m_shared);
        m_ownStage = g_stage.load();
    }
    return *m_own;
}

uint64_t CWareHouseCopy::OpenStage()
{
    // fetch_add returns the old value: from 1 the counter goes to 2 and 2 is returned. Copies made
    // from then on carry 2 or more, earlier ones 1.
    return g_stage.fetch_add(1) + 1;
}

void CWareHouseCopy::ShareSince(uint64_t stage)
{
    // When an equal shared copy exists the own one is freed, so nothing may still point into it
    // here.
    if (m_own && m_ownStage >= stage)
        m_shared = CSharedCopies::Get().Share(m_own);
}

void CWareHouseCopy::ShareWith(const CWareHouseCopy& other)
{
    // Contents are not compared: this copy takes on whatever other shows.
    if (!m_own && !other.m_own)
        m_shared = other.m_shared;
}
