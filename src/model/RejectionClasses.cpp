// The classes of pairs a pass computes a cell's shared part for: pairs that agree on every
// attribute the class checks read reject the same orders for the same reasons.

#include "model/Condicionantes.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "model/Trailer.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

// The exact bytes of the attributes: equal keys are equal attributes, with no collisions.
class CClassKey
{
  public:
    template <class T> void Add(const T& value) requires std::is_arithmetic_v<T>
    {
        m_text.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Add(const std::string& text)
    {
        Add(text.size());
        m_text.append(text);
    }
    void Add(const TRequirementValues& values)
    {
        Add(values.GetCount());
        for (int i = 0; i < values.GetCount(); ++i) {
            Add(values.GetSlot(i).index());
            Add(values.GetInt(i));
            const CSmartSortNoRepeatStringArray* set = values.GetSet(i);
            Add(set != nullptr);
            if (!set)
                continue;
            Add(set->GetSize());
            for (const std::string& text : *set)
                Add(text);
        }
    }
    // What the card checks read of a place.
    void Add(const TLocationData& place)
    {
        Add(place.coordinates.longitude);
        Add(place.coordinates.latitude);
        Add(place.country);
    }
    void Clear() { m_text.clear(); }
    const std::string& Text() const { return m_text; }

  private:
    std::string m_text;
};

void AddCards(CClassKey& key, const CLorryDriver& pair)
{
    key.Add(pair.transportCardType);
    key.Add(pair.internationalCard);
    key.Add(pair.cardProvince);
    key.Add(pair.localCardRadius);
    key.Add(pair.cardLocation);
    // A local card may measure from the truck's warehouse.
    const CTruck* truck = pair.GetTruck();
    if (pair.transportCardType == 2 && truck)
        key.Add(truck->warehouse);
}

void AddTrailer(CClassKey& key, const CTrailer* trailer, const CUserParameters& parameters)
{
    key.Add(trailer != nullptr);
    if (!trailer)
        return;
    for (const int value :
         {trailer->towedClass, trailer->inBulk, trailer->mixBulk, trailer->allowedProductTypes})
        key.Add(value);
    for (int i = 0; i < 3; ++i) {
        key.Add(trailer->overloadedCapacity[i]);
        key.Add(trailer->minimumCapacity[i]);
    }
    key.Add(trailer->notInBulkCapacity1);
    // The compartment test reads the trailer's own compartments: no trailer shares it.
    if (parameters.Tanks != 0 && trailer->inBulk)
        key.Add(reinterpret_cast<std::uintptr_t>(trailer));
}

// Every attribute of the pair that ClassMask and the requirement weights read.
void AddClassAttributes(CClassKey& key, const CLorryDriver& pair, const CUserParameters& parameters)
{
    key.Add(pair.lorry != nullptr);
    key.Add(pair.flags);
    key.Add(pair.IsNotLocated());
    key.Add(pair.requirements);
    if (parameters.SchedulingTime == 1 && parameters.OutOfDate != 0)
        key.Add(pair.availableDays);
    if (parameters.TransportCard != 0)
        AddCards(key, pair);
    const CTruck* truck = pair.GetTruck();
    key.Add(truck != nullptr);
    if (truck)
        key.Add(truck->trailerHitch);
    AddTrailer(key, pair.GetTrailer(), parameters);
}

} // namespace

CRejections::TPairClasses CRejections::ClassifyPairs(int firstRow, int endRow) const
{
    const CLorriesDrivers& pairs = Resources().pairs;
    const CUserParameters& parameters = UserParameters();
    const int rows = std::max(endRow - firstRow, 0);
    std::unordered_map<std::string, int> classOfKey;
    std::vector<int> classOf(static_cast<std::size_t>(rows));
    CClassKey key;
    for (int r = firstRow; r < endRow; ++r) {
        key.Clear();
        AddClassAttributes(key, *pairs[r], parameters);
        const int next = static_cast<int>(classOfKey.size());
        classOf[static_cast<std::size_t>(r - firstRow)] =
            classOfKey.try_emplace(key.Text(), next).first->second;
    }
    // The rows class after class, each class's in row order.
    TPairClasses classes;
    classes.starts.assign(classOfKey.size() + 1, 0);
    for (const int c : classOf)
        ++classes.starts[static_cast<std::size_t>(c) + 1];
    for (std::size_t c = 1; c < classes.starts.size(); ++c)
        classes.starts[c] += classes.starts[c - 1];
    std::vector<int> next(classes.starts.begin(), classes.starts.end() - 1);
    classes.rows.resize(static_cast<std::size_t>(rows));
    for (int r = firstRow; r < endRow; ++r) {
        int& at = next[static_cast<std::size_t>(classOf[static_cast<std::size_t>(r - firstRow)])];
        classes.rows[static_cast<std::size_t>(at++)] = r;
    }
    return classes;
}

CRejections::TClassCell CRejections::ClassCell(const COrder& order, const CLorryDriver& pair,
                                               bool weighs, CRejectionGene::CTankTrial* trial)
{
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    TClassCell cell;
    cell.towed = IsTowed(pair);
    if (!cell.towed)
        cell.mask = ClassMask(order, pair, true, true, 0, trial);
    // Without requirement definitions every weight is 0: those tables stay empty.
    if (weighs) {
        cell.preferent =
            definitions.CompareValues(pair.requirements, order.requirements, true, false, false);
        cell.secondPreferent =
            definitions.CompareValues(pair.requirements, order.requirements, true, true, false);
    }
    cell.driverRequirements =
        definitions.CompareValues(pair.requirements, order.requirements, false, true, false) != 0;
    return cell;
}
