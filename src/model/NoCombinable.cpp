/*
 * Keeps which pairs of customers may not be combined, both as rules (two circles on the map and a
 * rejection type) and as bit matrices, one per warehouse for types 0 and 1. InitMatrices sets the
 * sizes first; AddRule then marks the pairs its rule separates, while CalculaNoCombinables clears
 * the bits and derives them again from the rules and the current orders. Rules are loaded from and
 * saved to the company's database. A plan's files carry the rules or, when there are none, the
 * matrices themselves.
 */
#include "model/NoCombinable.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/FetchFilter.h"
#include "KLV/Geodesy.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "model/CompanyTable.h"
#include "model/ModelContext.h"
#include "params/FetchFieldRecord.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace {

using company_table::CompanyFilter;
using company_table::Near;

std::string Degrees(double value)
{
    return trv::FormatDouble(value, 12);
}

// Only types 0 and 1 have matrices. MarkedMatrix sends whatever is not 0 to the type 1 family, so
// another type let through here would set bits there.
bool AppliesBits(const TNoCombinableRule& rule)
{
    return rule.active != 0 && (rule.rejectionType == 0 || rule.rejectionType == 1);
}

TMapPoint Point1(const TNoCombinableRule& rule)
{
    return {rule.longitude1, rule.latitude1};
}

TMapPoint Point2(const TNoCombinableRule& rule)
{
    return {rule.longitude2, rule.latitude2};
}

// a near the rule's first point and b near its second.
bool Joins(const TNoCombinableRule& rule, const TMapPoint& a, const TMapPoint& b)
{
    // The test has a direction. Callers for which either order counts call it again with a and b
    // swapped.
    return CNoCombinable::IsInRadius(a, Point1(rule), rule.radius1Km) &&
           CNoCombinable::IsInRadius(b, Point2(rule), rule.radius2Km);
}

} // namespace

// ---- Rules --------------------------------------------------------------------------------------

void CNoCombinable::AddRule(const TMapPoint& point1, const TMapPoint& point2, double radius1Km,
                            double radius2Km, int rejectionType)
{
    TNoCombinableRule rule;
    rule.longitude1 = point1.longitude;
    rule.latitude1 = point1.latitude;
    rule.radius1Km = radius1Km;
    rule.longitude2 = point2.longitude;
    rule.latitude2 = point2.latitude;
    rule.radius2Km = radius2Km;
    rule.rejectionType = rejectionType;
    rule.active = 1;
    m_rules.push_back(rule);
    // Only the new rule is applied, since the bits of the earlier rules are still in the matrices.
    // The span covers this single pointer.
    const TNoCombinableRule* added = &m_rules.back();
    ApplyToOrders({&added, 1});
}

// The pointer leads into m_rules, so a change made through it alters the stored rule, but not the
// bits already set from it.
TNoCombinableRule* CNoCombinable::FindRuleById(int id)
{
    for (TNoCombinableRule& rule : m_rules)
        if (rule.id == id)
            return &rule;
    return nullptr;
}

TNoCombinableRule* CNoCombinable::GetLastRule()
{
    return m_rules.empty() ? nullptr : &m_rules.back();
}

// Returns 1 when a rule was removed and 0 when none has the id. The bits it set stay in the
// matrices until CalculaNoCombinables derives them again.
int CNoCombinable::RemoveRuleById(int id)
{
    const auto found = std::find_if(m_rules.begin(), m_rules.end(),
                                    [id](const TNoCombinableRule& rule) { return rule.id == id; });
    if (found == m_rules.end())
        return 0;
    m_rules.erase(found);
    return 1;
}

// ---- Matrices -----------------------------------------------------------------------------------

