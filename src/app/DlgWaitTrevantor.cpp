/*
 * Ties the document's timer pause and the installed progress to the life of the wait window:
 * initialisation takes both, and cancelling, DestroyWindow or destruction hands them back through
 * ReleasePause.
 */
#include "app/DlgWaitTrevantor.h"

#include "document/TrevantorDoc.h"

#include <QCloseEvent>

CDlgWaitTrevantor::CDlgWaitTrevantor(CTrevantorDoc* document) : m_document(document) {}

CDlgWaitTrevantor::~CDlgWaitTrevantor()
{
    ReleasePause();
}

bool CDlgWaitTrevantor::OnInitDialog()
{
    CDlgWait::OnInitDialog();
    if (m_document != nullptr) {
        m_document->PauseAllTimers(true);
        m_holdsPause = true;
    }
    m_previousProgress = trv::InstallProgress(this);
    return true;
}

// May run several times. Without a document m_holdsPause stays false, so the null pointer is not
// used.
void CDlgWaitTrevantor::ReleasePause()
{
    // Only while it is still the installed one: a dialog shown later keeps its place.
    if (&trv::GetProgress() == this)
        trv::InstallProgress(m_previousProgress);
    if (!m_holdsPause)
        return;
    m_holdsPause = false;
    m_document->PauseAllTimers(false);
}

void CDlgWaitTrevantor::OnCancel()
{
    if (IsCancelLocked())
        return;
    CDlgWait::OnCancel();
    ReleasePause();
}

void CDlgWaitTrevantor::DestroyWindow()
{
    hide();
    ReleasePause();
}

void CDlgWaitTrevantor::closeEvent(QCloseEvent* event)
{
    // Closing goes through OnCancel instead, so a cancel-locked window stays open.
    event->ignore();
    OnCancel();
}
