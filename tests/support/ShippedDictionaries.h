#pragma once

// The dictionaries the program ships, as the tests of its texts read them.

#include "platform/Profile.h"

#include <set>
#include <string>
#include <vector>

namespace trv::test {

// "<file>: <key>" for every key that a shipped dictionary has no line for (an empty text
// counts as present).
inline std::vector<std::string>
KeysMissingFromShippedDictionaries(const std::set<std::string>& keys)
{
    std::vector<std::string> missing;
    for (const char* file : {"English/Trevantor.eng", "Español/Trevantor.esp"}) {
        std::vector<std::string> entries;
        if (!trv::GetProfileSection("Strings", std::string(TRV_PROGRAM_DIR) + "/Languages/" + file,
                                    entries)) {
            missing.push_back(std::string(file) + ": [Strings]");
            continue;
        }
        std::set<std::string> texts;
        for (const std::string& entry : entries)
            texts.insert(entry.substr(0, entry.find('=')));
        for (const std::string& key : keys)
            if (!texts.count(key))
                missing.push_back(std::string(file) + ": " + key);
    }
    return missing;
}

} // namespace trv::test
