/*
 * Runs SQL statements through ODBC and hands back their rows as typed values, with columns
 * described by ADO type codes. Open stores the statement, its parameters and the connection; then
 * Load reads all rows into m_values, or Execute keeps the driver's statement and FetchRow brings
 * one row at a time. Both go through Run, which executes the statement and describes the columns
 * whose types later steer ReadValue. CAdoRecordset wraps such a recordset, catches its AdoError,
 * traces it and answers with a plain result. Open has to come first, because Requery and MoveFirst
 * reuse what it stored.
 */
#include "KLV/AdoRecordset.h"

#include "KLV/Trace.h"
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <sql.h>
#include <sqlext.h>

namespace trv {
namespace {

constexpr std::size_t kTextChunkBytes = 4096;

// Numbers of fixed width, Booleans and dates get their size from the type alone, whatever the
// driver reports. Texts, binaries, decimals and the rest keep the driver's column size, capped at
// LONG_MAX because SQLULEN can be wider than long. A VARCHAR(50) gives 50, an Integer 4.
long FixedSize(long adoType, SQLULEN columnSize)
{
    switch (adoType) {
    case AdoType::TinyInt:
        return 1;
    case AdoType::SmallInt:
    case AdoType::Boolean:
        return 2;
    case AdoType::Integer:
    case AdoType::Single:
        return 4;
    case AdoType::BigInt:
    case AdoType::Double:
        return 8;
    case AdoType::DBDate:
    case AdoType::DBTime:
    case AdoType::DBTimeStamp:
        return 16;
    default:
        return static_cast<long>(std::min<SQLULEN>(columnSize, LONG_MAX));
    }
}

// Reads a text or binary value in chunks, whatever its length, into `out` (a text kept from the
// row before is reused, its storage with it).
void ReadBytes(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, FieldValue& out)
{
    // For SQL_C_CHAR the driver ends each chunk with a zero byte that takes up buffer space;
    // binary data has none.
    const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
    std::string* value = std::get_if<std::string>(&out);
    if (value)
        value->clear();
    char buffer[kTextChunkBytes];
    // Each call goes on where the one before stopped, and the indicator tells the bytes that were
    // left before it. A text of 10000 bytes arrives as 4095, 4095 and 1810, with indicators 10000,
    // 5905 and 1810.
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result =
            SQLGetData(statement, column, cType, buffer, sizeof buffer, &indicator);
        if (result == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(result))
            throw AdoError(kAdoErrorFailure,
                           "SQLGetData failed on column " + std::to_string(column));
        if (indicator == SQL_NULL_DATA) {
            out = DbNull{};
            return;
        }
        const std::size_t room = sizeof buffer - terminator;
        const std::size_t got =
            indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room
                ? room
                : static_cast<std::size_t>(indicator);
        if (!value)
            value = &out.emplace<std::string>();
        value->append(buffer, got);
        // A chunk that was cut comes with SQL_SUCCESS_WITH_INFO and goes round again; plain
        // SQL_SUCCESS marks the last.
        if (result == SQL_SUCCESS)
            break;
    }
    // The first call already gave SQL_NO_DATA: the value is an empty text, not NULL.
    if (!value)
        out.emplace<std::string>();
}

// Reads a column of fixed length, converted by the driver to the C type asked for. `T` must be the
// type that cType names, since the driver writes through a plain pointer. False means NULL, and
// `out` then holds no value from the row.
template <typename T>
bool ReadFixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, T& out)
{
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(statement, column, cType, &out, sizeof out, &indicator)))
        throw AdoError(kAdoErrorFailure, "SQLGetData failed on column " + std::to_string(column));
    return indicator != SQL_NULL_DATA;
}

