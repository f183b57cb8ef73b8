/*
 * Builds the filters, row writes and deletes for tables that hold rows of several companies.
 * Filters and deletes both start from the company in use, so the rows of another company stay out
 * of reach. A delete is built in steps: the constructor opens the definition and starts the
 * statement, the condition methods extend it, and Execute runs it.
 */
#include "model/CompanyTable.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"
#include "params/FetchFieldRecord.h"
#include "platform/Text.h"

#include <algorithm>

namespace company_table {

namespace {

// Near and the delete statement both format their bounds here, so a filter and a delete around the
// same value select the same range.
std::string CompanyDegrees(double value)
{
    return trv::FormatDouble(value, 12);
}

} // namespace

std::string CompanyFilter()
{
    return "CLIENTE=" + QuoteFilterValue(trv::GetCompanyInUse());
}

// Both bounds are inclusive: for 2.5 the range runs from 2.499999 to 2.500001.
std::string Near(const char* column, double value)
{
    return std::string(column) + ">=" + CompanyDegrees(value - kSameDegrees) + " AND " + column +
           "<=" + CompanyDegrees(value + kSameDegrees);
}

int HighestId(const std::string& definitionFile, const char* readDefinition,
              const std::string& filter)
{
    CFetchRecordSource source(definitionFile);
    std::unique_ptr<CFieldRecord> record =
        source.Open(readDefinition, {.mode = TFieldRecordMode::read, .filter = filter});
    if (!record)
        return -1;
    // A filter that selects no rows also ends in -1, the same result as a definition that does not
    // open.
    int highest = -1;
    while (!record->IsEOF())
        if (record->MoveNext())
            highest = std::max(highest, record->GetFieldInt("ID", -1, -1, -1, {}));
    return highest;
}

bool WriteRow(const std::string& definitionFile, const char* writeDefinition, const char* method,
              const std::function<void(CFieldRecord&)>& write)
{
    CFetchRecordSource source(definitionFile);
    std::unique_ptr<CFieldRecord> record =
        source.Open(writeDefinition, {.mode = TFieldRecordMode::write});
    if (!record) {
        TRV_TRACE(1, method, "%s cannot be opened", writeDefinition);
        return false;
    }
    record->ClearRecord();
    write(*record);
    const bool written = record->WriteRecord();
    // The record is closed even after a failed write, and a written row counts as stored only when
    // closing succeeds too.
    const bool closed = record->Close();
    if (!written || !closed)
        TRV_TRACE(1, method, "the row could not be written to %s (%s)", writeDefinition,
                  written ? "closing" : "writing");
    return written && closed;
}

CDeleteStatement::CDeleteStatement(const std::string& definitionFile, const char* writeDefinition,
                                   const char* method)
    : m_fetch(std::make_unique<CFetch>()), m_method(method)
{
    m_open = m_fetch->Init(writeDefinition, "", "", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "",
                           definitionFile);
    if (!m_open) {
        TRV_TRACE(1, method, "%s cannot be opened", writeDefinition);
        return;
    }
    // With no further condition, Execute deletes every row of the company in use. The table name
    // and the column and text quoting come from the opened definition, so nothing can be built
    // until Init has succeeded.
    m_sql = "DELETE FROM " + m_fetch->m_strTableName + " WHERE " +
            m_fetch->m_sqlDialect.ConditionColumn("CLIENTE") + "=" +
            m_fetch->m_sqlDialect.TextLiteral(trv::GetCompanyInUse());
}

CDeleteStatement::~CDeleteStatement()
{
    if (m_open)
        m_fetch->Close();
}

// Conditions accumulate and can only narrow the statement. When the definition did not open they
// are ignored, and Execute reports the failure.
void CDeleteStatement::Equals(const char* column, int value)
{
    if (m_open)
        m_sql +=
            " AND " + m_fetch->m_sqlDialect.ConditionColumn(column) + "=" + trv::FormatInt(value);
}

void CDeleteStatement::EqualsText(const char* column, const std::string& text)
{
    if (m_open)
        m_sql += " AND " + m_fetch->m_sqlDialect.ConditionColumn(column) + "=" +
                 m_fetch->m_sqlDialect.TextLiteral(text);
}

void CDeleteStatement::Near(const char* column, double value)
{
    if (m_open)
        m_sql += " AND " + m_fetch->m_sqlDialect.ConditionColumn(column) + " BETWEEN " +
                 CompanyDegrees(value - kSameDegrees) + " AND " +
                 CompanyDegrees(value + kSameDegrees);
}

bool CDeleteStatement::Execute()
{
    if (!m_open)
        return false;
    const bool deleted = m_fetch->ExecuteSQLSentence(m_sql);
    if (!deleted)
        TRV_TRACE(1, m_method, "%s failed: %s", m_sql.c_str(), m_fetch->m_strLastError.c_str());
    return deleted;
}

} // namespace company_table
