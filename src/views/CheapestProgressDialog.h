#pragma once

#include "controls/GeneralDlg.h"
#include "optimiser/CheapestInsertion.h"

#include <atomic>
#include <functional>

class CColorProgressBar;

// The cheapest insertion on screen: the orders placed, the time used of "CheapestTime", the
// "EndProcess" box that lets it run past that time, and Cancel. The window belongs to the GUI
// thread; the insertion's thread only queues updates to it and reads the box and Cancel back
// through atomics. It shows itself when an insertion starts and hides when it ends.
class CheapestProgressDialog : public CGeneralDlg, public ICheapestObserver
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 544;
    static constexpr int kOrdersBarId = 1632;
    static constexpr int kTimeBarId = 1633;
    static constexpr int kEndProcessId = 1634;
    static constexpr int kOrdersTextId = 1635;
    static constexpr int kTimeTextId = 1636;
    // The time bar spans this many seconds whatever the limit.
    static constexpr int kTimeBarSeconds = 300;

    explicit CheapestProgressDialog(QWidget* parent = nullptr);

    // From the insertion's thread.
    void OnStart(int count, int seconds) override;
    void OnProgress(int placed, double elapsedSeconds) override;
    void OnEnd() override;
    bool EndProcess() const override { return m_endProcess.load(); }
    bool Cancelled() const override { return m_cancelled.load(); }

    void OnCancel() override;
    CColorProgressBar* OrdersBar() const;
    CColorProgressBar* TimeBar() const;

  protected:
    bool OnCommand(int id) override;

  private:
    // On the GUI thread.
    void ShowStart(int count, int seconds, bool first);
    void ShowProgress(int placed, int seconds);
    void ShowEnd();
    // Queues the update to the window; on the GUI thread itself (the insertion then blocks its
    // event loop) the waiting events are handled too, so the window follows and Cancel works.
    void Deliver(std::function<void()> update);
    void SetText(int id, const std::string& text);

    int m_count = 0;
    int m_maximum = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_endProcess{false};
    std::atomic<bool> m_cancelled{false};
};

void BuildCheapestProgressForm(QDialog& dialog);