// Reads the column's value of the current row into `out`.
void ReadValue(SQLHSTMT statement, SQLUSMALLINT column, long adoType, FieldValue& out)
{
    switch (adoType) {
    // The integer widths share one 64-bit read, so callers meet a single variant alternative for
    // them.
    case AdoType::TinyInt:
    case AdoType::SmallInt:
    case AdoType::Integer:
    case AdoType::BigInt: {
        SQLBIGINT value = 0;
        out = ReadFixed(statement, column, SQL_C_SBIGINT, value)
                  ? FieldValue(static_cast<std::int64_t>(value))
                  : FieldValue(DbNull{});
        return;
    }
    case AdoType::Boolean: {
        unsigned char value = 0;
        out = ReadFixed(statement, column, SQL_C_BIT, value) ? FieldValue(value != 0)
                                                             : FieldValue(DbNull{});
        return;
    }
    case AdoType::Single:
    case AdoType::Double: {
        double value = 0;
        out = ReadFixed(statement, column, SQL_C_DOUBLE, value) ? FieldValue(value)
                                                                : FieldValue(DbNull{});
        return;
    }
    case AdoType::Decimal:
    case AdoType::Numeric: {
        // Read as text and parsed in the C locale, so no digit is lost to the driver's rounding.
        FieldValue text;
        ReadBytes(statement, column, SQL_C_CHAR, text);
        const auto* digits = std::get_if<std::string>(&text);
        if (!digits) {
            out = std::move(text);
            return;
        }
        double value = 0;
        const std::string_view trimmed = Trim(*digits);
        // from_chars accepts neither leading blanks nor a plus sign: "+12.50" is parsed from the 1
        // and gives 12.5. Text it cannot parse leaves the 0 set above.
        const char* start = trimmed.data() + (trimmed.starts_with('+') ? 1 : 0);
        std::from_chars(start, trimmed.data() + trimmed.size(), value);
        out = value;
        return;
    }
    case AdoType::DBDate: {
        SQL_DATE_STRUCT date{};
        out = ReadFixed(statement, column, SQL_C_TYPE_DATE, date)
                  ? FieldValue(OleDate(date.year, date.month, date.day))
                  : FieldValue(DbNull{});
        return;
    }
    case AdoType::DBTime: {
        SQL_TIME_STRUCT time{};
        if (!ReadFixed(statement, column, SQL_C_TYPE_TIME, time)) {
            out = DbNull{};
            return;
        }
        OleDate value;
        value.SetTime(time.hour, time.minute, time.second);
        out = value;
        return;
    }
    case AdoType::DBTimeStamp: {
        SQL_TIMESTAMP_STRUCT stamp{};
        out = ReadFixed(statement, column, SQL_C_TYPE_TIMESTAMP, stamp)
                  ? FieldValue(OleDate(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                       stamp.second))
                  : FieldValue(DbNull{});
        return;
    }
    case AdoType::Binary:
    case AdoType::VarBinary:
    case AdoType::LongVarBinary:
        ReadBytes(statement, column, SQL_C_BINARY, out);
        return;
    // Texts, and types without a case above such as Guid and Variant, are read in the driver's
    // character form.
    default:
        ReadBytes(statement, column, SQL_C_CHAR, out);
        return;
    }
}

} // namespace

