/*
 * Strips hidden commands and texts from a menu tree and then tidies the separators left behind.
 * Each step walks the submenus by calling itself with the action's menu, which is null for a plain
 * item and ends the descent. The steps change the menu for good, while the filter itself stays
 * unchanged.
 */
#include "controls/MenuFilter.h"

#include <QAction>
#include <QMenu>

namespace {

int CommandIdOf(const QAction* action)
{
    bool isNumber = false;
    // An action without the property, or with one that is no number, gives 0, which
    // RemoveHiddenCommands never matches.
    const int id = action->property("commandId").toInt(&isNumber);
    return isNumber ? id : 0;
}

// Removes the action from the menu and frees it when the menu owns it.
void Remove(QMenu* menu, QAction* action)
{
    // A submenu's own action has the submenu as its parent, so it is only taken out here and not
    // deleted.
    menu->removeAction(action);
    if (action->parent() == menu)
        delete action;
}

} // namespace

void CMenuFilter::Reset()
{
    m_hiddenCommands.clear();
    m_hiddenTexts.clear();
}

void CMenuFilter::Apply(QMenu* menu) const
{
    if (menu == nullptr)
        return;
    RemoveHiddenCommands(menu);
    RemoveHiddenTexts(menu);
    // Without hidden commands the separators are as the menu was designed.
    if (m_hiddenCommands.empty())
        return;
    // This must precede the trailing step, which takes away just one separator per menu.
    // Separator, Open, separator, separator becomes Open, separator here, and then Open.
    RemoveExtraSeparators(menu);
    RemoveTrailingSeparator(menu);
}

void CMenuFilter::RemoveHiddenCommands(QMenu* menu) const
{
    if (menu == nullptr || m_hiddenCommands.empty())
        return;
    // The list is a copy, so removing actions does not disturb the loop.
    for (QAction* action : menu->actions()) {
        const int id = CommandIdOf(action);
        if (id > 0 && m_hiddenCommands.contains(id))
            Remove(menu, action);
        else
            RemoveHiddenCommands(action->menu());
    }
}

void CMenuFilter::RemoveHiddenTexts(QMenu* menu) const
{
    if (menu == nullptr || m_hiddenTexts.empty())
        return;
    for (QAction* action : menu->actions()) {
        // The whole text must match, including any mnemonic sign: "E&xit" is not hidden by "Exit".
        if (!action->isSeparator() && m_hiddenTexts.contains(action->text().toStdString()))
            Remove(menu, action);
        else
            RemoveHiddenTexts(action->menu());
    }
}

void CMenuFilter::RemoveExtraSeparators(QMenu* menu) const
{
    if (menu == nullptr)
        return;
    bool previousIsSeparator = true; // a separator at the top goes too
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && previousIsSeparator) {
            Remove(menu, action);
            continue;
        }
        previousIsSeparator = action->isSeparator();
        RemoveExtraSeparators(action->menu());
    }
}

void CMenuFilter::RemoveTrailingSeparator(QMenu* menu) const
{
    if (menu == nullptr)
        return;
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions)
        RemoveTrailingSeparator(action->menu());
    if (!actions.isEmpty() && actions.back()->isSeparator())
        Remove(menu, actions.back());
}

CMenuFilter& GetMenuFilter()
{
    // Built on the first call; all callers share this one object.
    static CMenuFilter filter;
    return filter;
}
