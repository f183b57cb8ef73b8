/*
 * Supplies a plain Qt form for the wait dialog's template and the dialog's cancel and progress
 * behaviour. The constructor registers the form, and SetProgressPosition updates the bar and
 * handles waiting events, which is how a cancel gets through during long work.
 */
#include "app/WaitDialogStandIn.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void BuildWaitForm(QDialog& dialog)
{
    dialog.setWindowTitle("Waiting");
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLabel("CheckingOneNode", &dialog);
    // The control ids in decimal, such as "1171" for the bar, serve as object names.
    first->setObjectName(QString::number(CWaitDialogStandIn::kFirstLine));
    auto* second = new QLabel(&dialog);
    second->setObjectName(QString::number(CWaitDialogStandIn::kSecondLine));
    auto* bar = new QProgressBar(&dialog);
    bar->setObjectName(QString::number(CWaitDialogStandIn::kProgressBar));
    bar->setRange(0, 100);
    bar->setValue(0);
    auto* cancel = new QPushButton("ButtonCancel", &dialog);
    cancel->setObjectName(QString::number(CWaitDialogStandIn::kCancelButton));
    // Keeps Enter from pressing Cancel.
    cancel->setAutoDefault(false);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(bar);
    layout->addWidget(cancel);
}

} // namespace

CWaitDialogStandIn::CWaitDialogStandIn() : CGeneralDlg(kTemplateId)
{
    // The controls' own form replaces this one when it is registered after us.
    static const bool registered = [] {
        // Runs once per process; the probe is a throwaway dialog that shows whether the template
        // already has a form, which is then kept.
        QDialog probe;
        if (!BuildDialogForm(kTemplateId, probe))
            RegisterDialogForm(kTemplateId, BuildWaitForm);
        return true;
    }();
    (void)registered;
}

void CWaitDialogStandIn::OnCancel()
{
    if (m_bCancelLocked != 0)
        return;
    m_bRunning = 0;
    CGeneralDlg::OnCancel();
}

QProgressBar* CWaitDialogStandIn::ProgressBar() const
{
    return qobject_cast<QProgressBar*>(GetDlgItem(kProgressBar));
}

void CWaitDialogStandIn::SetProgressPosition(int position)
{
    const int span = m_upper - m_lower;
    m_fraction = span != 0 ? static_cast<float>(position) / static_cast<float>(span) : 0.0f;
    if (QProgressBar* bar = ProgressBar()) {
        // Adding 0.5 rounds: position 2 of 3 gives 66.7 and shows 67.
        bar->setValue(static_cast<int>(m_fraction * 100.0f + 0.5f));
        bar->repaint();
    }
    // OnCancel can run in here, so m_bRunning may be 0 afterwards.
    PumpPendingMessages();
}
