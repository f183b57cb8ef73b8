/*
 * Tells why an order cannot go on a lorry and driver pair, and turns the reasons into text. Orders
 * are columns and pairs are rows, both in the user bit table and in the flat mask arrays, where a
 * cell sits at row * m_orders + order. A question about a pair is answered from its cached mask
 * when one is held and computed otherwise; Install publishes m_answers in the context for others
 * to ask through. The planner's own rejections are kept twice, as bits by index and as a list by
 * codes, so that they can be found again once indexes have moved. Adding or removing an order or a
 * pair reshapes tables and arrays with the old counts, before m_orders or m_rows changes.
 */
#include "model/Rejections.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/Orders.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The reasons in the order their texts are listed, with their one-vehicle key (null when the
// reason has none) and their all-vehicles key.
struct TReasonText
{
    uint32_t bit;
    const char* oneVehicleKey;
    // Must not be null: GetRejectionText falls back to it without a test when oneVehicleKey is
    // null.
    const char* allVehiclesKey;
};

// The order here is the order of the sentences in a text with several reasons. REJECT_REQUIREMENTS
// has no entry because GetRejectionText writes that sentence itself, with the names of the failed
// requirements.
constexpr TReasonText ReasonTexts[] = {
    {REJECT_USER, "UserRejectionThisVehicle", "UserRejection"},
    {REJECT_DEACTIVATED_LORRY, "DeactivatedLorryRejection", "DeactivatedLorriesRejection"},
    {REJECT_FROZEN_LORRY, "FrozenLorryRejection", "FrozenLorriesRejection"},
    {REJECT_NO_FIT, "NoFitThisVehicle", "NoFit"},
    {REJECT_DEACTIVATED_ORDER, nullptr, "DeactivatedOrderRejection"},
    {REJECT_OUT_OF_DATE, "NonVehiclesDateThisVehicle", "NonVehiclesDate"},
    {REJECT_OUT_OF_TIME, "NonVehiclesTimeThisVehicle", "NonVehiclesTime"},
    {REJECT_ORDER_NOT_LOCATED, nullptr, "NotLocatedOrder"},
    {REJECT_WAREHOUSE_NOT_LOCATED, nullptr, "NotLocatedWarehouse"},
    {REJECT_LORRY_NOT_LOCATED, "NotLocatedLorry", "NotLocatedLorries"},
    {REJECT_PRODUCT_TYPES, nullptr, "IncompatibleProductTypes"},
    {REJECT_TRANSPORT_CARD, nullptr, "TransportCardRejection"},
    {REJECT_ALLOWED_DRIVER, "AllowedDriverNotMatch", "AllowedDriverNotMatchAll"},
    {REJECT_ALLOWED_RESOURCE, "AllowedResourceNotMatch", "AllowedResourceNotMatchAll"},
    {REJECT_NON_ALLOWED_DRIVER, "NonAllowedDriverMatch", "NonAllowedDriverMatchAll"},
    {REJECT_NON_ALLOWED_RESOURCE, "NonAllowedResourceMatch", "NonAllowedResourceMatchAll"},
    {REJECT_ASSIGNED_OTHER, nullptr, "AssignedOtherResource"},
    {REJECT_PREFIXED_RESOURCE, "PrefixedResourceNotMatch", "PrefixedResourceNotMatchAll"},
    {REJECT_WAREHOUSE_REJECTED, "OrderWarehouseRejectedResource",
     "OrderWarehouseRejectedAllResources"},
};

// Column comes before row, as in GetBit. A table without columns or rows covers nothing, so
// callers can ask about a table that has not been filled and take the answer as "not rejected".
bool CoversCell(const CBoolTable& table, int column, int row)
{
    return column >= 0 && row >= 0 && column < table.GetColumns() && row < table.GetRows();
}

