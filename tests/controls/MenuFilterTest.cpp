/*
 * Builds menus from short strings, applies a menu filter to them and compares the result written
 * back in the same notation. Fill and Written are each other's inverse, so a case can be read as a
 * menu before and after.
 */
#include "controls/MenuFilter.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <vector>

namespace {

// Menus written as words: "Name=id" a command, "-" a separator, "Name{ ... }" a submenu.
void Fill(QMenu& menu, QStringList& words)
{
    // The word list is shared by the nested calls. A submenu's call returns at its "}", and the
    // outer call goes on with the word after it.
    while (!words.isEmpty()) {
        const QString word = words.takeFirst();
        if (word == "}")
            return;
        if (word == "-") {
            menu.addSeparator();
        } else if (word.endsWith('{')) {
            Fill(*menu.addMenu(word.chopped(1)), words);
        } else {
            const QStringList parts = word.split('=');
            // A name without "=id" gets command 0.
            menu.addAction(parts[0])->setProperty("commandId", parts.value(1).toInt());
        }
    }
}

QString Written(const QMenu& menu)
{
    QStringList words;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            words << "-";
        else if (action->menu() != nullptr)
            words << action->text() + "{" << Written(*action->menu()) << "}";
        else
            words << action->text() + "=" + action->property("commandId").toString();
    }
    // An empty submenu is written as an empty string; without this it would add a second blank
    // between "Sub{" and "}".
    words.removeAll(QString());
    return words.join(' ');
}

class MenuFilterTest : public ControlsTest
{
};

TEST_F(MenuFilterTest, HiddenItemsGoWithTheSeparatorsTheyLeave)
{
    struct Case
    {
        const char* menu;
        std::vector<int> commands;
        std::vector<const char*> texts;
        const char* expected;
    };
    // In the first case hiding B leaves two separators at the end, and both go. In the second no
    // item has id 9, but a hidden command is set, so the leading and the doubled separator still
    // go.
    const Case cases[] = {
        {"A=1 - B=2 -", {2}, {}, "A=1"},
        {"- A=1 - - B=2", {9}, {}, "A=1 - B=2"},
        {"A=1 Sub{ B=2 C=3 } D=4", {2, 3}, {}, "A=1 Sub{ } D=4"},
        // Without hidden commands only the hidden texts go; separators stay as designed.
        {"A=1 - - B=2 -", {}, {"A"}, "- - B=2 -"},
        {"A=1 - Sub{ B=2 - C=3 } - D=4", {}, {"Sub", "D"}, "A=1 - -"},
        {"X=5 - Sub{ Y=6 - Inner{ Z=7 - W=8 } - } -", {5, 7}, {"W"}, "Sub{ Y=6 - Inner{ } }"},
        // Command 0 (no command) is never hidden by id.
        {"A=0 B=2", {0}, {}, "A=0 B=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        CMenuFilter filter;
        for (int command : c.commands)
            filter.HideCommand(command);
        for (const char* text : c.texts)
            filter.HideMenuText(text);
        QMenu menu;
        QStringList words = QString(c.menu).split(' ');
        Fill(menu, words);
        filter.Apply(&menu);
        EXPECT_EQ(Written(menu), c.expected);
    }
    // A null menu must be accepted.
    CMenuFilter().Apply(nullptr);
}

TEST_F(MenuFilterTest, TheProgramWideFilterIsReset)
{
    GetMenuFilter().HideCommand(1);
    // If command 1 were still hidden, A and then the separator at the end would both go. The
    // filter is shared by the whole program, so the reset also keeps this test from affecting
    // others.
    GetMenuFilter().Reset();
    QMenu menu;
    QStringList words = QString("A=1 -").split(' ');
    Fill(menu, words);
    GetMenuFilter().Apply(&menu);
    EXPECT_EQ(Written(menu), "A=1 -");
}

} // namespace
