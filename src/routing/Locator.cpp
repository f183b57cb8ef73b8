/*
 * Gives the places of a plan a point and a state that says how precisely they were located.
 * CheckNodes takes the entries in turn: one without a point has its street normalised, goes to the
 * geocoder, has its candidates reduced by KeepBestStreetMatch and is then graded by
 * ClassifyLocation, in that order. Points held or found are offered to the router, and a refused
 * one moves to the saved coordinates. The steps share the entry itself, whose status and point
 * steer what the next one does. The category cursor and the key index are two further ways to
 * reach the same entries.
 */
#include "routing/Locator.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "containers/SmartArray.h"
#include "model/Locations.h"
#include "model/LookupTables.h"
#include "params/Parameters.h"
#include "platform/Progress.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>

// Each abbreviation is tried once, at its first occurrence, and must be a word of its own: it
// starts the text or follows a blank, and a blank follows it. "C/Mayor 5" becomes "C/ MAYOR 5" and
// then " MAYOR 5", while the "AV" of "AVENIDA" stays because a letter follows. The match may lie
// anywhere in the text, not just at its front.
std::string NormaliseStreet(std::string_view street)
{
    // Every character the rules look at (blank, ".", "/", "\") and every abbreviation is ASCII,
    // and no byte of a multi-byte UTF-8 sequence is ASCII: byte positions found here always
    // fall on character boundaries, and no removal splits a sequence.
    std::string text = trv::ToUpper(street);
    trv::ReplaceAllInPlace(text, ".", " ");
    // Without the added blank, "C/MAYOR" would fail the test that a blank must follow the
    // abbreviation.
    trv::ReplaceAllInPlace(text, "C/", "C/ ");
    bool removed = false;
    for (const std::string_view abbreviation : kStreetAbbreviations) {
        const std::size_t position = text.find(abbreviation);
        if (position == std::string::npos)
            continue;
        if (position > 0 && text[position - 1] != ' ')
            continue;
        const std::size_t after = position + abbreviation.size();
        if (after >= text.size() || (text[after] != ' ' && text[after] != '.'))
            continue;
        // A blank after the abbreviation stays; a "." goes with it (as "/" or "\" would).
        const char next = text[after];
        const bool withNext = next == '.' || next == '/' || next == '\\';
        text.erase(position, abbreviation.size() + (withNext ? 1 : 0));
        removed = true;
    }
    // The upper case and the blanked dots reach the caller just when something was removed.
    return removed ? text : std::string(street);
}

void CLocator::NormaliseStreetText(int index)
{
    CLocatorPossibleLocations& entry = Entry(index);
    entry.street = NormaliseStreet(entry.street);
}

long CLocator::Search(const std::string& countryCode, CLocatorPossibleLocations& entry)
{
    if (m_pGeocoder != nullptr)
        return m_pGeocoder->SearchAddressAndFillPossibles(countryCode, entry.postcode, entry.city,
                                                          entry.suburb, entry.street, entry);
    // One report per check pass: a plan of thousands of places would otherwise show the same
    // message for each of them.
    if (m_bInPass && m_bMissingGeocoderReported)
        return kLocatorSearchFailed;
    // Outside a pass this stays false, so separate searches report again; CheckNodes clears it for
    // the next pass.
    m_bMissingGeocoderReported = m_bInPass;
    trv::GetUserPrompt().ShowMessage(
        "GeocoderMissing",
        "Existe un error con la inicialización de la cartografía, pGeocoder=nullptr "
        "(posiblemente dlls antiguas instaladas)",
        trv::MessageKind::Error);
    TRV_TRACE(1, "CLocatorMapGuide::SearchAddressAndFillPossibles", "Locator no inicializado");
    return kLocatorSearchFailed;
}

void CLocator::LocateEntry(int index)
{
    CLocatorPossibleLocations& entry = Entry(index);
    const double keptX = entry.x;
    // The search appends to the candidates already held, so the count before it tells how many are
    // new. The street match may then leave fewer than that: 2 held, 3 found and 1 kept gives 1 - 2
    // = -1, which ClassifyLocation takes as "judge all".
    const int keptCount = entry.GetCount();
    // A number outside 0 to 999 is looked up as 34; the entry keeps its own value.
    const int country = entry.country < 0 || entry.country > 999 ? 34 : entry.country;
    const std::string code(trv::GetCountryEntry(country).code);
    if (Search(code, entry) != kLocatorSearchOk)
        return;
    // The street match runs first so that the point taken is one of the candidates it keeps.
    KeepBestStreetMatch(index, entry);
    // A longitude the entry already had is not overwritten. Grading comes after this, because it
    // may clear the point again or offer it to the router.
    if (entry.GetCount() > 0 && keptX == kNotLocatedCoordinate) {
        entry.x = entry.candidates.front().longitude;
        entry.y = entry.candidates.front().latitude;
    }
    ClassifyLocation(index, entry.GetCount() - keptCount);
}

