/*
 * Keeps tables of text fields in memory and hands them out as records that convert between those
 * texts and typed values. The typed calls work on one current row: MoveNext copies a stored row
 * into it, the readers parse its texts, the writers replace them, and WriteRecord appends a copy
 * to the table. A record opened by the source points at the source's own rows and counter, so the
 * source must outlive it. Lines are walked by calling ResetLines first, then IsLinesEnd and
 * MoveNextLine, with fields read from the record ResetLines returned.
 */
#pragma once

// An in-memory stand-in for the records of a data definition: rows of name=text fields, read
// and written through the typed interface the variable layer uses. Values are kept as plain
// texts (integers "%d", numbers "%.9g", dates as their OLE value or "INVALID", minutes as
// integers or "UNSET", lists joined by "|"), so a write followed by a read gives the values
// back. Nothing here knows a file format.

#include "params/FieldRecord.h"
#include "platform/Text.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The field names of a multi-field variable.
inline CSmartStringArray FieldNames(std::initializer_list<const char*> names)
{
    CSmartStringArray array;
    for (const char* name : names)
        array.Add(name);
    return array;
}

// Works on rows owned by someone else, or on its own when none are given. Changes to the current
// row stay out of the table until WriteRecord, as the current row is a copy.
class CMemoryFieldRecord : public CFieldRecord
{
  public:
    using Row = std::map<std::string, std::string>;

    // Both pointers are kept, not copied from, so the rows and the counter must live as long as
    // the record. A null openCount means nobody is counting.
    explicit CMemoryFieldRecord(std::vector<Row>* rows = nullptr, int* openCount = nullptr)
        : m_rows(rows ? rows : &m_own), m_openCount(openCount)
    {
        if (m_openCount)
            ++*m_openCount;
    }
    ~CMemoryFieldRecord() override
    {
        if (m_openCount)
            --*m_openCount;
    }
    // A copy could point at the other record's m_own, and its destructor would lower the open
    // count without having raised it.
    CMemoryFieldRecord(const CMemoryFieldRecord&) = delete;
    CMemoryFieldRecord& operator=(const CMemoryFieldRecord&) = delete;

    // ---- Test access -------------------------------------------------------------------------
    Row& Current() { return m_current; }
    std::vector<Row>& Rows() { return *m_rows; }
    // Makes row `index` current.
    void Select(int index) { m_current = (*m_rows)[static_cast<std::size_t>(index)]; }
    // Filled by Text when a required field is absent or empty; reading the same field twice lists
    // it twice.
    std::vector<std::string> missingRequired;
    // When not empty, its first entry replaces the field name passed to GetRequirements.
    CSmartStringArray requirementFields;
    std::string requirementName;
    // Besides answering IsDatabaseOutput, this makes the line walk ignore lineRows and treat the
    // record as a single line.
    bool database = false;
    std::map<std::string, std::vector<Row>> subTables; // fields declared as sub-tables
    // The current record's own line rows, and the rows a linked definition holds for it by the
    // field whose line names that definition.
    std::vector<Row> lineRows;
    std::map<std::string, std::vector<Row>> linkedLines;
    int variablesEvaluated = 0;
    // ClearRecord and WriteRecord leave this log alone, so it spans all the rows written through
    // this record.
    std::vector<std::pair<std::string, std::string>> writes; // every value set, in order
    // A definition that tells which fields it has: its id (0 tells nothing) and its fields.
    unsigned long long fieldsId = 0;
    // Consulted by CanHoldField only while fieldsId is not 0.
    std::vector<std::string> heldFields;

