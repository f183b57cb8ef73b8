#pragma once

#include "containers/SmartArray.h"
#include "model/Condicionantes.h"
#include "params/VariableAccess.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CVariablesKeys;

// What the requirements list control shows and saves, as texts: the conversions between an
// entity's requirement values, additional-information texts or catalogue variables and the cell
// texts of the list, and the wizard's rows of definitions. No widget is involved, so the rules
// are tested on their own.

// The texts of a row of values: the caption and the value; `definition` is the row's definition.
struct TRequirementListRow
{
    std::string caption;
    std::string value;
    int definition = -1;
};

// One row per definition: its name and, when the vector has slots, the text of slot i,
// otherwise text i of the texts (empty past their end).
std::vector<TRequirementListRow> ShowInformativeValues(const CListaCondicionantes& definitions,
                                                       const CSmartStringArray& texts,
                                                       const TRequirementValues& values);

// Stores the value cell of every definition (cells[i], empty past their end): into the texts
// when the vector has no slots, else into slot i. Texts and slots missing are never written
// past: the texts grow to one per definition, slots beyond the vector are left alone.
void SaveInformativeValues(const CListaCondicionantes& definitions,
                           const std::vector<std::string>& cells, CSmartStringArray& texts,
                           TRequirementValues& values);

// The integer a cell text stands for in a slot of a definition that holds no set: a list
// value's position (-1 when none is equal), 1 or 0 for Yes or anything else on a BOOL, else the
// value of the leading decimal digits (0 when there are none).
int RequirementValueOfText(const CCondicionante& definition, const std::string& text);

// The rows of every variable of the key set whose key names a definition of the list, in the
// key set's order, with the variable's value text; the matching definition takes the variable's
// kind. Variables without a holder object and those of order lines are left out.
std::vector<TRequirementListRow> ShowAllVariables(const CVariablesKeys& keys,
                                                  const TEntityRef& entity, int entityKind,
                                                  CListaCondicionantes& definitions);

// Edited-rows bit set of SaveAllVariables: bit i of word i / 32.
bool IsRowEdited(const std::vector<uint32_t>& editedRows, int row);

// Parses into the entity every variable whose caption is on an edited row among the first
// `definitionCount` rows; nothing without an edited-rows bit set.
void SaveAllVariables(const CVariablesKeys& keys, const TEntityRef& entity, int entityKind,
                      const std::vector<TRequirementListRow>& rows, int definitionCount,
                      const std::vector<uint32_t>* editedRows);

// The most characters a value cell's edit box takes for a definition of the type; -1 for no
// limit. With `catalogueKinds` the type is a variable kind of the all-variables rows.
int RequirementValueTextLimit(const CListaCondicionantes& definitions, int type,
                              bool catalogueKinds);

// ---- The wizard's rows of definitions --------------------------------------------------------

// The words of the wizard's type list, in list order.
inline constexpr std::array<const char*, 4> kWizardTypeWords{"BOOL", "Less than <",
                                                             "Greater than >", "Equal"};
// The type word of a definition type; empty for the types without one.
std::string DefinitionTypeWord(int type);
// The type that a position of the type list stands for; -1 outside the list.
int DefinitionTypeOfListPosition(int position);
// Name, type word and Yes (strict) or No.
std::array<std::string, 3> DefinitionRowTexts(const CCondicionante& definition);

// The longest definition name, in characters.
inline constexpr std::size_t kMaxDefinitionNameLength = 99;
// The name (cut to 99 characters), the weight from the strict list's selection (0 Yes, 1 No)
// and the type from the type list's selection; a selection of -1 leaves its field as it is.
void StoreDefinitionRow(CCondicionante& definition, const std::string& name, int strictSelection,
                        int typeSelection);
