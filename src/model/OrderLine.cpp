/*
 * Holds the product lines of an order from entry to vehicle loading: it fills in their derived
 * fields, keeps them in order, totals them and packs them into tank entries. Lines enter a list
 * through InsertLine or AddPendingLine; CalculateFields then rebuilds the header totals, the text
 * summaries and the numeric indexes, calling PrepareLine and the customer's own calculation for
 * each line. The indexes point into shared lists held by the model context. The tank lists take
 * bare pointers to those lines, so the lines must outlive them. The last functions pass a line and
 * its order through the field catalogue.
 */
#include "model/OrderLine.h"

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "model/ModelContext.h"
#include "model/OrderServices.h"
#include "model/Orders.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kLineSpainCountry = 34;
// Highest province number accepted from a postcode; anything above it is traced and stored as -1.
constexpr int kProvinceCount = 50;
// Two start times further apart than this are taken to lie on different sides of midnight, and one
// of them is moved by a day before they are compared.
constexpr int32_t kHalfDayMinutes = 720;
// Float subtraction can leave a tiny residue, so an entry at or below this volume counts as empty.
constexpr float kRemovedVolume = 1e-6f;

void ShiftLineWindow(CTimeWindow& window, int32_t minutes)
{
    window.start += minutes;
    window.end += minutes;
}

// A table can hold windows and still have an unset first one, so the size alone does not prove
// that table[0].start is usable.
bool HasFirstWindow(const CTimeTable& table)
{
    return table.GetSize() > 0 && !table[0].IsUnset();
}

// The destination is emptied before the source is read, so the two must be different tables.
void CopyCalendar(CDateTable& destination, const CDateTable& source)
{
    destination.RemoveAll();
    for (const CDateWindow* window : source) {
        CDateWindow* copy = destination.NewWindow();
        copy->CopyFrom(*window);
        copy->code = window->code;
        copy->firstDay = window->firstDay;
        copy->lastDay = window->lastDay;
    }
}

} // namespace

// ---- CDistinctTexts ---------------------------------------------------------------------------

