/*
 * Keeps the field columns of two profile sections in step as requirement fields are added and
 * removed, and moves requirement values to new slots. Each definition section holds "key=column"
 * lines and can name, through its "_FORMAT" section, an included section whose columns count as
 * taken too. Adding and removing read that included section but write only to the definition's
 * own. The file is read again for each step, so a later step works on what an earlier one wrote. A
 * failed write does not stop the remaining ones; it is traced at the end and makes the result
 * false.
 */
#include "document/RequirementFields.h"

#include "KLV/Trace.h"
#include "model/Condicionantes.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <algorithm>
#include <optional>
#include <utility>

#define FIELDS_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

constexpr const char* kInternalDefinitions[] = {"INT_ORDERS", "INT_RESOURCES"};

// A line whose value is not a number still keeps its key: HasKey finds it, so the field is not
// added twice, while the column calculations pass over it.
struct TFieldLine
{
    std::string key;
    std::optional<int> column;
};

// The section's lines whole; a value that is not a whole integer is no column.
std::vector<TFieldLine> ReadFieldLines(const std::string& section, const std::string& file)
{
    std::vector<std::string> entries;
    std::vector<TFieldLine> lines;
    // A definition that includes no section arrives here with an empty name and simply has no
    // lines.
    if (section.empty() || !trv::GetProfileSection(section, file, entries))
        return lines;
    lines.reserve(entries.size());
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        TFieldLine line{entry.substr(0, equals), std::nullopt};
        int column = 0;
        if (trv::TryParseInt(std::string_view(entry).substr(equals + 1), column))
            line.column = column;
        lines.push_back(std::move(line));
    }
    return lines;
}

int MaxColumn(const std::vector<TFieldLine>& lines)
{
    // Starting at -1 makes the first field of an empty definition land on column 0, since callers
    // add one.
    int highest = -1;
    for (const TFieldLine& line : lines)
        if (line.column)
            highest = std::max(highest, *line.column);
    return highest;
}

std::string IncludedSection(const std::string& definition, const std::string& file)
{
    return trv::GetProfileString(definition + "_FORMAT", "INCLUDE_SECTION", "", file);
}

bool HasKey(const std::vector<TFieldLine>& lines, const std::string& key)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&key](const TFieldLine& line) { return trv::EqualsNoCase(line.key, key); });
}

} // namespace

// The highest column taken by the definition or its included section, or -1 for none: own columns
// up to 4 and included ones up to 7 give 7.
int MaxDefinitionColumn(const std::string& definition, const std::string& file)
{
    return std::max(MaxColumn(ReadFieldLines(definition, file)),
                    MaxColumn(ReadFieldLines(IncludedSection(definition, file), file)));
}

// Closes the gap left by `column`: with 3 removed from 2, 3 and 5, only 5 is rewritten, as 4. When
// no line lies above it, nothing is written and that counts as success.
bool ShiftDefinitionColumns(const std::string& section, int column, const std::string& file)
{
    std::vector<std::pair<std::string, std::string>> moved;
    for (const TFieldLine& line : ReadFieldLines(section, file))
        if (line.column && *line.column > column)
            moved.emplace_back(line.key, std::to_string(*line.column - 1));
    return moved.empty() || trv::WriteProfileSection(section, moved, file);
}

bool RemoveDefinitionField(const std::string& key, const std::string& file)
{
    bool written = true;
    for (const char* definition : kInternalDefinitions) {
        const std::vector<TFieldLine> own = ReadFieldLines(definition, file);
        const auto field = std::find_if(own.begin(), own.end(), [&key](const TFieldLine& line) {
            return trv::EqualsNoCase(line.key, key);
        });
        // A field without a column leaves no gap, so its key is deleted with no shift.
        if (field != own.end() && field->column) {
            // The shared section keeps its columns: own columns moved down onto one of them
            // would be read twice, so below the shared ones the removed column stays a gap.
            const int sharedMax =
                MaxColumn(ReadFieldLines(IncludedSection(definition, file), file));
            // Removing own column 5 with shared columns up to 3 turns 6 into 5; with shared
            // columns up to 7 nothing moves. The call stands before `&& written` so that an
            // earlier failure does not skip it.
            if (sharedMax < *field->column)
                written = ShiftDefinitionColumns(definition, *field->column, file) && written;
        }
        if (field != own.end())
            written = trv::DeleteProfileKey(definition, key, file) && written;
    }
    if (!written)
        FIELDS_TRACE(1, "RemoveDefinitionField", "No se ha podido quitar el campo %s de %s",
                     key.c_str(), file.c_str());
    return written;
}

bool AddMissingRequirementFields(const std::vector<std::string>& names,
                                 const CListaCondicionantes& definitions, const std::string& file)
{
    bool written = true;
    for (int index = 0; index < definitions.GetSize(); ++index) {
        const std::string& name = definitions[index]->name;
        // This comparison heeds letter case, whereas HasKey below ignores it.
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end())
            continue;
        for (const char* definition : kInternalDefinitions) {
            const std::string included = IncludedSection(definition, file);
            if (HasKey(ReadFieldLines(definition, file), name) ||
                HasKey(ReadFieldLines(included, file), name))
                continue;
            // Read afresh for each field, so that one just written is counted: with 7 the highest,
            // two new fields get 8 and 9.
            const int column = MaxDefinitionColumn(definition, file) + 1;
            written =
                trv::WriteProfileString(definition, name, std::to_string(column), file) && written;
        }
    }
    if (!written)
        FIELDS_TRACE(1, "AddMissingRequirementFields", "No se han podido escribir campos en %s",
                     file.c_str());
    return written;
}

// `newPositions` gives the new slot of each old one. With {0, -1, 1}, slot 0 stays, slot 1 is
// dropped and slot 2 becomes 1. Old slots beyond the end of the list are dropped as well.
void MoveRequirementValues(TRequirementValues& values, const std::vector<int>& newPositions,
                           int newCount)
{
    // Filled apart from `values`, so that no slot is overwritten before it has been read.
    TRequirementValues moved;
    moved.Init(newCount);
    const int oldCount = std::min(values.GetCount(), static_cast<int>(newPositions.size()));
    for (int slot = 0; slot < oldCount; ++slot) {
        const int target = newPositions[static_cast<std::size_t>(slot)];
        if (target < 0 || target >= newCount)
            continue;
        // A slot holding a set of texts is copied text by text; one without a set is carried over
        // as its integer.
        if (const CSmartSortNoRepeatStringArray* set = values.GetSet(slot)) {
            CSmartStringArray texts;
            for (const std::string& text : *set)
                texts.Add(text);
            moved.SetValue(target, texts);
        } else {
            moved.SetValue(target, values.GetInt(slot));
        }
    }
    values = std::move(moved);
}
