#pragma once

// The dictionaries the program ships, as the tests of its texts read them.

#include "TestPaths.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace trv::test {

inline constexpr const char* kShippedDictionaries[] = {"English/Trevantor.eng",
                                                       "Español/Trevantor.esp"};

// The keys of one shipped dictionary ("English/Trevantor.eng"); false when it has no [Strings].
inline bool ShippedDictionaryKeys(const char* file, std::set<std::string>& keys)
{
    std::vector<std::string> entries;
    if (!trv::GetProfileSection("Strings", trv::test::ProgramDir() + "/Languages/" + file, entries))
        return false;
    for (const std::string& entry : entries)
        keys.insert(entry.substr(0, entry.find('=')));
    return true;
}

// The keys of every shipped dictionary.
inline std::set<std::string> ShippedDictionaryKeys()
{
    std::set<std::string> keys;
    for (const char* file : kShippedDictionaries)
        ShippedDictionaryKeys(file, keys);
    return keys;
}

// The key a text is looked up under: without the punctuation and blanks around it ("&Open...",
// "Orders:"), as the dictionary looks it up; empty for a text of punctuation only.
inline std::string DictionaryKeyCore(std::string_view text)
{
    auto isKeyCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    std::size_t start = 0;
    while (start < text.size() && !isKeyCharacter(text[start]))
        ++start;
    std::size_t end = text.size();
    while (end > start && !isKeyCharacter(text[end - 1]))
        --end;
    return std::string(text.substr(start, end - start));
}

// The words of a text, each without the punctuation around it.
inline std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \t\n\r", start), text.size());
        const std::string word = DictionaryKeyCore(text.substr(start, end - start));
        if (!word.empty())
            words.push_back(word);
        start = end + 1;
    }
    return words;
}

inline std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "<file>: <key>" for every key that a shipped dictionary has no line for (an empty text
// counts as present). A key is looked up as the dictionary looks it up, by its core
// ("ColorFor ..." under "ColorFor"); one of punctuation only is no key.
inline std::vector<std::string>
KeysMissingFromShippedDictionaries(const std::set<std::string>& keys)
{
    std::vector<std::string> missing;
    for (const char* file : kShippedDictionaries) {
        std::set<std::string> texts;
        if (!ShippedDictionaryKeys(file, texts)) {
            missing.push_back(std::string(file) + ": [Strings]");
            continue;
        }
        for (const std::string& key : keys) {
            const std::string core = DictionaryKeyCore(key);
            if (!core.empty() && !texts.count(core))
                missing.push_back(std::string(file) + ": " + key);
        }
    }
    return missing;
}

// "<file>: <key>" for every key written with its colon ("FindText:") whose text ends with one
// too: the colon the key keeps is added after the text, which would then show two.
inline std::vector<std::string> KeysShownWithTwoColons(const std::set<std::string>& keys)
{
    std::vector<std::string> doubled;
    for (const char* file : kShippedDictionaries) {
        std::vector<std::string> entries;
        trv::GetProfileSection("Strings", trv::test::ProgramDir() + "/Languages/" + file, entries);
        for (const std::string& entry : entries) {
            const std::size_t equals = entry.find('=');
            const std::string_view text = std::string_view(entry).substr(equals + 1);
            if (equals == std::string::npos || text.empty() || text.back() != ':')
                continue;
            if (keys.count(entry.substr(0, equals) + ":"))
                doubled.push_back(std::string(file) + ": " + entry.substr(0, equals));
        }
    }
    return doubled;
}

} // namespace trv::test
