/*
 * Turns byte counts of a download into a text and a bar that advance in steps of kStepKb.
 * OnProgress does all the work: its first call fixes the total, and later calls catch up with the
 * steps passed.
 */
#include "dialogs/DlgDescarga.h"

#include "controls/FormPlacement.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace {

QProgressBar* DownloadBar(const CGeneralDlg& window)
{
    return qobject_cast<QProgressBar*>(window.GetDlgItem(CDlgDescarga::kBarId));
}

} // namespace

void BuildDownloadForm(QDialog& dialog)
{
    dialog.setWindowTitle("DialogoDescarga");
    auto* bar = Placed(dialog, CDlgDescarga::kBarId, QRect(12, 12, 276, 18), new QProgressBar);
    bar->setTextVisible(false);
    // A range of 0 to 0 makes Qt show a busy bar until the first progress call sets the real one.
    bar->setRange(0, 0);
    Placed(dialog, CDlgDescarga::kTextId, QRect(12, 36, 276, 18),
           new QLabel(QStringLiteral("0/0KB")));
    dialog.resize(300, 64);
}

CDlgDescarga::CDlgDescarga(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

void CDlgDescarga::OnProgress(std::uint64_t received, std::uint64_t total)
{
    const std::uint64_t kilobytes = received / 1024;
    if (!m_started) {
        m_started = true;
        // Taken from the first call only; a different total in later calls is ignored.
        m_totalKb = total / 1024;
        if (QProgressBar* bar = DownloadBar(*this)) {
            bar->setRange(0, static_cast<int>(m_totalKb));
            bar->setValue(0);
        }
        ShowKilobytes(0);
    }
    // Every multiple of 100 passed since the last call, however large the pieces read.
    while (m_shownKb + kStepKb <= kilobytes) {
        // With 250 KB received in one piece, this shows 100 and then 200; the other 50 wait until
        // 300 is reached.
        m_shownKb += kStepKb;
        ShowKilobytes(m_shownKb);
        if (QProgressBar* bar = DownloadBar(*this))
            bar->setValue(static_cast<int>(std::min<std::uint64_t>(m_shownKb, m_totalKb)));
    }
    // Lets the window repaint while the download holds this thread; other pending events are
    // handled here too.
    QCoreApplication::processEvents();
}

void CDlgDescarga::ShowKilobytes(std::uint64_t kilobytes)
{
    if (auto* text = qobject_cast<QLabel*>(GetDlgItem(kTextId)))
        text->setText(QString::fromStdString(
            trv::FormatC("%llu/%llu KB", static_cast<unsigned long long>(kilobytes),
                         static_cast<unsigned long long>(m_totalKb))));
}