// ReadValue and FixedSize switch on the codes returned here, so a change in this mapping also
// changes how a column is read. A code that is not listed becomes Variant and is then read as
// text.
long AdoTypeOfSqlType(int sqlType)
{
    switch (sqlType) {
    case SQL_CHAR:
        return AdoType::Char;
    case SQL_VARCHAR:
        return AdoType::VarChar;
    case SQL_LONGVARCHAR:
        return AdoType::LongVarChar;
    case SQL_WCHAR:
        return AdoType::WChar;
    case SQL_WVARCHAR:
        return AdoType::VarWChar;
    case SQL_WLONGVARCHAR:
        return AdoType::LongVarWChar;
    case SQL_DECIMAL:
        return AdoType::Decimal;
    case SQL_NUMERIC:
        return AdoType::Numeric;
    case SQL_SMALLINT:
        return AdoType::SmallInt;
    case SQL_INTEGER:
        return AdoType::Integer;
    case SQL_BIGINT:
        return AdoType::BigInt;
    case SQL_TINYINT:
        return AdoType::TinyInt;
    case SQL_REAL:
        return AdoType::Single;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return AdoType::Double;
    case SQL_BIT:
        return AdoType::Boolean;
    // Dates, times and time stamps are taken under their ODBC 3 codes and their ODBC 2 ones.
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return AdoType::DBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return AdoType::DBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return AdoType::DBTimeStamp;
    case SQL_BINARY:
        return AdoType::Binary;
    case SQL_VARBINARY:
        return AdoType::VarBinary;
    case SQL_LONGVARBINARY:
        return AdoType::LongVarBinary;
    case SQL_GUID:
        return AdoType::Guid;
    default:
        return AdoType::Variant;
    }
}

void AdoRecordset::Open(const std::string& statement, AdoConnectionPtr connection, AdoCursor cursor)
{
    Open(statement, {}, std::move(connection), cursor);
}

void AdoRecordset::Open(const std::string& statement, std::vector<std::string> parameters,
                        AdoConnectionPtr connection, AdoCursor cursor)
{
    // Closing first means that a failure further on leaves no row of the earlier result readable.
    Close();
    m_parameters = std::move(parameters);
    if (!connection || connection->State() == 0)
        throw AdoError(kAdoErrorPointer, "The connection is not open");
    // Stored before the run and kept by Close, so that Requery can run the same statement again.
    m_statement = statement;
    m_connection = std::move(connection);
    m_cursor = cursor;
    if (m_cursor == AdoCursor::ForwardOnly)
        Execute();
    else
        Load();
}

// Works after Close too; only a recordset without a stored connection is refused. The position
// goes back to the first row. With a static cursor a failing run leaves the earlier rows in place,
// because Load replaces them at its very end.
void AdoRecordset::Requery()
{
    if (!m_connection)
        throw AdoError(kAdoErrorPointer, "The recordset was never opened");
    if (m_cursor == AdoCursor::ForwardOnly)
        Execute();
    else
        Load();
}

// Executes the stored statement on a fresh handle and appends one AdoField per result column; both
// callers pass an empty vector. The caller decides how long the driver's cursor lives: Load drops
// the handle on return, Execute keeps it in m_handle. If a Check throws, the unique_ptr releases
// it.
std::unique_ptr<OdbcStatement> AdoRecordset::Run(std::vector<AdoField>& fields)
{
    auto handle = std::make_unique<OdbcStatement>(*m_connection);
    auto* statement = static_cast<SQLHSTMT>(handle->Handle());
    const SQLRETURN executed =
        m_parameters.empty()
            ? SQLExecDirect(statement,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(m_statement.c_str())),
                            SQL_NTS)
            : ExecuteBound(*handle);
    // SQL_NO_DATA is no failure here: ODBC returns it for an UPDATE or DELETE that touched no row.
    // The columns are not asked for then and `fields` stays empty.
    if (executed != SQL_NO_DATA)
        handle->Check(executed, "SQLExecDirect");

    SQLSMALLINT columns = 0;
    if (executed != SQL_NO_DATA)
        handle->Check(SQLNumResultCols(statement, &columns), "SQLNumResultCols");
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        handle->Check(SQLDescribeCol(statement, column, name, sizeof name, &nameLength, &sqlType,
                                     &size, &digits, &nullable),
                      "SQLDescribeCol");
        AdoField field;
        field.name = reinterpret_cast<const char*>(name);
        field.type = AdoTypeOfSqlType(sqlType);
        field.definedSize = FixedSize(field.type, size);
        fields.push_back(std::move(field));
    }
    return handle;
}

