/*
 * Finds known places in the "LOCATIONS" table and copies their address, opening hours and
 * requirements into a caller's record. ReadEntries turns table rows into entries; a lookup by
 * filter reads the table each time, while one by code uses an index built on first use and kept
 * until Close. Both end in ApplyEntries, which settles on one entry and hands it to
 * CLocation::ApplyTo, where the flags decide what is copied. CompleteLocation stores the outcome
 * in the record, so a record already looked up is not searched again. The scheduling date takes
 * part in reading the table and in copying hours, so it has to be set before the first lookup.
 */
#include "model/Locations.h"

#include "KLV/Fetch.h"
#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "model/ModelDialogs.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <cstdio>

namespace {

void UpperInPlace(std::string& text)
{
    text = trv::ToUpper(text);
}

// The key names both the prompt and its translated text. Any answer other than Yes leaves the
// target's values alone.
bool AskOverwrite(const char* key)
{
    return trv::GetUserPrompt().AskQuestion(key, Translate(key), false, trv::PromptAnswer::No) ==
           trv::PromptAnswer::Yes;
}

} // namespace

// ---- TLocationData ------------------------------------------------------------------------

TLocationData::TLocationData()
{
    // -1 has every bit of the mask set. ApplyTo takes any mask other than 0 as hours already
    // present, so a new record counts as having some.
    openingHours.weekDayMask = -1;
}

// The default constructor runs first so that members the assignment leaves out, such as
// coordinates.kind, start with its values.
TLocationData::TLocationData(const TLocationData& other) : TLocationData()
{
    *this = other;
}

TLocationData& TLocationData::operator=(const TLocationData& other)
{
    if (this == &other)
        return *this;
    reference = other.reference;
    streetNumber = other.streetNumber;
    country = other.country;
    serviceMinutes = other.serviceMinutes;
    parkingMinutes = other.parkingMinutes;
    cleaningMinutes = other.cleaningMinutes;
    productChangeMinutes = other.productChangeMinutes;
    nodeIndex = other.nodeIndex;
    cluster = other.cluster;
    codeIndex = other.codeIndex;
    cityIndex = other.cityIndex;
    // With false every field is overwritten, the point included. coordinates.kind is not among the
    // copied members: the target keeps its own lookup state.
    CopyFields(other, false);
    nodeCode = other.nodeCode;
    phoneNumber = other.phoneNumber;
    deliveryWindow = other.deliveryWindow;
    openingHours = other.openingHours;
    return *this;
}

// Puts back the values that the other methods read as missing: -1 for reference and country, 0 for
// the street number, empty texts, and kNotLocatedCoordinate for the point.
void TLocationData::Reset()
{
    reference = -1;
    for (std::string* text : {&id, &code, &name, &city, &postcode, &suburb, &street, &feedbackCode,
                              &nodeCode, &phoneNumber})
        text->clear();
    streetNumber = 0;
    country = -1;
    serviceMinutes = parkingMinutes = cleaningMinutes = productChangeMinutes = 0;
    nodeIndex = codeIndex = cityIndex = -1;
    coordinates.kind = LOCATION_NOT_LOOKED_UP;
    coordinates.longitude = coordinates.latitude = kNotLocatedCoordinate;
    deliveryWindow = CTimeWindow();
    openingHours.Reset();
}

// Stored entries pass through here when read, so their texts are upper case by the time they are
// copied. The phone number is left as it is.
void TLocationData::MakeUpper()
{
    for (std::string* text :
         {&id, &code, &name, &city, &postcode, &street, &suburb, &nodeCode, &feedbackCode})
        UpperInPlace(*text);
}

// Works in two groups. The address fields respect fillEmptyOnly: a target with a city but no
// postcode keeps its city and receives the postcode. The identity and position fields below them
// are taken over in either case.
void TLocationData::CopyFields(const TLocationData& other, bool fillEmptyOnly)
{
    auto copyText = [&](std::string& mine, const std::string& theirs) {
        if (!fillEmptyOnly || mine.empty())
            mine = theirs;
    };
    // The empty value differs by field: -1 for reference and country, but 0 for the street number.
    auto copyNumber = [&](int32_t& mine, int32_t theirs, int32_t emptyValue) {
        if (!fillEmptyOnly || mine == emptyValue)
            mine = theirs;
    };
    copyNumber(reference, other.reference, -1);
    copyText(code, other.code);
    copyText(name, other.name);
    copyText(city, other.city);
    copyText(postcode, other.postcode);
    copyText(street, other.street);
    copyText(suburb, other.suburb);
    copyNumber(streetNumber, other.streetNumber, 0);
    copyNumber(country, other.country, -1);
    copyText(feedbackCode, other.feedbackCode);

    // From here on fillEmptyOnly no longer counts, so id, point and node come from the same entry.
    // An entry without a point therefore also replaces a point the target had.
    id = other.id;
    coordinates.longitude = other.coordinates.longitude;
    coordinates.latitude = other.coordinates.latitude;
    nodeCode = other.nodeCode;
    nodeIndex = other.nodeIndex;
    codeIndex = other.codeIndex;
    cityIndex = other.cityIndex;
    phoneNumber = other.phoneNumber;
}