    // ---- Readers -----------------------------------------------------------------------------
    int GetFieldBool(const std::string& name, int defaultValue, const TFieldRead& how) override
    {
        const std::string text = Text(name, how.required);
        if (text.empty())
            return defaultValue;
        // The conditional applies to the whole "or". Any other text that is not empty gives 0,
        // even when the default is 1.
        return text == "1" || trv::EqualsNoCase(text, "YES") ? 1 : 0;
    }
    int GetFieldInt(const std::string& name, int defaultValue, int minimum, int maximum,
                    const TFieldRead& how) override
    {
        const std::string text = Text(name, how.required);
        int value = text.empty() ? defaultValue : trv::ParseInt(text);
        // A limit of -1 means no limit on that side. The default is clamped too: an empty field
        // with default 0 and minimum 5 gives 5.
        if (minimum != -1 && value < minimum)
            value = minimum;
        if (maximum != -1 && value > maximum)
            value = maximum;
        return value;
    }
    float GetFieldFloat(const std::string& name, float defaultValue, const TFieldRead& how) override
    {
        const std::string text = Text(name, how.required);
        return text.empty() ? defaultValue : static_cast<float>(trv::ParseDouble(text));
    }
    double GetFieldDouble(const std::string& name, double defaultValue,
                          const TFieldRead& how) override
    {
        const std::string text = Text(name, how.required);
        return text.empty() ? defaultValue : trv::ParseDouble(text);
    }
    std::string GetFieldString(const std::string& name, const std::string& defaultValue, int width,
                               const TFieldRead& how) override
    {
        const std::string text = Text(name, how.required);
        if (text.empty())
            return defaultValue;
        // A width of 0 or less leaves the text whole. The default returned above is never cut.
        return width > 0 ? trv::Left(text, static_cast<std::size_t>(width)) : text;
    }
    int GetFieldTime(const std::string& name, int defaultMinutes, int, int,
                     const TFieldRead& how) override
    {
        const std::string text = Text(name, how.required);
        if (text.empty())
            return defaultMinutes;
        // The marker must be tested before parsing, since it is not a number; the writer stores it
        // for kUnsetTime.
        return text == "UNSET" ? kUnsetTime : trv::ParseInt(text);
    }
    trv::OleDate GetFieldDate(const std::string& name, const trv::OleDate& defaultValue,
                              const TFieldRead& how) override
    {
        const std::string text = Text(name, how.required);
        if (text.empty())
            return defaultValue;
        return text == "INVALID" ? trv::OleDate::Invalid() : trv::OleDate(trv::ParseDouble(text));
    }
    CSmartIntArray GetFieldListTime(const std::string& name, int, int,
                                    const TFieldRead& how) override
    {
        CSmartIntArray values;
        for (const std::string& item : Items(name, how.required))
            values.Add(item == "UNSET" ? kUnsetTime : trv::ParseInt(item));
        return values;
    }
    int GetFieldList(const std::string& name, CSmartStringArray& items, const std::string&,
                     bool applyWidth, int width, const TFieldRead& how) override
    {
        // Items are appended to what the caller's array already holds, unlike GetFieldListStrings,
        // which empties it first. The width comes back unchanged.
        for (const std::string& item : Items(name, how.required))
            items.Add(applyWidth && width > 0 ? trv::Left(item, static_cast<std::size_t>(width))
                                              : item);
        return width;
    }
    CSmartFloatArray GetFieldListFloat(const std::string& name, const TFieldRead& how) override
    {
        CSmartFloatArray values;
        for (const std::string& item : Items(name, how.required))
            values.Add(static_cast<float>(trv::ParseDouble(item)));
        return values;
    }
    CSmartIntArray GetFieldListInt(const std::string& name, const TFieldRead& how) override
    {
        CSmartIntArray values;
        // An empty item between bars keeps its place: "3||5" gives 3, kEmptyListItem, 5. A wholly
        // empty field gives no items at all.
        for (const std::string& item : Items(name, how.required))
            values.Add(item.empty() ? kEmptyListItem : trv::ParseInt(item));
        return values;
    }
    void GetFieldListStrings(const std::string& name, CSmartStringArray& items,
                             const TFieldRead& how) override
    {
        // Emptied before reading, so an absent field leaves an empty array and not the caller's
        // earlier items.
        items.SetSize(0);
        for (const std::string& item : Items(name, how.required))
            items.Add(item);
    }
    // Names must hold two entries, the longitude field first and the latitude field second. Each
    // falls back to the default by itself, so one may be read while the other is defaulted.
    void GetFieldCoordinates(TGeoCoordinate& coordinates, const CSmartStringArray& names,
                             double defaultValue, const TFieldRead& how) override
    {
        coordinates.X = GetFieldDouble(names[0], defaultValue, how);
        coordinates.Y = GetFieldDouble(names[1], defaultValue, how);
        coordinates.longitude = coordinates.X;
        coordinates.latitude = coordinates.Y;
    }
    // The parameter hides the member of the same name, so what SetRequirementName stored plays no
    // part here. The result is either the returned number or, for the list type, the list.
    int GetRequirements(const std::string& requirementName, TRequirementRead type,
                        const TFieldRead&, std::unique_ptr<CSmartStringArray>& list) override
    {
        const std::string field =
            requirementFields.GetSize() > 0 ? requirementFields[0] : requirementName;
        // Read as not required, so an absent requirement is not added to missingRequired.
        const std::string text = Text(field, false);
        // Drops a list left from an earlier call; afterwards a list is present only if this call
        // read one.
        list.reset();
        if (text.empty())
            return kAnyRequirementValue;
        if (type == TRequirementRead::list) {
            list = std::make_unique<CSmartStringArray>();
            for (const std::string& item : Items(field, false))
                list->Add(item);
            // With a list the values are in it, and the 0 carries no requirement value.
            return 0;
        }
        if (type == TRequirementRead::boolean)
            return text == "1" || trv::EqualsNoCase(text, "YES") ? 1 : 0;
        return trv::ParseInt(text);
    }

