#pragma once

#include "controls/GeneralDlg.h"
#include "dialogs/DlgSetDate.h"

class CTrevantorDoc;

// The start wizard's page of the planning date: the date window embedded, proposing the plan's
// day. Next stores the chosen day and days as the planning date does.
class CWizardDatePage : public CSetDateWindow
{
  public:
    explicit CWizardDatePage(CTrevantorDoc& document, QWidget* parent = nullptr);

    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    CTrevantorDoc& m_doc;
};

// The forms of the date page.
void RegisterWizardPageForms();
