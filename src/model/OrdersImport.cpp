// Reading the plan's orders from a data definition: one record per order line, turned into an
// order or a line of one, cut into pieces within the quantity and volume limits, repeated over
// the planning horizon, and merged into the orders already loaded when appending.

#include "model/OrdersImport.h"

#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "model/ModelDialogs.h"
#include "model/OrderPeriods.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/FieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Progress.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* kImportMethod = "COrders::GeneralImport";
// Pieces one record may become: a huge quantity under a tiny limit (or a huge frequency) would
// otherwise fill the memory, and a remainder too large for a float to shrink never ends.
constexpr int kMaxPiecesPerRecord = 1000;

// Any other source kind gives null. GeneralImport then opens no record and keeps the loaded
// orders, yet still goes on to load the compatibility tables.
const char* OrdersDefinition(int sourceKind)
{
    switch (sourceKind) {
    case 1:
        return "INT_ORDERS";
    case 2:
        return "EXT_ORDERS";
    case 3:
        return "CUSTOMER_ORDERS";
    case 4:
        return "INT_ORDERSDB";
    default:
        return nullptr;
    }
}

// The condition a filter dialog of `filterKind` gives; false when the planner cancelled. Only
// the company's and the database's imports show it, and only when it has fields to filter on.
bool AskFilter(int filterKind, int sourceKind, std::string& condition)
{
    // Cleared before the source kind is looked at, so an import that shows no dialog runs with an
    // empty condition and not with one left over from the caller.
    condition.clear();
    if (sourceKind != 3 && sourceKind != 4)
        return true;
    std::unique_ptr<CFilterDialog> dialog =
        GetFilterDialogFactory().Create(filterKind, UserParameters().SimpleFilter != 0);
    if (!dialog->HasFilterableFields())
        return true;
    return dialog->Ask(condition);
}

// An empty text gives -1, so that GetPartitionBase can compare the result with an order's
// assignedTrip or assignedSubtrip, where -1 stands for none.
int ReadIntText(CFieldRecord& record, const char* name)
{
    const std::string text = record.GetFieldString(name, "", -1, {});
    return text.empty() ? -1 : trv::ParseInt(text);
}

// An assignment text of an assignment-only record: empty leaves the field, "FORCE_BLANK"
// empties it.
void UpdateText(CFieldRecord& record, const char* name, COrder& order, int which)
{
    std::string text = record.GetFieldString(name, "", -1, {});
    if (text == "FORCE_BLANK")
        order.SetText(which, {});
    else if (!text.empty())
        order.SetText(which, std::move(text));
}

// The copies of a periodic record share a relation code: the order's code unless the record gives
// one, numbered by period for the later pieces.
void ApplyRelationCode(COrder& order, int frequency, int pieceCounter)
{
    if (frequency <= 1)
        return;
    // A reference into the order: both assignments below change the order itself. The code is
    // copied in first, so the numbered form is built from whichever text is there.
    std::string& relation = order.EditText(RELATION_CODE);
    if (relation.empty())
        relation = order.Text(ORDER_CODE);
    // Integer division turns the piece counter into a period number: with frequency 3, counter 3
    // gives "A-1" and counter 6 gives "A-2". GetPartitionBase rounds the counter down to a
    // multiple of the frequency to suit this.
    if (pieceCounter > 0)
        relation = trv::FormatC("%s-%d", relation.c_str(), pieceCounter / frequency);
}

// Product types are bits of a 32-bit mask; 0 (or less) is a line without a type.
constexpr int kMostProductTypes = 32;

// "YYYY-MM-DD", the one date form nobody reads another way: invalid for anything else.
trv::OleDate ParseIsoDate(std::string_view text)
{
    const auto digits = [text](std::size_t from, std::size_t count) {
        return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                           text.begin() + static_cast<std::ptrdiff_t>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    // The length is tested first, so the fixed positions and the ranges given to `digits` lie
    // inside the text; the short-circuit order matters.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(0, 4) || !digits(5, 2) ||
        !digits(8, 2))
        return trv::OleDate::Invalid();
    const trv::OleDate date(trv::ParseInt(text.substr(0, 4)), trv::ParseInt(text.substr(5, 2)),
                            trv::ParseInt(text.substr(8, 2)));
    // Ten characters of the right shape can still name a day no calendar has, so the date built
    // from them is asked as well.
    return date.IsValid() ? date : trv::OleDate::Invalid();
}

// The number the format's run of `letter` marks in a text of its shape; -1 without one.
int DatePart(std::string_view text, std::string_view format, char letter)
{
    // The number is cut from the text at the place the letters take in the format: for 'M' in
    // "DD/MM/YYYY" that is two characters from position 3, so "01/03/2027" gives 3. The text must
    // already have the format's shape, since substr throws when the start lies past its end;
    // ReadDate checks HasDeclaredShape first.
    const std::size_t first = format.find(letter);
    if (first == std::string_view::npos)
        return -1;
    const std::size_t last = format.find_last_of(letter);
    int value = -1;
    return trv::TryParseInt(text.substr(first, last - first + 1), value) ? value : -1;
}

// Day 0 (30 December 1899) is how a plan writes an order without that date; a text that
// merely failed to read comes back as day 0 too.
bool WritesDayZero(std::string_view text, std::string_view format)
{
    // The year may be written with four digits or two, so both "30/12/1899" and "30/12/99" count.
    // A format lacking one of the three letters gives -1 for it and the answer is false.
    const int year = DatePart(text, format, 'Y');
    return DatePart(text, format, 'D') == 30 && DatePart(text, format, 'M') == 12 &&
           (year == 1899 || year == 99);
}

// Whether a date text has the shape its declared format gives it: a digit for each D, M, Y and
// W, every other character as written ("DD/MM/YYYY" takes "01/03/2027", not "3/1/2027"). A
// time after the date is left to the reader.
bool HasDeclaredShape(std::string_view text, std::string_view format)
{
    // Both texts are cut at their first space, so only the date parts are compared. Without a
    // space find gives npos and the whole text is kept.
    text = text.substr(0, text.find(' '));
    format = format.substr(0, format.find(' '));
    // With no declared format there is no shape to hold the text to, so it passes here and the
    // reader's own result decides.
    if (format.empty())
        return true;
    if (text.size() != format.size())
        return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool digit = std::string_view("DMYW").find(format[at]) != std::string_view::npos;
        if (digit ? (text[at] < '0' || text[at] > '9') : text[at] != format[at])
            return false;
    }
    return true;
}

// A window counts as set when both its ends are; one with a single known end is treated as unset,
// and RestoreState then leaves the order's window alone.
bool IsSet(const CTimeWindow& window)
{
    return window.start != kUnsetTime && window.end != kUnsetTime;
}

// What the record's line amounts to, and its limits.
struct TRecordAmounts
{
    std::string code;
    std::string productCode;
    std::string productName;
    // The larger of the written quantity and items times their factor; ReadAmounts fills volume by
    // the same rule with its own factor.
    float quantity = 0;
    float volume = 0;
    // The record's own limit, or the user parameter's when the record gives none above zero. The
    // volume limit below follows the same rule.
    float maximumQuantity = 0;
    float maximumVolume = 0;
    int frequency = 0;
    int partition = 0;
    int productPartition = 0;
};

// An existing order's state kept over its re-reading.
struct TSavedOrder
{
    // Set by SaveState. ReadOrderRecord calls RestoreState only when it is true, so a new order or
    // an assignment-only record restores nothing.
    bool saved = false;
    // Guards more than the deactivation: RestoreState puts the saved resources and trip back only
    // inside the branch this flag opens.
    bool hasDeactivation = false;
    int deactivated = 0;
    int assigned = 0;
    std::string truck;
    std::string trailer;
    std::string driver;
    std::string escort;
    int trip = -1;
    int subtrip = -1;
    bool keepAssignments = false;
    int changedByUser = 0;
    CTimeWindow customerWindow;
    bool hasTimeTable = false;
    CTimeTable customerTimeTable;
    bool hasStock = false;
    int stock = -1;
    // Set when the order was matched through one of its lines and assignments are kept. The
    // amounts below go back only if that line was also changed by hand.
    bool hasLine = false;
    int lineChangedByHand = 0;
    float lineQuantity = 0;
    float lineVolume = 0;
    float lineItems = 0;
    float lineAdjustedQuantity = 0;
    float lineAdjustedVolume = 0;
    int linePartition = 0;
    bool hasDates = false;
    trv::OleDate fromDay;
    trv::OleDate toDay;
    int minimumDays = 0;
    int maximumDays = 0;
};

