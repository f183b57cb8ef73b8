#pragma once

#include <string>
#include <vector>

// The command line as the shell keeps it: at most ten words, a flag (given with a leading "/" or
// "-") stored with a leading "/", other words as typed.
class CPascalCommandLine
{
  public:
    static constexpr std::size_t kMostWords = 10;

    // One word, its leading "/" or "-" already removed when it is a flag.
    void ParseParam(const std::string& word, bool isFlag, bool isLast);
    // Every argument after the program's name, in order.
    void Parse(int argc, const char* const* argv);
    void Parse(const std::vector<std::string>& arguments);
    const std::vector<std::string>& Words() const { return m_words; }

  private:
    std::vector<std::string> m_words;
};
