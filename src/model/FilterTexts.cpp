/*
 * Turns filter rows into the expression an import reads and into the kept text stored by name, and
 * reads that text back into rows. LoadFilterFieldSet supplies the field types that decide which
 * values BuildFilterExpression quotes; the kept text holds values unquoted, so quoting happens
 * anew each time. CKeptFilters works on two profile files: saved filters come from the filters
 * file, while the choices made in the simple filter go to the temporary copy. AcceptSimpleFilter
 * joins the two halves, from a stored name through ReadKeptForm to the expression.
 */
#include "model/FilterTexts.h"

#include "KLV/Fetch.h"
#include "KLV/FetchFilter.h"
#include "model/ModelDialogs.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr std::string_view kKeptSeparator = "FILTER_";
constexpr std::string_view kKeptPrefix = "##";

// Drops at most one leading "(". The view returned points into the caller's text and lives no
// longer than it.
std::string_view WithoutOpening(std::string_view field)
{
    if (!field.empty() && field.front() == '(')
        field.remove_prefix(1);
    return field;
}

bool IsOrUnion(const TFilterRow& row)
{
    return row.unionText == "OR";
}

// The value as the expression writes it: quoted for "TEXT" fields, a closing ")" kept outside.
std::string FilterValueTerm(const TFilterRow& row, const TFilterFieldSet& fieldSet)
{
    std::string_view value = row.value;
    // One ")" is taken off and put back after quoting: "Madrid)" in a "TEXT" field becomes the
    // quoted Madrid followed by ")", so the parenthesis groups rows instead of becoming part of
    // the text.
    const bool closes = !value.empty() && value.back() == ')';
    if (closes)
        value.remove_suffix(1);
    std::string term =
        fieldSet.TypeOf(row.field) == "TEXT" ? QuoteFilterValue(value) : std::string(value);
    if (closes)
        term += ')';
    return term;
}

// One kept piece: "[OR |AND ]field condition value". The earliest separator wins, the longer one
// on equal positions.
TFilterRow ReadKeptPiece(std::string_view piece)
{
    TFilterRow row;
    if (piece.starts_with("OR ")) {
        row.unionText = "OR";
        piece.remove_prefix(3);
    }
    if (piece.starts_with("AND ")) {
        row.unionText = "AND";
        piece.remove_prefix(4);
    }
    static constexpr std::array<std::string_view, 7> separators = {
        "=", "<>", "<=", ">=", "<", ">", " LIKE "};
    std::size_t position = std::string_view::npos;
    std::string_view separator;
    for (std::string_view candidate : separators) {
        const std::size_t found = piece.find(candidate);
        if (found == std::string_view::npos)
            continue;
        // In "WEIGHT >= 10" the "=" is found first at 8, then ">=" at 7 replaces it; ">" also sits
        // at 7 but is shorter, so the field is WEIGHT and the value 10. Separators inside the
        // value lie further right and lose.
        if (found < position || (found == position && candidate.size() > separator.size())) {
            position = found;
            separator = candidate;
        }
    }
    // Text without a separator is kept as a row with only a field; condition and value stay empty.
    if (position == std::string_view::npos) {
        row.field = trv::Trim(piece);
        return row;
    }
    row.field = trv::Trim(piece.substr(0, position));
    row.condition = trv::Trim(separator);
    row.value = trv::Trim(piece.substr(position + separator.size()));
    return row;
}

std::string SectionOf(const std::string& section)
{
    return "KEEP_" + section;
}

} // namespace

bool TFilterFieldSet::Has(std::string_view field) const
{
    const std::string_view name = WithoutOpening(field);
    for (const Field& candidate : fields)
        if (candidate.name == name)
            return true;
    return false;
}

std::string TFilterFieldSet::TypeOf(std::string_view field) const
{
    const std::string_view name = WithoutOpening(field);
    for (const Field& candidate : fields)
        if (candidate.name == name)
            return candidate.type;
    return {};
}