    // ---- Writers -----------------------------------------------------------------------------
    void SetFieldBool(const std::string& name, bool value, const TFieldWrite& how) override
    {
        // A value that is not set is stored as an empty text, which the readers treat like an
        // absent field and answer with their default.
        Store(name, how.isSet ? std::string(1, value ? '1' : '0') : std::string());
    }
    void SetFieldInt(const std::string& name, int value, int, int, const TFieldWrite& how) override
    {
        Store(name, how.isSet ? trv::FormatC("%d", value) : "");
    }
    void SetFieldFloat(const std::string& name, float value, const TFieldWrite&) override
    {
        // Nine significant digits are enough for a float to come back exactly.
        Store(name, trv::FormatC("%.9g", value));
    }
    void SetFieldString(const std::string& name, const std::string& text, int maxChars,
                        const TFieldWrite&) override
    {
        Store(name, maxChars > 0 ? trv::Left(text, static_cast<std::size_t>(maxChars)) : text);
    }
    void SetFieldDouble(const std::string& name, double value, const TFieldWrite&) override
    {
        // A double needs 17 significant digits to come back exactly, where a float needs 9.
        Store(name, trv::FormatC("%.17g", value));
    }
    void SetFieldDate(const std::string& name, const trv::OleDate& date,
                      const TFieldWrite&) override
    {
        // The value counts days, so ten decimals resolve about 9 microseconds (86400 s / 10^10).
        Store(name, date.GetStatus() == trv::OleDate::invalid
                        ? "INVALID"
                        : trv::FormatC("%.10f", date.GetValue()));
    }
    void SetFieldTime(const std::string& name, int minutes, int, int, const TFieldWrite&) override
    {
        Store(name, minutes == kUnsetTime ? "UNSET" : trv::FormatC("%d", minutes));
    }
    void SetFieldListTime(const std::string& name, const CSmartIntArray& minutes, int, int,
                          const TFieldWrite&) override
    {
        std::vector<std::string> items;
        for (const int value : minutes)
            items.push_back(value == kUnsetTime ? "UNSET" : trv::FormatC("%d", value));
        Store(name, Join(items));
    }
    void SetFieldListFloat(const std::string& name, const CSmartFloatArray& values,
                           const TFieldWrite&) override
    {
        std::vector<std::string> items;
        for (const float value : values)
            items.push_back(trv::FormatC("%.9g", value));
        Store(name, Join(items));
    }
    void SetFieldListInt(const std::string& name, const CSmartIntArray& values,
                         const TFieldWrite&) override
    {
        std::vector<std::string> items;
        for (const int value : values)
            items.push_back(trv::FormatC("%d", value));
        Store(name, Join(items));
    }
    void SetFieldListString(const std::string& name, const CSmartStringArray& values,
                            const TFieldWrite& how) override
    {
        // A list that is not set and a list without items both store an empty text, so they read
        // back alike; the writes log does not tell them apart either.
        Store(name, how.isSet ? Join(std::vector<std::string>(values.begin(), values.end())) : "");
    }
    void SetFieldListText(const std::string& name, const CSmartStringArray& values,
                          const TFieldWrite& how) override
    {
        SetFieldListString(name, values, how);
    }
    void SetFieldCoordinates(const CSmartStringArray& names, const TGeoCoordinate& coordinates,
                             const TFieldWrite&) override
    {
        // Written from longitude and latitude, not from X and Y, so a caller that changes only X
        // and Y stores the old position.
        Store(names[0], trv::FormatC("%.17g", coordinates.longitude));
        Store(names[1], trv::FormatC("%.17g", coordinates.latitude));
    }