// One import's working state and its record reader.
class COrdersReader
{
  public:
    // The orders, record, request and source are held by reference and must outlive the reader.
    // The count of existing orders is taken here, so the reader has to be built after
    // GeneralImport has emptied the list for an import that does not append.
    COrdersReader(COrders& orders, CFieldRecord& record, const TOrdersImport& request,
                  const TOrdersSource& source, std::string definition)
        : m_orders(orders), m_record(record), m_request(request), m_source(source),
          m_definition(std::move(definition)), m_existing(orders.GetSize()),
          m_lineKeys(static_cast<size_t>(orders.GetSize()))
    {
        // Codes are stored in upper case because ReadOrderRecord looks them up in upper case.
        // Outside an append of new orders the set stays empty, and the check there is skipped.
        if (request.append && request.onlyNewOrders)
            for (const COrder* order : orders)
                m_existingCodes.insert(trv::ToUpper(order->Text(ORDER_CODE)));
    }

    // Set by GeneralImport once it knows whether the source has an additives table;
    // ReadOrderRecord loads additives for an order only when it is true.
    bool additives = false;

    // Turns the current record into an order or a line of one; null when it gave none.
    COrder* ReadOrderRecord(bool continuation, int partitionArgument, int& pieceCounter);
    // Cuts the order read from the current record into pieces and periodic copies.
    void Expand(COrder* order, int frequency, float maximumQuantity, float maximumVolume,
                int& pieceCounter);

    // Says whether an append met or added the order at this position. GeneralImport uses it to
    // remove the orders the source no longer has, so a path that accepts an order must have marked
    // it.
    bool IsTouched(int index) const { return m_touched.count(index) != 0; }
    // With the request's onlyNewOrders: the codes of the source the list held before.
    int ExistingOrdersMet() const { return static_cast<int>(m_existingMet.size()); }
    const std::set<std::string>& InfoLines() const { return m_infoLines; }
    // Every order present before the import gets its lines back in their recorded order.
    void RestoreLineOrders();
    // Moves what the import refused (each with its file, line and field) into `messages`.
    void TakeProblems(CSmartStringArray& messages);

  private:
    // The current record's file and line ("Orders.ord: line 12"), `lineOffset` lines on.
    std::string RecordPlace(int lineOffset);
    void Refuse(const std::string& problem);
    // A date field of the record (of its line `lineOffset`) as the definition writes it, or as
    // ISO 8601 ("2027-03-01"); `fallback` when empty, and refused (with `fallback`) when
    // neither reads it.
    trv::OleDate ReadDate(CFieldRecord& record, const char* field, const trv::OleDate& fallback,
                          int lineOffset);
    trv::OleDate ReadDate(const char* field, const trv::OleDate& fallback);
    // The record's dates and product types; false (each refused) when one cannot be used.
    bool CheckRecord(COrder& order);
    // Each line of the record: its dates, and its customer against the order code's: a code
    // read apart from its first record with another customer is refused, and so is a record
    // of several customers when orders have one.
    void CheckLines(const COrder& order);
    TRecordAmounts ReadAmounts();
    TPeriodRecord ReadPeriod();
    bool IsProtected(const COrder& order) const;
    void SaveState(const COrder& order, int matchedLine, const std::string& productName,
                   TSavedOrder& saved) const;
    void RestoreState(COrder& order, int matchedLine, const std::string& productName,
                      const TSavedOrder& saved) const;
    void UpdateAssignment(COrder& order);
    void Forget(int index);
    int FindByProduct(const std::string& productCode, int firstPartition, int secondPartition,
                      int& line) const;

    COrders& m_orders;
    CFieldRecord& m_record;
    const TOrdersImport& m_request;
    const TOrdersSource& m_source;
    std::string m_definition;
    int m_existing; // orders present before the import
    // Positions in the order list, filled only when appending. An order rejected after its reading
    // is taken out again by Forget.
    std::unordered_set<int> m_touched;
    // The touched positions whose orders this import added itself. A later record with the same
    // code and partition joins such an order without a search by product, and IsProtected does not
    // shield it.
    std::unordered_set<int> m_created;
    std::vector<CSmartStringArray> m_lineKeys; // per order present before the import
    // A set, so the pieces of one order, which share code and customer name, give a single line in
    // the message shown after an append.
    std::set<std::string> m_infoLines;
    // With onlyNewOrders: the codes of the orders present before the import, and those met.
    std::unordered_set<std::string> m_existingCodes;
    std::unordered_set<std::string> m_existingMet;
    // How many lines the latest ReadRecord added to its order. CheckRecord needs it to tell the
    // record's own lines from those the order already had.
    int m_linesInRecord = 0;
    std::vector<std::string> m_problems;
    // Kept when TakeProblems empties the list, so a problem already handed over is not reported a
    // second time.
    std::set<std::string> m_problemsSeen;
    // The customer of each order code read, where it was first read and that line's record.
    struct TCodeCustomer
    {
        std::string customer;
        std::string place;
        // The place of the record's first line. Equal places mean the same record, which is how
        // the pieces cut from one record are kept from clashing with each other.
        std::string record;
    };
    std::map<std::string, TCodeCustomer> m_customerOfCode;
};

TRecordAmounts COrdersReader::ReadAmounts()
{
    const CUserParameters& parameters = UserParameters();
    const TFieldRead plain;
    TRecordAmounts amounts;
    amounts.code = m_record.GetFieldString("ORDER_CODE", "",
                                           TrevantorVariables().GetMaxChars("ORDER_CODE"), plain);
    // A record without an order code is no order: the other fields are left at their defaults and
    // ReadOrderRecord returns null on the empty code.
    if (amounts.code.empty())
        return amounts;
    amounts.productCode = m_record.GetFieldString("PRODUCT_CODE", "", -1, plain);
    amounts.productName = m_record.GetFieldString("PRODUCT_NAME", "", -1, plain);
    const float quantity = m_record.GetFieldFloat("PRODUCT_QUANTITY", 0, plain);
    const float volume = m_record.GetFieldFloat("PRODUCT_VOLUME", 0, plain);
    const float items = m_record.GetFieldFloat("PRODUCT_NUMBER_OF_ITEMS", 0, plain);
    const float factor = m_record.GetFieldFloat("PRODUCT_MULTIPLICATIVE1", 0, plain);
    const float volumeFactor = m_record.GetFieldFloat("PRODUCT_MULTIPLICATIVE_VOLUME", 0, plain);
    // The larger figure wins, so a record may give the quantity, the items with a factor, or both.
    // With factor 12.5, 4 items and a written quantity of 45 the result is 50; with no factor the
    // product is 0 and 45 stands.
    amounts.quantity = std::max(factor * items, quantity);
    amounts.volume = std::max(volumeFactor * items, volume);
    amounts.maximumQuantity = m_record.GetFieldFloat("ORDER_MAX_QUANTITY", 0, plain);
    // These limits reach GetPartitionBase through the piece record. Expand works with limits
    // GeneralImport reads for itself, so a change to the fallback has to be made in both places.
    if (amounts.maximumQuantity <= 0)
        amounts.maximumQuantity = parameters.ProductMaxQuantity;
    amounts.maximumVolume = m_record.GetFieldFloat("ORDER_MAX_VOLUME", 0, plain);
    if (amounts.maximumVolume <= 0)
        amounts.maximumVolume = parameters.OrderMaxVolume;
    amounts.frequency = m_record.GetFieldInt("FREQUENCY", 0, -1, -1, plain);
    amounts.partition = m_record.GetFieldInt("PARTITION_NUMBER", 0, -1, -1, plain);
    amounts.productPartition = m_record.GetFieldInt("PRODUCT_PARTITION", 0, -1, -1, plain);
    return amounts;
}

// Read again for Expand, which hands the values to SetPeriodDates. An empty day comes back as the
// null date, not as the day the order already holds.
TPeriodRecord COrdersReader::ReadPeriod()
{
    const TFieldRead plain;
    TPeriodRecord period;
    period.margin = m_record.GetFieldInt("MARGIN", 0, -1, -1, plain);
    period.minimumDays = m_record.GetFieldInt("MIN_DAYS_BETWEEN_RELATIONED", 0, -1, -1, plain);
    period.maximumDays = m_record.GetFieldInt("MAX_DAYS_BETWEEN_RELATIONED", 0, -1, -1, plain);
    period.fromDay = ReadDate("FROM_DAY", trv::OleDate::Null());
    period.toDay = ReadDate("TO_DAY", trv::OleDate::Null());
    return period;
}

