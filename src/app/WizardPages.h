#pragma once

#include "controls/GeneralDlg.h"
#include "dialogs/DlgSetDate.h"

class CTrevantorDoc;
class QShowEvent;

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

// A grid page of the start wizard (template 541): the orders, or the lorry-driver pairs, the
// plan holds, and the button that imports them from the company's source. Shown with the
// company's automatic load on (or no company file), it imports them by itself once per showing.
// The orders page is always complete; the resources page once there is a pair.
class CWizardGridPage : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 541;
    static constexpr int kGridId = 1025;
    static constexpr int kLoadId = 1612;

    enum class EKind
    {
        orders,
        resources,
    };

    CWizardGridPage(CTrevantorDoc& document, EKind kind, QWidget* parent = nullptr);

    bool CanProceed() override;
    bool OnCommand(int id) override;
    // Imports through the document's command, then shows what the plan holds.
    void Load();
    // The rows again from the plan's orders or pairs.
    void Refill();
    int GetItemCount() const;

  protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

  private:
    CTrevantorDoc& m_doc;
    EKind m_kind;
};

// The forms of the date page and the grid pages.
void RegisterWizardPageForms();
