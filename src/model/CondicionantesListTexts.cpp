/*
 * Converts requirement values, information texts and catalogue variables to the cell texts of a
 * list and back, and maps a wizard row to the fields of its definition. Showing and saving come in
 * pairs that must agree: the informative pair by row position, the all-variables pair by
 * translated caption. In the informative pair the slot count of the values decides for the whole
 * list whether slots or plain texts are used. ShowAllVariables also overwrites the type of the
 * definitions it matches, which changes how RequirementValueTextLimit has to be asked afterwards.
 */
#include "model/CondicionantesListTexts.h"

#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "params/TrevantorVariables.h"
#include "params/VariablesKeys.h"
#include "platform/Text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The edit box stops one digit short of the longest int ("2147483647"), so no text overflows.
constexpr int kNumericTextLimit = 9;

bool IsNumericRequirementType(int type)
{
    return type == REQ_TYPE_MORE_THAN || type == REQ_TYPE_LESS_THAN || type == REQ_TYPE_EQUAL ||
           type == REQ_TYPE_MORE_PLUS;
}

// Order lines have editors of their own: their variables are not edited on an entity's page.
constexpr uint16_t kOrderLineHolder = ENTITY_ORDER_LINE;

// The object that holds a variable of the key set for the entity; null when there is none or
// when it is an order line.
TEntityRef HolderOf(const TVarKeyStruct& variable, const TEntityRef& entity, int entityKind)
{
    // The empty reference makes ShowAllVariables leave the row out and SaveAllVariables parse
    // nothing for the variable.
    if (variable.holderKind == kOrderLineHolder)
        return {};
    // An order line's own page is the order lines' dialog: its customer is the line's.
    const int dialog = entityKind == ENTITY_ORDER_LINE ? DIALOG_ORDER_LINES : -1;
    return TrevantorVariables().GetEntityObject(dialog, variable.holderKind, -1, entity);
}

} // namespace

std::vector<TRequirementListRow> ShowInformativeValues(const CListaCondicionantes& definitions,
                                                       const CSmartStringArray& texts,
                                                       const TRequirementValues& values)
{
    std::vector<TRequirementListRow> rows;
    rows.reserve(static_cast<std::size_t>(definitions.GetSize()));
    const bool slots = values.GetCount() > 0;
    for (int i = 0; i < definitions.GetSize(); ++i) {
        TRequirementListRow& row = rows.emplace_back();
        row.caption = definitions[i]->name;
        row.definition = i;
        // A row is added even when it has no value, so row i stays definition i;
        // SaveInformativeValues counts on that when it reads cells[i].
        if (slots)
            row.value = definitions.GetValueText(values, i);
        else if (i < texts.GetSize())
            row.value = texts[i];
    }
    return rows;
}

int RequirementValueOfText(const CCondicionante& definition, const std::string& text)
{
    // List values come before the type: with the values A, B and C the text "B" gives 1, whatever
    // the type is.
    if (definition.listValues.GetSize() > 0)
        return FindStringInArray(definition.listValues, text);
    // The comparison is with the translated word, so the cell must have been filled in the
    // language now in use.
    if (definition.type == REQ_TYPE_BOOL)
        return text == Translate("Yes") ? 1 : 0;
    // The leading digits as the C library reads them; a number past the int range stops at it.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // "12 km" gives 12 and an empty text 0, while "99999999999" is held at 2147483647 instead of
    // wrapping in the cast.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void SaveInformativeValues(const CListaCondicionantes& definitions,
                           const std::vector<std::string>& cells, CSmartStringArray& texts,
                           TRequirementValues& values)
{
    const bool slots = values.GetCount() > 0;
    // The texts only grow; entries beyond the last definition are kept.
    if (!slots && texts.GetSize() < definitions.GetSize())
        texts.SetSize(definitions.GetSize());
    const std::string undefined = Translate("Undefined");
    for (int i = 0; i < definitions.GetSize(); ++i) {
        // The empty literal makes this expression a temporary string, which the reference keeps
        // alive for the whole pass. A missing cell therefore reads as empty text, which stores 0
        // for a numeric definition without list values, not "any value".
        const std::string& cell =
            static_cast<std::size_t>(i) < cells.size() ? cells[static_cast<std::size_t>(i)] : "";
        if (!slots) {
            texts[i] = cell;
            continue;
        }
        // Values created before later definitions were added have fewer slots, and each following
        // index would be out of range too.
        if (i >= values.GetCount())
            break;
        const CCondicionante& definition = *definitions[i];
        // Tested before the type, so the translated "Undefined" clears a list slot as well and is
        // not stored as one of its texts.
        if (cell == undefined) {
            values.SetValue(i, kAnyRequirementValue);
        } else if (definition.IsListType()) {
            // A list cell holds its texts separated by commas: "A,B" becomes the two pieces A and
            // B.
            CSmartStringArray pieces;
            SplitString(cell, pieces, ",", false);
            values.SetValue(i, pieces);
        } else {
            values.SetValue(i, RequirementValueOfText(definition, cell));
        }
    }
}

