/*
 * Stores authors and segment closures in two SQLite tables and reads them back through recordsets.
 * Open makes the connection and the tables, and the other calls fail until it has succeeded.
 * Writes go through Run, which joins a transaction started by Begin or else stands alone, while
 * single identifiers come back through QueryId. Failures are returned as false or -1, and those of
 * Run, QueryId, ReadClosures and the transaction steps leave their text in m_lastError.
 */
#include "routing/RoadEditorDb.h"

#include "KLV/AdoRecordset.h"
#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"

#include <variant>

namespace {

constexpr const char* kSqliteDriver = "SQLite3";

constexpr const char* kCreateAuthors = "CREATE TABLE IF NOT EXISTS AUTHORS (ID INTEGER PRIMARY "
                                       "KEY AUTOINCREMENT, NAME TEXT NOT NULL, DESCRIPTION TEXT)";
constexpr const char* kCreateSegments =
    "CREATE TABLE IF NOT EXISTS SEGMENT_ENTRIES (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "FIRST_NUMBER INTEGER NOT NULL, SECOND_NUMBER INTEGER NOT NULL, ATTRIBUTE INTEGER NOT NULL, "
    "FIRST_CLOSED INTEGER NOT NULL, SECOND_CLOSED INTEGER NOT NULL, ARGUMENT INTEGER NOT NULL, "
    "AUTHOR_ID INTEGER NOT NULL)";

// Field values arrive as a variant whose type depends on the driver, so each numeric form is
// accepted: a real is cut towards zero (2.9 gives 2), text goes through atoll (no leading digits
// gives 0). Whatever else comes, such as an empty field, gives -1, the same number the callers use
// for no identifier.
long long AsInteger(const trv::FieldValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number;
    if (const auto* real = std::get_if<double>(&value))
        return static_cast<long long>(*real);
    if (const auto* text = std::get_if<std::string>(&value))
        return std::atoll(text->c_str());
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    return -1;
}

} // namespace

bool CRoadEditorDb::Open(const std::string& path)
{
    // The earlier database goes first, so a failed Open leaves none open, with its path and
    // settings reset.
    Release();
    m_database = CreateAdoDB(std::string("Driver=") + kSqliteDriver + ";Database=" + path);
    if (!m_database->m_pConnection) {
        // The error text belongs to the object dropped on the next line, so it is copied before.
        m_lastError = m_database->m_strLastError;
        m_database.reset();
        return false;
    }
    m_path = path;
    // IF NOT EXISTS in both statements leaves the tables and rows of an existing file as they are.
    if (!Run(kCreateAuthors) || !Run(kCreateSegments)) {
        Release();
        return false;
    }
    return true;
}

void CRoadEditorDb::Release()
{
    m_database.reset();
    m_path.clear();
    m_settings = TRoadEditorSettings();
}

bool CRoadEditorDb::Run(const std::string& statement)
{
    if (!IsOpen())
        return false;
    std::string error;
    // Inside our own transaction the statement joins it; otherwise it is one of its own.
    const trv::AdoConnectionPtr& connection = m_database->m_pConnection;
    bool failed = false;
    if (connection->InTransaction()) {
        try {
            connection->Execute(statement);
        } catch (const trv::AdoError& failure) {
            error = failure.Description();
            failed = true;
        }
    } else {
        // A negative result is the failure; 0 passes, so deleting an identifier that has no row
        // still counts as done.
        failed = m_database->Execute(connection, statement, error) < 0;
    }
    if (failed) {
        m_lastError = error;
        TRV_TRACE(1, "CRoadEditorDb", "%s: %s", statement.c_str(), error.c_str());
        return false;
    }
    return true;
}

long long CRoadEditorDb::QueryId(const std::string& statement)
{
    if (!IsOpen())
        return -1;
    std::string error;
    CAdoRecordsetPtr rows =
        CreateAdoRecordset(m_database->m_pConnection, statement, 0, 0, 0, error);
    if (!error.empty()) {
        m_lastError = error;
        return -1;
    }
    if (rows->IsEOF())
        return -1;
    trv::FieldValue value;
    // The value is looked up by column name, so a statement passed here must yield a column called
    // ID. That is why AddAuthor gives its MAX(ID) an alias.
    rows->vGetFieldValue("ID", value);
    return AsInteger(value);
}

long long CRoadEditorDb::FindAuthor(const std::string& name)
{
    // If several authors share the name, the order makes the lowest identifier win each time.
    return QueryId("SELECT ID FROM AUTHORS WHERE NAME=" + QuoteFilterValue(name) + " ORDER BY ID");
}

long long CRoadEditorDb::AddAuthor(const std::string& name, const std::string& description)
{
    if (!Run("INSERT INTO AUTHORS (NAME, DESCRIPTION) VALUES (" + QuoteFilterValue(name) + ", " +
             QuoteFilterValue(description) + ")"))
        return -1;
    // AUTOINCREMENT numbers a new row above those before it, so the largest identifier is the row
    // just inserted.
    return QueryId("SELECT MAX(ID) AS ID FROM AUTHORS");
}