void CLocator::CheckEntry(int index)
{
    CLocatorPossibleLocations& entry = Entry(index);
    // An isolated entry has no point either, but is left alone: geocoding it again could bring
    // back the point the router refused.
    if (!entry.HasPoint() && entry.status != kLocatorIsolated) {
        NormaliseStreetText(index);
        LocateEntry(index);
    } else if (UserParameters().CoordTestCountry != 0 && entry.HasPoint() &&
               m_pCountryTest != nullptr) {
        // A country that cannot be told (no map data there) leaves the entry as it is.
        const int country = m_pCountryTest->GetCountryAt(entry.x, entry.y);
        // A point in the wrong country is dropped, so the router check below is skipped and the
        // next pass geocodes the entry.
        if (country != -1 && country != entry.country) {
            entry.ClearPoint();
            entry.status = kLocatorNotFound;
        }
    }
    if (entry.HasPoint() && entry.status != kLocatorIsolated)
        CheckRoute(entry);
}

void CLocator::CheckRoute(CLocatorPossibleLocations& entry)
{
    if (m_pRouterCheck == nullptr || m_pRouterCheck->CheckAbnormalNode(entry) != 0)
        return;
    // Must precede ClearPoint, which wipes both coordinates.
    entry.savedX = entry.x;
    entry.savedY = entry.y;
    entry.ClearPoint();
    entry.status = kLocatorIsolated;
}

int CLocator::CheckNodes(trv::Progress* progress)
{
    if (progress != nullptr) {
        progress->SetCaption(Translate("CheckNodes...", true));
        progress->SetPosition(0, GetCount());
    }
    m_bInPass = true;
    m_bMissingGeocoderReported = false;
    bool cancelled = false;
    for (int index = 0; index < GetCount(); ++index) {
        CheckEntry(index);
        if (progress == nullptr)
            continue;
        progress->SetPosition(index + 1, GetCount());
        // A single yes is remembered, even if a later answer is no.
        cancelled = progress->IsCancelled() || cancelled;
    }
    m_bInPass = false;
    return cancelled ? 0 : 1;
}

// An ambiguous entry is a problem just while AmbiguousAsValid is 0, the same setting under which
// ClassifyLocation clears its point.
int CLocator::CountProblemEntries() const
{
    const bool countAmbiguous = UserParameters().AmbiguousAsValid == 0;
    int count = 0;
    for (const CLocatorPossibleLocations& entry : m_Entries)
        if (entry.status == kLocatorIsolated || entry.status == kLocatorNotFound ||
            (countAmbiguous && entry.status == kLocatorAmbiguous))
            ++count;
    return count;
}

CLocatorPossibleLocations& CLocator::AddLocation(const std::string& key, const std::string& name,
                                                 int category, double longitude, double latitude,
                                                 int country, const std::string& postcode,
                                                 const std::string& city, const std::string& street,
                                                 const std::string& suburb, int locationClass)
{
    // The reference returned points into the entry vector; adding another entry may move the
    // entries and leave it dangling.
    CLocatorPossibleLocations& entry = AddEntry();
    entry.key = key;
    entry.name = name;
    entry.category = category;
    entry.x = longitude;
    entry.y = latitude;
    entry.country = country;
    entry.postcode = postcode;
    entry.city = city;
    entry.street = street;
    entry.suburb = suburb;
    entry.locationClass = locationClass;
    m_NameIndex[key] = GetCount() - 1;
    if (!entry.HasPoint()) {
        entry.status = kLocatorNotFound;
        return entry;
    }
    // Set before the router is asked, as CheckRoute overwrites it with isolated when the point is
    // refused.
    entry.status = kLocatorConfirmed;
    CheckRoute(entry);
    return entry;
}

void CLocator::RemoveAll()
{
    m_NameIndex.clear();
    RemoveAllEntries();
}

void CLocator::RemoveAllEntries()
{
    m_Entries.clear();
    m_bReplace = true;
}