std::string COrdersReader::RecordPlace(int lineOffset)
{
    const TRecordSourcePosition where = m_record.GetSourcePosition();
    std::string place = where.name.empty() ? m_definition : where.name;
    if (where.line > 0)
        place += ": line " + std::to_string(where.line + lineOffset);
    return place;
}

void COrdersReader::Refuse(const std::string& problem)
{
    // Cutting reads one record many times, so the same problem can come up again; its full text is
    // the key that keeps it from being listed twice. What is listed ends up in the import's
    // messages, and one message is enough to make GeneralImport return 0.
    if (!m_problemsSeen.insert(problem).second)
        return;
    TRV_TRACE(1, kImportMethod, "%s", problem.c_str());
    m_problems.push_back(problem);
}

// The definition's own reading is tried first, ISO second, and a refusal comes last. That order
// decides texts that fit both: under "YYYY-DD-MM" the text "2027-03-01" is 3 January, as declared.
trv::OleDate COrdersReader::ReadDate(CFieldRecord& record, const char* field,
                                     const trv::OleDate& fallback, int lineOffset)
{
    const TFieldRead plain;
    const std::string raw = record.GetFieldString(field, "", -1, plain);
    const std::string text(trv::Trim(raw));
    if (text.empty())
        return fallback;
    const trv::OleDate date = record.GetFieldDate(field, trv::OleDate::Invalid(), plain);
    // An unreadable text comes back as day 0, which no order is planned for; a text of another
    // shape may be read as some other day ("3/1/2027" under "DD/MM/YYYY").
    const std::string format = record.DeclaredDateFormat();
    const bool shaped = HasDeclaredShape(text, format);
    // Day 0 is accepted only when the text really writes it. Under "DD/MM/YYYY", "30/12/1899"
    // passes, while "99/99/2027" has the right shape but, if it comes back as day 0, fails
    // WritesDayZero and goes on to the ISO attempt and the refusal.
    if (date.IsValid() && shaped &&
        (date.GetValue() != 0 || format.empty() || WritesDayZero(text, format)))
        return date;
    const trv::OleDate iso = ParseIsoDate(text);
    if (iso.IsValid())
        return iso;
    Refuse(RecordPlace(lineOffset) + ": " + field + " \"" + text +
           "\" is not a date as the orders' definition writes them");
    return fallback;
}

trv::OleDate COrdersReader::ReadDate(const char* field, const trv::OleDate& fallback)
{
    return ReadDate(m_record, field, fallback, 0);
}

// Besides checking, this writes the three dates into the order's plan, with the present values as
// fallback for empty fields. It must follow ReadRecord and the setting of m_linesInRecord.
bool COrdersReader::CheckRecord(COrder& order)
{
    // Success is judged by whether the list of problems grew, so the checks below run to the end
    // and report together instead of stopping at the first.
    const std::size_t before = m_problems.size();
    TOrderPlanFields& plan = order.plan;
    plan.fromDay = ReadDate("FROM_DAY", plan.fromDay);
    plan.toDay = ReadDate("TO_DAY", plan.toDay);
    plan.prefixedDay = ReadDate("PREFIXED_DAY", plan.prefixedDay);
    // The lines this record added are the last ones, one a line of the file.
    const int first = order.lines.GetSize() - m_linesInRecord;
    for (int index = std::max(0, first); index < order.lines.GetSize(); ++index) {
        const int type = order.lines[index]->productType;
        if (type > kMostProductTypes)
            Refuse(RecordPlace(index - std::max(0, first)) + ": PRODUCT_TYPE " +
                   std::to_string(type) + " is not a product type (1 to " +
                   std::to_string(kMostProductTypes) + ", 0 for none)");
    }
    return m_problems.size() == before;
}

// Problems found here are reported but do not take the order out of the list, unlike those of
// CheckRecord. It runs after MakeUpper, and the customer is put in upper case too, so case alone
// makes no difference.
void COrdersReader::CheckLines(const COrder& order)
{
    const bool customerInLines = UserParameters().CustomerInOrderLines != 0;
    const std::string code = order.Text(ORDER_CODE);
    const std::string record = RecordPlace(0);
    const TFieldRead plain;
    // Goes back to the start of the record's lines, so the loop sees each of them, not just the
    // one the order was read from. The index counts along as the offset for the reported place.
    CFieldRecord& lines = m_record.ResetLines("PRODUCT_CODE");
    std::string orderCustomer;
    for (int index = 0; !m_record.IsLinesEnd() && m_record.MoveNextLine(); ++index) {
        // The order reads its dates from one line: the others' are checked here.
        for (const char* field : {"FROM_DAY", "TO_DAY", "PREFIXED_DAY"})
            ReadDate(lines, field, trv::OleDate::Null(), index);
        const std::string customer =
            trv::ToUpper(lines.GetFieldString("CUSTOMER_CODE", "", -1, plain));
        const std::string place = RecordPlace(index);
        // The first line's customer is taken as the order's, and the later lines are compared with
        // it.
        if (index == 0)
            orderCustomer = customer;
        // Without customers in the lines an order has one; with them, one record (the lines
        // of one code together) may serve several, but a code met again apart from its record
        // is another customer's order only when it names another customer.
        const bool otherInRecord = !customerInLines && customer != orderCustomer;
        const auto [known, added] =
            m_customerOfCode.try_emplace(code, TCodeCustomer{customer, place, record});
        // try_emplace leaves an existing entry as it is, so the comparison is with the customer
        // first seen for the code. A record read again for its next piece has the same place and
        // does not clash with itself.
        const bool otherElsewhere =
            !added && known->second.record != record && known->second.customer != customer;
        if (!otherInRecord && !otherElsewhere)
            continue;
        // The message names whichever customer the line clashed with: the first line's within the
        // record, or the one first read under this code elsewhere.
        const std::string other = otherInRecord ? orderCustomer : known->second.customer;
        const std::string where = otherInRecord ? record : known->second.place;
        Refuse(place + ": ORDER_CODE " + code + " is customer " + customer + "'s, and customer " +
               other + "'s at " + where + ": one order code, read apart, serves one customer");
    }
}

void COrdersReader::TakeProblems(CSmartStringArray& messages)
{
    for (const std::string& problem : m_problems)
        messages.Add(problem);
    m_problems.clear();
}

// True for an order loaded before this append when the parameter keeps dates and frequencies.
// Expand then leaves out SetPeriodDates, which would overwrite the dates RestoreState has put
// back.
bool COrdersReader::IsProtected(const COrder& order) const
{
    return m_request.append && order.plan.index < m_existing &&
           m_created.count(order.plan.index) == 0 &&
           UserParameters().MantenerFechasFrecuenciasYOrdenEnMultidia != 0;
}

// Used when an order is rejected after it was marked, so the position does not go on counting as
// met or as created by this import.
void COrdersReader::Forget(int index)
{
    m_touched.erase(index);
    m_created.erase(index);
}

// Tries the first partition, then the second if it differs, then whatever partition holds the
// product. The result is negative when none does; otherwise `line` tells which line of the order
// matched.
int COrdersReader::FindByProduct(const std::string& productCode, int firstPartition,
                                 int secondPartition, int& line) const
{
    int found = m_orders.FindOrderByLineProduct(productCode, firstPartition, line);
    if (found < 0 && secondPartition != firstPartition)
        found = m_orders.FindOrderByLineProduct(productCode, secondPartition, line);
    if (found < 0)
        found = m_orders.FindOrderByLineProductAnyPartition(productCode, line);
    return found;
}