std::vector<TRequirementListRow> ShowAllVariables(const CVariablesKeys& keys,
                                                  const TEntityRef& entity, int entityKind,
                                                  CListaCondicionantes& definitions)
{
    std::vector<TRequirementListRow> rows;
    for (int index = 0; index < keys.GetSize(); ++index) {
        const TVarKeyStruct& variable = *keys.GetVariable(index);
        const int found = definitions.FindByName(variable.GetKeyName());
        // Skipped variables make the rows fewer than the key set, so a row's position is not a
        // definition index; row.definition carries it.
        if (found < 0)
            continue;
        const TEntityRef holder = HolderOf(variable, entity, entityKind);
        if (holder.IsNull())
            continue;
        int numeric = 0;
        TRequirementListRow& row = rows.emplace_back();
        row.caption = Translate(variable.captionKey);
        row.value = keys.FormatValue(index, holder, numeric);
        row.definition = found;
        // From here on the type is a variable kind, not a RequirementType, so text limits for
        // these rows must be asked with catalogueKinds set.
        definitions[found]->type = static_cast<uint8_t>(variable.kind);
    }
    return rows;
}

bool IsRowEdited(const std::vector<uint32_t>& editedRows, int row)
{
    const auto word = static_cast<std::size_t>(row) / 32;
    // Row 37 is bit 5 of word 1. The sign test comes first, so a negative row never reaches the
    // shift, and rows past the last word count as not edited.
    return row >= 0 && word < editedRows.size() && (editedRows[word] >> (row % 32) & 1U) != 0;
}

void SaveAllVariables(const CVariablesKeys& keys, const TEntityRef& entity, int entityKind,
                      const std::vector<TRequirementListRow>& rows, int definitionCount,
                      const std::vector<uint32_t>* editedRows)
{
    if (editedRows == nullptr)
        return;
    // Variables left out when showing can make the rows fewer than the definitions, hence the
    // smaller of both counts.
    const int rowCount = std::min(definitionCount, static_cast<int>(rows.size()));
    for (int index = 0; index < keys.GetSize(); ++index) {
        const TVarKeyStruct& variable = *keys.GetVariable(index);
        const std::string caption = Translate(variable.captionKey);
        for (int row = 0; row < rowCount; ++row) {
            const TRequirementListRow& cells = rows[static_cast<std::size_t>(row)];
            if (cells.caption.empty() || cells.caption != caption || !IsRowEdited(*editedRows, row))
                continue;
            const TEntityRef holder = HolderOf(variable, entity, entityKind);
            if (!holder.IsNull()) {
                // The parser gets a copy, so the caller's rows stay as they are.
                std::string text = cells.value;
                keys.ParseValueText(index, text, holder);
            }
            // The first edited row with the caption settles the variable, even when it has no
            // holder.
            break;
        }
    }
}

int RequirementValueTextLimit(const CListaCondicionantes& definitions, int type,
                              bool catalogueKinds)
{
    // On the all-variables rows a kind code only looks like a requirement type: a float or a
    // text cut to nine characters would lose what the entity holds.
    if (catalogueKinds)
        return type == VAR_INT ? kNumericTextLimit : -1;
    if (IsNumericRequirementType(type))
        return kNumericTextLimit;
    // A list loaded without a width gives none: an edit box that takes nothing would lock the cell.
    if (type == REQ_TYPE_FREE_TEXT || type == REQ_TYPE_IN_LIST || type == REQ_TYPE_NOT_IN_LIST)
        return definitions.m_nMaxValueLength > 0 ? definitions.m_nMaxValueLength : -1;
    return -1;
}

std::string DefinitionTypeWord(int type)
{
    switch (type) {
    case REQ_TYPE_BOOL:
        return "BOOL";
    case REQ_TYPE_MORE_THAN:
        return "Greater than >";
    case REQ_TYPE_LESS_THAN:
        return "Less than <";
    case REQ_TYPE_EQUAL:
        return "Equal";
    case REQ_TYPE_MORE_PLUS:
        return "Greater than >+";
    // Free texts, list types and REQ_TYPE_NONE have no word and show an empty cell.
    default:
        return {};
    }
}

int DefinitionTypeOfListPosition(int position)
{
    // The order must follow kWizardTypeWords and differs from the enum: position 1 is "Less than
    // <", whose type is 3, and position 2 is "Greater than >", whose type is 2. A word added there
    // without a type here would map to 0, REQ_TYPE_NONE.
    static constexpr std::array<int, kWizardTypeWords.size()> kTypes{
        REQ_TYPE_BOOL, REQ_TYPE_LESS_THAN, REQ_TYPE_MORE_THAN, REQ_TYPE_EQUAL};
    if (position < 0 || position >= static_cast<int>(kTypes.size()))
        return -1;
    return kTypes[static_cast<std::size_t>(position)];
}

std::array<std::string, 3> DefinitionRowTexts(const CCondicionante& definition)
{
    return {definition.name, DefinitionTypeWord(definition.type),
            Translate(definition.weight == 0 ? "Yes" : "No")};
}

void StoreDefinitionRow(CCondicionante& definition, const std::string& name, int strictSelection,
                        int typeSelection)
{
    definition.name = trv::Left(name, kMaxDefinitionNameLength);
    // The selection is itself the weight: 0 is strict, and 1 replaces whatever penalty factor was
    // there. Other selections keep the weight.
    if (strictSelection == 0 || strictSelection == 1)
        definition.weight = strictSelection;
    const int type = DefinitionTypeOfListPosition(typeSelection);
    // REQ_TYPE_MORE_PLUS has a word but no list position, so such a definition keeps its type only
    // while the selection is outside the list.
    if (type >= 0)
        definition.type = static_cast<uint8_t>(type);
}