void CNoCombinable::InitMatrices(int customers, int count)
{
    // At least one matrix exists even for a count of 0, because orders with a negative warehouse
    // index are marked in matrix 0. The tables start empty: one without rows stands for a clear
    // matrix of m_customers, so memory is taken only where a bit is set.
    m_matrixCount = std::max(count, 1);
    m_customers = std::max(customers, 0);
    m_type0.assign(static_cast<size_t>(m_matrixCount), CBoolTable());
    m_type1.assign(static_cast<size_t>(m_matrixCount), CBoolTable());
    m_mayMarkPairs = false;
}

// Makes the table on its first mark. `matrix` must be within range, which SetPairBit checks before
// it calls.
CBoolTable& CNoCombinable::MarkedMatrix(int rejectionType, int matrix)
{
    CBoolTable& table = (rejectionType == 0 ? m_type0 : m_type1)[static_cast<size_t>(matrix)];
    if (table.GetRows() == 0)
        table.Create(m_customers, m_customers);
    return table;
}

// Frees the bits but keeps m_matrixCount and m_customers, so the next mark makes a table of
// m_customers again.
void CNoCombinable::ReleaseMatrices()
{
    for (CBoolTable& table : m_type0)
        table = CBoolTable();
    for (CBoolTable& table : m_type1)
        table = CBoolTable();
}

bool CNoCombinable::IsInRadius(const TMapPoint& point, const TMapPoint& centre, double radiusKm)
{
    // The law of cosines rounds a point onto itself to a few centimetres at some latitudes; a
    // rule of radius 0 at a customer's own place must still hold that customer.
    if (point.longitude == centre.longitude && point.latitude == centre.latitude)
        return radiusKm >= 0;
    // The edge belongs to the circle: a point exactly 5 km away is within a radius of 5.
    return radiusKm >= GreatCircleDistanceKm({point.longitude, point.latitude},
                                             {centre.longitude, centre.latitude});
}

// Marks the pair in both orders. An index outside the matrix, or a matrix outside the family, is
// ignored without a message.
void CNoCombinable::SetPairBit(int column, int row, int rejectionType, int matrix)
{
    if (matrix < 0 || matrix >= m_matrixCount || column < 0 || row < 0)
        return;
    // A table already made sets the limit by its own size, which after an import can differ from
    // m_customers. Both mirrored bits must fit, hence the smaller side: 40 columns by 30 rows
    // accept indexes 0 to 29.
    const CBoolTable& present = GetMatrix(rejectionType, matrix);
    const int side =
        present.GetRows() == 0 ? m_customers : std::min(present.GetColumns(), present.GetRows());
    if (column >= side || row >= side)
        return;
    CBoolTable& table = MarkedMatrix(rejectionType, matrix);
    table.SetBit(column, row);
    table.SetBit(row, column);
    // Both flags change even if the two bits were already set.
    m_unchanged = false;
    m_mayMarkPairs = true;
}

// Marks one pair of customers from the caller's rules, not from m_rules, and reads no orders. The
// caller supplies the matrix indexes of both customers along with their places.
void CNoCombinable::ApplyRules(int customerA, const TMapPoint& a, int customerB, const TMapPoint& b,
                               const std::list<TNoCombinableRule>& rules, int matrix)
{
    if (matrix < 0 || matrix >= m_matrixCount)
        return;
    for (const TNoCombinableRule& rule : rules) {
        if (!AppliesBits(rule))
            continue;
        const int type = rule.rejectionType;
        // The matrix is asked first, so a pair already marked skips the distance calculations in
        // Joins.
        if (!IsNonCombinable(type, matrix, customerA, customerB) && Joins(rule, a, b))
            SetPairBit(customerA, customerB, type, matrix);
        if (!IsNonCombinable(type, matrix, customerB, customerA) && Joins(rule, b, a))
            SetPairBit(customerB, customerA, type, matrix);
    }
}

// Answers from the rules and the two places alone, without the matrices, so neither place needs a
// customer index. Both directions are tried because a rule's circles may differ in size and
// position.
bool CNoCombinable::RulesSeparate(const TMapPoint& a, const TMapPoint& b, int rejectionType) const
{
    for (const TNoCombinableRule& rule : m_rules)
        if (AppliesBits(rule) && rule.rejectionType == rejectionType &&
            (Joins(rule, a, b) || Joins(rule, b, a)))
            return true;
    return false;
}

