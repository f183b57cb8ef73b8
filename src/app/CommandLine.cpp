#include "app/CommandLine.h"

void CPascalCommandLine::ParseParam(const std::string& word, bool isFlag, bool /*isLast*/)
{
    if (m_words.size() >= kMostWords)
        return;
    m_words.push_back(isFlag ? "/" + word : word);
}

void CPascalCommandLine::Parse(int argc, const char* const* argv)
{
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool isFlag = argument.starts_with('/') || argument.starts_with('-');
        ParseParam(isFlag ? argument.substr(1) : argument, isFlag, index + 1 == argc);
    }
}
