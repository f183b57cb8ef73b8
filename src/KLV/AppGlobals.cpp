/*
 * Holds the company's alias and name and the command-line words as process-wide values behind one
 * mutex. Getters lock and return copies, so a caller's text stays valid when a setter runs on
 * another thread. GetCompanyInUse chooses between alias and name anew at each call, by whether
 * "Empresa.ini" is found in the program folder.
 */
#include "KLV/AppGlobals.h"

#include "platform/Path.h"
#include "platform/ProgramFolder.h"

#include <mutex>

namespace trv {

namespace {

std::mutex companyMutex;
std::string companyAlias;
std::string companyName;
std::vector<std::string> commandLineWords;

} // namespace

std::string GetCompanyAlias()
{
    std::lock_guard lock(companyMutex);
    return companyAlias;
}

void SetCompanyAlias(const std::string& alias)
{
    std::lock_guard lock(companyMutex);
    companyAlias = alias;
}

std::string GetCompanyName()
{
    std::lock_guard lock(companyMutex);
    return companyName;
}

void SetCompanyName(const std::string& name)
{
    std::lock_guard lock(companyMutex);
    companyName = name;
}

std::vector<std::string> GetCommandLineWords()
{
    std::lock_guard lock(companyMutex);
    return commandLineWords;
}

std::string GetCommandLineWord(std::size_t index)
{
    std::lock_guard lock(companyMutex);
    return index < commandLineWords.size() ? commandLineWords[index] : std::string();
}

void SetCommandLineWords(const std::vector<std::string>& words)
{
    std::lock_guard lock(companyMutex);
    commandLineWords = words;
}

bool HasCompanyFile()
{
    return !FindPathNoCase(JoinPath(GetProgramFolder(), "Empresa.ini")).empty();
}

std::string GetCompanyInUse()
{
    return HasCompanyFile() ? GetCompanyAlias() : GetCompanyName();
}

// Takes no lock of its own: the setters lock companyMutex, and a std::mutex cannot be locked twice
// by one thread.
void ResetAppGlobals()
{
    SetCompanyAlias(std::string());
    SetCompanyName(std::string());
    SetCommandLineWords({});
}

} // namespace trv
