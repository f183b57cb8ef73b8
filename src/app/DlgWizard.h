#pragma once

#include "controls/GeneralDlg.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGeneralTabCtrl;
class QEvent;

// Sends a command to the main window; it runs once the work that sent it is done.
using CommandPoster = std::function<void(unsigned id)>;

// A page of a title, a text and an optional check box: confirming the page with the box ticked
// posts the command to the main window. The wizard shows it first and last.
class CDlgWelcome : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 369;
    static constexpr int kTitleId = 1724;
    static constexpr int kDescriptionId = 1371;
    static constexpr int kOptionBoxId = 1383;
    static constexpr int kOptionLabelId = 1385;

    // The texts are translated already; an empty option shows no box.
    CDlgWelcome(std::string title, std::string description, std::string option, unsigned commandId,
                CommandPoster post, QWidget* parent = nullptr);

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string m_title;
    std::string m_description;
    std::string m_option;
    unsigned m_commandId;
    CommandPoster m_post;
};

// A frame of steps, each a page shown on the tab control with a title and a description above
// it, and Back and Next/Finish below. Next moves on only while the page reports itself complete
// (CanProceed); Finish on the last step closes the wizard with OK. The wizard owns its pages.
class CDlgWizard : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 365;
    static constexpr int kTitleId = 1375;
    static constexpr int kDescriptionId = 1189;
    static constexpr int kBackId = 9;
    static constexpr int kNextId = 13;
    static constexpr int kTabsId = 1261;
    static constexpr int kFrameId = 1736;

    explicit CDlgWizard(QWidget* parent = nullptr);
    ~CDlgWizard() override;

    // Adds a step before DoModal: the page, its title and description (translated; an empty
    // title hides both) and the margin, in pixels, on either side of the page.
    void AddStep(std::unique_ptr<CGeneralDlg> page, std::string title, std::string description,
                 int indent);

    int GetStepCount() const { return static_cast<int>(m_steps.size()); }
    int GetCurrentStep() const { return m_current; }
    CGeneralDlg* GetPage(int step) const;
    // The button Enter presses: Next, Back, or OK (1) while the page is incomplete.
    int GetDefaultId() const { return m_defaultId; }

    void OnOK() override;
    void GoBack() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;

  private:
    struct Step
    {
        std::unique_ptr<CGeneralDlg> page; // until the tab control takes it
        CGeneralDlg* shown = nullptr;
        std::string title;
        std::string description;
        int indent = 0;
    };

    void ShowStep(int step);
    void SetDefaultButton(bool wentBack);
    bool IsCurrentPageComplete() const;

    std::vector<Step> m_steps;
    CGeneralTabCtrl* m_tabs = nullptr;
    int m_current = 0;
    int m_defaultId = kNextId;
    bool m_busy = false;
};
