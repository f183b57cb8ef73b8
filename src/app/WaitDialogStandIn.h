#pragma once

#include "controls/GeneralDlg.h"

class QProgressBar;

// What the wait dialog's base gives until the controls' own one lands: the template with its
// two text lines, the progress bar and the cancel button, the cancel-locked flag (0) and the
// running flag (1). Cancel closes the dialog and clears the running flag unless locked.
class CWaitDialogStandIn : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 166;
    static constexpr int kFirstLine = 1115;
    static constexpr int kSecondLine = 1270;
    static constexpr int kProgressBar = 1171;
    static constexpr int kCancelButton = 1173;

    CWaitDialogStandIn();

    int m_bCancelLocked = 0;
    int m_bRunning = 1;
    int m_lower = 0;
    int m_upper = 100;
    float m_fraction = 0.0f;

    void OnCancel() override;
    // The bar at position / (upper - lower), redrawn at once, then the waiting events handled.
    virtual void SetProgressPosition(int position);
    QProgressBar* ProgressBar() const;
};
