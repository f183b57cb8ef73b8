#pragma once

#include "controls/DlgWait.h"

class CTrevantorDoc;

// The modeless window of every long operation on the GUI thread. While it is shown the
// document's timers hold one pause, so periodic work never starts in the middle of the
// operation; the pause goes back once, at the first of closing or destruction. Enter does
// nothing, and Escape on a cancel-locked dialog does nothing either: giving the pause back
// there would let the timers run while the operation goes on. While shown it is the installed
// progress of the long work.
class CDlgWaitTrevantor : public CDlgWait
{
  public:
    // `document` null: no timers to pause.
    explicit CDlgWaitTrevantor(CTrevantorDoc* document);
    ~CDlgWaitTrevantor() override;

    bool HoldsPause() const { return m_holdsPause; }

    void OnCancel() override;
    // Closes the window and gives the pause back.
    void DestroyWindow();

  protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void ReleasePause();

    CTrevantorDoc* m_document;
    bool m_holdsPause = false;
    trv::Progress* m_previousProgress = nullptr;
};