// The result of SQLExecute goes back unchecked, so that Run can treat it like that of
// SQLExecDirect, SQL_NO_DATA included. The driver gets pointers into m_parameters, not copies, so
// those texts must not change or move before the execution.
short AdoRecordset::ExecuteBound(const OdbcStatement& handle)
{
    auto* statement = static_cast<SQLHSTMT>(handle.Handle());
    handle.Check(SQLPrepare(statement,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(m_statement.c_str())),
                            SQL_NTS),
                 "SQLPrepare");
    // The lengths live as long as the statement runs: the driver reads them at SQLExecute.
    std::vector<SQLLEN> lengths(m_parameters.size());
    for (std::size_t k = 0; k < m_parameters.size(); ++k) {
        std::string& text = m_parameters[k];
        lengths[k] = static_cast<SQLLEN>(text.size());
        // Parameter numbers start at 1. The column size is at least 1 because a driver may reject
        // 0: an empty text is bound with size 1 and length 0.
        handle.Check(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT,
                                      SQL_C_CHAR, SQL_VARCHAR, std::max<SQLULEN>(text.size(), 1), 0,
                                      text.data(), lengths[k], &lengths[k]),
                     "SQLBindParameter");
    }
    return SQLExecute(statement);
}

// Gathers the whole result in locals and moves it into the members after the last fetch, so an
// exception leaves the earlier state whole. The values form one flat list: 2 rows of 3 columns
// make 6, and row 1, column 2, both counted from 0, is at 1 * 3 + 2 = 5.
void AdoRecordset::Load()
{
    std::vector<AdoField> fields;
    const std::unique_ptr<OdbcStatement> handle = Run(fields);
    auto* statement = static_cast<SQLHSTMT>(handle->Handle());
    const auto columns = static_cast<SQLUSMALLINT>(fields.size());
    std::vector<FieldValue> values;
    for (;;) {
        // Without a result set there is no cursor and SQLFetch would be an error, so this counts
        // as no rows.
        const SQLRETURN fetched = columns ? SQLFetch(statement) : SQL_NO_DATA;
        if (fetched == SQL_NO_DATA)
            break;
        handle->Check(fetched, "SQLFetch");
        for (SQLUSMALLINT column = 1; column <= columns; ++column)
            ReadValue(statement, column, fields[column - 1].type, values.emplace_back());
    }
    m_fields = std::move(fields);
    m_values = std::move(values);
    m_current = 0;
    m_open = true;
}

// The old driver statement goes before the new one runs, since some drivers allow just one active
// statement per connection. m_values is resized, not cleared, which keeps the texts' storage for
// the new rows. The first fetch then sets m_atEnd, so an empty result is at its end straight away.
void AdoRecordset::Execute()
{
    m_handle.reset();
    std::vector<AdoField> fields;
    std::unique_ptr<OdbcStatement> handle = Run(fields);
    m_fields = std::move(fields);
    m_values.resize(m_fields.size());
    m_handle = std::move(handle);
    m_current = 0;
    m_open = true;
    m_atEnd = !FetchRow();
}

bool AdoRecordset::FetchRow()
{
    // No handle means that the rows have ended; no fields, that the statement gave no result set.
    if (!m_handle || m_fields.empty())
        return false;
    auto* statement = static_cast<SQLHSTMT>(m_handle->Handle());
    const SQLRETURN fetched = SQLFetch(statement);
    if (fetched == SQL_NO_DATA) {
        // Done: the driver's statement goes now, not when the recordset does.
        m_handle.reset();
        return false;
    }
    m_handle->Check(fetched, "SQLFetch");
    // Overwrites the single row held, so a reference that Value gave earlier now shows the new
    // row.
    for (std::size_t column = 0; column < m_fields.size(); ++column)
        ReadValue(statement, static_cast<SQLUSMALLINT>(column + 1), m_fields[column].type,
                  m_values[column]);
    return true;
}