size_t CDistinctTexts::NoCaseHash::operator()(std::string_view text) const
{
    size_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        if (c >= 0x80)
            continue;
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

bool CDistinctTexts::NoCaseEqual::operator()(std::string_view left, std::string_view right) const
{
    return trv::EqualsNoCase(left, right);
}

int CDistinctTexts::Find(std::string_view text) const
{
    const auto found = m_index.find(text);
    return found == m_index.end() ? -1 : found->second;
}

// The returned index is the position in m_texts, so it stays valid until RemoveAll. Texts are only
// appended, and the spelling that came first is the one kept: after "Madrid" got index 4, "MADRID"
// also returns 4.
int CDistinctTexts::FindOrAdd(std::string_view text)
{
    const int found = Find(text);
    if (found >= 0)
        return found;
    const int index = GetSize();
    m_texts.emplace_back(text);
    m_index.emplace(m_texts.back(), index);
    return index;
}

void CDistinctTexts::RemoveAll()
{
    m_texts.clear();
    m_index.clear();
}

// ---- CProductLoadGroups -----------------------------------------------------------------------

int CProductLoadGroups::FindOrAdd(const std::string& name, int& index)
{
    index = FindIndex(name);
    if (index >= 0)
        return 0;
    auto* group = new TProductLoadGroup;
    group->name = name;
    group->index = GetSize();
    index = Add(group);
    m_index.emplace(name, index);
    return 1;
}

int CProductLoadGroups::FindIndex(const std::string& name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? -1 : found->second;
}

void CProductLoadGroups::RemoveAll()
{
    SetSize(0);
    m_index.clear();
}

// ---- CCustomer --------------------------------------------------------------------------------

CCustomer& CCustomer::operator=(const CCustomer& other)
{
    if (this == &other)
        return *this;
    location = other.location;
    assignedWindow = other.assignedWindow;
    CopyCalendar(daysOff, other.daysOff);
    return *this;
}

// Needs the location filled in first. It may change the customer as well as derive from it, since
// a delivery window that does not fit the opening hours is cleared.
void CCustomer::CalculateFields()
{
    CModelContext& context = ModelContext();
    postcodeIndex = context.postcodes.FindOrAdd(location.postcode);

    province = -1;
    if (location.country == kLineSpainCountry) {
        const int postcodeNumber = std::atoi(location.postcode.c_str());
        // The leading digits of a five-digit postcode are the province: 28013 / 1000 gives 28.
        // Text that does not start with a number makes atoi return 0, so the province becomes 0
        // and not -1.
        province = postcodeNumber / 1000;
        if (province > kProvinceCount) {
            TRV_TRACE(1, "CCustomer::CalculateFields",
                      "El código de provincia para el cliente: [%s] es superior al numero de "
                      "provincia [CP=%d]",
                      location.code.c_str(), postcodeNumber);
            province = -1;
        }
    }

    // Both sets of times are normalized against the same start minute before they are compared;
    // otherwise a window past midnight could be measured against hours on another day.
    const int referenceMinute = UserParameters().StartTimeToday;
    location.openingHours.Normalize(referenceMinute);
    location.deliveryWindow.Normalize(referenceMinute);
    CTimeWindow& window = location.deliveryWindow;
    // A window that sticks out at either end is dropped whole, not trimmed. With opening hours
    // from 480 to 1080, a window from 420 to 600 starts too early and becomes unset.
    if (!window.IsUnset() && (window.start < location.openingHours.GetFirstStart() ||
                              window.end > location.openingHours.GetLastEnd()))
        window = CTimeWindow();

    if (daysOff.GetSize() > 0)
        daysOff.FindFirstWindowFrom(context.planningDate);
}

void CCustomer::ClearLocation()
{
    location.Reset();
    assignedWindow = CTimeWindow();
}

// ---- COrderLine -------------------------------------------------------------------------------

void COrderLine::Clear()
{
    productName.clear();
    auxiliaryText.clear();
    quantity = volume = surface = adjustedQuantity = adjustedVolume = 0;
    productType = 0;
    items = factor = volumeFactor = payToDriver = 0;
    typeBit = 0;
    inBulk = true;
    minutesAtWarehouse = minutesAtCustomer = 0;
    additiveConditions.SetSize(0);
    additiveResults.SetSize(0);
    orderIndexes.SetSize(0);
    representedLines.SetSize(0);
    customer.location.Reset();
    customer.assignedWindow = CTimeWindow();
    possibleWarehouses.SetSize(0);
    quantitiesPerDay.SetSize(0);
    volumesPerDay.SetSize(0);
    surfacesPerDay.SetSize(0);
    itemsPerDay.SetSize(0);
}

// Copies the data but not the identity of the line. loadGroupIndex and possibleWarehouseIndexes
// are left out as well; PrepareLine builds them from the copied texts.
COrderLine& COrderLine::operator=(const COrderLine& other)
{
    if (this == &other)
        return *this;
    productIndex = other.productIndex;
    quantity = other.quantity;
    volume = other.volume;
    surface = other.surface;
    adjustedQuantity = other.adjustedQuantity;
    adjustedVolume = other.adjustedVolume;
    height = other.height;
    length = other.length;
    productType = other.productType;
    typeGroupIndex = other.typeGroupIndex;
    incompatibilityGroupIndex = other.incompatibilityGroupIndex;
    lastUnloadGroupIndex = other.lastUnloadGroupIndex;
    lastTripGroupIndex = other.lastTripGroupIndex;
    compartmentPriority = other.compartmentPriority;
    partition = other.partition;
    typeBit = other.typeBit;
    payToDriver = other.payToDriver;
    items = other.items;
    firstItemCount = other.firstItemCount;
    changedByHand = other.changedByHand;
    factor = other.factor;
    volumeFactor = other.volumeFactor;
    inBulk = other.inBulk;
    mixBulk = other.mixBulk;
    scoopable = other.scoopable;
    stockForAutoAssign = other.stockForAutoAssign;
    minutesAtWarehouse = other.minutesAtWarehouse;
    minutesAtCustomer = other.minutesAtCustomer;
    lineId = other.lineId;
    orderIndex = other.orderIndex;
    productName = other.productName;
    productCode = other.productCode;
    productInfo = other.productInfo;
    typeGroup = other.typeGroup;
    incompatibilityGroup = other.incompatibilityGroup;
    lastTripGroup = other.lastTripGroup;
    lastUnloadGroup = other.lastUnloadGroup;
    loadGroup = other.loadGroup;
    auxiliaryText = other.auxiliaryText;
    additiveConditions = other.additiveConditions;
    additiveResults = other.additiveResults;
    orderIndexes = other.orderIndexes;
    customer = other.customer;
    possibleWarehouses = other.possibleWarehouses;
    quantitiesPerDay = other.quantitiesPerDay;
    volumesPerDay = other.volumesPerDay;
    surfacesPerDay = other.surfacesPerDay;
    itemsPerDay = other.itemsPerDay;
    informativeValues = other.informativeValues;
    SizeInformativeValues();
    // The copy represents itself. Taking over the other line's list would leave pointers to lines
    // whose lifetime this one does not control.
    representedLines.SetSize(0);
    representedLines.Add(this);
    return *this;
}

// Keeps one value per definition in the context, so that a definition's position can serve as the
// index here.
void COrderLine::SizeInformativeValues()
{
    informativeValues.SetSize(ModelContext().orderLineInfoDefinitions.GetSize());
}

// Folds another line into this one. Amounts, sizes and minutes are summed, but the service time
// takes the larger of the two: 10 and 15 minutes give 15. Names that differ are joined, so "A" and
// "B" become "A/B". Adjusted amounts and the per-day lists are left as they were.
int COrderLine::Accumulate(const COrderLine& other)
{
    quantity += other.quantity;
    volume += other.volume;
    surface += other.surface;
    items += other.items;
    payToDriver += other.payToDriver;
    length += other.length;
    height += other.height;
    minutesAtWarehouse += other.minutesAtWarehouse;
    minutesAtCustomer += other.minutesAtCustomer;
    customer.location.serviceMinutes =
        std::max(customer.location.serviceMinutes, other.customer.location.serviceMinutes);
    if (!other.productName.empty() && other.productName != productName)
        productName += "/" + other.productName;
    return 0;
}

// Turns items per day into quantities and volumes through the line's factors. With 10 items, a
// factor of 25 and a volume factor of 0.5, the day gets quantity 250 and volume 5. Without day
// items nothing changes, not even the current amounts.
void COrderLine::DeriveDayQuantitiesFromItems()
{
    const int days = itemsPerDay.GetSize();
    if (days == 0)
        return;
    // Has to be read before the lists are resized: surfaces that were supplied are kept, and zeros
    // are filled in only when there were none.
    const bool hadSurfaces = surfacesPerDay.GetSize() > 0;
    quantitiesPerDay.SetSize(days);
    volumesPerDay.SetSize(days);
    if (!hadSurfaces)
        surfacesPerDay.SetSize(days);
    for (int day = 0; day < days; ++day) {
        quantitiesPerDay[day] = itemsPerDay[day] * factor;
        volumesPerDay[day] = itemsPerDay[day] * volumeFactor;
        if (!hadSurfaces)
            surfacesPerDay[day] = 0;
    }
    ApplyDayQuantities();
}

// Resolves what the line holds as text or per-day items into indexes and current amounts.
// CalculateFields calls it before it reads either of them. Warehouse indexes are built only when
// LoadingProblem is 3; in other modes the list ends up empty.
void COrderLine::PrepareLine()
{
    CModelContext& context = ModelContext();
    possibleWarehouseIndexes.SetSize(0);
    if (UserParameters().LoadingProblem == 3) {
        for (const std::string& code : possibleWarehouses) {
            const int index = context.wareHouses.FindWareHouse(code);
            // A code that names no warehouse must not become warehouse -1 for the matrices.
            if (index < 0) {
                TRV_TRACE(2, "COrderLine::PrepareLine", "Almacén posible desconocido [%s]",
                          code.c_str());
                continue;
            }
            possibleWarehouseIndexes.Add(static_cast<unsigned>(index));
        }
    }
    DeriveDayQuantitiesFromItems();
    context.loadGroups.FindOrAdd(loadGroup, loadGroupIndex);
}

// Makes the first day's figures the current ones. The quantities decide: if that list is empty,
// day volumes and surfaces are ignored too.
void COrderLine::ApplyDayQuantities()
{
    if (quantitiesPerDay.GetSize() == 0)
        return;
    quantity = quantitiesPerDay[0];
    if (volumesPerDay.GetSize() > 0)
        volume = volumesPerDay[0];
    if (surfacesPerDay.GetSize() > 0)
        surface = surfacesPerDay[0];
}

// A line whose group has not been resolved, or whose index no longer fits the list, reports 0.
int COrderLine::GetLoadGroupFlag() const
{
    const CProductLoadGroups& groups = ModelContext().loadGroups;
    if (loadGroupIndex < 0 || loadGroupIndex >= groups.GetSize())
        return 0;
    return groups[loadGroupIndex]->flag;
}

// ---- COrderLines ------------------------------------------------------------------------------

void COrderLines::RemoveAllLines()
{
    for (COrderLine* line : *this) {
        line->orderIndexes.SetSize(0);
        line->representedLines.SetSize(0);
    }
    SetSize(0);
}

// Makes new line objects, so the two lists share none. This list is emptied first, so the other
// must not be the same one.
void COrderLines::CopyFrom(const COrderLines& other)
{
    RemoveAllLines();
    for (const COrderLine* line : other)
        Add(new COrderLine(*line));
    CopyHeader(other);
}

// A positive result means that a goes before b. The lower compartmentPriority wins; on a tie the
// larger volume does, so with equal priorities a volume of 30 precedes one of 20.
int COrderLines::CompareLines(const COrderLine& a, const COrderLine& b)
{
    if (a.compartmentPriority < b.compartmentPriority)
        return 1;
    if (a.compartmentPriority > b.compartmentPriority)
        return -1;
    if (a.volume > b.volume)
        return 1;
    if (a.volume < b.volume)
        return -1;
    return 0;
}

// Takes ownership of the line and returns its position, or -1 for a null one. Only the quantity,
// volume, surface and minute totals are kept up to date here; the bulk and packed figures are
// filled in by CalculateFields.
int COrderLines::InsertLine(std::unique_ptr<COrderLine> line)
{
    if (!line)
        return -1;
    if (GetSize() == 0) {
        header.totalQuantity = header.totalVolume = header.totalSurface = 0;
        header.minutesAtWarehouse = header.minutesAtCustomer = 0;
        header.bulkLines = header.bulkLength = 0;
        header.packedVolume = header.bulkVolume = 0;
    }
    int position = GetSize();
    // The line goes before the first one it outranks, so equal lines stay in order of arrival.
    // When lines carry their own customer they are simply appended here, since their order depends
    // on times.
    if (!UserParameters().CustomerInOrderLines) {
        for (int i = 0; i < GetSize(); ++i)
            if (CompareLines(*line, *(*this)[i]) > 0) {
                position = i;
                break;
            }
    }
    COrderLine* inserted = line.release();
    InsertAt(position, inserted);
    header.totalQuantity += inserted->quantity;
    header.totalVolume += inserted->volume;
    header.totalSurface += inserted->surface;
    header.minutesAtWarehouse += inserted->minutesAtWarehouse;
    header.minutesAtCustomer += inserted->minutesAtCustomer;
    inserted->SizeInformativeValues();
    return position;
}

// Moving the pending line out leaves the member null, so a second call without a new line returns
// -1. The informative values are sized here because InsertSortedByTime does not do it.
int COrderLines::AddPendingLine()
{
    if (!pendingLine)
        return -1;
    pendingLine->SizeInformativeValues();
    if (UserParameters().CustomerInOrderLines)
        return InsertSortedByTime(std::move(pendingLine));
    return InsertLine(std::move(pendingLine));
}

// Places the line before the first held one that has no times or starts later, by assigned window
// or by opening hours. A line without any times goes to the end. Held lines can change as well,
// because their windows may be moved by a day. Header totals are not touched; CalculateFields
// rebuilds them.
int COrderLines::InsertSortedByTime(std::unique_ptr<COrderLine> line)
{
    if (!line)
        return -1;
    CTimeWindow& assigned = line->customer.assignedWindow;
    CTimeTable& hours = line->customer.location.openingHours;
    const bool hasAssigned = !assigned.IsUnset();
    const bool hasHours = HasFirstWindow(hours);
    int position = GetSize();
    if (hasAssigned || hours.GetSize() > 0) {
        const int32_t entryAssigned = assigned.start;
        const int32_t entryOpening = hasHours ? hours[0].start : kUnsetTime;
        for (int i = 0; i < GetSize(); ++i) {
            COrderLine& held = *(*this)[i];
            CTimeWindow& heldAssigned = held.customer.assignedWindow;
            CTimeTable& heldHours = held.customer.location.openingHours;
            const bool heldHasAssigned = !heldAssigned.IsUnset();
            // Brings both starts onto the same side of midnight by moving the smaller one a day
            // later. If the held line starts at 1430 and the new one at 10, the gap of 1420
            // exceeds 720, so the new one becomes 1450 and sorts after the held line.
            if (heldHasAssigned && hasAssigned) {
                const int32_t c = heldAssigned.start;
                if (c - entryAssigned > kHalfDayMinutes)
                    ShiftLineWindow(assigned, MinutesPerDay);
                if (entryAssigned - c > kHalfDayMinutes)
                    ShiftLineWindow(heldAssigned, MinutesPerDay);
            }
            if (HasFirstWindow(heldHours) && hasHours) {
                const int32_t d = heldHours[0].start;
                if (d - entryOpening > kHalfDayMinutes)
                    ShiftLineWindow(hours[0], MinutesPerDay);
                if (entryOpening - d > kHalfDayMinutes)
                    ShiftLineWindow(heldHours[0], MinutesPerDay);
            }
            // A held line with neither an assigned window nor opening hours gives way to any line
            // that has times, which keeps the timed lines in front.
            const bool heldTimeless = !heldHasAssigned && heldHours.GetSize() == 0;
            // An unset start counts as earlier than any set one.
            const bool earlierAssigned =
                heldHasAssigned && (!hasAssigned || assigned.start < heldAssigned.start);
            const bool earlierOpening = heldHours.GetSize() > 0 && hasHours &&
                                        HasFirstWindow(heldHours) &&
                                        hours[0].start < heldHours[0].start;
            if (heldTimeless || earlierAssigned || earlierOpening) {
                position = i;
                break;
            }
        }
    }
    InsertAt(position, line.release());
    return position;
}

int COrderLines::FindLine(const std::string& code, int partition,
                          const std::string& customerCode) const
{
    return FindLine(code, partition, customerCode, UserParameters().CustomerInOrderLines != 0);
}

// Returns the first line with the same product code and partition, ignoring case in the code. The
// customer is compared only when byCustomer is set; otherwise customerCode has no effect.
int COrderLines::FindLine(const std::string& code, int partition, const std::string& customerCode,
                          bool byCustomer) const
{
    for (int i = 0; i < GetSize(); ++i) {
        const COrderLine& line = *(*this)[i];
        if (line.partition != partition || !trv::EqualsNoCase(line.productCode, code))
            continue;
        if (byCustomer && !trv::EqualsNoCase(line.customer.location.code, customerCode))
            continue;
        return i;
    }
    return -1;
}

// The key is the customer code, the separator and the product code, as in "C12·P7". The partition
// is not part of it, so the first of several partitions is returned.
int COrderLines::FindLineByKey(const std::string& key) const
{
    for (int i = 0; i < GetSize(); ++i) {
        const COrderLine& line = *(*this)[i];
        if (trv::EqualsNoCase(line.customer.location.code + "·" + line.productCode, key))
            return i;
    }
    return -1;
}

// Only partition 0 is considered, so a product present solely under other partitions gives -1.
int COrderLines::FindLineByProduct(int productIndex) const
{
    for (int i = 0; i < GetSize(); ++i)
        if ((*this)[i]->productIndex == productIndex && (*this)[i]->partition == 0)
            return i;
    return -1;
}

// One line without a node is enough to return -1, even if the first line has one.
int COrderLines::GetFirstLineNode() const
{
    if (GetSize() == 0)
        return -1;
    for (const COrderLine* line : *this)
        if (!line->customer.HasNode())
            return -1;
    return (*this)[0]->customer.location.nodeIndex;
}

// Rebuilds everything derived from the lines, so it has to run again after lines are added,
// removed or edited. It also writes to the lines themselves. A negative orderIndex means the list
// is not tied to an order yet: the lines keep their references and no route is measured.
void COrderLines::CalculateFields(bool& hasBulk, bool& hasPacked, int orderIndex)
{
    CModelContext& context = ModelContext();
    const CUserParameters& parameters = UserParameters();
    header.totalQuantity = header.totalVolume = header.totalSurface = 0;
    header.packedVolume = header.bulkVolume = 0;
    header.bulkLength = header.bulkLines = 0;
    header.minutesAtWarehouse = header.minutesAtCustomer = 0;
    header.commonTypeGroup = 0;
    header.totalPayToDriver = 0;
    hasBulk = hasPacked = false;
    commonWarehouses.SetSize(0);
    quantitiesText.clear();
    productsText.clear();
    infosText.clear();
    productQuantitiesText.clear();

    for (int i = 0; i < GetSize(); ++i) {
        COrderLine& line = *(*this)[i];
        line.typeGroupIndex = context.typeGroups.FindOrAdd(line.typeGroup);
        line.PrepareLine();
        // Index 0 counts as no type and -1 as mixed. Indexes 3, 0, 3 give 3, while 3, 4 give -1,
        // which no later line can undo.
        if (header.commonTypeGroup == 0)
            header.commonTypeGroup = line.typeGroupIndex;
        else if (line.typeGroupIndex != 0 && line.typeGroupIndex != header.commonTypeGroup)
            header.commonTypeGroup = -1;
        // Each product type gets its own bit, so sets of types can be combined in one integer:
        // type 3 becomes 1 << 2, which is 4.
        if (line.productType > 0)
            line.typeBit = 1 << (line.productType - 1);

        // With factors in use, items are the source and the amounts follow from them; otherwise
        // items just mirror the volume. PrepareLine has already applied the day figures, but the
        // two products overwrite them, so the derivation is repeated to let the first day win
        // again.
        if (parameters.UsingMultiplicativeFactors) {
            line.volume = line.items * line.volumeFactor;
            line.quantity = line.items * line.factor;
            line.DeriveDayQuantitiesFromItems();
        } else {
            line.items = line.volume;
        }

        header.totalQuantity += line.quantity;
        header.totalVolume += line.volume;
        header.totalSurface += line.surface;
        header.totalPayToDriver += line.payToDriver;
        if (line.inBulk) {
            hasBulk = true;
            // A bulk line with no volume still sets hasBulk, but it is not counted and adds no
            // length.
            if (line.volume > 0) {
                ++header.bulkLines;
                header.bulkVolume += line.volume;
                header.bulkLength += line.length;
            }
        } else {
            header.packedVolume += line.volume;
            hasPacked = true;
        }

        // Only the first line keeps its minutes, and the others are set to zero in the line
        // itself. Three lines of 10 minutes give a header total of 10, and the same result on a
        // repeated call.
        if (parameters.VariableTimeOnlyOneLine && i > 0) {
            line.minutesAtWarehouse = line.minutesAtCustomer = 0;
        } else {
            header.minutesAtWarehouse += line.minutesAtWarehouse;
            header.minutesAtCustomer += line.minutesAtCustomer;
        }

        if (orderIndex >= 0) {
            line.orderIndexes.SetSize(0);
            line.orderIndexes.Add(orderIndex);
            line.orderIndex = orderIndex;
            line.representedLines.SetSize(0);
            line.representedLines.Add(&line);
        }
        // Numbers follow the current position and start at 1, so they change when lines are
        // inserted or removed.
        line.lineId = i + 1;

        line.customer.CalculateFields();
        line.customer.location.codeIndex =
            context.customerCodes.FindOrAdd(line.customer.location.code);
        line.customer.location.cityIndex = context.cities.FindOrAdd(line.customer.location.city);

        line.incompatibilityGroupIndex =
            context.incompatibilityGroups.FindOrAdd(line.incompatibilityGroup);
        // An empty text means the line belongs to no group and gets -1; registering it would put
        // all such lines into one common group.
        line.lastTripGroupIndex =
            line.lastTripGroup.empty() ? -1 : context.lastTripGroups.FindOrAdd(line.lastTripGroup);
        line.lastUnloadGroupIndex = line.lastUnloadGroup.empty()
                                        ? -1
                                        : context.lastUnloadGroups.FindOrAdd(line.lastUnloadGroup);

        if (commonWarehouses.GetSize() == 0)
            commonWarehouses = line.possibleWarehouseIndexes;
        else
            IntersectWarehouses(line.possibleWarehouseIndexes);

        quantitiesText += trv::FormatC("%f|", static_cast<double>(line.volume));
        productsText += line.productName + "|";
        infosText += line.productInfo + "|";
        // Amounts within 0.001 above a whole number are printed without decimals: 12.0004 becomes
        // "12" and 2.5 becomes "2.50". A value just below a whole number takes the other branch,
        // so 2.9996 prints as "3.00".
        const double whole = std::floor(static_cast<double>(line.items));
        if (static_cast<double>(line.items) - whole < 0.001)
            productQuantitiesText +=
                trv::FormatC(" %d %s |", static_cast<int>(line.items), line.productName.c_str());
        else
            productQuantitiesText += trv::FormatC(" %.2f %s |", static_cast<double>(line.items),
                                                  line.productName.c_str());
    }
    // Blanks the final separator. The other three texts keep theirs.
    if (!productQuantitiesText.empty())
        productQuantitiesText.back() = ' ';
    MeasureLineRoute(orderIndex);
}

void COrderLines::IntersectWarehouses(const CSmartUIntArray& indexes)
{
    if (commonWarehouses.GetSize() == 0) {
        commonWarehouses = indexes;
        return;
    }
    // Filters in place: kept never runs ahead of i, so no entry is overwritten before it is read.
    // {2, 5, 7} against {5, 7, 9} leaves {5, 7}.
    int kept = 0;
    for (int i = 0; i < commonWarehouses.GetSize(); ++i)
        if (indexes.Find(commonWarehouses[i]) >= 0)
            commonWarehouses[kept++] = commonWarehouses[i];
    commonWarehouses.SetSize(kept);
}

// The first line's product decides the method: if the warehouse has no speed for it, or the index
// is out of range, the header's fixed minutes are used. Otherwise each line is rounded down on its
// own, so two lines of volume 100 at rate 30 take 3 + 3 = 6 minutes.
int COrderLines::GetLoadingMinutes(int warehouseIndex) const
{
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    if (warehouseIndex < 0 || warehouseIndex >= wareHouses.GetSize() || GetSize() == 0)
        return header.minutesAtWarehouse;
    const CWareHouse& wareHouse = *wareHouses[warehouseIndex];
    if (wareHouse.GetProductSpeed((*this)[0]->productIndex) <= 0)
        return header.minutesAtWarehouse;
    int minutes = 0;
    for (const COrderLine* line : *this) {
        // A product the warehouse has no rate for takes no loading time there.
        const float rate = wareHouse.GetProductSpeed(line->productIndex);
        if (rate > 0)
            minutes += static_cast<int>(line->volume / rate);
    }
    return minutes;
}

namespace {
// One flag per thread, so switching off measurement in one thread does not affect lists calculated
// in another.
thread_local bool t_lineRoutesUnmeasured = false;
} // namespace

// Measurement is off for the lifetime of this object. The earlier state is remembered so that
// nested objects work: when the inner one ends, the outer one still holds.
CLineRoutesUnmeasured::CLineRoutesUnmeasured() : m_wasActive(t_lineRoutesUnmeasured)
{
    t_lineRoutesUnmeasured = true;
}

CLineRoutesUnmeasured::~CLineRoutesUnmeasured()
{
    t_lineRoutesUnmeasured = m_wasActive;
}

bool CLineRoutesUnmeasured::Active()
{
    return t_lineRoutesUnmeasured;
}

// Measures only for a real order whose lines carry customers and whose first line has a node. In
// all other cases header.lineRoute keeps what it held.
void COrderLines::MeasureLineRoute(int orderIndex)
{
    const CLineRouteMeasurement* measurement = ModelContext().lineRouteMeasurement;
    if (!measurement || CLineRoutesUnmeasured::Active() || !UserParameters().CustomerInOrderLines ||
        orderIndex < 0 || GetSize() == 0 || !(*this)[0]->customer.HasNode())
        return;
    measurement->Measure(orderIndex, *this, header.lineRoute);
}

// An index out of range is ignored. The header totals still include the removed line until
// CalculateFields runs.
void COrderLines::RemoveLine(int index)
{
    if (index >= 0 && index < GetSize())
        RemoveAt(index);
}

void COrderLines::CopyQuantitiesToAdjusted()
{
    for (COrderLine* line : *this) {
        line->adjustedQuantity = line->quantity;
        line->adjustedVolume = line->volume;
    }
}

void COrderLines::SetLineDays(int32_t firstDay, int32_t lastDay)
{
    for (COrderLine* line : *this) {
        line->customer.location.openingHours.firstDay = firstDay;
        line->customer.location.openingHours.lastDay = lastDay;
    }
}

void COrderLines::KeepFirstReferences()
{
    for (COrderLine* line : *this) {
        if (!line->inBulk || line->volume == 0)
            continue;
        // The size test is needed because SetSize(1) on an empty list would add an entry instead
        // of trimming. Packed lines and lines without volume keep their full lists.
        if (line->orderIndexes.GetSize() > 1)
            line->orderIndexes.SetSize(1);
        if (line->representedLines.GetSize() > 1)
            line->representedLines.SetSize(1);
    }
}

void COrderLines::SetStockByProduct(const std::string& name, int value)
{
    for (COrderLine* line : *this)
        if (line->productName == name)
            line->stockForAutoAssign = value;
}

// Returns the value of the first line with exactly this name, or -1 if there is none.
// SetStockByProduct writes to every line with the name, so any of them would give the same answer
// after it.
int COrderLines::GetStockByProduct(const std::string& name) const
{
    for (const COrderLine* line : *this)
        if (line->productName == name)
            return line->stockForAutoAssign;
    return -1;
}

// ---- CTruckOrderLines -------------------------------------------------------------------------

namespace {
// RemoveAt keeps the storage, where SetSize(0) would free it.
template <class TList> void EmptyKeepingStorage(TList& list)
{
    if (list.GetSize() > 0)
        list.RemoveAt(0, list.GetSize());
}

// An empty source is handled apart, so that the target is emptied without giving up its storage.
template <class TList> void CopyKeepingStorage(TList& to, const TList& from)
{
    if (from.GetSize() == 0)
        EmptyKeepingStorage(to);
    else
        to = from;
}
} // namespace

// The five lists run in parallel: entry i of each describes the same load, so an insertion or
// removal must be made in all of them at the same index. The totals are not copied here.
void CTruckOrderLines::CopyLists(const CTruckOrderLines& other)
{
    CopyKeepingStorage(lines, other.lines);
    CopyKeepingStorage(volumes, other.volumes);
    CopyKeepingStorage(compartmentPriorities, other.compartmentPriorities);
    CopyKeepingStorage(flags, other.flags);
    CopyKeepingStorage(bytes, other.bytes);
}

void CTruckOrderLines::Clear()
{
    EmptyKeepingStorage(lines);
    EmptyKeepingStorage(volumes);
    EmptyKeepingStorage(compartmentPriorities);
    EmptyKeepingStorage(flags);
    EmptyKeepingStorage(bytes);
    totalVolume = 0;
    totalLength = 0;
    totalUnits = 0;
}

// Appends without sorting or merging, and accepts a null line, which gets priority 0. Only the
// volume total grows; length and units are left to the caller.
void CTruckOrderLines::AddLine(const COrderLine* line, float volume)
{
    lines.Add(line);
    volumes.Add(volume);
    compartmentPriorities.Add(line ? line->compartmentPriority : 0);
    flags.Add(1);
    bytes.Add(0);
    totalVolume += volume;
}

// Returns the index where the entry ends up. Length and units are not added here, which the two
// loading functions do after the call.
int CTruckOrderLines::PlaceLineInTanks(const COrderLine* line, bool merge, float volume,
                                       int priority)
{
    // The total must grow by the incoming volume alone, before a merge adds what is already
    // counted. With entries 30, 20 and 10, merging 15 into the 20 raises the total from 60 to 75,
    // and the new entry of 35 goes to the front.
    totalVolume += volume;
    if (merge && line && line->mixBulk) {
        for (int i = 0; i < lines.GetSize(); ++i) {
            const COrderLine* held = lines[i];
            if (!held || !held->mixBulk || held->productIndex != line->productIndex)
                continue;
            // The entry keeps the first line as its representative; a removal of either order
            // later takes only that order's volume off it.
            volume += volumes[i];
            priority = compartmentPriorities[i];
            line = held;
            lines.RemoveAt(i);
            volumes.RemoveAt(i);
            compartmentPriorities.RemoveAt(i);
            flags.RemoveAt(i);
            bytes.RemoveAt(i);
            break;
        }
    }
    int at = 0;
    // Finds the place that puts larger volumes first; an entry equal to one already there goes
    // behind it.
    while (at < volumes.GetSize() && volumes[at] >= volume)
        ++at;
    lines.InsertAt(at, line);
    volumes.InsertAt(at, volume);
    compartmentPriorities.InsertAt(at, priority);
    flags.InsertAt(at, 1);
    bytes.InsertAt(at, 0);
    return at;
}

void CTruckOrderLines::LoadOrderLinesIntoTanks(const COrderLines& orderLines, bool merge)
{
    for (const COrderLine* line : orderLines) {
        // Lines without volume take no tank space, and RemoveOrderLines skips them in the same
        // way, so the length and unit totals stay matched.
        if (line->volume == 0)
            continue;
        PlaceLineInTanks(line, merge, line->volume, line->compartmentPriority);
        totalLength += static_cast<float>(line->length);
        totalUnits += line->items;
    }
}

// Uses the volume and priority stored in the entry, not those of the line, because a merged entry
// holds more than its representative line. An entry with no line adds volume only.
void CTruckOrderLines::LoadVehicleLinesIntoTanks(const CTruckOrderLines& other, bool merge)
{
    for (int i = 0; i < other.GetSize(); ++i) {
        const COrderLine* line = other.lines[i];
        PlaceLineInTanks(line, merge, other.volumes[i], other.compartmentPriorities[i]);
        if (line) {
            totalLength += static_cast<float>(line->length);
            totalUnits += line->items;
        }
    }
}

void CTruckOrderLines::RemoveOrderLines(const COrderLines& orderLines, bool mixedBulk)
{
    for (const COrderLine* line : orderLines) {
        if (line->volume == 0)
            continue;
        RemoveLine(*line, mixedBulk);
        totalLength -= static_cast<float>(line->length);
        totalUnits -= line->items;
    }
}
// Matches by product and not by pointer, since a merged entry may be represented by another
// order's line. The result is the index of the entry dropped, or -1 when none was, which includes
// an entry that was merely reduced.
int CTruckOrderLines::RemoveLine(const COrderLine& line, bool mixedBulk)
{
    for (int i = 0; i < lines.GetSize(); ++i) {
        const COrderLine* held = lines[i];
        if (!held || held->productIndex != line.productIndex)
            continue;
        // Mixed bulk can give up a part: an entry of 35 made of 20 and 15 drops to 20 when the 15
        // leaves. Any other entry must match the line's volume exactly.
        if (!(held->mixBulk && mixedBulk) && volumes[i] != line.volume)
            continue;
        volumes[i] -= line.volume;
        totalVolume -= line.volume;
        if (volumes[i] > kRemovedVolume)
            continue;
        lines.RemoveAt(i);
        volumes.RemoveAt(i);
        compartmentPriorities.RemoveAt(i);
        flags.RemoveAt(i);
        bytes.RemoveAt(i);
        return i;
    }
    return -1;
}

// ---- Exchange through the catalogue -------------------------------------------------------------

bool COrderLine::ReadWithOrder(COrder& order, CFieldRecord& record, const TFieldMap* names)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    return catalogue.ReadEntity(ENTITY_ORDER, order, record, 0, names) &&
           catalogue.ReadEntity(ENTITY_ORDER_LINE, *this, record, 0, names);
}

