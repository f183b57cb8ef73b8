/*
 * Pairs the tabs of a strip with dialog pages and keeps the page of the current tab on show.
 * AddTab gives a page its parent and its place from the frame set at that moment, so SetFrame
 * comes first. A selection arrives either from code through SelectTab or from the user through the
 * strip's signal; both hide the page of m_currentTab before they show the new one. While the
 * control alters the strip itself, m_changing holds the signal's route off. Ownership is kept in a
 * list of its own, apart from the pages by index.
 */
#include "controls/GeneralTabCtrl.h"

#include "controls/GeneralDlg.h"

#include <QApplication>

#include <algorithm>

namespace {

constexpr int kMinimumTabWidth = 20;

} // namespace

CGeneralTabCtrl::CGeneralTabCtrl(QWidget* parent) : QTabBar(parent)
{
    connect(this, &QTabBar::currentChanged, this, &CGeneralTabCtrl::OnSelectionChanged);
}

CGeneralTabCtrl::~CGeneralTabCtrl()
{
    for (const QPointer<CGeneralDlg>& page : m_ownedPages)
        delete page.data(); // null when its frame already took it down
}

void CGeneralTabCtrl::SetFrame(QWidget* frame)
{
    m_frame = frame;
    m_tabCount = 0;
    m_currentTab = 0;
}

CGeneralDlg* CGeneralTabCtrl::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

// With a frame 400 wide and a page 300 wide, centring gives x = 50 and right alignment x = 100. A
// page wider than the frame gets a negative x, and an unknown alignment counts as right.
QRect CGeneralTabCtrl::PlacePage(const QRect& pageRect, const QSize& frameSize, int alignment)
{
    const int frameWidth = frameSize.width();
    const int pageWidth = pageRect.width();
    switch (alignment) {
    case AlignAsDesigned:
        return pageRect;
    case AlignCentred:
        return QRect((frameWidth - pageWidth) / 2, pageRect.y(), pageWidth, pageRect.height());
    case AlignFill:
        return QRect(0, 0, frameWidth, frameSize.height());
    default:
        return QRect(frameWidth - pageWidth, pageRect.y(), pageWidth, pageRect.height());
    }
}

bool CGeneralTabCtrl::AddTab(const QString& caption, CGeneralDlg* page, int alignment,
                             bool takeOwnership)
{
    if (page == nullptr)
        return false;
    // A page handed over is kept even when it gets no tab, so that it is never leaked.
    if (takeOwnership)
        m_ownedPages.emplace_back(page);
    if (IsTemplateHidden(page->GetTemplateId()))
        return false;
    const int index = m_tabCount;
    // Inserting the first tab makes QTabBar select it and send currentChanged, at a time when its
    // page is not stored yet.
    m_changing = true;
    insertTab(index, caption);
    m_changing = false;
    if (static_cast<int>(m_pages.size()) <= index)
        m_pages.resize(static_cast<std::size_t>(index) + 1);
    m_pages[static_cast<std::size_t>(index)] = page;
    page->CreateAsPage(m_frame);
    page->SetWrapFocusControl(this);
    const QSize frameSize = m_frame ? m_frame->size() : QSize();
    page->setGeometry(PlacePage(page->geometry(), frameSize, alignment));
    ++m_tabCount;
    return true;
}

void CGeneralTabCtrl::SelectTab(int index)
{
    if (m_tabCount == 0 || index < 0 || index >= m_tabCount)
        return;
    // Hiding the old page can take the focus from a control in it, so the holder is noted first
    // and gets the focus back after the switch.
    QWidget* focus = QApplication::focusWidget();
    m_changing = true;
    setCurrentIndex(index);
    m_changing = false;
    if (CGeneralDlg* current = GetPage(m_currentTab))
        current->hide();
    CGeneralDlg* page = GetPage(index);
    if (page != nullptr)
        page->show();
    if (focus != nullptr)
        focus->setFocus();
    else if (page != nullptr)
        page->setFocus();
    m_currentTab = index;
}

void CGeneralTabCtrl::OnSelectionChanged(int index)
{
    if (m_changing || index < 0 || index >= m_tabCount)
        return;
    if (CGeneralDlg* current = GetPage(m_currentTab))
        current->hide();
    m_currentTab = index;
    if (CGeneralDlg* page = GetPage(index))
        page->show();
}

QSize CGeneralTabCtrl::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    size.setWidth(std::max(size.width(), kMinimumTabWidth));
    return size;
}

bool CGeneralTabCtrl::focusNextPrevChild(bool next)
{
    // Tab on the strip enters the page shown; Shift+Tab leaves the strip as usual.
    CGeneralDlg* page = GetPage(m_currentTab);
    // The focus chain is a ring through the whole window: the walk ends at the first usable
    // control inside the page, or back at the page itself, and then the strip's normal Tab
    // handling applies.
    if (next && page != nullptr && page->isVisible()) {
        QWidget* first = page->nextInFocusChain();
        while (first != nullptr && first != page &&
               !(page->isAncestorOf(first) && (first->focusPolicy() & Qt::TabFocus) &&
                 first->isEnabled() && first->isVisible()))
            first = first->nextInFocusChain();
        if (first != nullptr && first != page) {
            first->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QTabBar::focusNextPrevChild(next);
}
