#pragma once

#include <string>
#include <vector>

// The additional applications of the user menus file: section "ADDITIONAL_MENUS_FILES_APPS"
// lists "key=application" lines, "ADDITIONAL_MENUS_NAMES" their display names in the same order,
// and "<key>_CONFIG" when each runs by itself. Line i is command 63800 + i.

inline constexpr unsigned kFirstAdditionalMenuCommand = 63800;

// The user menus file: UserMenusFilePath when the shell set it, else the one "FileNames.ini"
// names beside the program (default "UserMenus.ini").
std::string UserMenusFile();

// The whole lines of a section of the user menus file, in file order; empty when it has none.
std::vector<std::string> ReadUserMenusSection(const std::string& section);

// The text before a line's first "=" (all of it without one), and the text after it.
std::string UserMenusLineKey(const std::string& line);
std::string UserMenusLineValue(const std::string& line);

// The "ADDITIONAL_MENUS_FILES_APPS" line of the command; false, after the message
// "ErrorNoFileAppForThisMenu", when the command is past the listed entries.
bool FindAdditionalMenuLine(unsigned command, std::string& line);

// Runs an additional application by its command. The shell installs its menus' handler, which
// fills the application's parameters from the plan.
class CAdditionalMenuHandler
{
  public:
    virtual ~CAdditionalMenuHandler() = default;
    virtual void OnAdditionalMenu(unsigned command) = 0;
};

// Until the shell's handler is there: starts the line's application without parameters, a
// relative one from the program folder, not waited for.
class CRunProgramMenuHandler : public CAdditionalMenuHandler
{
  public:
    void OnAdditionalMenu(unsigned command) override;
};
