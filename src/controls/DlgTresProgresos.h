#pragma once

#include "KLV/Utils.h"
#include "controls/GeneralDlg.h"

#include <string>

class CColorProgressBar;
class CGeneralListCtrl;
class QEventLoop;

// The modeless dialog of work in three levels: three labelled bars, a log list that folds away,
// and a Cancel button that becomes Close once the work is done (WaitForClose). The caller does
// the work on the GUI thread, steps the bars and reads IsCancelled between units of work.
class CDlgTresProgresos : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 680;
    static constexpr int kLabel1Id = 2114;
    static constexpr int kLabel2Id = 2115;
    static constexpr int kLabel3Id = 2116;
    static constexpr int kBar1Id = 2112;
    static constexpr int kBar2Id = 1171;
    static constexpr int kBar3Id = 2117;
    static constexpr int kCancelButtonId = 1173;
    static constexpr int kLogListId = 1932;
    static constexpr int kDetailsButtonId = 2019;
    static constexpr int kLogTopMarkerId = 2118;
    static constexpr int kLogBottomMarkerId = 2119;

    explicit CDlgTresProgresos(QWidget* parent = nullptr);
    ~CDlgTresProgresos() override;

    // Bar n counts `count` steps (at least 1) under the caption, shown untranslated.
    void SetBarTask1(short count, const std::string& caption) { SetBarTask(1, count, caption); }
    void SetBarTask2(short count, const std::string& caption) { SetBarTask(2, count, caption); }
    void SetBarTask3(short count, const std::string& caption) { SetBarTask(3, count, caption); }
    // One step of bar n; a non-empty text replaces its label.
    void StepBar1(const std::string& text) { StepBar(1, text); }
    void StepBar2(const std::string& text) { StepBar(2, text); }
    void StepBar3(const std::string& text) { StepBar(3, text); }
    void SetLabel1(const std::string& text) { SetLabel(1, text); }
    void SetLabel2(const std::string& text) { SetLabel(2, text); }
    void SetLabel3(const std::string& text) { SetLabel(3, text); }

    void AddLogLine(ColorRef colour, const std::string& text);
    // The button becomes Close, the log unfolds, and the call returns once it is pressed.
    void WaitForClose();

    bool IsCancelled() const { return m_cancelled; }
    bool IsDetailsShown() const { return m_detailsShown; }
    CColorProgressBar* GetBar(int bar) const;
    CGeneralListCtrl* GetLog() const;

    bool OnCommand(int id) override;
    // The window's close box stops the work as the button does; it never leaves WaitForClose
    // waiting on a hidden window.
    void OnCancel() override;

  protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SetBarTask(int bar, short count, const std::string& caption);
    void StepBar(int bar, const std::string& text);
    void SetLabel(int bar, const std::string& text);
    void OnCancelButton();
    void ToggleDetails();
    // Moves the bottom of the window by the log area's height: up to fold, down to unfold.
    void FoldLog(bool fold);

    bool m_cancelled = false;
    bool m_detailsShown = false;
    QEventLoop* m_waitLoop = nullptr;
};

// The form of the three-bar dialog (template 680).
void BuildTresProgresosForm(QDialog& dialog);
