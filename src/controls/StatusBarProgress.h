#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>

#include <string>

class QProgressBar;
class QWidget;

// What the status-bar progress needs of the main window's status bar: its panes' texts and
// rectangles, its font, and the widget a bar is laid over. The shell's status bar implements it
// and installs it; with none installed the progress bar does nothing.
class IStatusPanes
{
  public:
    virtual ~IStatusPanes() = default;
    virtual QWidget* Widget() = 0;
    virtual std::string GetPaneText(int pane) const = 0;
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // The pane's rectangle in Widget()'s coordinates (right and bottom exclusive).
    virtual QRect GetPaneRect(int pane) const = 0;
    virtual QFont GetFont() const = 0;
    // Repaints the status bar at once.
    virtual void Repaint() = 0;
};

// Installs `panes` (owned by the caller, alive until replaced; null for none) and returns the
// previous one.
IStatusPanes* InstallStatusPanes(IStatusPanes* panes);
IStatusPanes* GetStatusPanes();

// The progress of a long calculation in the status bar's progress pane, after a short label,
// without a dialog. While shown it takes over the pane; hidden, the pane gets its text back.
class CProgressBar
{
  public:
    static constexpr int kProgressPane = 4;

    CProgressBar() = default;
    // Explicit panes instead of the installed ones.
    explicit CProgressBar(IStatusPanes* panes) : m_panes(panes) {}
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    // Lays a bar of zero width over the progress pane; false without a status bar.
    bool Show();
    void SetRange(int maximum);
    void SetPos(int position);
    void SetStep();
    void SetText(const std::string& label);
    void ShowFullWidth();
    // Places the bar after the label, over `width percent` of the rest of the pane, inset a
    // tenth of the height at top and bottom.
    void Reposition();
    void Hide();

    IStatusPanes* GetStatusBar() const;
    // The bar laid over the pane; null before the first Show.
    QProgressBar* GetControl() const;
    void SetWidthPercent(int percent) { m_widthPercent = percent; }

  private:
    std::string m_label;
    int m_widthPercent = 0;
    int m_paneIndex = 0;
    std::string m_savedPaneText;
    QRect m_lastRect;
    IStatusPanes* m_panes = nullptr;
    QPointer<QProgressBar> m_bar;
};