    // ---- Definition ------------------------------------------------------------------------
    const CSmartStringArray& GetRequirementFields() const override { return requirementFields; }
    void SetRequirementName(const std::string& name) override { requirementName = name; }
    bool IsDatabaseOutput() const override { return database; }
    // Separate from how fields are stored here: SetFieldBool writes 1 or 0, not these letters.
    std::string GetBoolText(bool value) const override { return value ? "S" : "N"; }

    // Compares with the table's present size, so rows appended by WriteRecord, even through
    // another record on the same table, become readable.
    bool IsEOF() override { return m_next >= m_rows->size(); }
    // At the end it returns false and leaves the current row as it was, so the last row's fields
    // stay readable.
    bool MoveNext() override
    {
        if (m_next >= m_rows->size())
            return false;
        m_current = (*m_rows)[m_next++];
        return true;
    }
    void ClearRecord() override { m_current.clear(); }
    bool WriteRecord() override
    {
        // The current row is kept after the write. Without ClearRecord, fields not set again carry
        // over into the next row written.
        m_rows->push_back(m_current);
        return true;
    }
    // Starts a walk over the lines of a field. For a linked field the returned record is owned
    // here and lasts until the next ResetLines or the end of this record; otherwise the lines are
    // read through this record itself.
    CFieldRecord& ResetLines(const std::string& field) override
    {
        m_linePosition = 0;
        m_lineRecord.reset();
        const auto linked = linkedLines.find(field);
        if (linked == linkedLines.end())
            return *this;
        // Opened without a counter, so linked lines do not show up as open records.
        m_lineRecord = std::make_unique<CMemoryFieldRecord>(&linked->second);
        m_lineRecord->database = database;
        return *m_lineRecord;
    }
    bool IsLinesEnd() override
    {
        if (m_lineRecord)
            return m_lineRecord->IsEOF();
        // Without line rows the record is its own single line: at position 0 the line is still to
        // come, and after one MoveNextLine the walk is over.
        if (database || lineRows.empty())
            return m_linePosition != 0;
        return m_linePosition >= lineRows.size();
    }
    bool MoveNextLine() override
    {
        if (m_lineRecord)
            return m_lineRecord->MoveNext();
        // In the single-line case the current row stays and the call returns true however often it
        // is made, so IsLinesEnd is what stops the loop.
        if (!database && !lineRows.empty()) {
            if (m_linePosition >= lineRows.size())
                return false;
            // Replaces the whole current row, so fields of the parent row that the line row does
            // not repeat can no longer be read.
            m_current = lineRows[m_linePosition];
        }
        ++m_linePosition;
        return true;
    }
    void EvaluateVariables() override { ++variablesEvaluated; }
    unsigned long long GetFieldsId() override { return fieldsId; }
    bool CanHoldField(const std::string& name) override
    {
        // An id of 0 means the definition does not tell, so any field is accepted. Otherwise the
        // name must match exactly, case included.
        return fieldsId == 0 ||
               std::find(heldFields.begin(), heldFields.end(), name) != heldFields.end();
    }

