#pragma once

#include <span>
#include <string>
#include <string_view>

// The planning commands of the ribbon and the menus, which the plan document answers: their ids,
// ribbon names and the update rules every such command follows. Handlers are added by the
// operations that implement them; the table is data so that a command's id, name and rules are
// read in one place.

// Update rules; a command may combine them.
enum TCommandRule : unsigned
{
    kCommandRuleNone = 0,
    // Enabled only while an engine exists.
    kCommandRuleEngine = 1,
    // Enabled only while no engine exists.
    kCommandRuleNoEngine = 2,
    // Ticked while its window is shown.
    kCommandRuleTickedWhileShown = 4,
};

// The windows a command may be ticked for.
enum class TDocumentWindow
{
    none,
    statistics,
    search,
    legend,
    tripInfo,
};

struct TDocumentCommand
{
    unsigned id = 0;
    // The last id of a range of ids sharing the entry; `id` for a single command.
    unsigned lastId = 0;
    // The ribbon's name of the command; empty when it has none.
    std::string_view ribbonName;
    // The operation traced when it runs; empty where no single operation answers it.
    std::string_view handlerName;
    unsigned rules = kCommandRuleNone;
    TDocumentWindow window = TDocumentWindow::none;
};

// Every command of the document, ids rising.
std::span<const TDocumentCommand> DocumentCommands();

// The position in DocumentCommands() of the entry answering `id`, or -1.
int FindDocumentCommand(unsigned id);

// Whether a command may run and is ticked.
struct TCommandUi
{
    bool enabled = false;
    bool checked = false;
    // The command's text where its update sets one; empty keeps the ribbon's own.
    std::string text = {};

    bool operator==(const TCommandUi&) const = default;
};

// Posts the command to the plan document; safe from any thread. Its handler runs once on the GUI
// thread when the posted calls are run (no document by then: only traced).
void PostCommand(unsigned id);

// The state the command's rules give, for a command that has a handler.
TCommandUi ApplyCommandRules(const TDocumentCommand& command, bool engineExists, bool windowShown);