void TrimTrailingBlanks(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// A mask array with one more order column: every cell moves to its new index, the new
// column's cells are 0. Cells the array does not hold stay out of it.
template <class Cell>
void InsertMaskColumn(std::vector<Cell>& cells, int orders, int rows, int column)
{
    // A new column changes the stride, so cells in later rows move too and the array is rebuilt.
    // With 2 orders, a b c d and column 2, the result is a b 0 c d 0: c goes from index 2 to index
    // 3, which is row 1 of 3 columns. orders must be above 0, as the index is taken modulo it.
    std::vector<Cell> grown;
    grown.reserve(static_cast<size_t>(rows) * static_cast<size_t>(orders + 1));
    for (size_t index = 0; index < cells.size(); ++index) {
        const int order = static_cast<int>(index % static_cast<size_t>(orders));
        if (order == column)
            grown.push_back(0);
        grown.push_back(cells[index]);
        // The test above cannot match a column placed after the last order, so that one is added
        // at the end of each row.
        if (order == orders - 1 && column == orders)
            grown.push_back(0);
    }
    cells = std::move(grown);
}

template <class Cell> void RemoveMaskColumn(std::vector<Cell>& cells, int orders, int column)
{
    // Cells of the removed order are left out and the rest close up to the narrower stride. With 3
    // orders and column 1, a b c d e f becomes a c d f.
    std::vector<Cell> kept;
    kept.reserve(cells.size());
    for (size_t index = 0; index < cells.size(); ++index)
        if (static_cast<int>(index % static_cast<size_t>(orders)) != column)
            kept.push_back(cells[index]);
    cells = std::move(kept);
}

template <class Cell> void InsertMaskRow(std::vector<Cell>& cells, int orders, int row)
{
    const size_t position = static_cast<size_t>(row) * static_cast<size_t>(orders);
    // A position equal to the size appends a row. Beyond the size, the array does not reach that
    // row and is left as it is, so an empty cache stays empty when later rows are added.
    if (position <= cells.size())
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(position),
                     static_cast<size_t>(orders), Cell{0});
}

template <class Cell> void RemoveMaskRow(std::vector<Cell>& cells, int orders, int row)
{
    // Both ends are clamped because the array may hold fewer cells than orders times rows. With 3
    // orders, row 1 and 5 cells, cells 3 and 4 go; a row past the end erases nothing.
    const size_t first = std::min(cells.size(), static_cast<size_t>(row) * orders);
    const size_t last = std::min(cells.size(), first + static_cast<size_t>(orders));
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(first),
                cells.begin() + static_cast<std::ptrdiff_t>(last));
}

// The fleet outlives a plan's model: it asks whichever rejection tables the context holds now.
class CContextWarehouseRejections : public CPairWarehouseRejections
{
  public:
    int GetWarehouseCount() const override
    {
        // Looked up at each call and not kept in a member, so a change of tables in the context is
        // seen at once. A table without rows counts as no warehouses.
        const CRejections& rejections = ModelContext().rejectionModel;
        return rejections.GetWareHouseRejections().GetRows() > 0 ? rejections.GetWarehouseCount()
                                                                 : 0;
    }
    bool IsRejected(int pairRow, int warehouse) const override
    {
        const CBoolTable& table = ModelContext().rejectionModel.GetWareHouseRejections();
        return CoversCell(table, warehouse, pairRow) && table.GetBit(warehouse, pairRow) != 0;
    }
};

} // namespace

CRejections::CRejections() : m_gene(std::make_unique<CRejectionGene>()) {}

CRejections::~CRejections() = default;

// A null gene is replaced by a default one, so m_gene holds an object after this call as it does
// after construction.
void CRejections::SetGene(std::unique_ptr<CRejectionGene> gene)
{
    m_gene = gene ? std::move(gene) : std::make_unique<CRejectionGene>();
}

void CRejections::Install()
{
    // Static because Resources keeps its address beyond the life of one CRejections. The other two
    // pointers lead into this object, which must therefore stay alive and in place while the
    // context uses them.
    static const CContextWarehouseRejections warehouseRejections;
    ModelContext().rejections = &m_answers;
    ModelContext().stopRejections = &m_answers;
    Resources().warehouseRejections = &warehouseRejections;
}

// ---- Masks ----------------------------------------------------------------------------------