    // Returns null for a field not declared in subTables. Rows written go after those already
    // there, and this record must outlive the one returned, which points into its map.
    std::unique_ptr<CFieldRecord> OpenSubTableOutput(const std::string& field) override
    {
        const auto found = subTables.find(field);
        if (found == subTables.end())
            return nullptr;
        return std::make_unique<CMemoryFieldRecord>(&found->second);
    }

  private:
    void Store(const std::string& name, const std::string& value)
    {
        // The row keeps only the last value of a field, while the log keeps each one.
        m_current[name] = value;
        writes.emplace_back(name, value);
    }
    // The readers get their texts through here, which is why an absent field and an empty one look
    // the same to them.
    std::string Text(const std::string& name, bool required)
    {
        const auto found = m_current.find(name);
        const std::string text = found == m_current.end() ? std::string() : found->second;
        if (text.empty() && required)
            missingRequired.push_back(name);
        return text;
    }
    std::vector<std::string> Items(const std::string& name, bool required)
    {
        std::vector<std::string> items;
        std::string text = Text(name, required);
        if (text.empty())
            return items;
        std::size_t start = 0;
        for (;;) {
            const std::size_t bar = text.find('|', start);
            // With no further bar the count is npos, which takes the rest. "7|12" gives "7" from 0
            // to the bar at 1, then "12" from 2; "7|" gives "7" and an empty item.
            items.push_back(text.substr(start, bar == std::string::npos ? bar : bar - start));
            if (bar == std::string::npos)
                return items;
            start = bar + 1;
        }
    }
    // The inverse of Items as long as no item contains a bar, which would split it. A single empty
    // item joins to an empty text and reads back as no items.
    static std::string Join(const std::vector<std::string>& items)
    {
        std::string text;
        for (std::size_t i = 0; i < items.size(); ++i)
            text += (i ? "|" : "") + items[i];
        return text;
    }

    std::vector<Row> m_own;
    // Points at the caller's table or at m_own. Holding the vector and an index, not an iterator,
    // keeps reading valid when an append moves the rows.
    std::vector<Row>* m_rows;
    int* m_openCount;
    std::size_t m_next = 0;
    Row m_current;
    std::size_t m_linePosition = 0;
    // Set only while a linked field's lines are walked; when null, IsLinesEnd and MoveNextLine use
    // this record's own lines.
    std::unique_ptr<CMemoryFieldRecord> m_lineRecord;
};

// Named tables of rows opened as records; a write opens a missing table. Counts the records
// still open, so a test sees that a caller released what it opened.
class CMemoryRecordSource : public CFieldRecordSource
{
  public:
    // Adding a table leaves open records valid, since a map does not move its entries; erasing one
    // that is open does not.
    std::map<std::string, std::vector<CMemoryFieldRecord::Row>> tables;
    int openRecords = 0;
    TFieldRecordOpen lastOpen; // how the last record was opened

    std::unique_ptr<CFieldRecord> Open(const std::string& definition,
                                       const TFieldRecordOpen& how) override
    {
        // Noted before the lookup, so an attempt that returns null is recorded too.
        lastOpen = how;
        auto found = tables.find(definition);
        if (found == tables.end()) {
            if (how.mode != TFieldRecordMode::write)
                return nullptr;
            // Only a missing table is created. Opening an existing one for writing keeps its rows,
            // and new ones are appended.
            found = tables.emplace(definition, std::vector<CMemoryFieldRecord::Row>()).first;
        }
        return std::make_unique<CMemoryFieldRecord>(&found->second, &openRecords);
    }
};