void CNoCombinable::CalculaNoCombinables()
{
    // Emptied first so that bits of removed or changed rules do not survive. Bits that came from
    // direct SetPairBit calls or from a plan's matrix files are lost as well, and with no rules
    // the matrices stay clear.
    ReleaseMatrices();
    m_mayMarkPairs = false;
    std::vector<const TNoCombinableRule*> rules;
    for (const TNoCombinableRule& rule : m_rules)
        rules.push_back(&rule);
    ApplyToOrders(rules);
}

// Reduces the orders to distinct groups, sorts these by warehouse, and for each rule gathers the
// groups near its first point and those near its second, then marks the cross product. For 1000
// groups in a warehouse a rule needs 2000 radius tests, where testing pair by pair would take up
// to a million pairs. Bits are only added here; clearing them is left to the caller.
void CNoCombinable::ApplyToOrders(std::span<const TNoCombinableRule* const> rules)
{
    // One group per warehouse, customer and place: every order of a group meets the same
    // rules the same way.
    struct TGroup
    {
        int warehouse;
        int customer;
        TMapPoint place;
    };
    std::vector<TGroup> groups;
    {
        std::map<std::tuple<int, int, double, double>, bool> seen;
        for (const COrder* order : ModelContext().orders) {
            const TLocationData& place = order->customer.location;
            // A negative index has no row or column in the matrices, so such an order cannot be
            // marked.
            if (place.codeIndex < 0)
                continue;
            const auto key =
                std::make_tuple(order->plan.warehouseIndex, place.codeIndex,
                                place.coordinates.longitude, place.coordinates.latitude);
            // emplace reports true only for a new key, so fifty orders of one customer at one
            // place and warehouse make one group. A customer whose orders carry two different
            // coordinates gets two groups, and both mark the same index.
            if (seen.emplace(key, true).second)
                groups.push_back({order->plan.warehouseIndex,
                                  place.codeIndex,
                                  {place.coordinates.longitude, place.coordinates.latitude}});
        }
    }
    // The scan below takes equal warehouses as one run. Unsorted, a warehouse would be split over
    // several runs and pairs between them would be missed. The order inside a run does not matter,
    // as it only sets bits.
    std::sort(groups.begin(), groups.end(),
              [](const TGroup& a, const TGroup& b) { return a.warehouse < b.warehouse; });

    std::vector<int> near1;
    std::vector<int> near2;
    for (const TNoCombinableRule* rule : rules) {
        if (!AppliesBits(*rule))
            continue;
        // The loop has no step of its own: `first` jumps to the end of the run at the bottom.
        for (size_t first = 0; first < groups.size();) {
            const int warehouse = groups[first].warehouse;
            size_t end = first;
            near1.clear();
            near2.clear();
            for (; end < groups.size() && groups[end].warehouse == warehouse; ++end) {
                if (IsInRadius(groups[end].place, Point1(*rule), rule->radius1Km))
                    near1.push_back(static_cast<int>(end));
                if (IsInRadius(groups[end].place, Point2(*rule), rule->radius2Km))
                    near2.push_back(static_cast<int>(end));
            }
            // Orders with a negative warehouse index use matrix 0 but form a run of their own, so
            // this loop does not pair them with the orders of warehouse 0.
            const int matrix = std::max(0, warehouse);
            for (const int one : near1)
                for (const int two : near2) {
                    const int customerOne = groups[static_cast<size_t>(one)].customer;
                    const int customerTwo = groups[static_cast<size_t>(two)].customer;
                    // A place inside both circles is in both lists, and one customer can have
                    // several groups; without this test a customer would be marked against itself.
                    if (customerOne != customerTwo)
                        SetPairBit(customerOne, customerTwo, rule->rejectionType, matrix);
                }
            first = end;
        }
    }
}