// Drops rows, columns and the driver's statement, but keeps m_statement, m_parameters and
// m_connection.
void AdoRecordset::Close()
{
    m_open = false;
    m_handle.reset();
    m_atEnd = true;
    m_fields.clear();
    m_values.clear();
    m_current = 0;
}

long AdoRecordset::RecordCount() const
{
    if (!m_open)
        return 0;
    return m_cursor == AdoCursor::ForwardOnly ? -1 : static_cast<long>(RowCount());
}

// With a forward-only cursor m_current counts the rows left behind. At 0 nothing was passed and no
// new run is needed; after a MoveNext the statement runs again, and its rows may differ from those
// of the first pass.
void AdoRecordset::MoveFirst()
{
    if (!m_open)
        throw AdoError(kAdoErrorPointer, "The recordset is closed");
    if (m_cursor == AdoCursor::ForwardOnly && m_current != 0) {
        Execute();
        return;
    }
    m_current = 0;
}

// Stepping off the last record is allowed and leads to the end; a further step throws, as does one
// in a closed recordset, where IsEOF is true as well.
void AdoRecordset::MoveNext()
{
    if (IsEOF())
        throw AdoError(kAdoErrorNoCurrentRecord, "MoveNext past the last record");
    ++m_current;
    if (m_cursor == AdoCursor::ForwardOnly) {
        // A failed fetch may leave the row half overwritten, so the walk is put at its end before
        // the error goes on. Loops that test IsEOF then stop, and MoveFirst can still start over
        // because m_current has already grown.
        try {
            m_atEnd = !FetchRow();
        } catch (...) {
            m_atEnd = true;
            m_handle.reset();
            throw;
        }
    }
}

// With two columns of the same name, as a join can give, the first one wins.
std::size_t AdoRecordset::FieldIndex(std::string_view name) const
{
    for (std::size_t index = 0; index < m_fields.size(); ++index)
        if (EqualsNoCase(m_fields[index].name, name))
            return index;
    throw AdoError(kAdoErrorItemNotFound,
                   "Item cannot be found in the collection: " + std::string(name));
}

// The reference points into m_values and must not be kept across Open, Requery, Close or, with a
// forward-only cursor, a move.
const FieldValue& AdoRecordset::Value(std::size_t index) const
{
    if (IsEOF())
        throw AdoError(kAdoErrorNoCurrentRecord, "No current record");
    if (index >= m_fields.size())
        throw AdoError(kAdoErrorItemNotFound, "No field " + std::to_string(index));
    if (m_cursor == AdoCursor::ForwardOnly)
        return m_values[index];
    return m_values[m_current * m_fields.size() + index];
}

} // namespace trv

namespace {

void TraceFieldError(const char* method, const trv::AdoError& error, const std::string& fieldName)
{
    TRV_TRACE(1, method, "Error Accediendo BD. ErrorCod=%08lx description=%s, Field= %s",
              static_cast<unsigned long>(error.Error()), error.Description().c_str(),
              fieldName.c_str());
}

// Turns a missing recordset into an AdoError, so that the callers' one catch covers this case too.
const trv::AdoRecordset& Opened(const trv::AdoRecordsetPtr& recordset)
{
    if (!recordset)
        throw trv::AdoError(trv::kAdoErrorPointer, "No recordset");
    return *recordset;
}

} // namespace

void CAdoRecordset::dump_com_error(const trv::AdoError& error)
{
    TRV_TRACE(2, "CAdoRecordset::dump_com_error",
              "CADORecordset Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\t"
              "Description = %s\n",
              static_cast<unsigned long>(error.Error()), error.ErrorMessage().c_str(),
              error.Source().c_str(), error.Description().c_str());
}

// A failure counts as the end, so that loops running until IsEOF stop.
bool CAdoRecordset::IsEOF()
{
    try {
        return Opened(m_pRecordset).IsEOF();
    } catch (const trv::AdoError& error) {
        dump_com_error(error);
        return true;
    }
}

