/*
 * Stores the program's arguments as words, both Parse overloads feeding ParseParam, which appends,
 * so repeated calls share the limit of ten.
 */
#include "app/CommandLine.h"

#include <algorithm>

void CPascalCommandLine::ParseParam(const std::string& word, bool isFlag, bool /*isLast*/)
{
    if (m_words.size() >= kMostWords)
        return;
    m_words.push_back(isFlag ? "/" + word : word);
}

void CPascalCommandLine::Parse(int argc, const char* const* argv)
{
    // With argc 0 the start offset is 0 as well, which keeps the range valid and empty.
    Parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

void CPascalCommandLine::Parse(const std::vector<std::string>& arguments)
{
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const bool isFlag = argument.starts_with('/') || argument.starts_with('-');
        ParseParam(isFlag ? argument.substr(1) : argument, isFlag, index + 1 == arguments.size());
    }
}
