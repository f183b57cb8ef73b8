/*
 * Lays a QProgressBar over one pane of the status bar and gives the pane its old text back
 * afterwards. Show saves that text and creates the bar; before the first Show the setters return
 * without doing anything. Reposition computes the bar's place from the pane, the label and the
 * width percentage, so a new percentage counts only from the next call. The status bar is looked
 * up at each use, either the object's own or the installed one.
 */
#include "controls/StatusBarProgress.h"

#include <QFontMetrics>
#include <QProgressBar>

#include <algorithm>

namespace {

IStatusPanes*& InstalledPanes()
{
    static IStatusPanes* panes = nullptr;
    return panes;
}

} // namespace

IStatusPanes* InstallStatusPanes(IStatusPanes* panes)
{
    IStatusPanes* previous = InstalledPanes();
    InstalledPanes() = panes;
    return previous;
}

IStatusPanes* GetStatusPanes()
{
    return InstalledPanes();
}

CProgressBar::~CProgressBar()
{
    Hide();
    // The bar is a child of the status bar's widget; if that widget went first, the QPointer is
    // null and nothing is deleted twice.
    delete m_bar.data();
}

QProgressBar* CProgressBar::GetControl() const
{
    return m_bar;
}

IStatusPanes* CProgressBar::GetStatusBar() const
{
    return m_panes != nullptr ? m_panes : GetStatusPanes();
}

bool CProgressBar::Show()
{
    IStatusPanes* panes = GetStatusBar();
    if (panes == nullptr || panes->Widget() == nullptr)
        return false;
    m_label.clear();
    m_widthPercent = 0;
    m_paneIndex = kProgressPane;
    m_savedPaneText = panes->GetPaneText(kProgressPane);
    if (m_bar == nullptr) {
        m_bar = new QProgressBar(panes->Widget());
        m_bar->setObjectName("1");
        m_bar->setTextVisible(false);
    }
    m_lastRect = panes->GetPaneRect(kProgressPane);
    m_bar->setGeometry(m_lastRect);
    // QProgressBar shows a busy indicator for the range 0 to 0, until SetRange gives a maximum.
    m_bar->setRange(0, 0);
    m_bar->show();
    Reposition();
    return true;
}

void CProgressBar::SetRange(int maximum)
{
    if (m_bar == nullptr)
        return;
    m_bar->setRange(0, maximum);
    m_bar->show();
}

void CProgressBar::SetPos(int position)
{
    if (m_bar == nullptr)
        return;
    m_bar->show();
    m_bar->setValue(position);
}

void CProgressBar::SetStep()
{
    if (m_bar != nullptr)
        m_bar->show();
}

void CProgressBar::SetText(const std::string& label)
{
    if (m_bar == nullptr)
        return;
    m_label = label;
    m_bar->show();
    Reposition();
}

void CProgressBar::ShowFullWidth()
{
    if (m_bar == nullptr)
        return;
    m_widthPercent = 100;
    m_bar->show();
    Reposition();
}

void CProgressBar::Reposition()
{
    IStatusPanes* panes = GetStatusBar();
    if (m_bar == nullptr || panes == nullptr)
        return;
    // A hidden bar leaves the pane's text alone, so a call after Hide cannot overwrite the
    // restored text.
    if (!m_bar->isHidden()) {
        panes->SetPaneText(m_paneIndex, m_label);
        panes->Repaint();
    }
    const QFontMetrics metrics(panes->GetFont());
    const QRect pane = panes->GetPaneRect(m_paneIndex);
    int left = pane.left();
    const int right = pane.left() + pane.width();
    if (!m_label.empty())
        left += metrics.horizontalAdvance(QString::fromStdString(m_label)) +
                4 * metrics.horizontalAdvance(QLatin1Char(' '));
    // With left 400, right 600 and 25 percent this gives 600 - 75 * 200 / 100 = 450, a bar 50
    // pixels wide. A label wider than the pane puts left beyond right, and the maximum then keeps
    // the width at zero instead of negative.
    const int barRight = std::max(left, right - ((100 - m_widthPercent) * (right - left)) / 100);
    const int inset = pane.height() / 10;
    const QRect placed(left, pane.top() + inset, barRight - left, pane.height() - 2 * inset);
    if (placed == m_lastRect)
        return;
    m_bar->setGeometry(placed);
    m_bar->repaint();
    m_lastRect = placed;
}

void CProgressBar::Hide()
{
    IStatusPanes* panes = GetStatusBar();
    if (m_bar == nullptr || panes == nullptr)
        return;
    m_bar->hide();
    panes->SetPaneText(m_paneIndex, m_savedPaneText);
    panes->Repaint();
}
