#pragma once

#include "document/DocumentCommands.h"

#include <optional>
#include <string>
#include <vector>

// The pages of the start wizard, in the order the wizard shows them.
enum class TWizardPageId
{
    welcome,
    schedulingDate,
    orders,
    resources,
    finish,
};

// One page record of the start wizard: the texts are translated; the kind and the flag word
// are the wizard's (1 and 8 for the date page, 3 for the grid pages, else 0).
struct TWizardPage
{
    TWizardPageId page = TWizardPageId::welcome;
    std::string caption;
    std::string text;
    // The final page's third text; empty on the others.
    std::string note;
    int kind = 0;
    unsigned flags = 0;
    // The grid of a grid page (1 orders, 3 resources), -1 on the others.
    int gridKind = -1;
    // The command the final page launches, 0 on the others.
    unsigned launchCommand = 0;
};

// The option dialogs, tool windows and wizards the document's tool commands open. The option
// dialogs, the shell's wizard and the reports supply them; every call has the headless answer
// as its default (a dialog cancelled, a window never shown).
class DocumentToolDialogs
{
  public:
    virtual ~DocumentToolDialogs() = default;

    // The user parameters (page container template 540), modal; true on OK.
    virtual bool UserParametersDialog() { return false; }
    // The environment options (template 540), modal, on `startPage` with the columns page's
    // dialog row `presetRow` selected (-1 none); true on OK.
    virtual bool EnvironmentOptionsDialog(int /*startPage*/, int /*presetRow*/) { return false; }
    // The language dialog (template 353): the chosen language, none when cancelled.
    virtual std::optional<std::string> LanguageDialog() { return std::nullopt; }

    // The tool windows: trip information, statistics, search (template 345) and legend
    // (template 169). Showing makes the window the first time and brings it to the front.
    virtual bool IsToolWindowShown(TDocumentWindow /*window*/) const { return false; }
    virtual void ShowToolWindow(TDocumentWindow /*window*/, bool /*show*/) {}

    // The start wizard over `pages`, modal.
    virtual void RunWizard(const std::vector<TWizardPage>& /*pages*/) {}
    // The wizard's page shown, -1 when none.
    virtual int WizardStep() const { return -1; }

    // The requirements wizard (template 305), modal. On OK, for every requirement position
    // before it, the new position of that requirement, -1 when it was removed; none when
    // cancelled. The wizard has stored the new definitions when it answers.
    virtual std::optional<std::vector<int>> RequirementsWizard() { return std::nullopt; }

    // The wait dialog of long tool work (template 166).
    virtual void ShowWaitDialog(bool /*show*/) {}
};
