#pragma once

#include <set>
#include <string>

class QMenu;

// What the configuration hides from the program's menus: command ids and item texts (as the
// items show them, translated). Every popup menu is cleaned with Apply before it is shown: the
// hidden items go, and so do the separators they would leave at the top, doubled or at the end.
// The application fills the one program-wide filter at start-up.
class CMenuFilter
{
  public:
    void HideCommand(int commandId) { m_hiddenCommands.insert(commandId); }
    void HideMenuText(const std::string& text) { m_hiddenTexts.insert(text); }
    const std::set<int>& HiddenCommands() const { return m_hiddenCommands; }
    const std::set<std::string>& HiddenTexts() const { return m_hiddenTexts; }
    // Forgets everything hidden.
    void Reset();

    // Cleans the menu and its submenus; nothing for a null menu.
    void Apply(QMenu* menu) const;
    // The steps of Apply, each over the submenus too.
    void RemoveHiddenCommands(QMenu* menu) const;
    void RemoveHiddenTexts(QMenu* menu) const;
    void RemoveExtraSeparators(QMenu* menu) const;
    void RemoveTrailingSeparator(QMenu* menu) const;

  private:
    std::set<int> m_hiddenCommands;
    std::set<std::string> m_hiddenTexts;
};

// The program-wide filter.
CMenuFilter& GetMenuFilter();
