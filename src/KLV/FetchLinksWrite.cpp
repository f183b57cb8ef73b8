// Linked definitions, the writing side: a value set on a linked field goes to the linked
// definition's output record together with the linking values of this record, so that the
// child's record can be found again by them.

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <memory>

namespace {

// Resolves a link in two stages: the linking values of this record are copied into a child CFetch
// opened for writing, then the value itself is set there. SaveLinkedField starts this, and
// SearchLinkingFieldValue supplies the linking values, walking on through further children when a
// linking field is itself a link. Both find children by definition name in m_mapChildIndex and
// fall back on CreateWriteChild. The child's m_bLinkSearched is the shared state: while it is 0
// the linked fields still have to be filled, and changing the link lists must set it back to 0.
constexpr const char* kWriteRequirementName = "REQUIREMENT_NAME";
constexpr const char* kWriteDefaultTail = "DEFAULT=";
constexpr int kMaxWriteLinkDepth = 16;

int CountLinkFields(const std::string& text)
{
    // The commas are counted, not the names: "A,B" gives 1 + 1 = 2, and "A," gives 2 as well.
    // Empty text needs its own case, as the sum would give 1.
    return text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), ',')) + 1;
}

} // namespace

// Returns the index of the new child in m_arrChildren, or -1 after tracing or reporting the
// reason. The caller has to look the name up first, because a second child under the same name
// would take over its entry in m_mapChildIndex.
int CFetch::CreateWriteChild(const std::string& name, const std::string& file,
                             const std::string& linking, const std::string& linked,
                             const char* method, const char* initFailedFormat)
{
    if (GetLinkDepth() >= kMaxWriteLinkDepth) {
        WriteTrace(__FILE_NAME__, __LINE__, method, 1, false, "%s: links nested too deep",
                   name.c_str());
        return -1;
    }
    // Counted before the child opens its target: a mismatch must not empty an existing file.
    if (CountLinkFields(linking) != CountLinkFields(linked)) {
        // The comparison builds a std::string so that the text is compared and not the address of
        // the literal.
        ReportLinkMismatch(method == std::string("CFetch::SaveLinkedField")
                               ? "SaveLinkedField, %s"
                               : "SearchLinkingFieldValue, %s",
                           method);
        return -1;
    }
    // The child stays local until Init succeeds, so a failed one is destroyed on return and leaves
    // no entry in m_arrChildren or m_mapChildIndex.
    auto child = std::make_unique<CFetch>(this, m_bDisabled);
    if (!child->Init(name, m_strDateArgument, m_strSchedulingRange, FETCH_MODE_WRITE, file, "", "",
                     1, nullptr, "", "", nullptr, 0, 1)) {
        WriteTrace(__FILE_NAME__, __LINE__, method, 1, false, initFailedFormat, name.c_str());
        return -1;
    }
    // The new child has no linking values yet; 0 makes the caller fill them before it relies on
    // the child's record.
    child->m_bLinkSearched = 0;
    child->SetLinkLists(linking, linked);
    m_arrChildren.push_back(std::move(child));
    const int index = static_cast<int>(m_arrChildren.size()) - 1;
    m_mapChildIndex[name] = index;
    return index;
}