// ---- The company's database ---------------------------------------------------------------------

namespace {

constexpr const char* kReadDefinition = "NOCOMBINABLESCOORDS_READ";
constexpr const char* kWriteDefinition = "NOCOMBINABLESCOORDS_WRITE";

// Leaves the identifier to WriteRuleRow. The active state is not among the fields, which is why
// LoadRules sets it on the rules it reads.
void WriteRuleFields(CFieldRecord& record, const TNoCombinableRule& rule)
{
    const TFieldWrite write;
    record.SetFieldDouble("COORD1LON", rule.longitude1, write);
    record.SetFieldDouble("COORD1LAT", rule.latitude1, write);
    record.SetFieldDouble("COORD2LON", rule.longitude2, write);
    record.SetFieldDouble("COORD2LAT", rule.latitude2, write);
    record.SetFieldDouble("RADIX1", rule.radius1Km, write);
    record.SetFieldDouble("RADIX2", rule.radius2Km, write);
    record.SetFieldInt("TIPO_RECHAZO", rule.rejectionType, -1, -1, write);
    record.SetFieldString("CLIENTE", trv::GetCompanyInUse(), -1, write);
}

// Coordinates fall back to kNotLocatedCoordinate and radii to 0. `active` and `saved` are left for
// the caller to set.
TNoCombinableRule ReadRuleFields(CFieldRecord& record)
{
    TNoCombinableRule rule;
    rule.id = record.GetFieldInt("ID", 0, -1, -1, {});
    rule.longitude1 = record.GetFieldDouble("COORD1LON", kNotLocatedCoordinate, {});
    rule.latitude1 = record.GetFieldDouble("COORD1LAT", kNotLocatedCoordinate, {});
    rule.radius1Km = record.GetFieldDouble("RADIX1", 0, {});
    rule.longitude2 = record.GetFieldDouble("COORD2LON", kNotLocatedCoordinate, {});
    rule.latitude2 = record.GetFieldDouble("COORD2LAT", kNotLocatedCoordinate, {});
    rule.radius2Km = record.GetFieldDouble("RADIX2", 0, {});
    rule.rejectionType = record.GetFieldInt("TIPO_RECHAZO", 0, -1, -1, {});
    return rule;
}

} // namespace

void CNoCombinable::LoadRules()
{
    // The old rules go before the table is opened, so a failed open leaves the list empty. The
    // matrices are not touched: their bits follow the loaded rules only after
    // CalculaNoCombinables.
    m_rules.clear();
    CFetchRecordSource source(m_definitionFile);
    std::unique_ptr<CFieldRecord> record =
        source.Open(kReadDefinition, {.mode = TFieldRecordMode::read, .filter = CompanyFilter()});
    if (!record) {
        TRV_TRACE(1, "CNoCombinable::LoadRules", "%s cannot be opened", kReadDefinition);
        return;
    }
    while (!record->IsEOF()) {
        // A record that cannot be read is skipped; only the end of the records stops the loop.
        if (!record->MoveNext())
            continue;
        TNoCombinableRule rule = ReadRuleFields(*record);
        rule.active = 1;
        rule.saved = 1;
        m_rules.push_back(rule);
    }
}

namespace {

// Writes one row of the rule (with its identifier when `withId` and it has one).
bool WriteRuleRow(const std::string& definitionFile, const TNoCombinableRule& rule, bool withId,
                  const char* method)
{
    return company_table::WriteRow(definitionFile, kWriteDefinition, method,
                                   [&](CFieldRecord& record) {
                                       // An id of 0 or less counts as having no identifier, as in
                                       // BorrarBDD, and the field is then left out.
                                       if (withId && rule.id > 0)
                                           record.SetFieldDouble("ID", rule.id, {});
                                       WriteRuleFields(record, rule);
                                   });
}

} // namespace