bool TLocationData::IsSameLocation(const TLocationData& other) const
{
    return SameLocationFields(*this, other);
}

bool TLocationData::IsSameAddressAndPoint(const TLocationData& other) const
{
    return SameAddressAndPointFields(*this, other);
}

bool TLocationData::IsLocated() const
{
    // Both coordinates must be set: a single missing one makes the whole point not located.
    return coordinates.longitude != kNotLocatedCoordinate &&
           coordinates.latitude != kNotLocatedCoordinate;
}

// ---- CLocation ----------------------------------------------------------------------------

CLocation::CLocation(int requirementCount)
{
    requirements.Init(requirementCount);
}

// The three flag words are independent, and each part runs only if its own word has LOCATION_COPY.
// A null target ends the call before any part, so the requirements are not copied either.
void CLocation::ApplyTo(TLocationData* target, const trv::OleDate& schedulingDate, int addressFlags,
                        int timeFlags, int requirementFlags, TRequirementValues* targetRequirements,
                        int requirementDefinitionCount) const
{
    if (!target)
        return;
    if (addressFlags & LOCATION_COPY)
        target->CopyFields(data, (addressFlags & LOCATION_FILL_EMPTY) != 0);

    // Hours are copied only when there is a scheduling date; without one the target keeps its own.
    if ((timeFlags & LOCATION_COPY) && !IsZeroDate(schedulingDate)) {
        CTimeTable& hours = target->openingHours;
        bool take = true;
        // A target that has hours is never overwritten by an entry without any, and the question
        // is asked only when the entry has some to offer. A target with no hours and mask 0 takes
        // the entry's hours unasked, even empty ones.
        if (hours.GetSize() > 0 || hours.weekDayMask != 0) {
            if (data.openingHours.GetSize() == 0)
                take = false;
            else if (timeFlags & LOCATION_ASK_FIRST)
                take = AskOverwrite("DoUWannaOverwriteTimes");
        }
        if (take)
            hours = data.openingHours;
    }

    if ((requirementFlags & LOCATION_COPY) && targetRequirements && requirements.GetCount() > 0 &&
        requirementDefinitionCount > 0) {
        // Target requirements that say something are not replaced by an entry where all are "any".
        // These checks leave the method by return, so a part added after this one would be
        // skipped.
        if (!targetRequirements->IsAllAny()) {
            if (requirements.IsAllAny())
                return;
            if ((requirementFlags & LOCATION_ASK_FIRST) &&
                !AskOverwrite("DoUWannaOverwriteRequirements"))
                return;
        }
        targetRequirements->CopyFrom(requirements, true);
    }
}

// ---- CLocations ---------------------------------------------------------------------------

namespace {

constexpr const char* kReadMethod = "CLocations::ReadLocation";

int RequirementCount()
{
    return ModelContext().requirementDefinitions.GetSize();
}

} // namespace

CLocations::CLocations() = default;
CLocations::~CLocations() = default;

void CLocations::SetSchedulingDate(const trv::OleDate& date)
{
    m_schedulingDate = date;
}

// ReadLocationByCode makes the same selection from the index, by code and then by type, so a
// change to this condition has to be made there too.
std::string CLocations::CodeFilter(int locationType, const std::string& code)
{
    const std::string codeCondition = "LOCATION_CODE=" + QuoteFilterValue(code);
    if (UserParameters().OnlyOneLocationType)
        return codeCondition;
    return "LOCATION_TYPE=" + std::to_string(locationType) + " AND " + codeCondition;
}

