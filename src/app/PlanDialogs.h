#pragma once

#include "views/DlgChooseAssign.h"
#include "views/DlgFixOrderTimes.h"
#include "views/DlgNonPossible.h"

#include <memory>

class CheapestProgressDialog;
class CTrevantorDoc;
class ICheapestObserver;
class QWidget;

// The plan views' dialogs of a windowed program: the assignment chooser and the fixed times the
// document asks for, the insertion's progress (the observer of every insertion) and the list of
// orders that cannot be scheduled (the model's non-possible dialog). Both installations are
// undone when it goes.
class CPlanDialogs
{
  public:
    // editors may be null while no entity editor opens orders.
    CPlanDialogs(QWidget* frame, CTrevantorDoc& document, EntityEditors* editors = nullptr);
    ~CPlanDialogs();
    CPlanDialogs(const CPlanDialogs&) = delete;
    CPlanDialogs& operator=(const CPlanDialogs&) = delete;

    AssignmentChooser* Chooser() { return &m_chooser; }
    CDlgFixOrderTimes* FixOrderTimes() { return &m_fixOrderTimes; }
    CheapestProgressDialog& InsertionProgress() { return *m_progress; }
    CNonPossibleDialog* NonPossible() { return &m_nonPossible; }

  private:
    CAssignmentChooserDialog m_chooser;
    CFixOrderTimesDialog m_fixOrderTimes;
    CNonPossibleOrdersDialog m_nonPossible;
    std::unique_ptr<CheapestProgressDialog> m_progress;
    ICheapestObserver* m_previousObserver = nullptr;
    CNonPossibleDialog* m_previousNonPossible = nullptr;
};
