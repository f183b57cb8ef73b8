// The wait window the reports' writing pass shows over the main window.

#include "app/DlgWaitTrevantor.h"
#include "app/MainFrm.h"

#include <QThread>

std::unique_ptr<trv::Progress> CMainFrame::OpenWaitDialog(const std::string& caption)
{
    if (QThread::currentThread() != thread())
        return nullptr;
    auto dialog = std::make_unique<CDlgWaitTrevantor>(&m_doc);
    if (!dialog->Create(this))
        return nullptr;
    dialog->SetText(caption);
    dialog->show();
    return dialog;
}