// Appends the usable rows in table order to what the caller passes. The result is false only when
// the fetch cannot be started; a filter that matches nothing gives true and no rows.
bool CLocations::ReadEntries(const std::string& filter, std::vector<TIndexedRow>& rows)
{
    if (!m_fetch)
        m_fetch = std::make_unique<CFetch>();
    char date[16] = "";
    // Written as two digits of day, two of month and four of year: day 5 of month 3 starts with
    // 0503. An invalid date leaves the text empty.
    if (m_schedulingDate.IsValid())
        std::snprintf(date, sizeof date, "%02d%02d%04d", m_schedulingDate.GetDay(),
                      m_schedulingDate.GetMonth(), m_schedulingDate.GetYear());
    if (!m_fetch->Init("LOCATIONS", date, "", FETCH_MODE_READ, "", filter, "", 1, nullptr, "",
                       m_definitionFile)) {
        // Closed after a failed start too, because the same fetch object serves the next call.
        m_fetch->Close();
        return false;
    }
    CFetchFieldRecord record(*m_fetch);
    CTrevantorVariables& catalogue = TrevantorVariables();
    const int requirementCount = RequirementCount();
    TFieldRead required;
    required.required = true;
    while (!record.IsEOF()) {
        if (!record.MoveNext())
            continue;
        // The code is read on its own before the entity, so that rows without one are dropped
        // before an entry is made. This text, as the table has it, becomes the row's code, while
        // the entry's own copy is put in upper case below.
        std::string code = record.GetFieldString("LOCATION_CODE", "", -1, required);
        if (code.empty())
            continue;
        auto entry = std::make_unique<CLocation>(requirementCount);
        if (!catalogue.ReadEntity(ENTITY_LOCATION_ENTRY, *entry, record, 0, nullptr))
            continue;
        entry->data.MakeUpper();
        if (entry->data.code.empty())
            continue;
        rows.push_back(TIndexedRow{std::move(code), std::move(entry)});
    }
    m_fetch->Close();
    return true;
}

// Reads the whole table once and notes for each code the positions of its rows. A failed read is
// remembered as well, so later lookups fail at once instead of trying the table again until Close
// resets the state.
bool CLocations::BuildIndex()
{
    if (m_indexState == IndexState::none) {
        m_rows.clear();
        m_rowsByCode.clear();
        m_indexState = ReadEntries("", m_rows) ? IndexState::built : IndexState::failed;
        // Positions are added in table order, so for a duplicated code the first one is the
        // earliest row. They point into m_rows, which must not be reordered or cut while the index
        // stands.
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
            m_rowsByCode[m_rows[static_cast<size_t>(i)].code].push_back(i);
    }
    return m_indexState == IndexState::built;
}

// Sets the state back to none, so the next lookup by code reads the table again, also after an
// earlier failure.
void CLocations::Close()
{
    if (m_fetch)
        m_fetch->Close();
    m_rows.clear();
    m_rowsByCode.clear();
    m_indexState = IndexState::none;
}

bool CLocations::ReadLocation(TLocationData* target, const std::string& filter, int addressFlags,
                              int timeFlags, int requirementFlags,
                              TRequirementValues* targetRequirements)
{
    // With nothing to copy the answer is true without touching the table: true means no failure,
    // not that a place was found.
    if (!((addressFlags | timeFlags | requirementFlags) & LOCATION_COPY))
        return true;
    std::vector<TIndexedRow> rows;
    if (!ReadEntries(filter, rows))
        return false;
    // These pointers are borrowed from rows, which owns the entries until this call returns;
    // ApplyEntries must not keep them.
    std::vector<const CLocation*> entries;
    for (const TIndexedRow& row : rows)
        entries.push_back(row.entry.get());
    return ApplyEntries(entries, target, addressFlags, timeFlags, requirementFlags,
                        targetRequirements);
}

bool CLocations::ReadLocationByCode(int locationType, const std::string& code,
                                    TLocationData* target, int addressFlags, int timeFlags,
                                    int requirementFlags, TRequirementValues* targetRequirements)
{
    // An empty code also gives true and changes nothing, the same answer as for a call with
    // nothing to copy.
    if (code.empty())
        return true;
    if (!((addressFlags | timeFlags | requirementFlags) & LOCATION_COPY))
        return true;
    // The rows CodeFilter selects, taken from the index instead of a pass over the table.
    if (!BuildIndex())
        return false;
    const auto found = m_rowsByCode.find(code);
    if (found == m_rowsByCode.end())
        return false;
    // With "OnlyOneLocationType" the code alone decides; otherwise entries of another type are
    // dropped here, and a code left with none counts as not found.
    const bool anyType = UserParameters().OnlyOneLocationType != 0;
    std::vector<const CLocation*> entries;
    for (int row : found->second) {
        const CLocation* entry = m_rows[static_cast<size_t>(row)].entry.get();
        if (anyType || entry->locationType == locationType)
            entries.push_back(entry);
    }
    return ApplyEntries(entries, target, addressFlags, timeFlags, requirementFlags,
                        targetRequirements);
}