// Stores the last rule only, the one AddRule has just appended. Returns 1 once the row is written
// and its identifier is known, else 0.
int CNoCombinable::ExportarBDD()
{
    constexpr const char* kMethod = "CNoCombinable::ExportarBDD";
    TNoCombinableRule* rule = GetLastRule();
    if (!rule || !WriteRuleRow(m_definitionFile, *rule, false, kMethod))
        return 0;
    // The row was written without an identifier, so the rule learns it by searching for its own
    // values; this works only after the write. When the search finds nothing, the row may exist
    // although the result is 0.
    rule->id = GetLastRuleId(*rule);
    TRV_TRACE(2, kMethod, "No Combinable ID=%d", rule->id);
    if (rule->id <= 0)
        return 0;
    rule->saved = 1;
    return 1;
}

int CNoCombinable::SaveRule(const TNoCombinableRule& rule)
{
    return WriteRuleRow(m_definitionFile, rule, true, "CNoCombinable::SaveRule") ? 1 : 0;
}

// Finds a stored rule by its contents. Points and radii go through Near instead of an exact
// comparison, since real numbers may not come back from a database bit for bit. If several equal
// rows match, the highest id is taken.
int CNoCombinable::GetLastRuleId(const TNoCombinableRule& rule)
{
    const std::string filter =
        CompanyFilter() + " AND " + Near("COORD1LON", rule.longitude1) + " AND " +
        Near("COORD1LAT", rule.latitude1) + " AND " + Near("COORD2LON", rule.longitude2) + " AND " +
        Near("COORD2LAT", rule.latitude2) + " AND " + Near("RADIX1", rule.radius1Km) + " AND " +
        Near("RADIX2", rule.radius2Km) + " AND TIPO_RECHAZO=" + trv::FormatInt(rule.rejectionType);
    return company_table::HighestId(m_definitionFile, kReadDefinition, filter);
}

int CNoCombinable::BorrarBDD(const TNoCombinableRule& rule)
{
    company_table::CDeleteStatement statement(m_definitionFile, kWriteDefinition,
                                              "CNoCombinable::BorrarBDD");
    // With an identifier only that id is compared. Without one, the four coordinates select the
    // rows, and radii and type play no part. The rule in m_rules stays; RemoveRuleById takes it
    // out.
    if (rule.id > 0) {
        statement.Equals("ID", rule.id);
    } else {
        statement.Near("COORD1LON", rule.longitude1);
        statement.Near("COORD1LAT", rule.latitude1);
        statement.Near("COORD2LON", rule.longitude2);
        statement.Near("COORD2LAT", rule.latitude2);
    }
    return statement.Execute() ? 1 : 0;
}

// ---- The plan's files ---------------------------------------------------------------------------

namespace {

constexpr const char* kPlanDefinition = "INT_NOCOMBINABLESCOORDS";

// Writes the lowest byte first whatever the machine's own byte order: 258 becomes the bytes 2, 1,
// 0, 0. WordAt reads them back the same way.
void WriteWord(std::ofstream& file, std::uint32_t word)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    file.write(reinterpret_cast<const char*>(bytes), 4);
}

// A matrix never made is written as the clear one of `customers` it stands for, in blocks.
bool WriteClearMatrix(std::ofstream& file, int customers)
{
    // The division plus one keeps a spare word at multiples of 32: 31 customers take 1 word a row,
    // 32 take 2. ReadNoCombinableMatrices checks for this same formula, so both must change
    // together.
    const int wordsPerRow = customers / 32 + 1;
    WriteWord(file, static_cast<std::uint32_t>(wordsPerRow));
    WriteWord(file, static_cast<std::uint32_t>(customers));
    static const std::vector<char> zeros(std::size_t{1} << 16, 0);
    // For 1000 customers a row has 32 words and the matrix 128000 bytes, written as blocks of
    // 65536 and 62464. A failed stream ends the loop early.
    for (std::size_t left = std::size_t{4} * wordsPerRow * customers; left > 0 && file;) {
        const std::size_t block = std::min(left, zeros.size());
        file.write(zeros.data(), static_cast<std::streamsize>(block));
        left -= block;
    }
    return static_cast<bool>(file);
}

