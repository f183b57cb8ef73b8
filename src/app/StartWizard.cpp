#include "app/StartWizard.h"

#include <memory>

void AddStartWizardSteps(CDlgWizard& wizard, const std::vector<TWizardPage>& pages,
                         const CommandPoster& post)
{
    for (const TWizardPage& page : pages) {
        switch (page.page) {
        case TWizardPageId::welcome:
            wizard.AddStep(
                std::make_unique<CDlgWelcome>(page.caption, page.text, std::string(), 0, post), {},
                {}, 0);
            break;
        case TWizardPageId::finish:
            // The record's caption is the box's text; its text and note the page's.
            wizard.AddStep(std::make_unique<CDlgWelcome>(page.text, page.note, page.caption,
                                                         page.launchCommand, post),
                           {}, {}, 0);
            break;
        default:
            wizard.AddStep(
                std::make_unique<CDlgWelcome>(page.caption, std::string(), std::string(), 0, post),
                page.caption, page.text, 0);
            break;
        }
    }
}

CStartWizardDialogs::CStartWizardDialogs(QWidget* parent, CommandPoster post)
    : m_parent(parent), m_post(std::move(post))
{
}

void CStartWizardDialogs::RunWizard(const std::vector<TWizardPage>& pages)
{
    CDlgWizard wizard(m_parent);
    AddStartWizardSteps(wizard, pages, m_post);
    m_running = &wizard;
    wizard.DoModal();
    m_running = nullptr;
}

int CStartWizardDialogs::WizardStep() const
{
    return m_running != nullptr ? m_running->GetCurrentStep() : -1;
}