// No entry gives false, and a single one is applied directly. With several, the first is taken
// unless "ShowDuplicatedLocations" is on, in which case the chooser decides.
bool CLocations::ApplyEntries(const std::vector<const CLocation*>& entries, TLocationData* target,
                              int addressFlags, int timeFlags, int requirementFlags,
                              TRequirementValues* targetRequirements) const
{
    if (entries.empty())
        return false;
    if (entries.size() == 1) {
        // The result is true even when the address check keeps the entry from being copied: the
        // code was found.
        ApplyIfSameAddress(*entries.front(), target, true, addressFlags, timeFlags,
                           requirementFlags, targetRequirements);
        return true;
    }
    TRV_TRACE(2, kReadMethod, "TENGO MAS DE UNA PARA ESE CODIGO");
    if (!UserParameters().ShowDuplicatedLocations) {
        ApplyIfSameAddress(*entries.front(), target, false, addressFlags, timeFlags,
                           requirementFlags, targetRequirements);
        return true;
    }
    std::vector<TLocInfo> rows;
    // One row for each entry in the same order, so the chosen row number can be used as the index
    // into entries.
    for (const CLocation* entry : entries)
        rows.push_back(TLocInfo{entry->data.code, entry->data.name, entry->locationType});
    int chosen = -1;
    // A cancelled choice or a number outside the list copies nothing and returns false, which
    // callers see as not found.
    if (!GetLocationChooser().Choose(rows, chosen) || chosen < 0 ||
        chosen >= static_cast<int>(entries.size()))
        return false;
    // The chosen entry is applied directly, without the same-address check the other two paths go
    // through.
    entries[static_cast<size_t>(chosen)]->ApplyTo(target, m_schedulingDate, addressFlags, timeFlags,
                                                  requirementFlags, targetRequirements,
                                                  RequirementCount());
    return true;
}

// With "UpdateLocationOnlyIfSameAddress" on, an entry with a different address leaves the target
// wholly untouched, hours and requirements included. The traced flag affects only the trace
// output.
void CLocations::ApplyIfSameAddress(const CLocation& entry, TLocationData* target, bool traced,
                                    int addressFlags, int timeFlags, int requirementFlags,
                                    TRequirementValues* targetRequirements) const
{
    if (target && UserParameters().UpdateLocationOnlyIfSameAddress) {
        const TLocationData& data = entry.data;
        const char* format = "Datos %s %s %s BBDD %s %s %s";
        if (traced)
            TRV_TRACE(2, kReadMethod, format, data.city.c_str(), data.postcode.c_str(),
                      data.street.c_str(), target->city.c_str(), target->postcode.c_str(),
                      target->street.c_str());
        // Compared before ApplyTo, since copying the address would make the two agree.
        const bool same = data.IsSameLocation(*target);
        if (traced)
            TRV_TRACE(2, kReadMethod,
                      same ? "SON IGUALES ACTUALIZO Datos %s %s %s BBDD %s %s %s"
                           : "SON DIFERENTES NO TOCO NADA Datos %s %s %s BBDD %s %s %s",
                      data.city.c_str(), data.postcode.c_str(), data.street.c_str(),
                      target->city.c_str(), target->postcode.c_str(), target->street.c_str());
        if (!same)
            return;
    }
    entry.ApplyTo(target, m_schedulingDate, addressFlags, timeFlags, requirementFlags,
                  targetRequirements, RequirementCount());
}

void CLocations::LookUpLocation(int locationType, TLocationData& record, int addressFlags,
                                TRequirementValues* requirements)
{
    // record gives the code and receives the copy, so its code may change during the call. This
    // works because ReadLocationByCode has finished with the code before it applies an entry. The
    // two zeros keep hours and requirements out of the copy.
    const bool found =
        ReadLocationByCode(locationType, record.code, &record, addressFlags, 0, 0, requirements);
    record.SetLookupState(found ? LOCATION_FOUND : LOCATION_NOT_FOUND);
}

// Uses the state stored in the record first: found or not found is answered at once, and only a
// record not yet looked up goes further.
bool CLocations::CompleteLocation(int locationType, TLocationData& record,
                                  TRequirementValues* requirements)
{
    if (record.LookupState() == LOCATION_FOUND)
        return true;
    if (record.LookupState() == LOCATION_NOT_FOUND)
        return false;
    // A record with a point is looked up only when "PrioridadTrevantorSobreLocations" is on; one
    // without a point is looked up in either case.
    const bool fill = UserParameters().PrioridadTrevantorSobreLocations || !record.IsLocated();
    if (!fill) {
        // A located record keeps its point: nothing is read and it counts as found.
        record.SetLookupState(LOCATION_FOUND);
        return true;
    }
    LookUpLocation(locationType, record, LOCATION_COMPLETE_IMPORT, requirements);
    return record.LookupState() == LOCATION_FOUND;
}