bool COrderLine::WriteLine(CFieldRecord& record)
{
    return TrevantorVariables().WriteEntity(ENTITY_ORDER_LINE, *this, record, 0);
}

// Writes the order and line into the fetch, lets it evaluate the field expressions, then reads the
// named results back into the same two objects. With no expressions it returns false before
// touching anything, so false does not always mean a failed read.
bool COrderLine::ApplyCalculatedFields(CFetch& fetch, COrder& order)
{
    FetchTextMap expressions;
    fetch.GetFieldExpressions(expressions);
    if (expressions.empty())
        return false;
    CTrevantorVariables& catalogue = TrevantorVariables();
    CFetchFieldRecord record(fetch);
    fetch.SetMode(FETCH_MODE_WRITE);
    catalogue.WriteEntity(ENTITY_ORDER_WITHOUT_LINES, order, record, 0);
    WriteLine(record);
    fetch.StripListWrappers();
    fetch.CloseRecordset();
    fetch.EvaluateFields(expressions);

    const TFieldMap names(expressions.begin(), expressions.end());
    // A line read back accumulates into nothing: it is this line.
    CUserParameters& parameters = UserParameters();
    // This is a shared user setting, so its previous value is saved and put back right after the
    // read, whether or not the read succeeded.
    const int neverDuplicate = std::exchange(parameters.NuncaDuplicarLineas, 1);
    const bool read = ReadWithOrder(order, record, &names);
    parameters.NuncaDuplicarLineas = neverDuplicate;
    fetch.SetMode(FETCH_MODE_READ);
    return read;
}