// Takes copies, because ReadOrderRecord may delete this order through ReplaceOrderAt right
// afterwards. It has to run before the replacement and before the lines are set to zero.
void COrdersReader::SaveState(const COrder& order, int matchedLine, const std::string& productName,
                              TSavedOrder& saved) const
{
    const CUserParameters& parameters = UserParameters();
    const bool keep = parameters.MantenerAsignaciones != 0;
    saved.saved = true;
    saved.keepAssignments = keep;
    // The deactivation is worth keeping when the planner changed the order, or when the parameter
    // keeps assignments for all of them. Otherwise the flag stays false and the source's values
    // stand.
    if (order.plan.changedByUser || keep) {
        saved.hasDeactivation = true;
        saved.deactivated = order.plan.deactivated;
    }
    saved.assigned = order.plan.assigned;
    saved.truck = order.Text(ASSIGNED_TRUCK);
    saved.trailer = order.Text(ASSIGNED_TRAILER);
    saved.driver = order.Text(ASSIGNED_DRIVER);
    saved.escort = order.Text(ASSIGNED_ESCOBADO);
    saved.trip = order.plan.assignedTrip;
    saved.subtrip = order.plan.assignedSubtrip;
    if (keep) {
        saved.customerWindow = order.customer.assignedWindow;
        saved.changedByUser = order.plan.changedByUser;
        saved.hasTimeTable = true;
        saved.customerTimeTable = order.customer.location.openingHours;
        // The stock setting comes from the first line with the record's product name; RestoreState
        // gives it to all lines of that name.
        for (const COrderLine* line : order.lines)
            if (line->productName == productName) {
                saved.hasStock = true;
                saved.stock = line->stockForAutoAssign;
                break;
            }
        // matchedLine is -1 when the order was found by its code, and then no line amounts are
        // saved.
        if (matchedLine >= 0 && matchedLine < order.lines.GetSize()) {
            const COrderLine& line = *order.lines[matchedLine];
            saved.hasLine = true;
            saved.lineChangedByHand = line.changedByHand;
            saved.lineQuantity = line.quantity;
            saved.lineVolume = line.volume;
            saved.lineItems = line.items;
            saved.lineAdjustedQuantity = line.adjustedQuantity;
            saved.lineAdjustedVolume = line.adjustedVolume;
            saved.linePartition = line.partition;
        }
    }
    if (parameters.MantenerFechasFrecuenciasYOrdenEnMultidia) {
        saved.hasDates = true;
        saved.fromDay = order.plan.fromDay;
        saved.toDay = order.plan.toDay;
        saved.minimumDays = order.plan.minimumDaysBetweenRelated;
        saved.maximumDays = order.plan.maximumDaysBetweenRelated;
    }
}

void COrdersReader::RestoreState(COrder& order, int matchedLine, const std::string& productName,
                                 const TSavedOrder& saved) const
{
    if (saved.hasDeactivation) {
        order.plan.deactivated = saved.deactivated;
        // A resource read from the source agrees when it is empty or equals the saved one. With
        // truck T1 and driver D1 saved, a record giving only D1 gets T1 back; a record giving T2
        // keeps T2, and nothing of the old assignment returns.
        auto agrees = [](const std::string& read, const std::string& kept) {
            return read.empty() || read == kept;
        };
        if (m_request.append && !saved.truck.empty() &&
            agrees(order.Text(ASSIGNED_TRUCK), saved.truck) &&
            agrees(order.Text(ASSIGNED_TRAILER), saved.trailer) &&
            agrees(order.Text(ASSIGNED_DRIVER), saved.driver) &&
            agrees(order.Text(ASSIGNED_ESCOBADO), saved.escort)) {
            order.plan.assigned = saved.assigned;
            order.SetText(ASSIGNED_TRUCK, saved.truck);
            order.SetText(ASSIGNED_TRAILER, saved.trailer);
            order.SetText(ASSIGNED_DRIVER, saved.driver);
            order.SetText(ASSIGNED_ESCOBADO, saved.escort);
            order.plan.changedByUser = saved.keepAssignments ? saved.changedByUser : 0;
            // The saved trip comes back only when the source gave neither trip nor subtrip. The
            // two are restored together, so an old subtrip is not joined to a new trip.
            if (order.plan.assignedTrip == -1 && order.plan.assignedSubtrip == -1) {
                order.plan.assignedTrip = saved.trip;
                order.plan.assignedSubtrip = saved.subtrip;
            }
        }
    }
    // Amounts the planner changed by hand win over those just read. The line is found by its
    // position, so the bounds are checked again against the order as it is after reading.
    if (saved.hasLine && saved.lineChangedByHand && matchedLine >= 0 &&
        matchedLine < order.lines.GetSize()) {
        COrderLine& line = *order.lines[matchedLine];
        line.quantity = saved.lineQuantity;
        line.volume = saved.lineVolume;
        line.items = saved.lineItems;
        line.adjustedQuantity = saved.lineAdjustedQuantity;
        line.adjustedVolume = saved.lineAdjustedVolume;
        line.partition = saved.linePartition;
    }
    if (m_request.append) {
        if (saved.hasStock)
            for (COrderLine* line : order.lines)
                if (line->productName == productName)
                    line->stockForAutoAssign = saved.stock;
        if (saved.hasDates) {
            order.plan.fromDay = saved.fromDay;
            order.plan.toDay = saved.toDay;
            order.plan.minimumDaysBetweenRelated = saved.minimumDays;
            order.plan.maximumDaysBetweenRelated = saved.maximumDays;
        }
        // The planned customer window is put back only for an order marked as served in real time,
        // and only if its delivery window and the saved window both have two set ends.
        if (saved.keepAssignments && order.plan.realTimeServed &&
            IsSet(order.customer.location.deliveryWindow) && IsSet(saved.customerWindow))
            order.customer.assignedWindow = saved.customerWindow;
    }
    if (saved.hasTimeTable)
        order.customer.location.openingHours = saved.customerTimeTable;
}

// The present value is handed in as each field's default, so a field the record does not give
// stays as it was. Customer, lines and dates are not touched, which is what sets an
// assignment-only record apart.
void COrdersReader::UpdateAssignment(COrder& order)
{
    const TFieldRead plain;
    TOrderPlanFields& plan = order.plan;
    plan.assignedTrip = m_record.GetFieldInt("ASSIGNED_TRIP", plan.assignedTrip, -1, -1, plain);
    plan.deactivated = m_record.GetFieldBool("ORDER_DEACTIVATED", plan.deactivated, plain);
    plan.realTimeLoaded = m_record.GetFieldBool("REAL_TIME_LOADED", plan.realTimeLoaded, plain);
    plan.lastOrderOfTrip = m_record.GetFieldBool("LAST_ORDER_OF_TRIP", plan.lastOrderOfTrip, plain);
    plan.assignedLoadingWindow.start = m_record.GetFieldTime(
        "ASSIGNED_WAREHOUSE_START_TIME", plan.assignedLoadingWindow.start, -1, -1, plain);
    plan.assignedLoadingWindow.end = m_record.GetFieldTime(
        "ASSIGNED_WAREHOUSE_END_TIME", plan.assignedLoadingWindow.end, -1, -1, plain);
    plan.assignedSubtrip =
        m_record.GetFieldInt("ASSIGNED_SUBTRIP", plan.assignedSubtrip, -1, -1, plain);
    plan.assigned = m_record.GetFieldInt("ASSIGNED", plan.assigned, -1, -1, plain);
    CTimeWindow& window = order.customer.assignedWindow;
    window.start =
        m_record.GetFieldTime("ASSIGNED_CUSTOMER_START_TIME", window.start, -1, -1, plain);
    window.end = m_record.GetFieldTime("ASSIGNED_CUSTOMER_END_TIME", window.end, -1, -1, plain);
    UpdateText(m_record, "ASSIGNED_TRUCK", order, ASSIGNED_TRUCK);
    UpdateText(m_record, "ASSIGNED_TRAILER", order, ASSIGNED_TRAILER);
    UpdateText(m_record, "ASSIGNED_DRIVER", order, ASSIGNED_DRIVER);
    UpdateText(m_record, "ASSIGNED_ESCOBADO", order, ASSIGNED_ESCOBADO);
}