std::string FilterFieldSetSection(int filterKind)
{
    switch (filterKind) {
    case FILTER_ORDERS:
        return "CUSTOMER_FILTERS_ORDERS";
    case FILTER_RESOURCES:
        return "CUSTOMER_FILTERS_RESOURCES";
    case FILTER_WAREHOUSES:
        return "CUSTOMER_FILTERS_WAREHOUSES";
    case FILTER_REAL_TIME_LOAD:
        return "CUSTOMER_FILTERS_REAL_TIME_LOAD";
    default:
        return {};
    }
}

TFilterFieldSet LoadFilterFieldSet(int filterKind)
{
    TFilterFieldSet fieldSet;
    fieldSet.section = FilterFieldSetSection(filterKind);
    if (fieldSet.section.empty())
        return fieldSet;
    // The types come from the same file as the names, so an offered dialog has its fields.
    std::vector<std::string> lines;
    // The first file with a non-empty section supplies the whole set; the two files are not
    // merged.
    for (const std::string& file : {CFetch::GetCustomDataIniPath(), CFetch::GetDataIniFile()}) {
        if (!file.empty() && trv::GetProfileSection(fieldSet.section, file, lines) &&
            !lines.empty())
            break;
        // A failed or empty read must leave nothing behind, or the loop below would turn leftovers
        // into fields.
        lines.clear();
    }
    for (const std::string& line : lines) {
        // Cut at the first "=": "CITY=TEXT" gives the name CITY and the type TEXT. A line without
        // one becomes a field with an empty type, whose values are not quoted.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            fieldSet.fields.push_back({line, {}});
        else
            fieldSet.fields.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
    return fieldSet;
}

std::string BuildFilterExpression(const std::vector<TFilterRow>& rows,
                                  const TFilterFieldSet& fieldSet)
{
    std::string expression;
    for (const TFilterRow& row : rows) {
        // The first row's union is left out; on later rows anything but exactly "OR" joins with
        // AND, an empty union included.
        if (!expression.empty())
            expression += IsOrUnion(row) ? " OR " : " AND ";
        expression += row.field + ' ' + row.condition + ' ' + FilterValueTerm(row, fieldSet);
    }
    return expression;
}

std::string BuildKeptForm(const std::vector<TFilterRow>& rows)
{
    std::string kept;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const TFilterRow& row = rows[index];
        // The blank after "FILTER_OR" and "FILTER_AND" matters: the reader cuts at "FILTER_" and
        // then looks for "OR " or "AND " at the start of the piece.
        if (index > 0)
            kept += IsOrUnion(row) ? " FILTER_OR " : " FILTER_AND ";
        kept += row.field + ' ' + row.condition + ' ' + row.value;
    }
    return kept;
}

std::vector<TFilterRow> ReadKeptForm(std::string_view keptForm)
{
    if (keptForm.starts_with(kKeptPrefix))
        keptForm.remove_prefix(kKeptPrefix.size());
    std::vector<TFilterRow> rows;
    while (!keptForm.empty()) {
        // For "##A = 1 FILTER_OR B = 2" the pieces are "A = 1 " and "OR B = 2"; trimming in
        // ReadKeptPiece removes the blank left before the cut.
        const std::size_t cut = keptForm.find(kKeptSeparator);
        const std::string_view piece = keptForm.substr(0, cut);
        if (!piece.empty())
            rows.push_back(ReadKeptPiece(piece));
        if (cut == std::string_view::npos)
            break;
        keptForm.remove_prefix(cut + kKeptSeparator.size());
    }
    return rows;
}

bool IsKeepableFilterText(std::string_view text)
{
    return text.find(kKeptSeparator) == std::string_view::npos;
}