CLocatorPossibleLocations* CLocator::FindLocation(const std::string& key)
{
    const auto found = m_NameIndex.find(key);
    // The range test matters after RemoveAllEntries, which keeps the index: positions past the
    // current end give null.
    if (found == m_NameIndex.end() || found->second < 0 || found->second >= GetCount())
        return nullptr;
    return &Entry(found->second);
}

// House number and suburb are not compared, so two numbers of one street at the same point count
// as the same candidate. Coordinates are compared exactly.
bool CLocator::ContainsCandidate(int index, const TLocatorData& candidate) const
{
    for (const TLocatorData& held : Entry(index).candidates)
        if (held.longitude == candidate.longitude && held.latitude == candidate.latitude &&
            held.country == candidate.country && held.postcode == candidate.postcode &&
            held.city == candidate.city && held.street == candidate.street)
            return true;
    return false;
}

namespace {

bool WholeStreet(const std::string& houseNumber)
{
    return houseNumber.empty() || houseNumber == "1-9999";
}

bool IsStreetTypeWord(std::string_view word)
{
    for (const std::string_view type : kStreetTypeWords)
        if (trv::EqualsNoCase(word, type))
            return true;
    return false;
}

} // namespace

// The grade is built in steps: a place not confirmed starts at city level, may drop to not found
// or ambiguous, and a lone candidate with a street then lifts it unless it was not found. House
// number "12" gives kLocatorNumber, an empty one or "1-9999" kLocatorStreet. A confirmed place
// skips the first steps but can still be changed by the last.
void CLocator::ClassifyLocation(int index, int count)
{
    CLocatorPossibleLocations& entry = Entry(index);
    const int judged = count <= 0 ? entry.GetCount() : count;
    if (entry.status != kLocatorConfirmed) {
        entry.status = kLocatorCity;
        if (judged == 1 && entry.GetCount() > 0) {
            TLocatorData& last = entry.candidates.back();
            // Differing postcodes are tolerated when the given one is the start of the found one
            // and one city name contains the other, as "28" with "28001" in the same city. "28001"
            // against "28002" fails that: the place is then not found if the candidate has no
            // street or the city differs, else it stays at city level.
            if (entry.postcode != last.postcode) {
                entry.city = trv::ToUpper(entry.city);
                last.city = trv::ToUpper(last.city);
                const bool sameArea = (entry.city.find(last.city) != std::string::npos ||
                                       last.city.find(entry.city) != std::string::npos) &&
                                      last.postcode.starts_with(entry.postcode);
                if (!sameArea)
                    entry.status = last.street == "@" || entry.city != last.city ? kLocatorNotFound
                                                                                 : kLocatorCity;
            }
        } else if (judged > 1) {
            // Candidates at the point of the one kept before them add nothing.
            std::vector<TLocatorData>& candidates = entry.candidates;
            // Just neighbours are compared, so equal points with another between them both stay.
            // `judged` keeps its earlier value: three candidates at one point shrink to one, and
            // the entry stays at city level.
            for (std::size_t i = 1; i < candidates.size();) {
                if (candidates[i].longitude == candidates[i - 1].longitude &&
                    candidates[i].latitude == candidates[i - 1].latitude)
                    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
            }
            if (candidates.size() > 1)
                entry.status = kLocatorAmbiguous;
        }
    }
    if (entry.status != kLocatorNotFound && judged == 1 && entry.GetCount() > 0 &&
        entry.candidates.back().street != "@")
        entry.status =
            WholeStreet(entry.candidates.back().houseNumber) ? kLocatorStreet : kLocatorNumber;
    // The router comes before the clearing below: a refused point is saved and the state becomes
    // isolated, where an ambiguous entry would otherwise lose its point unsaved.
    if (entry.HasPoint())
        CheckRoute(entry);
    if (entry.status == kLocatorNotFound ||
        (entry.status == kLocatorAmbiguous && UserParameters().AmbiguousAsValid == 0))
        entry.ClearPoint();
}

std::string SignificantStreetWord(std::string_view street)
{
    CSmartStringArray words;
    SplitString(street, words, " ", false);
    std::string best;
    // A word must be longer than this, and the first of equally long words wins. "CALLE GRAN VIA
    // 12" gives "GRAN": "CALLE" is a street type and "VIA" is too short.
    std::size_t bestLength = 3;
    for (int i = 0; i < words.GetSize(); ++i) {
        const std::string& word = words[i];
        const std::size_t length = trv::Length(word);
        if (length > bestLength && !IsStreetTypeWord(word)) {
            best = word;
            bestLength = length;
        }
    }
    return best.empty() ? std::string(street) : best;
}