// Looks for an order twice: first under the record's own partition, to find the one a previous
// load left, then under the partition chosen for this piece. The order found is updated, replaced
// or given another line, and a new one is added when there is none. pieceCounter is -1 until a
// piece has been chosen, and Expand passes the chosen value back in for the later pieces.
COrder* COrdersReader::ReadOrderRecord(bool continuation, int partitionArgument, int& pieceCounter)
{
    const CUserParameters& parameters = UserParameters();
    const TRecordAmounts amounts = ReadAmounts();
    if (amounts.code.empty())
        return nullptr;
    // Filled only for an append of new orders: a record whose code was in the list beforehand is
    // counted as met and skipped, before anything is changed.
    if (!m_existingCodes.empty()) {
        std::string code = trv::ToUpper(amounts.code);
        if (m_existingCodes.count(code) != 0) {
            m_existingMet.insert(std::move(code));
            return nullptr;
        }
    }
    const bool append = m_request.append;
    // Merging lets a record take over an order already in the list. With the parameter that adds
    // orders regardless, the first lookup is skipped and an order found by the second merely
    // receives the record as a further line.
    const bool merging = append && parameters.SiempreAñadirPedidos == 0;
    const bool byProduct = append && parameters.UsarProductCodeAlAgregar != 0;

    // First lookup: the order this code and partition had before.
    int found = -1;
    int matchedLine = -1;
    bool foundByProduct = false;
    bool productSearch = byProduct;
    if (merging) {
        found = m_orders.FindOrderByCodeAndPartition(amounts.code, amounts.partition, -1);
        // An order this import created itself is already the right one for its code and partition;
        // a search by product could lead the record away to an older order.
        if (found >= 0 && m_created.count(found))
            productSearch = false;
        if (productSearch) {
            int line = -1;
            const int byLine =
                FindByProduct(amounts.productCode, partitionArgument, partitionArgument, line);
            if (byLine >= 0) {
                found = byLine;
                matchedLine = line;
                foundByProduct = true;
            }
        }
        // An order already met by an earlier record is not the old version of this one. The match
        // is dropped, so that GetPartitionBase and the second lookup decide which piece the record
        // joins.
        if (found >= 0 && IsTouched(found)) {
            found = -1;
            matchedLine = -1;
            foundByProduct = false;
        }
    }

    // The piece this record joins.
    if (pieceCounter == -1) {
        // Without an earlier order the piece is chosen from limits, product and assignment.
        // GetPartitionBase may itself return -1, when no limit applies, and then nothing is added
        // to the partition below.
        if (found < 0) {
            TPieceRecord piece;
            piece.code = amounts.code;
            piece.productCode = amounts.productCode;
            piece.quantity = amounts.quantity;
            piece.volume = amounts.volume;
            piece.maximumQuantity = amounts.maximumQuantity;
            piece.maximumVolume = amounts.maximumVolume;
            piece.frequency = amounts.frequency;
            piece.continuation = continuation;
            piece.truck = m_record.GetFieldString("ASSIGNED_TRUCK", "", -1, {});
            piece.trailer = m_record.GetFieldString("ASSIGNED_TRAILER", "", -1, {});
            piece.driver = m_record.GetFieldString("ASSIGNED_DRIVER", "", -1, {});
            piece.trip = ReadIntText(m_record, "ASSIGNED_TRIP");
            piece.subtrip = ReadIntText(m_record, "ASSIGNED_SUBTRIP");
            pieceCounter = m_orders.GetPartitionBase(piece, amounts.partition);
        } else if (partitionArgument <= 0) {
            // The record goes on in the partition its order already had. A periodic record passes
            // 1 as its argument and so leaves the counter at -1.
            pieceCounter = m_orders[found]->plan.partitionNumber;
        }
    }
    // An argument of -1 means the record's own PARTITION_NUMBER. Own partition 0 with counter 2
    // gives 2; Expand's argument 2 with counter 3 gives 5. A counter of -1 counts as 0.
    const int partition = (partitionArgument == -1 ? amounts.partition : partitionArgument) +
                          (pieceCounter > 0 ? pieceCounter : 0);

    // Second lookup: the order of this code and the chosen partition.
    if (found < 0) {
        found = m_orders.FindOrderByCodeAndPartition(amounts.code, partition, -1);
        // A match by product overrides the one by code and partition, and it also supplies
        // matchedLine, which the code lookup cannot give.
        if (productSearch) {
            int line = -1;
            const int byLine =
                FindByProduct(amounts.productCode, partition, partitionArgument, line);
            if (byLine >= 0) {
                found = byLine;
                matchedLine = line;
                foundByProduct = true;
            }
        }
    }

    // A record without a customer name carries only assignments. With no order found there is
    // nothing for it to update, so no order is made from it.
    const std::string customerName = m_record.GetFieldString("CUSTOMER_NAME", "", -1, {});
    if (found < 0 && customerName.empty())
        return nullptr;

    COrder* order = nullptr;
    TSavedOrder saved;
    bool assignmentOnly = false;
    if (found >= 0 && merging) {
        order = m_orders[found];
        // When matching by product, this way out asks for a product match not yet met in this
        // import; further records for the same order go through the normal merge.
        if (parameters.IgnorarPedidosYaCargadosAlAgregar &&
            (!byProduct || (foundByProduct && !IsTouched(found)))) {
            // Left as it is, but listed: the removal of the orders the source no longer has
            // must not take it.
            m_touched.insert(found);
            return order;
        }
        // Taken before the insertion below, because it separates the first record for an old
        // order, which clears the old contents, from later ones, which add to what has been read
        // since.
        const bool wasTouched = IsTouched(found);
        m_touched.insert(found);
        if (customerName.empty()) {
            assignmentOnly = true;
        } else {
            SaveState(*order, matchedLine, amounts.productName, saved);
            const bool handChanged = matchedLine >= 0 && matchedLine < order->lines.GetSize() &&
                                     order->lines[matchedLine]->changedByHand;
            const bool replace = !wasTouched || (handChanged && parameters.MantenerAsignaciones);
            if (replace && !parameters.IgnorarPedidosYaCargadosAlAgregar) {
                if (parameters.MantenerFechasFrecuenciasYOrdenEnMultidia &&
                    parameters.CustomerInOrderLines && found < m_existing) {
                    // The keys must be taken while the old lines still exist. RestoreLineOrders
                    // uses them after the whole source is read. Emptying the array first keeps a
                    // second replacement from adding to the first one's keys.
                    CSmartStringArray& keys = m_lineKeys[static_cast<size_t>(found)];
                    keys.SetSize(0);
                    order->GetLineKeys(keys);
                }
                if (!byProduct) {
                    // The old order is deleted by this call, so the pointer has to be replaced by
                    // the returned one. Position and plan index stay the same, which keeps `found`
                    // and the touched set usable.
                    order = m_orders.ReplaceOrderAt(found);
                } else {
                    // Matched by product, the order keeps its lines. Amounts the planner did not
                    // change by hand are set to zero, so the old figures are gone before the
                    // record is read; a matched line changed by hand keeps its amounts and takes
                    // the record's product partition.
                    for (int i = 0; i < order->lines.GetSize(); ++i) {
                        COrderLine& line = *order->lines[i];
                        if (i == matchedLine && line.changedByHand) {
                            line.partition = amounts.productPartition;
                        } else if (!line.changedByHand) {
                            line.quantity = line.volume = line.items = 0;
                            line.adjustedQuantity = line.adjustedVolume = 0;
                        }
                    }
                }
                order->requirements.Init(ModelContext().requirementDefinitions.GetSize());
                order->informativeValues.SetSize(ModelContext().orderLineInfoDefinitions.GetSize());
            }
        }
    } else if (found >= 0) {
        // Not merging: the record joins an order with the same code and partition, and ReadRecord
        // below adds to it without anything being saved or cleared.
        order = m_orders[found];
    } else {
        order = m_orders.AddOrder();
        // The new order is the last in the list. plan.index must equal that position, since
        // IsProtected compares it with the number of orders present before the import.
        found = m_orders.GetSize() - 1;
        order->plan.index = found;
        order->requirements.Init(ModelContext().requirementDefinitions.GetSize());
        order->informativeValues.SetSize(ModelContext().orderLineInfoDefinitions.GetSize());
        if (append) {
            order->plan.addedByAppend = 1;
            m_touched.insert(found);
            m_created.insert(found);
        }
    }

    if (assignmentOnly) {
        UpdateAssignment(*order);
    } else {
        const int linesBefore = order->lines.GetSize();
        if (!order->ReadRecord(m_record)) {
            TRV_TRACE(2, "COrders::ReadOrderRecord", "Pedido %s no leido", amounts.code.c_str());
            // An order that could not be read, or whose dates or types were refused, is taken out
            // and its position forgotten. Null tells Expand to stop cutting this record.
            m_orders.RemoveOrderLines(found);
            Forget(found);
            return nullptr;
        }
        m_linesInRecord = order->lines.GetSize() - linesBefore;
        if (!CheckRecord(*order)) {
            m_orders.RemoveOrderLines(found);
            Forget(found);
            return nullptr;
        }
        // Without a section of its own the order is marked with the definition it was read from.
        std::string section = m_record.GetFieldString("SECCION_ORIGINAL", "", -1, {});
        order->SetText(SECCION_ORIGINAL, section.empty() ? m_definition : std::move(section));
    }
    // Set after the reading, so the partition chosen above stands whatever the reading left there.
    order->plan.partitionNumber = partition;
    if (additives && m_source.definitions)
        order->LoadAdditives(*m_source.definitions, m_source.sourceKind, m_source.ordersFile);
    // Only now, because the saved values have to go over the freshly read ones, and RestoreState
    // compares the resources just read with the saved ones.
    if (saved.saved)
        RestoreState(*order, matchedLine, amounts.productName, saved);

    // Comes before CheckLines, which uses the order code as the key of its customer map.
    order->MakeUpper();
    if (!assignmentOnly)
        CheckLines(*order);
    if (m_request.locate)
        m_orders.LocateOrderPoints(*order);
    if (order->plan.addedByAppend)
        m_infoLines.insert(TranslateFormat("AppendedOrderInfo", order->Text(ORDER_CODE),
                                           order->customer.location.name));
    return order;
}