uint32_t CRejections::GetRejectionMask(int order, int row, bool dropUserBit, bool keepNotLocated)
{
    // An order beyond the stored columns would read another pair's cell.
    if (order >= 0 && row >= 0 && order < m_orders) {
        const size_t index =
            static_cast<size_t>(row) * static_cast<size_t>(m_orders) + static_cast<size_t>(order);
        // The cell is used only when the array reaches it and Get reports a value; otherwise the
        // mask is computed below. The bits are dropped from the local copy, so the cache keeps the
        // full mask for callers who want it.
        if (uint32_t mask = 0; index < m_masks.size() && m_masks.Get(index, mask)) {
            if (!keepNotLocated)
                mask &= ~REJECT_NOT_LOCATED;
            if (dropUserBit)
                mask &= ~REJECT_USER;
            return mask;
        }
    }
    return ComputeRejectionMask(order, row, dropUserBit, keepNotLocated, true, 0);
}

// Reads the stored value only: unlike GetRejectionMask it computes nothing, and a pair without a
// cell gives 0. The index is worked out before the range test, but a negative order or row is
// refused before the array is touched.
int CRejections::GetPreferentRejection(int order, int row) const
{
    const size_t index =
        static_cast<size_t>(row) * static_cast<size_t>(m_orders) + static_cast<size_t>(order);
    return order >= 0 && row >= 0 && order < m_orders && index < m_preferent.size()
               ? m_preferent[index]
               : 0;
}

int CRejections::GetSecondPreferentRejection(int order, int row) const
{
    const size_t index =
        static_cast<size_t>(row) * static_cast<size_t>(m_orders) + static_cast<size_t>(order);
    return order >= 0 && row >= 0 && order < m_orders && index < m_secondPreferent.size()
               ? m_secondPreferent[index]
               : 0;
}

// In this table the columns are warehouses, not orders. A cell outside it counts as not rejected.
bool CRejections::IsWarehouseRejected(int row, int warehouse) const
{
    return CoversCell(m_wareHouseRejections, warehouse, row) &&
           m_wareHouseRejections.GetBit(warehouse, row) != 0;
}

uint32_t CRejections::CAnswers::GetMask(int orderIndex, int pairRow) const
{
    return m_owner.GetRejectionMask(orderIndex, pairRow, false, false);
}

void CRejections::CAnswers::CheckRelatedOrders(int orderIndex) const
{
    m_owner.CompruebaRelacionados(orderIndex);
}

// Goes past the cache and keeps the not-located bits, whereas GetMask prefers the cached cell and
// drops them. The two can therefore differ for the same pair.
uint32_t CRejections::CAnswers::ComputeMask(int orderIndex, int pairRow) const
{
    return m_owner.ComputeRejectionMask(orderIndex, pairRow, false, true, false, 0);
}

// Takes the same path as GetMask, so a pair without a stored cell still gets a computed mask.
uint32_t CRejections::CAnswers::GetStoredMask(int orderIndex, int pairRow) const
{
    return m_owner.GetRejectionMask(orderIndex, pairRow, false, false);
}

bool CRejections::CAnswers::IsUserRejected(int orderIndex, int pairRow) const
{
    return m_owner.IsUserRejected(orderIndex, pairRow);
}

std::string CRejections::CAnswers::GetRejectionText(uint32_t mask, int orderIndex,
                                                    int pairRow) const
{
    return m_owner.GetRejectionText(mask, orderIndex, pairRow, false);
}

// ---- User rejections ------------------------------------------------------------------------

bool CRejections::IsUserRejected(int order, int row) const
{
    return CoversCell(m_userRejections, order, row) && m_userRejections.GetBit(order, row) != 0;
}

// Translates indexes into order code, partition and the lorry and driver codes, which still name
// the same pair after the lists have been reordered. An index out of range leaves its fields as
// TUserRejection sets them up.
TUserRejection CRejections::MakeUserRecord(int order, int row) const
{
    TUserRejection record;
    const COrders& orders = ModelContext().orders;
    if (order >= 0 && order < orders.GetSize()) {
        record.orderCode = orders[order]->Text(ORDER_CODE);
        record.partition = orders[order]->plan.partitionNumber;
    }
    const CLorriesDrivers& pairs = Resources().pairs;
    if (row >= 0 && row < pairs.GetSize()) {
        record.lorryCode = pairs[row]->GetTrailerCode();
        record.driverCode = pairs[row]->GetDriverCode();
    }
    return record;
}

