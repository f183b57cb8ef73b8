#pragma once

#include "dialogs/DlgSetDate.h"

class CTrevantorDoc;
class QWidget;

// The option dialogs the document asks of a windowed program: the date choice (the custom
// reports' period comes through the forms).
class COptionDialogs
{
  public:
    COptionDialogs(QWidget* frame, const CTrevantorDoc& document);
    COptionDialogs(const COptionDialogs&) = delete;
    COptionDialogs& operator=(const COptionDialogs&) = delete;

    CDlgSetDate* SetDate() { return &m_setDate; }

  private:
    CSetDateDialog m_setDate;
};