bool WriteMatrixFile(const std::string& path, const std::vector<CBoolTable>& family, int customers)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // The file starts with the number of matrices; each one follows with its words per row, its
    // row count and its bits.
    WriteWord(file, static_cast<std::uint32_t>(family.size()));
    for (const CBoolTable& table : family) {
        const bool written =
            table.GetRows() == 0 ? WriteClearMatrix(file, customers) : table.WriteTo(file);
        if (!written)
            return false;
    }
    // Buffered bytes can still fail to reach the disk, so they are pushed out before the stream's
    // state becomes the result.
    file.flush();
    return static_cast<bool>(file);
}

// `word` counts words, not bytes, and is not checked here: the caller must keep all four bytes
// inside the span.
std::uint32_t WordAt(std::span<const std::byte> bytes, size_t word)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[word * 4 + i]);
    return value;
}

// Reads one matrix of `columns` × `rows` bits whose words start at `word`.
CBoolTable ReadMatrix(std::span<const std::byte> bytes, size_t word, int columns, int rows,
                      int wordsPerRow)
{
    CBoolTable table;
    table.Create(columns, rows);
    for (int row = 0; row < rows; ++row)
        for (int w = 0; w < wordsPerRow; ++w) {
            const std::uint32_t bits =
                WordAt(bytes, word + static_cast<size_t>(row) * wordsPerRow + w);
            // Stops once no higher bit is left. The test of `bit` comes first because shifting a
            // 32-bit value by 32 is undefined. Bit 8 of word 1 is column 40.
            for (int bit = 0; bit < 32 && bits >> bit; ++bit) {
                const int column = w * 32 + bit;
                // Spare bits behind the last column are ignored: 40 columns take two words, whose
                // bits 40 to 63 mean nothing.
                if ((bits >> bit & 1u) && column < columns)
                    table.SetBit(column, row);
            }
        }
    return table;
}

// A ".ccdef" number, in the C locale; false for an empty or non-numeric text.
bool ReadNumber(CFieldRecord& record, const char* field, double& value)
{
    // Infinity and NaN are refused too. An infinite radius would hold every place, and a NaN
    // radius would pass the importer's test for negative ones.
    return trv::TryParseDouble(trv::Trim(record.GetFieldString(field, "", -1, {})), value) &&
           std::isfinite(value);
}

} // namespace