// The field's line arrives already split: tail holds "definition,field" or a DEFAULT= text, while
// linking and linked hold the two field lists. On return, written is 1 once something was set in a
// child; it stays 0 for a value stored in this record, whether by DEFAULT= or by a self-link.
void CFetch::SaveLinkedField(const std::string& name, const std::string& value, std::string& tail,
                             const std::string& linking, const std::string& linked, int append,
                             const TFetchColumnType* columnType, int& written)
{
    written = 0;
    const bool requirementLink = linking.find(kWriteRequirementName) != std::string::npos;
    if (tail.starts_with(kWriteDefaultTail)) {
        StoreOutputValue(name, value, append, columnType);
        return;
    }
    // ExtractToken takes the token off the front of tail, so the order of the two calls matters:
    // "ORDERS,TOTAL" gives the definition ORDERS first and the field TOTAL second.
    const std::string definition = ExtractToken(tail, ",");
    const std::string field = ExtractToken(tail, ",");

    int index = -1;
    if (const auto found = m_mapChildIndex.find(definition); found != m_mapChildIndex.end()) {
        index = found->second;
        CFetch& child = *m_arrChildren[static_cast<std::size_t>(index)];
        // A requirement link is searched again on each call even with unchanged lists, since the
        // requirement name may differ and the child's record was emptied after the last write.
        if (requirementLink || !child.SameLinkFields(linking, linked)) {
            child.m_bLinkSearched = 0;
            if (!child.SetLinkLists(linking, linked)) {
                ReportLinkMismatch("SaveLinkedField, %s", "CFetch::SaveLinkedField");
                return;
            }
        }
    } else if (definition == m_strName) {
        // A self-link writes the field into this record; one naming its own field would
        // never end.
        if (field == name || m_nLinkWriteDepth > 0) {
            TRV_TRACE(1, "CFetch::SaveLinkedField", "SaveLinkedField, %s links to itself",
                      name.c_str());
            return;
        }
        // While the depth is above 0, a further self-link reached through SetField is refused by
        // the test above, which limits self-links to one step.
        ++m_nLinkWriteDepth;
        SetField(field, value, append, columnType, 0);
        --m_nLinkWriteDepth;
        return;
    } else {
        index = CreateWriteChild(definition, GetLinkFileName(definition), linking, linked,
                                 "CFetch::SaveLinkedField",
                                 "SaveLinkedField, pFetch->Init %s returned FALSE");
        if (index < 0)
            return;
    }

    // The reference is to the object the unique_ptr owns, not to the vector's slot, so it stays
    // valid when the searches below add children and m_arrChildren grows.
    CFetch& child = *m_arrChildren[static_cast<std::size_t>(index)];
    if (!child.m_bLinkSearched) {
        for (int position = 0; position < child.m_arrLinkingFields.GetSize(); ++position) {
            const std::string& linkingField = child.m_arrLinkingFields[position];
            // Starts at 1 because the requirement name is taken without a search, and because
            // SearchLinkingFieldValue leaves the flag untouched on some of its returns.
            int found = 1;
            const std::string linkingValue =
                linkingField == kWriteRequirementName
                    ? m_strRequirementName
                    : SearchLinkingFieldValue(linkingField, found, append, columnType);
            if (!found)
                return; // the child's record cannot be told apart: nothing of it is written
            if (child.SetField(child.m_arrLinkedFields[position], linkingValue, append, columnType,
                               0))
                written = 1;
        }
        // From here on, further fields for the same child skip the loop and join the record
        // already keyed. A requirement link leaves the flag at 0, as its record is written and
        // cleared below.
        if (!requirementLink)
            child.m_bLinkSearched = 1;
    }
    child.SetField(field, value, append, columnType, 0);
    written = 1;
    if (requirementLink) {
        // One record per requirement value, written at once; emptied so that the parent's
        // own WriteRecord does not write it a second time.
        child.WriteRecord(0, "");
        child.ClearRecord();
    }
}

