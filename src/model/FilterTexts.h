#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts of an import filter built from rows, and the files that keep filters by name.
//
// A filter travels as two texts: the expression the import reads by (text values quoted in the
// filter language) and the kept form the filters file stores after "##" (values as typed, rows
// joined by "FILTER_" and their union), from which the rows can be read back.

// One row of a filter: union ("" for the first row, else "AND" or "OR"), field (with a leading
// "(" when it opens a parenthesis), condition and value (with a trailing ")" when it closes one).
struct TFilterRow
{
    std::string unionText;
    std::string field;
    std::string condition;
    std::string value;

    bool operator==(const TFilterRow&) const = default;
};

// The conditions a row may take, in the order of the dialog's choices.
inline constexpr std::string_view kFilterConditions[] = {"=", "<>", ">", "<", ">=", "<=", "LIKE"};

// The filterable fields of one kind of import: the section's name, and each field's name and
// type in the section's order.
struct TFilterFieldSet
{
    struct Field
    {
        std::string name;
        std::string type;
    };
    std::string section;
    std::vector<Field> fields;

    // Whether a row's field (a leading "(" set aside) is one of the set's names, exactly.
    bool Has(std::string_view field) const;
    // The field's type (a leading "(" set aside); empty when not in the set.
    std::string TypeOf(std::string_view field) const;
};

// The field-set section of a filter kind (1 to 4); empty for any other kind.
std::string FilterFieldSetSection(int filterKind);

// The kind's field set from the company's override file, else from the definitions file in
// use; its fields are empty when neither holds the section (no filtering is offered then).
TFilterFieldSet LoadFilterFieldSet(int filterKind);

// The expression the import reads by: rows joined by " OR " or " AND ", values of "TEXT" fields
// quoted; empty without rows.
std::string BuildFilterExpression(const std::vector<TFilterRow>& rows,
                                  const TFilterFieldSet& fieldSet);
// The kept form of the rows (without the leading "##").
std::string BuildKeptForm(const std::vector<TFilterRow>& rows);
// The rows of a kept form, with or without its leading "##".
std::vector<TFilterRow> ReadKeptForm(std::string_view keptForm);
// Whether a field or value can be kept: "FILTER_" inside it would split its row when read back.
bool IsKeepableFilterText(std::string_view text);

// The filters kept for one field-set section: the filters file (saved filters and the last one
// accepted) and its temporary copy (the last choices).
class CKeptFilters
{
  public:
    // `filtersFile` empty: the process-wide filters file; `temporaryCopy` empty: FiltersFilePath().
    explicit CKeptFilters(std::string section, std::string filtersFile = {},
                          std::string temporaryCopy = {});

    // Whether the filters file has the section of saved filters.
    bool HasSavedFilters() const;
    // The names filters were saved under, in file order, "Last" left out.
    std::vector<std::string> SavedNames() const;
    // The stored value ("##" + kept form) under the name ("" means "Last"); empty when missing.
    std::string Stored(const std::string& name) const;
    // Stores "##" + kept form under the name ("" means "Last"); false when it cannot be written.
    bool Save(const std::string& name, const std::string& keptForm) const;

    // The saved filter chosen last for this section, and for every section.
    std::string LastChosenName() const;
    std::string LastGeneralName() const;
    // Remembers the chosen saved filter for this section and for every section.
    void RememberChosenName(const std::string& name) const;
    // The simple filter's choice: its name and its stored value as the section's last filter.
    void RememberSimpleChoice(const std::string& name, const std::string& stored) const;

    const std::string& FiltersFile() const { return m_filtersFile; }
    const std::string& TemporaryCopy() const { return m_temporaryCopy; }

  private:
    std::string m_section;
    std::string m_filtersFile;
    std::string m_temporaryCopy;
};

// The simple filter's choice made without the planner: "" when no filter was saved for the
// section; the general last choice when both it and the section's last choice name a saved
// filter (letter case aside); none otherwise (the planner chooses).
std::optional<std::string> AutomaticSimpleFilterChoice(const CKeptFilters& kept);
// Accepts a saved filter by name ("" for none): remembers the choice and gives the condition
// the user filter builds from the same rows.
std::string AcceptSimpleFilter(const CKeptFilters& kept, const std::string& name,
                               const TFilterFieldSet& fieldSet);
// The saved name of the list equal to `name` whatever its letter case; -1 when none.
int FindSavedName(const std::vector<std::string>& names, const std::string& name);