// Tries the counted layout first and the older single matrix only if the sizes do not fit and one
// matrix is expected. An `expected` of 1 also accepts any other count of at least 1. On false,
// `matrices` is empty.
bool ReadNoCombinableMatrices(std::span<const std::byte> bytes, int expected,
                              std::vector<CBoolTable>& matrices)
{
    matrices.clear();
    if (bytes.size() % 4 != 0 || bytes.size() < 12)
        return false;
    const size_t words = bytes.size() / 4;
    // The header's numbers are checked against the bytes before anything is allocated.
    const std::int64_t count = static_cast<std::int32_t>(WordAt(bytes, 0));
    const std::int64_t wordsPerRow = static_cast<std::int32_t>(WordAt(bytes, 1));
    const std::int64_t rows = static_cast<std::int32_t>(WordAt(bytes, 2));
    // Both factors are below 2^31, so one matrix's words fit; the count is checked by division.
    const std::int64_t matrixWords = 2 + wordsPerRow * rows;
    // Two matrices of 40 customers have 2 words a row and 2 + 2 * 40 = 82 words each, so the file
    // has 1 + 164 = 165: 164 divides by 82 without remainder and gives 2. The rows and the words
    // per row are tested before the remainder, which makes the divisor at least 2.
    const bool counted = count >= 1 && (count == expected || expected == 1) && rows >= 0 &&
                         wordsPerRow == rows / 32 + 1 && (words - 1) % matrixWords == 0 &&
                         static_cast<std::int64_t>((words - 1) / matrixWords) == count;
    if (counted) {
        size_t word = 1;
        for (std::int64_t k = 0; k < count; ++k) {
            // Each matrix repeats its own header. It must equal the first one, because the size
            // check above assumed equal matrices.
            if (WordAt(bytes, word) != static_cast<std::uint32_t>(wordsPerRow) ||
                WordAt(bytes, word + 1) != static_cast<std::uint32_t>(rows)) {
                matrices.clear();
                return false;
            }
            matrices.push_back(ReadMatrix(bytes, word + 2, static_cast<int>(rows),
                                          static_cast<int>(rows), static_cast<int>(wordsPerRow)));
            word += 2 + static_cast<size_t>(wordsPerRow * rows);
        }
        return true;
    }
    // The older form holds a single matrix, so it cannot serve a caller that expects another
    // number.
    if (expected != 1)
        return false;
    // The older form: one matrix, its column count, its row count and its words.
    const std::int64_t columns = static_cast<std::int32_t>(WordAt(bytes, 0));
    const std::int64_t oldRows = static_cast<std::int32_t>(WordAt(bytes, 1));
    // The size must match exactly: 40 columns and 30 rows need 2 + 2 * 30 = 62 words.
    const std::int64_t oldWordsPerRow = columns / 32 + 1;
    if (columns < 0 || oldRows < 0 ||
        static_cast<std::int64_t>(words) != 2 + oldWordsPerRow * oldRows)
        return false;
    matrices.push_back(ReadMatrix(bytes, 2, static_cast<int>(columns), static_cast<int>(oldRows),
                                  static_cast<int>(oldWordsPerRow)));
    return true;
}

int CNoCombinable::ExportToPlan(const std::string& planPath)
{
    constexpr const char* kMethod = "CNoCombinable::ExportToPlan";
    // With rules, only the ".ccdef" file is written, since the bits can be derived from them.
    // Without rules the matrices are the only record of the pairs and go out as two files, the
    // second only if the first succeeded.
    if (m_rules.empty()) {
        const bool written = WriteMatrixFile(planPath + ".coc", m_type0, m_customers) &&
                             WriteMatrixFile(planPath + ".ccpen", m_type1, m_customers);
        if (!written)
            TRV_TRACE(1, kMethod, "the matrices of %s could not be written", planPath.c_str());
        return written ? 1 : 0;
    }
    CFetchRecordSource source(m_definitionFile);
    std::unique_ptr<CFieldRecord> record = source.Open(
        kPlanDefinition, {.mode = TFieldRecordMode::write, .file = planPath + ".ccdef"});
    if (!record) {
        TRV_TRACE(1, kMethod, "%s cannot be opened on %s.ccdef", kPlanDefinition, planPath.c_str());
        return 0;
    }
    const TFieldWrite write;
    bool written = true;
    for (const TNoCombinableRule& rule : m_rules) {
        // Emptied for each rule so that no field of the previous one carries over.
        record->ClearRecord();
        record->SetFieldInt("ID", rule.id, -1, -1, write);
        // Points and radii are stored as text, which ReadNumber parses again on import.
        record->SetFieldString("COORD1LON", Degrees(rule.longitude1), -1, write);
        record->SetFieldString("COORD1LAT", Degrees(rule.latitude1), -1, write);
        record->SetFieldString("COORD2LON", Degrees(rule.longitude2), -1, write);
        record->SetFieldString("COORD2LAT", Degrees(rule.latitude2), -1, write);
        record->SetFieldString("RADIX1", Degrees(rule.radius1Km), -1, write);
        record->SetFieldString("RADIX2", Degrees(rule.radius2Km), -1, write);
        record->SetFieldInt("TIPO_RECHAZO", rule.rejectionType, -1, -1, write);
        record->SetFieldInt("ACTIVADO", rule.active, -1, -1, write);
        // WriteRecord stands on the left so that the remaining rules are still written after a
        // failure, while one failure makes the whole export return 0. Close below follows the same
        // pattern.
        written = record->WriteRecord() && written;
    }
    written = record->Close() && written;
    if (!written)
        TRV_TRACE(1, kMethod, "%s.ccdef could not be written", planPath.c_str());
    return written ? 1 : 0;
}

