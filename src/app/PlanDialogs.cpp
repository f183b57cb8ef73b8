/*
 * Builds the plan views' dialogs on one frame and hooks two of them into program-wide slots: the
 * progress dialog as insertion observer, the non-possible list as the model's dialog. Both former
 * values are kept and put back on destruction.
 */
#include "app/PlanDialogs.h"

#include "model/ModelContext.h"
#include "views/CheapestProgressDialog.h"
#include "views/PlanDialogForms.h"

CPlanDialogs::CPlanDialogs(QWidget* frame, CTrevantorDoc& document, EntityEditors* editors)
    : m_chooser(frame), m_fixOrderTimes(frame), m_nonPossible(&document, editors, frame),
      m_progress(std::make_unique<CheapestProgressDialog>(frame))
{
    RegisterPlanDialogForms();
    m_previousObserver = InstallCheapestObserver(m_progress.get());
    m_previousNonPossible = ModelContext().nonPossibleDialog;
    ModelContext().nonPossibleDialog = &m_nonPossible;
}

CPlanDialogs::~CPlanDialogs()
{
    // Only while still installed: a later installation keeps its place.
    ICheapestObserver* current = InstallCheapestObserver(m_previousObserver);
    // Installing returns the observer in place, so the swap above is also the query; another
    // object's observer goes straight back in.
    if (current != m_progress.get())
        InstallCheapestObserver(current);
    if (ModelContext().nonPossibleDialog == &m_nonPossible)
        ModelContext().nonPossibleDialog = m_previousNonPossible;
}
