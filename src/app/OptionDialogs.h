#pragma once

#include "dialogs/DlgSetDate.h"
#include "dialogs/DlgStopOptions.h"

class CTrevantorDoc;
class QWidget;

// The option dialogs the document asks of a windowed program: the date choice and the finish
// options (the custom reports' period comes through the forms).
class COptionDialogs
{
  public:
    COptionDialogs(QWidget* frame, const CTrevantorDoc& document);
    COptionDialogs(const COptionDialogs&) = delete;
    COptionDialogs& operator=(const COptionDialogs&) = delete;

    CDlgSetDate* SetDate() { return &m_setDate; }
    CDlgStopOptions* StopOptions() { return &m_stopOptions; }

  private:
    CSetDateDialog m_setDate;
    CStopOptionsDialog m_stopOptions;
};
