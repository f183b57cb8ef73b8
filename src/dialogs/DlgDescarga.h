#pragma once

#include "controls/GeneralDlg.h"

#include <cstdint>

// The small window that follows a package's download: "received/total KB" and a bar that
// steps by 100 KB. It is fed by the download's progress, on the thread that shows it.
class CDlgDescarga : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 701;
    static constexpr int kBarId = 2119;
    static constexpr int kTextId = 2120;
    static constexpr std::uint64_t kStepKb = 100;

    explicit CDlgDescarga(QWidget* parent = nullptr);

    // Bytes received so far of `total` (0 when unknown). The text and the bar change when the
    // received kilobytes reach another multiple of 100; the first call sets the range.
    void OnProgress(std::uint64_t received, std::uint64_t total);

  private:
    void ShowKilobytes(std::uint64_t kilobytes);

    bool m_started = false;
    std::uint64_t m_totalKb = 0;
    std::uint64_t m_shownKb = 0;
};

class QDialog;
// The download window's form (registered with the update question's).
void BuildDownloadForm(QDialog& dialog);
