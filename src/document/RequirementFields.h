#pragma once

#include <string>
#include <vector>

class CListaCondicionantes;
class TRequirementValues;

// The requirement fields of the plan's own definitions "INT_ORDERS" and "INT_RESOURCES": lines
// "name=column" of a definition's section in the definitions file. The shared field sections a
// definition pulls in with INCLUDE_SECTION also serve other definitions, so they are read,
// never written: new fields go to the definition's own section.

// The highest column among the lines of the definition's own section and of its included
// section; -1 when there is none. Sections are read whole.
int MaxDefinitionColumn(const std::string& definition, const std::string& file);

// Every line of the section whose column is greater than `column` moves down by one.
bool ShiftDefinitionColumns(const std::string& section, int column, const std::string& file);

// Removes the field from both definitions' own sections, the own columns above it moving down
// by one. False when the file could not be written.
bool RemoveDefinitionField(const std::string& key, const std::string& file);

// Each requirement of `definitions` whose name is none of `names` and that neither definition
// already has becomes a field of both, after that definition's highest column.
bool AddMissingRequirementFields(const std::vector<std::string>& names,
                                 const CListaCondicionantes& definitions, const std::string& file);

// The values of the requirements as they were before the wizard, brought to the new list:
// `newPositions[i]` is the new slot of old slot i, -1 when that requirement was removed.
void MoveRequirementValues(TRequirementValues& values, const std::vector<int>& newPositions,
                           int newCount);