// Adds or removes the key, depending on the flag. Adding first looks for an equal record, so
// rejecting the same pair twice leaves one entry.
void CRejections::FindUserRecords(const TUserRejection& key, bool remove)
{
    auto matches = [&key](const TUserRejection& record) {
        return record.orderCode == key.orderCode && record.partition == key.partition &&
               record.lorryCode == key.lorryCode && record.driverCode == key.driverCode;
    };
    if (remove) {
        // Runs backwards because RemoveAt moves the later records down; going forwards would skip
        // the one after each removal.
        for (int i = m_userList.GetSize() - 1; i >= 0; --i)
            if (matches(*m_userList[i]))
                m_userList.RemoveAt(i);
        return;
    }
    for (const TUserRejection* record : m_userList)
        if (matches(*record))
            return;
    m_userList.Add(new TUserRejection(key));
}

// Changes the bit, the cached mask and the list together. Outside the table nothing is recorded,
// though the kept cells are still forgotten.
void CRejections::SetUserRejection(int order, int row, bool set)
{
    ForgetKeptCells();
    if (!CoversCell(m_userRejections, order, row))
        return;
    if (set)
        m_userRejections.SetBit(order, row);
    else
        m_userRejections.ClearBit(order, row);
    // The optimiser reads the cached mask: a stale cell would hide the planner's choice until
    // the next full pass.
    const size_t index =
        static_cast<size_t>(row) * static_cast<size_t>(m_orders) + static_cast<size_t>(order);
    // Only the user bit is changed, so the other reasons in the cell survive. A cell that is not
    // held is not created here; its mask is computed when asked for.
    if (uint32_t mask = 0; order < m_orders && index < m_masks.size() && m_masks.Get(index, mask))
        m_masks.Set(index, set ? mask | REJECT_USER : mask & ~REJECT_USER);
    FindUserRecords(MakeUserRecord(order, row), !set);
}

// Rebuilds the list from the bits. Call it while orders and pairs still match the table's indexes,
// since the codes are read from the current lists.
void CRejections::BackupUserRejections()
{
    m_userList.SetSize(0);
    for (int order = 0; order < m_orders; ++order)
        for (int row = 0; row < m_rows; ++row)
            if (IsUserRejected(order, row))
                m_userList.Add(new TUserRejection(MakeUserRecord(order, row)));
}

// Finds each record's present order and pair by code and sets its bit. It clears no bits and does
// not write the cached masks.
void CRejections::RestoreUserRejections()
{
    const COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    for (const TUserRejection* record : m_userList) {
        const int order =
            orders.FindOrderByCodeAndPartition(record->orderCode, record->partition, 0);
        // An order or pair that has gone is passed over; its record stays in the list.
        if (order < 0)
            continue;
        const int row = pairs.FindByTrailerAndDriver(record->lorryCode, record->driverCode, 0);
        if (row >= 0 && CoversCell(m_userRejections, order, row))
            m_userRejections.SetBit(order, row);
    }
}

namespace {

// "<order>\t<row>\t<value>\n" at the block's end, as printf's "%d\t%d\t%d\n" writes it.
void AppendRejectionLine(std::vector<char>& block, int order, int row, int32_t value)
{
    // An int32_t takes at most 11 characters, as in -2147483648, and one more for the separator:
    // 12 for each of the three fields.
    char line[3 * 12];
    char* end = line;
    for (const int32_t field : {order, row, value}) {
        end = std::to_chars(end, line + sizeof line, field).ptr;
        *end++ = '\t';
    }
    // The loop leaves a tab after the third field too; it becomes the line end.
    end[-1] = '\n';
    block.insert(block.end(), line, end);
}

} // namespace

