#pragma once

#include <functional>
#include <memory>
#include <string>

class CFieldRecord;
class CFetch;

// Rows the planner keeps per company in the internal database (non-combinable rules,
// conditioning zones): the column "CLIENTE" names the company in use, "ID" is given by the
// database, and stored coordinates are matched within a tolerance, never as text.
namespace company_table {

// Stored coordinates and a value are the same place within this many degrees.
inline constexpr double kSameDegrees = 1e-6;

// "CLIENTE='company'" for a definition's filter.
std::string CompanyFilter();
// "COLUMN>=low AND COLUMN<=high" around the value, for a definition's filter.
std::string Near(const char* column, double value);
// The highest "ID" of the rows the filter selects; -1 when the definition does not open.
int HighestId(const std::string& definitionFile, const char* readDefinition,
              const std::string& filter);
// Opens the definition for writing, lets `write` set the fields of a cleared record, writes and
// closes it; false, traced under `method`, when any step failed.
bool WriteRow(const std::string& definitionFile, const char* writeDefinition, const char* method,
              const std::function<void(CFieldRecord&)>& write);

// A DELETE of the company's rows on the table of a write definition; each condition is added
// with AND. Literals reach it only through TextLiteral and Between.
class CDeleteStatement
{
  public:
    CDeleteStatement(const std::string& definitionFile, const char* writeDefinition,
                     const char* method);
    ~CDeleteStatement();
    CDeleteStatement(const CDeleteStatement&) = delete;
    CDeleteStatement& operator=(const CDeleteStatement&) = delete;

    // Whether the definition opened.
    bool IsOpen() const { return m_open; }
    void Equals(const char* column, int value);
    void EqualsText(const char* column, const std::string& text);
    // The column within kSameDegrees of the value.
    void Near(const char* column, double value);
    // Runs the statement; false, traced, when the definition did not open or it failed.
    bool Execute();

  private:
    std::unique_ptr<CFetch> m_fetch;
    const char* m_method;
    std::string m_sql;
    bool m_open = false;
};

} // namespace company_table