// Cuts the last line of the order. The current piece is limited, the same record is read again for
// the next one, and that piece gets what is left: 250 under a limit of 100 becomes 100, 100 and
// 50. A frequency above 1 asks for further readings even when nothing exceeds a limit.
void COrdersReader::Expand(COrder* order, int frequency, float maximumQuantity, float maximumVolume,
                           int& pieceCounter)
{
    if (!order || order->lines.GetSize() == 0)
        return;
    const CUserParameters& parameters = UserParameters();
    const TPeriodRecord period = ReadPeriod();
    const trv::OleDate& planningDate = m_request.planningDate;
    const COrderLine& first = *order->lines[order->lines.GetSize() - 1];
    // The figures are copied out of the line before the cutting starts, because the line itself is
    // changed below while the first amounts are still needed.
    const float firstFactor = first.factor;
    // With a factor the quantity is computed from the items: factor 25 and 40 items give 1000.
    // Without one the line's own quantity is used.
    const float q0 =
        first.quantity == 0 || firstFactor > 0 ? firstFactor * first.items : first.quantity;
    // With a factor the volume limit is compared with the number of items, so 40 items count as 40
    // here. V below follows the same convention and must stay in step with it.
    const float v0 = first.volume == 0 || firstFactor > 0 ? first.items : first.volume;
    float maxQ = maximumQuantity;
    const float maxV = maximumVolume;
    // A limit of zero or less means there is none. The quantity limit is captured by reference, so
    // this sees it after it has been narrowed to whole items.
    auto exceeds = [&](float q, float v) {
        return (maxQ > 0 && q > maxQ) || (maxV > 0 && v > maxV);
    };
    // Remembers whether the record was over a limit at the start. If not, the periodic copies keep
    // the amounts they are read with.
    const bool firstExceeded = exceeds(q0, v0);
    // True when both limits are set and both lie below the first amounts. The cutting then goes by
    // the amounts alone, and the inner loop does not count copies down.
    auto bothLimitsBelow = [&]() { return maxQ > 0 && maxQ < q0 && maxV > 0 && maxV < v0; };

    int n = frequency;
    // The partition argument for the next reading. It starts at 2 because the order passed in is
    // the first piece.
    int P = 2;
    float Q = q0;
    float V = v0;
    if (frequency == 1 && !IsProtected(*order))
        SetPeriodDates(*order, 1, 1, planningDate, period);

    int pieces = 1;
    // Counts the order passed in as piece 1, so with a limit of 1000 the thousandth piece is still
    // made and the next is refused. The caller then leaves at once, and the last piece keeps the
    // uncut rest.
    auto tooMany = [&]() {
        if (++pieces <= kMaxPiecesPerRecord)
            return false;
        TRV_TRACE(1, "COrders::GeneralImport", "Pedido %s: mas de %d trozos, el resto no se parte",
                  order->Text(ORDER_CODE).c_str(), kMaxPiecesPerRecord);
        return true;
    };
    COrder* current = order;
    while (current) {
        if (n <= 1 && !exceeds(Q, V))
            break;
        int LP = P - 1;
        while (current && (exceeds(Q, V) || (n > 1 && !bothLimitsBelow()))) {
            // Checked before the cut, so that the last piece keeps what is left.
            if (tooMany())
                return;
            COrderLine& line = *current->lines[current->lines.GetSize() - 1];
            const float m = line.factor;
            // What lies above each limit, never negative. The figures for a limit that is not set
            // are meaningless, which is why the branches below test the limit as well.
            float R = std::max(Q - maxQ, 0.0f);
            const float RV = std::max(V - maxV, 0.0f);
            bool volumeCut = false;
            COrderLine volumeRest; // what a volume cut leaves for the next piece
            bool cut = false;
            if (maxQ > 0 && R > 0) {
                if (m > 0) {
                    // The whole items that fit: a limit of 100 at 30 per item gives 3. A rounding
                    // step of 2 lowers that to 2, while a step of 3 or more leaves it, as only
                    // counts above the step are rounded.
                    float k = std::trunc(maxQ / m);
                    const int step = parameters.RedondeoReducir;
                    if (step > 0 && k > static_cast<float>(step))
                        k = std::floor(k / static_cast<float>(step)) * static_cast<float>(step);
                    // An item is never cut: a limit below one item's quantity gives one item a
                    // piece, or the pieces would hold nothing and the rest never shrink.
                    k = std::max(k, 1.0f);
                    line.items = line.firstItemCount = k;
                    line.quantity = k * m;
                    // The limit is narrowed to what the piece really holds, so the next pass works
                    // with the same figure. With 30 per item and a limit of 100 it becomes 90, and
                    // 300 leaves a rest of 210.
                    maxQ = k * m;
                    R = std::max(Q - k * m, 0.0f);
                } else {
                    // The volume is scaled while the old quantity is still there: volume 8 for
                    // quantity 200 becomes 2 under a limit of 50. Setting the quantity first would
                    // make the ratio 1.
                    if (line.quantity > 0)
                        line.volume = maxQ * line.volume / line.quantity;
                    line.quantity = maxQ;
                }
                cut = true;
            } else if (maxV > 0 && RV > 0) {
                // Over the volume limit only: the piece keeps the limit's share of the line
                // (whole items with factors, at least one), quantity and volume alike, and the
                // rest goes on to the next piece, so the pieces add up to the line.
                float keptShare = V > 0 ? maxV / V : 1.0f;
                if (m > 0 && line.items > 0)
                    keptShare = std::min(std::max(std::trunc(maxV), 1.0f) / line.items, 1.0f);
                // The rest is worked out before the line is scaled; the other way round it would
                // be a share of the piece and not of the line.
                volumeRest.quantity = line.quantity * (1 - keptShare);
                volumeRest.volume = line.volume * (1 - keptShare);
                volumeRest.items = line.items * (1 - keptShare);
                line.quantity *= keptShare;
                line.volume *= keptShare;
                line.items *= keptShare;
                if (m > 0)
                    line.firstItemCount = line.items;
                R = volumeRest.quantity;
                volumeCut = true;
                cut = true;
            }
            if (cut) {
                // At the first cut LP is 1 and P is 2, so the line gets partition 1 and the order
                // number 0. Both go up by one with the next piece.
                line.partition = LP;
                current->plan.partitionNumber = P - 2;
            }
            // The dates of the first copy, set while the countdown still stands at the full
            // frequency.
            if (frequency > 1 && n == frequency && !IsProtected(*current))
                SetPeriodDates(*current, frequency, n, planningDate, period);

            // The record has not moved on, so this reads the same fields again and the piece
            // starts with the whole line's amounts.
            COrder* piece = ReadOrderRecord(true, P, pieceCounter);
            ++P;
            ++LP;
            if (!piece)
                return;
            ApplyRelationCode(*piece, frequency, pieceCounter);
            COrderLine& rest = *piece->lines[piece->lines.GetSize() - 1];
            // The piece just read repeats the record's full amounts, so they are replaced by what
            // the cut left over. Without this the pieces would add up to more than the line.
            if (firstExceeded) {
                if (volumeCut) {
                    rest.volume = volumeRest.volume;
                    rest.items = volumeRest.items;
                } else if (m > 0) {
                    // The quantity left, expressed in items: a rest of 210 at 30 per item is 7.
                    rest.items = R / m;
                } else if (rest.quantity > 0) {
                    // As in the cut above, the volume has to be scaled before the quantity is
                    // overwritten.
                    rest.volume = R * rest.volume / rest.quantity;
                }
                if (m > 0)
                    rest.firstItemCount = rest.items;
                rest.quantity = R;
                rest.partition = LP;
            }
            // The piece's remaining amounts now drive the loop. The volume is again counted in
            // items when the first line had a factor, as for v0.
            Q = rest.quantity;
            V = firstFactor > 0 ? rest.items : rest.volume;
            if (frequency > 1 && !IsProtected(*piece))
                SetPeriodDates(*piece, frequency, n - 1, planningDate, period);
            current = piece;
            if (firstExceeded && n > 2) {
                if (tooMany())
                    return;
                current = ReadOrderRecord(true, P, pieceCounter);
                ++P;
                ++LP;
                if (current)
                    ApplyRelationCode(*current, frequency, pieceCounter);
            }
            if (!bothLimitsBelow())
                --n;
        }
        --n;
    }
}