// Returns false when the file cannot be opened, written in full or closed. After a failed write
// the loops stop, but the file is still closed.
bool CRejections::ExportUserRejections(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    // A line for every order and row, tens of millions in a large plan: formatted by hand and
    // written a block at a time.
    constexpr std::size_t kBlockBytes = 1 << 16;
    std::vector<char> block;
    // A block is written once it reaches 65536 bytes, so it can pass that by at most one line of
    // 36 bytes. The extra 64 leave room for it without a reallocation.
    block.reserve(kBlockBytes + 64);
    const auto writeBlock = [&] {
        const bool whole = std::fwrite(block.data(), 1, block.size(), file) == block.size();
        block.clear();
        return whole;
    };
    bool written = true;
    for (int order = 0; order < m_orders && written; ++order) {
        // The value of a rejected pair is a bit chosen by the order: 1 for order 0, 2 for order
        // 33, and -2147483648 for order 31, as it is written signed. The import only asks whether
        // it is zero.
        const uint32_t bit = 1u << (order % 32);
        for (int row = 0; row < m_rows && written; ++row) {
            const auto value = static_cast<int32_t>(IsUserRejected(order, row) ? bit : 0u);
            AppendRejectionLine(block, order, row, value);
            if (block.size() >= kBlockBytes)
                written = writeBlock();
        }
    }
    // Writes what is left below a full block. An empty block passes, as zero bytes asked and zero
    // written are equal.
    written = written && writeBlock();
    // Buffered lines reach the disk only at the close: a full disk shows there.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

namespace {

// The three whole integers of a ".rej" line, tab-separated; false when it holds anything else.
bool ParseRejectionLine(const char* line, int (&values)[3])
{
    const char* cursor = line;
    for (int field = 0; field < 3; ++field) {
        // At the end of the string this reads the terminator, finds no tab and returns, so a line
        // with two fields is refused without reading past it.
        if (field > 0 && *cursor++ != '\t')
            return false;
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(cursor, &end, 10);
        // strtol skips leading blanks, tabs included, so the isspace test is what refuses an empty
        // field: in "3\t\t8" the second field would otherwise read as 8. The range test matters
        // where long is wider than 32 bits.
        if (end == cursor || errno != 0 || value < INT32_MIN || value > INT32_MAX ||
            std::isspace(static_cast<unsigned char>(*cursor)))
            return false;
        values[field] = static_cast<int>(value);
        cursor = end;
    }
    return *cursor == '\0';
}

} // namespace

// Returns false only when the file cannot be opened, and then the list and the bits are unchanged.
// Refused lines are traced and do not alter the result.
bool CRejections::ImportUserRejections(const std::string& path, int orders, int rows)
{
    ForgetKeptCells();
    // Opened in binary, so a carriage return before the line end may arrive here; the trimming
    // below takes it off.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    m_userList.SetSize(0);
    char line[256];
    int number = 0;
    while (std::fgets(line, sizeof line, file)) {
        ++number;
        size_t length = std::strlen(line);
        // Noted before the trimming removes the line end. A last line without one is accepted,
        // because the end of the file has then been reached.
        const bool whole = length > 0 && line[length - 1] == '\n';
        while (length > 0 &&
               (line[length - 1] == '\n' || line[length - 1] == '\r' || line[length - 1] == ' '))
            line[--length] = '\0';
        // Longer than any line of three integers: its rest is skipped and it is refused.
        const bool overlong = !whole && !std::feof(file);
        // The rest is read before the test for an empty line, so 300 blanks still count as one
        // line and the numbers in the trace stay right.
        for (int next = 0; overlong && (next = std::fgetc(file)) != EOF && next != '\n';) {
        }
        if (length == 0)
            continue;
        int values[3] = {0, 0, 0};
        // A wrong line costs only itself: the planner's other rejections still load.
        if (overlong || !ParseRejectionLine(line, values)) {
            TRV_TRACE(1, "CRejections::ImportUserRejections", "%s: line %d is not three integers",
                      path.c_str(), number);
            continue;
        }
        const int order = values[0];
        const int row = values[1];
        // These limits come from the caller; SetUserRejection checks the table's own size again.
        if (order < 0 || order >= orders || row < 0 || row >= rows) {
            TRV_TRACE(1, "CRejections::ImportUserRejections",
                      "%s: line %d names order %d and row %d, beyond %d orders and %d rows",
                      path.c_str(), number, order, row, orders, rows);
            continue;
        }
        // Bit, cached mask and list in step: a later line clearing a pair drops its record.
        SetUserRejection(order, row, values[2] != 0);
    }
    std::fclose(file);
    return true;
}

// ---- Keeping in step with the lists ---------------------------------------------------------

void CRejections::InsertLorry(int row)
{
    ForgetKeptCells();
    if (row < m_rows)
        return;
    if (m_tablesAllocated) {
        m_userRejections.InsertRow(m_rows);
        m_allRejections.InsertRow(m_rows);
        m_driverRejections.InsertRow(m_rows);
    }
    // m_rows is still the old count here and so gives the position of the new row. It must grow
    // before CompruebaRelacionados, which then finds the new pair counted.
    InsertMaskRow(m_masks.Cells(), m_orders, m_rows);
    InsertMaskRow(m_preferent, m_orders, m_rows);
    InsertMaskRow(m_secondPreferent, m_orders, m_rows);
    ++m_rows;
    CompruebaRelacionados(-1);
}

// The rows after the removed one move down by one, in the tables and in the arrays alike. They
// must do so together, or a cached mask would be read for the wrong pair.
void CRejections::RemoveLorry(int row)
{
    ForgetKeptCells();
    if (row < 0 || row >= m_rows)
        return;
    if (m_tablesAllocated) {
        m_userRejections.RemoveRow(row);
        m_allRejections.RemoveRow(row);
        m_driverRejections.RemoveRow(row);
    }
    RemoveMaskRow(m_masks.Cells(), m_orders, row);
    RemoveMaskRow(m_preferent, m_orders, row);
    RemoveMaskRow(m_secondPreferent, m_orders, row);
    --m_rows;
}

// Like InsertLorry, adds one column at the end and ignores an order that already has one.
void CRejections::InsertOrder(int order)
{
    ForgetKeptCells();
    if (order < m_orders)
        return;
    if (m_tablesAllocated) {
        m_userRejections.InsertColumn(m_orders);
        m_allRejections.InsertColumn(m_orders);
        m_driverRejections.InsertColumn(m_orders);
    }
    // Without columns there are no cells to move: the cache stays empty and masks are computed.
    if (m_orders > 0) {
        // The first m_orders is the old stride and the last is the new column, so each full row
        // gets its zero at the end. Raising the count earlier would split the rows in the wrong
        // places.
        InsertMaskColumn(m_masks.Cells(), m_orders, m_rows, m_orders);
        InsertMaskColumn(m_preferent, m_orders, m_rows, m_orders);
        InsertMaskColumn(m_secondPreferent, m_orders, m_rows, m_orders);
    }
    ++m_orders;
    CompruebaRelacionados(m_orders - 1);
}

void CRejections::RemoveOrder(int order)
{
    ForgetKeptCells();
    if (order < 0 || order >= m_orders)
        return;
    if (m_tablesAllocated) {
        m_userRejections.RemoveColumn(order);
        m_allRejections.RemoveColumn(order);
        m_driverRejections.RemoveColumn(order);
    }
    // These need the old stride to tell which cells belong to the order, so m_orders goes down
    // only afterwards.
    RemoveMaskColumn(m_masks.Cells(), m_orders, order);
    RemoveMaskColumn(m_preferent, m_orders, order);
    RemoveMaskColumn(m_secondPreferent, m_orders, order);
    --m_orders;
}

// ---- Texts ----------------------------------------------------------------------------------

std::string CRejections::RequirementList(int order, int row) const
{
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    const COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    if (order < 0 || order >= orders.GetSize())
        return {};
    CSmartIntArray failed;
    failed.SetSize(definitions.GetSize());
    // Each flag starts at 1, one per definition. For the whole fleet the same array goes through
    // each pair in turn, so a call starts from what the earlier ones left.
    for (int& flag : failed)
        flag = 1;
    const TRequirementValues& wanted = orders[order]->requirements;
    if (row != -1) {
        if (row < 0 || row >= pairs.GetSize())
            return {};
        definitions.MarkFailedRequirements(failed, pairs[row]->requirements, wanted);
    } else {
        for (const CLorryDriver* pair : pairs)
            definitions.MarkFailedRequirements(failed, pair->requirements, wanted);
    }
    return definitions.GetFailedNamesText(failed);
}

// A row of -1 selects the texts about all vehicles; otherwise the one-vehicle text is used where
// there is one. For REJECT_NO_FIT and REJECT_REQUIREMENTS on row 4 this gives the text of
// NoFitThisVehicle, then that of RejectionOneResource with the names that failed. A mask of 0
// gives an empty text unless requirementListOnly is set.
std::string CRejections::GetRejectionText(uint32_t mask, int order, int row,
                                          bool requirementListOnly)
{
    std::string text;
    for (const TReasonText& reason : ReasonTexts) {
        if ((mask & reason.bit) == 0)
            continue;
        const char* key =
            row != -1 && reason.oneVehicleKey ? reason.oneVehicleKey : reason.allVehiclesKey;
        text += Translate(key) + ". ";
    }
    // With this flag the names are added without the introductory sentence, and whether or not the
    // mask has REJECT_REQUIREMENTS.
    if (requirementListOnly) {
        text += RequirementList(order, row);
    } else if (mask & REJECT_REQUIREMENTS) {
        text += Translate(row != -1 ? "RejectionOneResource" : "RejectionResources");
        const std::string list = order >= 0 ? RequirementList(order, row) : std::string();
        if (!list.empty())
            text += " " + list;
        text += ". ";
    }
    TrimTrailingBlanks(text);
    return text;
}

// Computes the mask anew and keeps the not-located bits, which the cached path would drop by
// default, so the text can name them.
std::string CRejections::GetRejectionTextOfPair(int order, int row)
{
    return GetRejectionText(ComputeRejectionMask(order, row, false, true, true, 0), order, row,
                            false);
}

std::string CRejections::GetUserRejectionKindText(int kind)
{
    if (kind == 0)
        return " ";
    // The three texts are translated at the first need and kept; an empty m_userText is the sign
    // that this has not happened yet.
    if (m_userText.empty()) {
        m_userText = Translate("User");
        m_systemText = Translate("System");
        m_systemAndUserText = Translate("SystemAndUser");
    }
    if (kind == 1)
        return m_userText;
    // Kind 1 has been dealt with, so an odd kind such as 3 means both and an even one such as 2
    // means the system alone.
    return kind % 2 != 0 ? m_systemAndUserText : m_systemText;
}

// Sets kind to 0 when some pair rejects the order, to 1 when none does but the order is marked
// unlinked, and to -1 with an empty text otherwise. The masks are computed for each pair, not
// taken from the cache.
std::string CRejections::GetOrderRejectionText(int order, int& kind)
{
    kind = -1;
    uint32_t all = 0;
    uint32_t common = 0;
    const int rows = Resources().pairs.GetSize();
    for (int row = 0; row < rows; ++row) {
        uint32_t mask = ComputeRejectionMask(order, row, false, true, true, 0);
        // A deactivated order is not a pair's fault.
        if (mask & REJECT_DEACTIVATED_ORDER)
            mask = 0;
        common = all == 0 ? mask : (common & mask);
        all |= mask;
    }
    if (all != 0) {
        kind = 0;
        if (common != 0) {
            std::string text = GetRejectionText(common, order, -1, false);
            // Should the common bits have no text of their own, the general MoreOne text is used
            // instead.
            if (!text.empty())
                return text;
        }
        return Translate("MoreOne");
    }
    const COrders& orders = ModelContext().orders;
    if (order >= 0 && order < orders.GetSize() && orders[order]->plan.unlinkedMark) {
        kind = 1;
        return Translate("DesvinculadoPedido");
    }
    return {};
}

// Gives the pair with the largest trailer among those rejected for REJECT_NO_FIT alone. One pair
// that accepts the order ends the search with -1, which is also the result when no pair qualifies.
int CRejections::FindLargestRejectingRow(int order)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    int best = -1;
    float bestCapacity = 0;
    float bestSecondCapacity = 0;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const uint32_t mask = GetRejectionMask(order, row, false, false);
        if (mask == 0)
            return -1;
        const CTrailer* trailer = pairs[row]->GetTrailer();
        // Another reason beside the lack of room rules the pair out. Not-located bits do not
        // count, since GetRejectionMask has dropped them.
        if (mask != REJECT_NO_FIT || !trailer)
            continue;
        // Both capacities must be greater than the best so far: after 10 and 20, a trailer with 12
        // and 18 is passed over and one with 12 and 25 is taken. On a tie the earlier row stays.
        if (trailer->capacity[0] > bestCapacity && trailer->capacity[1] > bestSecondCapacity) {
            best = row;
            bestCapacity = trailer->capacity[0];
            bestSecondCapacity = trailer->capacity[1];
        }
    }
    return best;
}
