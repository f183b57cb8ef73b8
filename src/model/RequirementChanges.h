#pragma once

#include "model/Condicionantes.h"

#include <string>
#include <vector>

// The requirements wizard's bookkeeping, kept apart from its window: it edits a copy of the
// definitions, records every structural change in order, and tells the document where each
// definition that existed before went, so every entity's values can follow.

// Makes `target` an independent copy of `source`: the list owns its definitions.
void CopyDefinitions(const CListaCondicionantes& source, CListaCondicionantes& target);

// The accepted values typed one per line ("\n" or "\r\n"): each line without blanks at its ends;
// a final line break adds no value, an empty line between two others gives an empty value.
std::vector<std::string> SplitValueList(const std::string& text);

class CRequirementChanges
{
  public:
    // Forgets every change; `definitionCount` definitions exist before any.
    void Reset(int definitionCount);
    // A definition was appended to the working copy at `index`: records index + 1.
    void RecordAdded(int index);
    // Removes the definition at `index` from the working copy and records -(index + 1); false,
    // recording nothing, when the index is not a definition.
    bool RecordDeleted(CListaCondicionantes& working, int index);

    const std::vector<int>& Changes() const { return m_changes; }
    // For every definition that existed at the reset, its position after the changes, or -1
    // when it was deleted.
    std::vector<int> NewPositions() const;

  private:
    int m_initialCount = 0;
    std::vector<int> m_changes;
};