// Uses positions from before the import, so GeneralImport calls it ahead of its removals. An order
// with no recorded keys, such as one the source did not mention, is left as it is.
void COrdersReader::RestoreLineOrders()
{
    for (int i = 0; i < m_existing && i < m_orders.GetSize(); ++i) {
        const CSmartStringArray& keys = m_lineKeys[static_cast<size_t>(i)];
        if (keys.GetSize() > 0)
            m_orders[i]->ReorderLinesByKeys(keys);
    }
}

} // namespace

// ---- The list's side of the import ------------------------------------------------------------

COrder* COrders::ReplaceOrderAt(int index)
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    // The old order is deleted, so pointers to it or its lines are dead afterwards; callers go on
    // with the returned one. An index outside the list gives null and changes nothing.
    auto* order = new COrder;
    order->plan.index = index;
    delete (*this)[index];
    (*this)[index] = order;
    // The code index finds the new order stale once its code or partition is read.
    return order;
}

// Chooses the partition number a record joins: an existing piece of the same code with the same
// assignment that has room or holds the product, else a new number after the highest. -1 means no
// limit applies, and 0 that the code has no piece to consider.
int COrders::GetPartitionBase(const TPieceRecord& record, int partition)
{
    const CUserParameters& parameters = UserParameters();
    if (parameters.OrderMaxCapacity == -1.0f && parameters.OrderMaxVolume == -1.0f &&
        record.maximumQuantity <= 0 && record.maximumVolume <= 0 && !record.continuation)
        return -1;
    const std::string code = trv::ToUpper(record.code);
    // The index by code may be stale after orders were replaced or renumbered. When its positions
    // no longer hold this code it is marked invalid and asked once more.
    const std::vector<int>* positions = Positions(code);
    if (positions && !IndexHolds(*positions, code)) {
        m_codesValid = false;
        positions = Positions(code);
    }
    if (!positions || positions->empty())
        return 0;
    // The list may change below (a piece renumbered); work on a copy of the positions.
    const std::vector<int> pieces = *positions;

    auto hasProduct = [&](const COrder& order) {
        return std::any_of(order.lines.begin(), order.lines.end(), [&](const COrderLine* line) {
            return line->productCode == record.productCode;
        });
    };
    // Pieces planned on different resources or trips stay apart: a candidate is chosen only when
    // truck, trailer, driver, trip and subtrip equal the record's.
    auto sameAssignment = [&](const COrder& order) {
        return order.Text(ASSIGNED_TRUCK) == record.truck &&
               order.Text(ASSIGNED_TRAILER) == record.trailer &&
               order.Text(ASSIGNED_DRIVER) == record.driver &&
               order.plan.assignedTrip == record.trip &&
               order.plan.assignedSubtrip == record.subtrip;
    };

    bool exists = false;
    int highest = 0;
    int chosen = -1;
    bool chosenLater = false;
    COrder* zeroPiece = nullptr;
    for (size_t p = 0; p < pieces.size() && chosen < 0; ++p) {
        COrder& order = *(*this)[pieces[p]];
        // A record with a partition of its own looks at the pieces of that partition alone. If
        // none has it, `exists` stays false and the result is 0.
        if (partition > 0 && order.plan.partitionNumber != partition)
            continue;
        exists = true;
        float quantity = 0;
        float volume = 0;
        for (const COrderLine* line : order.lines) {
            quantity += line->quantity;
            volume += line->volume;
        }
        highest = std::max(highest, order.plan.partitionNumber);
        if (order.plan.partitionNumber == 0)
            zeroPiece = &order;
        // The record's amounts are added to the piece's present totals: 60 plus 30 fits a limit of
        // 100, 60 plus 50 does not. The parameter's capacity and the record's own limits must hold
        // together.
        const bool room =
            (parameters.OrderMaxCapacity <= 0 ||
             quantity + record.quantity <= parameters.OrderMaxCapacity) &&
            (record.maximumQuantity <= 0 || quantity + record.quantity <= record.maximumQuantity) &&
            (record.maximumVolume < 0 || volume + record.volume <= record.maximumVolume);
        int candidate = -1;
        bool later = false;
        if (room) {
            candidate = pieces[p];
        } else {
            // When this piece is full, the next later piece already holding the product is the
            // candidate, even without a check of its room.
            for (size_t q = p + 1; q < pieces.size(); ++q)
                if (hasProduct(*(*this)[pieces[q]])) {
                    candidate = pieces[q];
                    later = true;
                    break;
                }
        }
        if (candidate >= 0 && sameAssignment(*(*this)[candidate])) {
            chosen = candidate;
            chosenLater = later;
        }
    }

    int result = 0;
    if (!exists) {
        result = 0;
    } else if (chosen >= 0 && chosenLater) {
        result = (*this)[chosen]->plan.partitionNumber;
    } else if (chosen >= 0) {
        // The piece had room. The number returned is that of the first piece holding the product,
        // or the highest number seen when none holds it.
        result = highest;
        for (const int position : pieces)
            if (hasProduct(*(*this)[position])) {
                result = (*this)[position]->plan.partitionNumber;
                break;
            }
    } else if (zeroPiece) {
        // A piece numbered 0 was the undivided order. Once a second piece is needed it becomes
        // number 1 and the new one follows: a lone piece 0 turns into 1, and the record gets 2.
        zeroPiece->plan.partitionNumber = 1;
        result = highest + 2;
    } else {
        // The pieces are numbered already, so the new one takes the next number: after 1 and 2
        // comes 3.
        result = highest + 1;
    }
    // Rounds down to a multiple of the frequency, so that dividing by it later gives the period: 7
    // with frequency 3 becomes 6.
    if (record.frequency != 0)
        result = result / record.frequency * record.frequency;
    return result;
}

// With customers in the order lines each line has a location of its own to complete; otherwise the
// order's single customer is completed.
void COrders::LocateOrderPoints(COrder& order)
{
    const CUserParameters& parameters = UserParameters();
    CLocations& locations = ModelContext().locations;
    if (parameters.CustomerInOrderLines) {
        for (COrderLine* line : order.lines)
            locations.CompleteLocation(0, line->customer.location, &order.requirements);
    } else {
        locations.CompleteLocation(0, order.customer.location, &order.requirements);
    }
    // The warehouse is located under setting 2 regardless, and under 4 and 5 only when its
    // location has a code; under other settings it is left alone.
    const int problem = parameters.LoadingProblem;
    if (problem == 2 || ((problem == 4 || problem == 5) && !order.wareHouse->location.code.empty()))
        locations.CompleteLocation(1, order.wareHouse.Edit().location, &order.requirements);
}

bool COrders::ConfirmImportOverExisting(bool ask) const
{
    if (GetSize() == 0 || !ask)
        return true;
    // Only an explicit No stops the import. An empty list, or a caller that does not want the
    // question, counts as consent.
    return trv::GetUserPrompt().AskQuestion("InfoAlreadyOrders", Translate("InfoAlreadyOrders"),
                                            false, trv::PromptAnswer::Yes) != trv::PromptAnswer::No;
}