// Finds the output value that the field called name has in this record. Its line comes from
// m_mapFields, or is the name itself when m_bSameFieldName is set; otherwise the user gets an
// error and found becomes 0. A plain place is read from m_arrOutValues, and a link is followed
// into a child by recursion.
std::string CFetch::SearchLinkingFieldValue(const std::string& name, int& found, int append,
                                            const TFetchColumnType* columnType)
{
    std::string line;
    if (const auto own = m_mapFields.find(name); own != m_mapFields.end())
        line = own->second;
    else if (m_bSameFieldName)
        line = name;
    else {
        const std::string message =
            TranslateFormat("FormatNotFound", name, m_strName, m_strDefinitionFile);
        trv::GetUserPrompt().ShowMessage("FormatNotFound", message, trv::MessageKind::Error);
        found = 0;
        TRV_TRACE(1, "CFetch::SearchLinkingFieldValue", "SearchLinkingFieldValue, %s",
                  message.c_str());
        return {};
    }

    // SplitSumField gets a copy, so that line is still whole for ProcessINILine further down.
    std::string sumLine = line;
    if (!SplitSumField(sumLine, name, "", append, columnType)) {
        std::string argument;
        int needsSource = 0;
        int computed = 0;
        EvaluateLine(name, argument, needsSource, computed, 0, nullptr);
        if (computed) {
            found = 0; // a linking field must be a place or a link
            return {};
        }
    }

    std::string source = line;
    std::string linking;
    std::string linked;
    if (!ProcessINILine(source, linking, linked)) {
        found = 0;
        return {};
    }
    if (source.empty() || source.starts_with(kWriteDefaultTail)) {
        found = 1;
        if (IsTextSourceKind(m_nKind)) {
            // Positions count from 1 and the array from 0: position 3 reads m_arrOutValues[2].
            // Position 0 gives -1 and, like a place past the end, returns an empty value with
            // found still 1.
            const int place = m_nPosition - 1;
            return place >= 0 && place < static_cast<int>(m_arrOutValues.size())
                       ? m_arrOutValues[static_cast<std::size_t>(place)]
                       : std::string();
        }
        if (m_nKind == FETCH_KIND_DATABASE) {
            // The column's index in m_arrOutColumns is also the index of its value. The values may
            // be fewer than the columns, hence the second bound below.
            const auto column =
                std::find(m_arrOutColumns.begin(), m_arrOutColumns.end(), m_strColumn);
            const std::size_t place = static_cast<std::size_t>(column - m_arrOutColumns.begin());
            return column != m_arrOutColumns.end() && place < m_arrOutValues.size()
                       ? m_arrOutValues[place]
                       : std::string();
        }
        return {};
    }
    // Links between output records are followed for database targets only.
    if (m_nKind != FETCH_KIND_DATABASE)
        return {};

    const std::string definition = ExtractToken(source, ",");
    const std::string field = ExtractToken(source, ",");
    int index = -1;
    if (const auto child = m_mapChildIndex.find(definition); child != m_mapChildIndex.end()) {
        index = child->second;
        CFetch& existing = *m_arrChildren[static_cast<std::size_t>(index)];
        // A child reached earlier through other link fields holds values for those, so new lists
        // force a new search.
        if (!existing.SameLinkFields(linking, linked)) {
            existing.m_bLinkSearched = 0;
            if (!existing.SetLinkLists(linking, linked)) {
                ReportLinkMismatch("SearchLinkingFieldValue, %s",
                                   "CFetch::SearchLinkingFieldValue");
                found = 0;
                return {};
            }
        }
    } else {
        // Unlike in SaveLinkedField, a definition that names itself gets a separate child here,
        // opened on the same m_strFile. The depth limit in CreateWriteChild ends a chain of such
        // children.
        index = CreateWriteChild(definition, definition == m_strName ? m_strFile : std::string(),
                                 linking, linked, "CFetch::SearchLinkingFieldValue",
                                 "SearchLinkingFieldValue, pFetch->Init %s returned FALSE");
        if (index < 0) {
            found = 0;
            return {};
        }
    }

    CFetch& child = *m_arrChildren[static_cast<std::size_t>(index)];
    // Fills the linked fields with values looked up in this record. If one is not found, the flag
    // stays 0 and the next call starts the loop again.
    if (!child.m_bLinkSearched) {
        for (int position = 0; position < child.m_arrLinkingFields.GetSize(); ++position) {
            const std::string value = SearchLinkingFieldValue(child.m_arrLinkingFields[position],
                                                              found, append, columnType);
            if (!found)
                return {};
            child.SetField(child.m_arrLinkedFields[position], value, append, columnType, 0);
        }
        child.m_bLinkSearched = 1;
    }
    // The child resolves field with its own definition, so a field that is again a link goes one
    // level deeper, and found carries the result back up through the levels.
    return child.SearchLinkingFieldValue(field, found, append, columnType);
}
