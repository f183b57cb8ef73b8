#pragma once

#include "dialogs/DlgSetDate.h"
#include "dialogs/DlgStopOptions.h"
#include "dialogs/DlgWriteIfTrevantor.h"
#include "document/DocumentRunViews.h"

class CFetchConditionBuilder;
class CTrevantorDoc;
class QWidget;

// The option dialogs the document asks of a windowed program: the date choice, the finish
// options and the output condition, installed for the result generation while it lives (the
// custom reports' period comes through the forms).
class COptionDialogs
{
  public:
    COptionDialogs(QWidget* frame, const CTrevantorDoc& document);
    ~COptionDialogs();
    COptionDialogs(const COptionDialogs&) = delete;
    COptionDialogs& operator=(const COptionDialogs&) = delete;

    CDlgSetDate* SetDate() { return &m_setDate; }
    CDlgStopOptions* StopOptions() { return &m_stopOptions; }
    CFetchConditionBuilder* OutputCondition() { return &m_outputCondition; }
    // Runs the option dialog modally over the plan.
    void Show(TOptionsDialog dialog, CTrevantorDoc& document);

  private:
    QWidget* m_frame;
    CSetDateDialog m_setDate;
    CStopOptionsDialog m_stopOptions;
    CWriteIfConditionBuilder m_outputCondition;
    CFetchConditionBuilder* m_previousOutputCondition = nullptr;
};