// Returns 1 when the import ran without messages, and 0 when there were some, when a filter was
// cancelled or when the source could not be opened. The request also carries results back: records
// read, whether the source opened, and existing and removed orders.
int COrders::GeneralImport(CFieldRecordSource& definitions, TOrdersImport& request)
{
    const CUserParameters& parameters = UserParameters();
    CSmartStringArray ownMessages;
    // The messages decide the result, so they are gathered in a local array when the caller gives
    // none.
    CSmartStringArray& messages = request.messages ? *request.messages : ownMessages;
    request.recordsRead = 0;
    request.sourceOpened = false;
    const int initialCount = GetSize();

    // The filters first: a cancel keeps the orders as they are.
    std::string filter;
    if (!AskFilter(FILTER_ORDERS, request.sourceKind, filter))
        return 0;
    const bool realTimeLoad =
        parameters.CargaRealAlAñadirPedidos != 0 && Resources().pairs.GetSize() > 0;
    std::string realTimeFilter;
    if (realTimeLoad && !AskFilter(FILTER_REAL_TIME_LOAD, request.sourceKind, realTimeFilter))
        return 0;
    if (request.sourceKind == 4)
        filter = JoinConditions(filter, CompanyDateCondition(request.planningDate));
    // A request for a single order replaces the whole filter, including the planner's conditions
    // and the date condition added above.
    if (!request.orderCode.empty())
        filter = "ORDER_CODE=" + QuoteFilterValue(request.orderCode);

    const char* definition = OrdersDefinition(request.sourceKind);
    std::unique_ptr<CFieldRecord> record;
    if (definition) {
        externalSource = 1;
        record = definitions.Open(definition, {.mode = TFieldRecordMode::read,
                                               .file = request.file,
                                               .filter = filter,
                                               .date = FetchDateText(request.planningDate),
                                               .period = std::to_string(request.planningPeriod)});
        if (request.sourceKind == 1)
            externalSource = 0;
        if (!record) {
            // Nothing was read: the orders stay and no derivation runs.
            TRV_TRACE(1, kImportMethod, "No se pudo abrir %s", definition);
            return 0;
        }
    }
    request.sourceOpened = record != nullptr;
    // The list is emptied only once the source is open, so a failed opening does not cost the
    // planner the loaded orders.
    if (record && !request.append) {
        conditionedTables.Clear();
        RemoveAllOrders();
    }

    const TOrdersSource source{&definitions, request.sourceKind, request.file};
    LoadCustomerDaysOff(source);
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("LoadingOrders..."));
    if (realTimeLoad)
        Resources().LoadRealTimeLoadResourceData(definitions, 3, "", request.planningDate,
                                                 request.planningPeriod, realTimeFilter);

    std::optional<COrdersReader> reader;
    // Marks the point from which warehouse copies are shared: first order by order while reading,
    // then together in ShareWarehouseCopies after the loop.
    const uint64_t readingStage = CWareHouseCopy::OpenStage();
    if (record) {
        reader.emplace(*this, *record, request, source, definition);
        reader->additives = HasAdditivesTable(source);
        const long long total = record->GetRecordCount();
        // The number of orders stays the same; the record count goes along as the second argument,
        // capped at 16,777,216 so that it fits an int.
        SetSize(GetSize(), static_cast<int>(std::min<long long>(total, 1 << 24)) + 1);
        std::string currentSource;
        int sources = 0;
        long long position = 0;
        // A cancel ends only the reading. What has been read so far stays, and the steps after the
        // loop run on it.
        while (!record->IsEOF() && !progress.IsCancelled()) {
            const TRecordSourcePosition where = record->GetSourcePosition();
            // The counter is tested as well, so the first source gets its caption even when its
            // name is empty, like the initial currentSource.
            if (sources == 0 || where.name != currentSource) {
                currentSource = where.name;
                ++sources;
                const std::string caption =
                    SourceCaption(Translate("LoadingOrders"), where, sources);
                if (!caption.empty())
                    progress.SetCaption(caption);
                TRV_TRACE(2, kImportMethod, "Cargando fichero %s", currentSource.c_str());
            }
            if (!record->MoveNext())
                continue;
            ++position;
            const int frequency = record->GetFieldInt("FREQUENCY", 0, -1, -1, {});
            // Starts at -1 for each record, so that ReadOrderRecord chooses the piece. The value
            // it sets is then used for the relation code and by Expand.
            int pieceCounter = -1;
            // A periodic record starts at partition 1; -1 lets the record's own PARTITION_NUMBER
            // decide.
            COrder* order = reader->ReadOrderRecord(false, frequency > 1 ? 1 : -1, pieceCounter);
            if (order)
                order->wareHouse.ShareSince(readingStage);
            float maxQ = record->GetFieldFloat("ORDER_MAX_QUANTITY", 0, {});
            float maxV = record->GetFieldFloat("ORDER_MAX_VOLUME", 0, {});
            if (order)
                ApplyRelationCode(*order, frequency, pieceCounter);
            if (maxQ <= 0)
                maxQ = parameters.ProductMaxQuantity;
            if (maxV <= 0)
                maxV = parameters.OrderMaxVolume;
            if (maxQ > 0 && maxQ < 1)
                maxQ = -1; // below one unit: no limit
            // Counts records read, including those that gave no order.
            ++request.recordsRead;
            if (order)
                reader->Expand(order, frequency, maxQ, maxV, pieceCounter);
            // The position is shown every ten records. Taking the larger figure keeps the total
            // from falling below the position when the count was too low.
            if (position % 10 == 0)
                progress.SetPosition(position, std::max(total, position));
        }
        // Both the record's own messages and the refused problems go into the same array, so
        // either makes the result 0.
        record->TakeReadMessages(messages);
        reader->TakeProblems(messages);
        ShareWarehouseCopies(readingStage);
    }

    if (record && request.append) {
        const std::set<std::string>& infoLines = reader->InfoLines();
        if (!infoLines.empty() && parameters.MostrarInformacionAñadidos &&
            trv::GetUserPrompt().AskQuestion("OrdersAppended", Translate("OrdersAppended"), false,
                                             trv::PromptAnswer::Yes) == trv::PromptAnswer::Yes) {
            const std::string heading = TranslateFormat("AppendedOrderExplanation", request.file) +
                                        "\n" + Translate("NewOrdersAppended");
            trv::GetUserPrompt().ShowMessageList(
                "AppendedOrderTitle", heading,
                std::vector<std::string>(infoLines.begin(), infoLines.end()));
        }
        if (parameters.MantenerFechasFrecuenciasYOrdenEnMultidia &&
            parameters.CustomerInOrderLines) {
            // Comes before the removals below, because the recorded line keys are found by the
            // orders' positions from before the import.
            reader->RestoreLineOrders();
            UserParameters().straightLineRescalingHeld = true;
        }
        CFleetEngine* engine = Resources().engine;
        const int pairCount = Resources().pairs.GetSize();
        request.existingOrders = reader->ExistingOrdersMet();
        // An append of new orders alone keeps every order the source lacks.
        if (parameters.SiempreAñadirPedidos == 0 && parameters.SiempreAñadirPedidosBorrando &&
            !request.onlyNewOrders) {
            CalculateFields(request.planningDate, false, true);
            // Runs from the end so that a removal leaves the smaller positions, still to be looked
            // up in the touched set, as they were.
            for (int i = GetSize() - 1; i >= 0; --i) {
                if (reader->IsTouched(i))
                    continue;
                // The engine re-evaluates against the list, so the order leaves it first.
                RemoveOrderLines(i);
                // The engine numbers the resource pairs first and the orders after them, so order
                // i is item pairCount + i. The engine may be null.
                if (engine)
                    engine->RemoveItem(pairCount + i);
                if (request.removedCount)
                    ++*request.removedCount;
            }
        }
        // Orders marked deleteIfExists take part in the import like the others and are dropped
        // here, again from the end. Unlike above, one is counted only when the engine reports its
        // removal.
        for (int i = GetSize() - 1; i >= 0; --i) {
            if (!(*this)[i]->plan.deleteIfExists)
                continue;
            RemoveOrderLines(i);
            if (engine && engine->RemoveItem(pairCount + i) && request.removedCount)
                ++*request.removedCount;
        }
    }
    if (record) {
        // Derived fields are computed once the list has its final orders, so the removals above
        // are already taken into account.
        CalculateFields(request.planningDate, request.append, false);
        TRV_TRACE(2, kImportMethod, "Pedidos Iniciales: %d, Pedidos Finales: %d", initialCount,
                  GetSize());
    }

    // The workspaces are rebuilt once for all removals together, and not at all when the count is
    // zero.
    if (request.removedCount && *request.removedCount != 0 && Resources().engine)
        Resources().engine->RebuildWorkspaces();
    CModelContext& context = ModelContext();
    if (context.storeLoadGroups)
        context.storeLoadGroups();
    if (parameters.AskForDate == 0)
        SetPlanningDateFromOrders(*this, context.setPlanningDate);

    const int result = messages.GetSize() > 0 ? 0 : 1;
    context.locations.Close();
    if (record)
        record->Close();
    // The reader still holds a reference to this record, so it must not be used from here on.
    record.reset();
    // These tables are loaded last and also when the source kind has no orders definition; the
    // early returns above skip them.
    LoadIncompatibilityTable(source);
    LoadCustomerCompatibilityTable(source);
    LoadCondicionedIncompatibilityTable(source);
    return result;
}
