/*
 * Copies definition lists, splits value texts into lines, and journals additions to and deletions
 * from a working list. Each entry is a signed position in the list as it stood at that moment, so
 * replaying them in order tells where each initial definition went.
 */
#include "model/RequirementChanges.h"

#include <algorithm>

void CopyDefinitions(const CListaCondicionantes& source, CListaCondicionantes& target)
{
    // The target is emptied before the source is read, so the two must be different lists.
    target.SetSize(0);
    for (const CCondicionante* definition : source)
        *target.NewElement() = *definition;
    target.m_nMaxValueLength = source.m_nMaxValueLength;
    target.m_strCaption = source.m_strCaption;
}

namespace {

std::string WithoutEndBlanks(const std::string& line)
{
    constexpr const char* kBlanks = " \t\r";
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

} // namespace

std::vector<std::string> SplitValueList(const std::string& text)
{
    std::vector<std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Without a final newline the last value runs to the text's end; a trailing newline adds
        // no empty value.
        values.push_back(WithoutEndBlanks(text.substr(start, end - start)));
        start = end + 1;
    }
    return values;
}

void CRequirementChanges::Reset(int definitionCount)
{
    m_initialCount = definitionCount;
    m_changes.clear();
}

void CRequirementChanges::RecordAdded(int index)
{
    // One-based, so that index 0 can carry a sign: adding there records 1, deleting there -1.
    m_changes.push_back(index + 1);
}

bool CRequirementChanges::RecordDeleted(CListaCondicionantes& working, int index)
{
    if (index < 0 || index >= working.GetSize())
        return false;
    m_changes.push_back(-(index + 1));
    working.RemoveAt(index);
    return true;
}

std::vector<int> CRequirementChanges::NewPositions() const
{
    std::vector<int> positions(static_cast<std::size_t>(std::max(m_initialCount, 0)));
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<int>(i);
    for (const int change : m_changes) {
        const int index = change > 0 ? change - 1 : -change - 1;
        // From 0, 1, 2, deleting index 1 gives 0, -1, 1; adding at 0 then gives 1, -1, 2.
        for (int& position : positions) {
            if (position < index)
                continue;
            if (change > 0)
                ++position;
            else
                position = position == index ? -1 : position - 1;
        }
    }
    return positions;
}