bool CRoadEditorDb::DescribeSegment(int first, int second, long long authorId,
                                    TRoadSegmentEntry& entry)
{
    if (!IsOpen())
        return false;
    // A segment may have several rows, one per attribute kind; the one with the lowest identifier
    // answers for it. Deleting that row brings the next one up, which is what
    // CRoadEditor::RemoveEntries relies on to empty a segment.
    const std::string statement =
        "SELECT ID, FIRST_CLOSED, SECOND_CLOSED FROM SEGMENT_ENTRIES WHERE FIRST_NUMBER=" +
        std::to_string(first) + " AND SECOND_NUMBER=" + std::to_string(second) +
        " AND AUTHOR_ID=" + std::to_string(authorId) + " ORDER BY ID";
    std::string error;
    CAdoRecordsetPtr rows =
        CreateAdoRecordset(m_database->m_pConnection, statement, 0, 0, 0, error);
    if (!error.empty() || rows->IsEOF())
        return false;
    trv::FieldValue value;
    rows->vGetFieldValue("ID", value);
    entry.id = AsInteger(value);
    rows->vGetFieldValue("FIRST_CLOSED", value);
    // Above 0 means closed, so a field without a value, read as -1, counts as open.
    entry.firstClosed = AsInteger(value) > 0;
    rows->vGetFieldValue("SECOND_CLOSED", value);
    entry.secondClosed = AsInteger(value) > 0;
    return true;
}

bool CRoadEditorDb::ReadClosures(int attribute,
                                 std::map<long long, std::pair<bool, bool>>& closures)
{
    closures.clear();
    if (!IsOpen())
        return false;
    const std::string statement =
        "SELECT FIRST_NUMBER, FIRST_CLOSED, SECOND_CLOSED FROM SEGMENT_ENTRIES WHERE "
        "SECOND_NUMBER=0 AND ATTRIBUTE=" +
        std::to_string(attribute) + " ORDER BY ID";
    std::string error;
    CAdoRecordsetPtr rows =
        CreateAdoRecordset(m_database->m_pConnection, statement, 0, 0, 0, error);
    if (!error.empty()) {
        m_lastError = error;
        return false;
    }
    for (; !rows->IsEOF(); rows->GetRecordset()->MoveNext()) {
        trv::FieldValue value;
        rows->vGetFieldValue("FIRST_NUMBER", value);
        // The key is read before `value` is reused for the next columns. A number not met before
        // starts as open both ways, so a segment whose rows close nothing still appears in the
        // map.
        std::pair<bool, bool>& closed = closures[AsInteger(value)];
        rows->vGetFieldValue("FIRST_CLOSED", value);
        // Rows of the same segment add up and a later one never reopens a direction: (1, 0)
        // followed by (0, 1) gives closed both ways.
        closed.first = closed.first || AsInteger(value) > 0;
        rows->vGetFieldValue("SECOND_CLOSED", value);
        closed.second = closed.second || AsInteger(value) > 0;
    }
    return true;
}

// Adds a row each time, even when an equal one exists; a caller that wants to replace must delete
// first.
bool CRoadEditorDb::WriteEntry(int first, int second, int attribute, bool firstClosed,
                               bool secondClosed, long long authorId)
{
    return Run("INSERT INTO SEGMENT_ENTRIES (FIRST_NUMBER, SECOND_NUMBER, ATTRIBUTE, "
               "FIRST_CLOSED, SECOND_CLOSED, ARGUMENT, AUTHOR_ID) VALUES (" +
               std::to_string(first) + ", " + std::to_string(second) + ", " +
               std::to_string(attribute) + ", " + (firstClosed ? "1" : "0") + ", " +
               (secondClosed ? "1" : "0") + ", 0, " + std::to_string(authorId) + ")");
}

bool CRoadEditorDb::DeleteEntry(long long id)
{
    return Run("DELETE FROM SEGMENT_ENTRIES WHERE ID=" + std::to_string(id));
}

bool CRoadEditorDb::Transaction(void (trv::AdoConnection::*step)())
{
    if (!IsOpen())
        return false;
    try {
        (m_database->m_pConnection.get()->*step)();
        return true;
    } catch (const trv::AdoError& error) {
        m_lastError = error.Description();
        TRV_TRACE(1, "CRoadEditorDb", "%s", m_lastError.c_str());
        return false;
    }
}

bool CRoadEditorDb::Begin()
{
    return Transaction(&trv::AdoConnection::BeginTrans);
}

bool CRoadEditorDb::Commit()
{
    return Transaction(&trv::AdoConnection::CommitTrans);
}

void CRoadEditorDb::Rollback()
{
    // The result is dropped, as the signature has no way to return it; a refusal still reaches the
    // trace and m_lastError.
    Transaction(&trv::AdoConnection::RollbackTrans);
}
