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
    CGeneralDlg::OnInitDialog();
    if (m_document != nullptr) {
        m_document->PauseAllTimers(true);
        m_holdsPause = true;
    }
    m_previousProgress = trv::InstallProgress(this);
    return true;
}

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

void CDlgWaitTrevantor::OnOK() {}

void CDlgWaitTrevantor::OnCancel()
{
    if (m_bCancelLocked != 0)
        return;
    CWaitDialogStandIn::OnCancel();
    ReleasePause();
}

bool CDlgWaitTrevantor::OnCommand(int id)
{
    if (id != kCancelButton)
        return CWaitDialogStandIn::OnCommand(id);
    // The button is the one way out of a locked dialog.
    m_bCancelLocked = 0;
    OnCancel();
    return true;
}

void CDlgWaitTrevantor::DestroyWindow()
{
    hide();
    ReleasePause();
}

void CDlgWaitTrevantor::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnCancel();
}

void CDlgWaitTrevantor::SetCaption(std::string_view caption)
{
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<int>(caption.size())));
}

void CDlgWaitTrevantor::SetPosition(long long position, long long total)
{
    if (total <= 0)
        return;
    const long long span = m_upper - m_lower;
    SetProgressPosition(static_cast<int>(position * span / total));
}