CKeptFilters::CKeptFilters(std::string section, std::string filtersFile, std::string temporaryCopy)
    : m_section(std::move(section)),
      m_filtersFile(filtersFile.empty() ? KeptFiltersFilePath : std::move(filtersFile)),
      m_temporaryCopy(temporaryCopy.empty() ? FiltersFilePath() : std::move(temporaryCopy))
{
}

bool CKeptFilters::HasSavedFilters() const
{
    std::vector<std::string> lines;
    return trv::GetProfileSection(SectionOf(m_section), m_filtersFile, lines);
}

std::vector<std::string> CKeptFilters::SavedNames() const
{
    std::vector<std::string> lines;
    trv::GetProfileSection(SectionOf(m_section), m_filtersFile, lines);
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        std::string name = line.substr(0, line.find('='));
        if (!name.empty() && !trv::EqualsNoCase(name, "Last"))
            names.push_back(std::move(name));
    }
    return names;
}

std::string CKeptFilters::Stored(const std::string& name) const
{
    return trv::GetProfileString(SectionOf(m_section), name.empty() ? "Last" : name, "",
                                 m_filtersFile);
}

bool CKeptFilters::Save(const std::string& name, const std::string& keptForm) const
{
    return trv::WriteProfileString(SectionOf(m_section), name.empty() ? "Last" : name,
                                   std::string(kKeptPrefix) + keptForm, m_filtersFile);
}

std::string CKeptFilters::LastChosenName() const
{
    return trv::GetProfileString("KEEP_SAVED_" + m_section, "Last", "", m_temporaryCopy);
}

std::string CKeptFilters::LastGeneralName() const
{
    return trv::GetProfileString("KEEP_SAVED_GENERAL", "Last", "", m_temporaryCopy);
}

void CKeptFilters::RememberChosenName(const std::string& name) const
{
    // The temporary folder may have been cleared since the program started.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_temporaryCopy).parent_path(),
                                        ignored);
    // Both entries are written together, since AutomaticSimpleFilterChoice needs both to name a
    // saved filter. A failure to create the folder or to write is ignored.
    trv::WriteProfileString("KEEP_SAVED_" + m_section, "Last", name, m_temporaryCopy);
    trv::WriteProfileString("KEEP_SAVED_GENERAL", "Last", name, m_temporaryCopy);
}

void CKeptFilters::RememberSimpleChoice(const std::string& name, const std::string& stored) const
{
    RememberChosenName(name);
    // Goes to the temporary copy, while Save keeps its "Last" in the filters file. The value is
    // written as given, with no "##" added, because Stored returns it with the prefix.
    trv::WriteProfileString(SectionOf(m_section), "Last", stored, m_temporaryCopy);
}

int FindSavedName(const std::vector<std::string>& names, const std::string& name)
{
    for (std::size_t index = 0; index < names.size(); ++index)
        if (trv::EqualsNoCase(names[index], name))
            return static_cast<int>(index);
    return -1;
}

std::optional<std::string> AutomaticSimpleFilterChoice(const CKeptFilters& kept)
{
    if (!kept.HasSavedFilters())
        return std::string();
    const std::vector<std::string> names = kept.SavedNames();
    // The section's own last name serves only as a check; the answer is the general one. With
    // North and South saved, the section's last "south" and the general last "NORTH" give "North",
    // in the file's spelling.
    if (FindSavedName(names, kept.LastChosenName()) < 0)
        return std::nullopt;
    const int general = FindSavedName(names, kept.LastGeneralName());
    if (general < 0)
        return std::nullopt;
    return names[static_cast<std::size_t>(general)];
}

std::string AcceptSimpleFilter(const CKeptFilters& kept, const std::string& name,
                               const TFilterFieldSet& fieldSet)
{
    // No name must not read the section's "Last", which is the user filter's.
    const std::string stored = name.empty() ? std::string() : kept.Stored(name);
    kept.RememberSimpleChoice(name, stored);
    return BuildFilterExpression(ReadKeptForm(stored), fieldSet);
}