void CAdoRecordset::Close()
{
    if (m_pRecordset && m_pRecordset->State() != 0)
        m_pRecordset->Close();
}

// Stops at the first field that is not NULL; an empty text counts as a value. At the end of the
// rows Value throws and the catch answers true, leaving a trace. Without columns the loop has
// nothing to test and the answer is true as well.
bool CAdoRecordset::IsRecordEmpty()
{
    try {
        const trv::AdoRecordset& recordset = Opened(m_pRecordset);
        for (std::size_t index = 0; index < recordset.FieldCount(); ++index)
            if (!std::holds_alternative<trv::DbNull>(recordset.Value(index)))
                return false;
        return true;
    } catch (const trv::AdoError& error) {
        dump_com_error(error);
        return true;
    }
}

// `out` is assigned only after both lookups have succeeded, which is what keeps it unchanged on
// failure.
void CAdoRecordset::vGetFieldValue(const std::string& fieldName, trv::FieldValue& out)
{
    try {
        const trv::AdoRecordset& recordset = Opened(m_pRecordset);
        out = recordset.Value(recordset.FieldIndex(fieldName));
    } catch (const trv::AdoError& error) {
        dump_com_error(error);
        TraceFieldError("CAdoRecordset::vGetFieldValue", error, fieldName);
    }
}

void CAdoRecordset::vGetFieldSize(const std::string& fieldName, long& out)
{
    try {
        const trv::AdoRecordset& recordset = Opened(m_pRecordset);
        out = recordset.Field(recordset.FieldIndex(fieldName)).definedSize;
    } catch (const trv::AdoError& error) {
        dump_com_error(error);
        TraceFieldError("CAdoRecordset::vGetFieldSize", error, fieldName);
        out = 0;
    }
}

// Empty is a code that AdoTypeOfSqlType does not return, so it cannot be mistaken for a real
// column's type.
void CAdoRecordset::vGetFieldType(const std::string& fieldName, long& out)
{
    try {
        const trv::AdoRecordset& recordset = Opened(m_pRecordset);
        out = recordset.Field(recordset.FieldIndex(fieldName)).type;
    } catch (const trv::AdoError& error) {
        dump_com_error(error);
        TraceFieldError("CAdoRecordset::vGetFieldType", error, fieldName);
        out = trv::AdoType::Empty;
    }
}

// Tests the pointer itself because Opened gives a const reference, and running again changes the
// recordset.
void CAdoRecordset::Requery()
{
    try {
        if (!m_pRecordset)
            throw trv::AdoError(trv::kAdoErrorPointer, "No recordset");
        m_pRecordset->Requery();
    } catch (const trv::AdoError& error) {
        dump_com_error(error);
    }
}

// The recordset may be shared through GetRecordset, so it is closed explicitly: other holders are
// left with a closed one, not a running cursor.
void CAdoRecordsetDeleter::operator()(CAdoRecordset* recordset) const
{
    if (!recordset)
        return;
    recordset->Close();
    delete recordset;
}

CAdoRecordsetPtr CreateAdoRecordset(trv::AdoConnectionPtr connection, const std::string& statement,
                                    long cursorType, long, long, std::string& errorText)
{
    errorText.clear();
    CAdoRecordsetPtr result(new CAdoRecordset);
    result->m_pRecordset = std::make_shared<trv::AdoRecordset>();
    // Copied before the connection is moved into Open below.
    result->m_pConnection = connection;
    try {
        result->m_pRecordset->Open(statement, std::move(connection),
                                   cursorType == adOpenForwardOnly ? trv::AdoCursor::ForwardOnly
                                                                   : trv::AdoCursor::Static);
    } catch (const trv::AdoError& error) {
        CAdoRecordset::dump_com_error(error);
        errorText = "Error Accediendo BD. Query=" + statement + ". Error=" + error.ErrorMessage() +
                    " " + error.Description();
    }
    return result;
}
