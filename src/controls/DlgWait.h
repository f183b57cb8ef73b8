#pragma once

#include "controls/GeneralDlg.h"
#include "platform/Progress.h"

#include <atomic>

class CColorProgressBar;

// The modeless wait dialog of long work: two text lines, a colour bar and a Cancel button. It is
// the windowed trv::Progress: the work (on the GUI thread or a worker) reports through it, and
// reads the Cancel button through IsCancelled. Calls from other threads are queued to the GUI
// thread; only the GUI thread touches the widgets.
class CDlgWait : public CGeneralDlg, public trv::Progress
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 166;
    static constexpr int kTextId = 1115;
    static constexpr int kDetailId = 1270;
    static constexpr int kBarId = 1171;
    static constexpr int kCancelButtonId = 1173;
    // The progress percentage a worker sends; it keeps its number as the queued call's.
    static constexpr unsigned kProgressMessage = 0x8001;

    explicit CDlgWait(QWidget* parent = nullptr, unsigned templateId = kTemplateId);

    // trv::Progress, callable from any thread. The caption goes to the first text line; the
    // position moves the bar by its percentage of the total.
    void SetCaption(std::string_view caption) override;
    void SetPosition(long long position, long long total) override;
    bool IsCancelled() const override { return !m_running.load(); }

    // The person's Cancel: cleared by the Cancel button or Escape (unless locked).
    bool IsRunning() const { return m_running.load(); }
    // While locked, Escape does not close the dialog; the Cancel button still does.
    void SetCancelLocked(bool locked) { m_cancelLocked = locked; }
    bool IsCancelLocked() const { return m_cancelLocked; }

    void SetText(const std::string& text);
    void SetDetail(const std::string& text);
    CColorProgressBar* GetBar() const;

    // Enter never closes the wait dialog.
    void OnOK() override {}
    void OnCancel() override;
    bool OnCommand(int id) override;

    virtual void OnCancelButton();
    // The bar's fraction := position over the bar's range. GUI thread only.
    virtual void OnProgress(long long position);

  private:
    // Runs `message` on the GUI thread: now when called there, else queued.
    void PostMessage(unsigned message, long long wParam);
    void Dispatch(unsigned message, long long wParam);
    bool OnGuiThread() const;

    bool m_cancelLocked = false;
    std::atomic<bool> m_running{true};
    // The last percentage sent from another thread: equal ones are not queued again.
    std::atomic<long long> m_lastPosted{-1};
};

// The form of the wait dialog (template 166).
void BuildWaitForm(QDialog& dialog);
