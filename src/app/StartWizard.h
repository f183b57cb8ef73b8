#pragma once

#include "app/DlgWizard.h"
#include "document/ToolDialogs.h"

#include <vector>

class CTrevantorDoc;
class QWidget;

// Adds the steps of the document's start wizard: welcome and final pages are welcome pages with
// their own title; the final one's box posts its launch command. With the document, the date
// page sets the plan's date and the grid pages show and import its orders and pairs; without
// it they are plain pages with their title.
void AddStartWizardSteps(CDlgWizard& wizard, const std::vector<TWizardPage>& pages,
                         const CommandPoster& post, CTrevantorDoc* document = nullptr);

// The start wizard as the document runs it, over the main window.
class CStartWizardDialogs : public DocumentToolDialogs
{
  public:
    CStartWizardDialogs(QWidget* parent, CommandPoster post, CTrevantorDoc* document = nullptr);

    void RunWizard(const std::vector<TWizardPage>& pages) override;
    int WizardStep() const override;
    // The shown page refills when it is a grid page (after an import).
    void RefreshShownGridPage();

  private:
    QWidget* m_parent;
    CommandPoster m_post;
    CTrevantorDoc* m_document;
    CDlgWizard* m_running = nullptr;
};