bool CNoCombinable::ReadMatrixFile(const std::string& path, int expected,
                                   std::vector<CBoolTable>& family)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // The whole file is read first because the parser compares the header's numbers with the real
    // size. If the file cannot be opened, `family` stays as it was.
    const std::vector<char> content((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    return ReadNoCombinableMatrices(std::as_bytes(std::span(content)), expected, family);
}

// The rules file takes precedence: if it opens, the result is 1 even when rules were dropped, and
// the matrices keep their earlier state until CalculaNoCombinables runs. Only without it are the
// two matrix files read.
int CNoCombinable::ImportFromPlan(const std::string& planPath, int expected)
{
    constexpr const char* kMethod = "CNoCombinable::ImportFromPlan";
    m_rules.clear();
    CFetchRecordSource source(m_definitionFile);
    if (std::unique_ptr<CFieldRecord> record = source.Open(
            kPlanDefinition, {.mode = TFieldRecordMode::read, .file = planPath + ".ccdef"})) {
        while (!record->IsEOF()) {
            if (!record->MoveNext())
                continue;
            TNoCombinableRule rule;
            const bool numbers = ReadNumber(*record, "COORD1LON", rule.longitude1) &&
                                 ReadNumber(*record, "COORD1LAT", rule.latitude1) &&
                                 ReadNumber(*record, "COORD2LON", rule.longitude2) &&
                                 ReadNumber(*record, "COORD2LAT", rule.latitude2) &&
                                 ReadNumber(*record, "RADIX1", rule.radius1Km) &&
                                 ReadNumber(*record, "RADIX2", rule.radius2Km);
            // A radius of 0 is a rule on one exact place; a negative one holds no place.
            if (!numbers || rule.radius1Km < 0 || rule.radius2Km < 0) {
                TRV_TRACE(1, kMethod, "%s.ccdef: a rule without valid points and radii is dropped",
                          planPath.c_str());
                continue;
            }
            rule.id = record->GetFieldInt("ID", 0, -1, -1, {});
            rule.rejectionType = record->GetFieldInt("TIPO_RECHAZO", 0, -1, -1, {});
            rule.active = record->GetFieldInt("ACTIVADO", 0, -1, -1, {});
            m_rules.push_back(rule);
        }
        return 1;
    }

    // Cleared before reading, so a failed import leaves no matrices and a count of 0, with which
    // SetPairBit ignores all marks.
    m_type0.clear();
    m_type1.clear();
    m_matrixCount = 0;
    std::vector<CBoolTable> type0;
    std::vector<CBoolTable> type1;
    // Both families are indexed by the one m_matrixCount, so their sizes must agree. With an
    // `expected` of 1 each file may bring its own count, hence the comparison.
    if (!ReadMatrixFile(planPath + ".coc", expected, type0) ||
        !ReadMatrixFile(planPath + ".ccpen", expected, type1) || type0.size() != type1.size()) {
        TRV_TRACE(1, kMethod, "the matrices of %s cannot be read", planPath.c_str());
        return 0;
    }
    m_type0 = std::move(type0);
    m_type1 = std::move(type1);
    m_matrixCount = static_cast<int>(m_type0.size());
    // A successful read gives at least one matrix, so front() exists. The size must be taken
    // before the loop below, which may replace that matrix by one without rows.
    m_customers = std::min(m_type0.front().GetColumns(), m_type0.front().GetRows());
    // Clear matrices are kept as empty ones, as those made here.
    for (std::vector<CBoolTable>* family : {&m_type0, &m_type1})
        for (CBoolTable& table : *family)
            if (!table.AnySet())
                table = CBoolTable();
    m_mayMarkPairs = true; // a plan's matrices come with their bits
    return 1;
}