void CLocator::KeepBestStreetMatch(int index, CLocatorPossibleLocations& entry)
{
    CLocatorPossibleLocations& place = Entry(index);
    // Taken before the list is emptied below, since `place` and `entry` are the same object.
    // Candidates after the fifth are not considered.
    std::vector<TLocatorData> copies(entry.candidates.begin(),
                                     entry.candidates.begin() +
                                         std::min<std::ptrdiff_t>(5, entry.GetCount()));
    // The place keeps its upper-cased texts: the location record is later filled from them.
    place.city = trv::ToUpper(StripAccentsText(place.city));
    place.street = trv::ToUpper(place.street);
    const std::string placeWord = SignificantStreetWord(place.street);
    int streetMatch = -1;
    int numberMatch = -1;
    // A later match replaces an earlier one. With matches at 1 and 3 where just 1 has a house
    // number, streetMatch ends as 3 and numberMatch as 1, and copy 1 is kept. An empty postcode on
    // the place fits every candidate.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        TLocatorData& copy = copies[i];
        copy.city = trv::ToUpper(StripAccentsText(copy.city));
        copy.street = trv::ToUpper(copy.street);
        const std::string word = SignificantStreetWord(copy.street);
        if (!copy.postcode.starts_with(place.postcode) || copy.street == "@" || placeWord.empty() ||
            word.empty() || placeWord != word)
            continue;
        streetMatch = static_cast<int>(i);
        if (!WholeStreet(copy.houseNumber))
            numberMatch = static_cast<int>(i);
    }
    if (m_bReplace)
        entry.candidates.clear();
    if (streetMatch < 0) {
        for (const TLocatorData& copy : copies)
            if (!ContainsCandidate(index, copy))
                entry.candidates.push_back(copy);
        return;
    }
    if (numberMatch >= 0) {
        if (!ContainsCandidate(index, copies[static_cast<std::size_t>(numberMatch)]))
            entry.candidates.push_back(copies[static_cast<std::size_t>(numberMatch)]);
        return;
    }
    entry.candidates.push_back(copies[static_cast<std::size_t>(streetMatch)]);
}

std::string GeocoderStreet(std::string_view street)
{
    static constexpr std::string_view kFillers[] = {
        "S/N",  "s/n",  " SN ", " sn ", " SN.",  " sn.",  " DE ",  " de ",
        " EL ", " el ", " LA ", " la ", " LOS ", " los ", " LAS ", " las "};
    std::string text(street);
    // Lets the fillers that end in a blank match at the end of the text, as in "Mayor SN".
    text += ' ';
    // The blank left behind lets the next filler match: "Calle de la Paz" loses " de " and then "
    // la ", giving "Calle Paz ".
    for (const std::string_view filler : kFillers)
        trv::ReplaceAllInPlace(text, filler, " ");
    // Comes after the fillers, or "S/N" would no longer be found.
    std::replace(text.begin(), text.end(), '/', ' ');
    std::replace(text.begin(), text.end(), '\\', ' ');
    // Digits are ASCII: the cut always falls between two characters.
    bool digitSeen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (digit) {
            digitSeen = true;
            continue;
        }
        if (!digitSeen)
            continue;
        // The cut falls right after the first run of digits: "Mayor 12 3B " becomes "Mayor 12".
        // When the character there is the last one it stays, so "Mayor 12 " keeps its blank.
        if (i + 1 < text.size())
            text.resize(i);
        break;
    }
    return text;
}

void CLocator::StartCategory(int category)
{
    // Set first, because NextInCategory compares the entries with it.
    m_nCursorCategory = category;
    m_nCursor = 0;
    // Starting on an entry of another category would hand it to a loop over this one.
    if (m_nCursor < GetCount() && Entry(m_nCursor).category != category)
        NextInCategory();
}

// Moves at least one entry before testing. With categories 0, 3, 0, a loop over 0 sees entry 0,
// then entry 2, then position 3, where IsAtEnd is true.
void CLocator::NextInCategory()
{
    do
        ++m_nCursor;
    while (m_nCursor < GetCount() && Entry(m_nCursor).category != m_nCursorCategory);
}

const CLocatorPossibleLocations* CLocator::Current() const
{
    return m_nCursor >= 0 && m_nCursor < GetCount() ? &Entry(m_nCursor) : nullptr;
}
