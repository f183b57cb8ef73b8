#pragma once

#include <QPointer>
#include <QTabBar>

#include <vector>

class CGeneralDlg;

// A tab strip whose tabs each own a page dialog; the page of the current tab is shown inside a
// separate frame widget of the host dialog (SetFrame), the pages being children of that frame.
// Tab on the strip enters the page, and Tab past the page's last control comes back to the strip.
class CGeneralTabCtrl : public QTabBar
{
    Q_OBJECT

  public:
    // How AddTab places a page in the frame.
    enum Alignment
    {
        AlignAsDesigned = 0,
        AlignCentred = 1,
        AlignRight = 2,
        AlignFill = 3,
    };

    explicit CGeneralTabCtrl(QWidget* parent = nullptr);
    ~CGeneralTabCtrl() override;

    // The widget pages are placed in and parented to; the tab count and current tab restart at 0.
    void SetFrame(QWidget* frame);
    QWidget* GetFrame() const { return m_frame; }

    // Adds a tab with the (already translated) caption and creates the page in the frame, hidden.
    // A page whose template is registered as not shown gets no tab and no window: false. With
    // `takeOwnership` the control deletes the page when it is destroyed, tab or no tab.
    bool AddTab(const QString& caption, CGeneralDlg* page, int alignment, bool takeOwnership);
    // Shows the page of the index; nothing when the index is not a tab.
    void SelectTab(int index);

    int GetTabCount() const { return m_tabCount; }
    int GetCurrentTab() const { return m_currentTab; }
    CGeneralDlg* GetPage(int index) const;

    // The rectangle of a page of `pageRect` (as designed) inside a frame of `frameSize`.
    static QRect PlacePage(const QRect& pageRect, const QSize& frameSize, int alignment);

  protected:
    QSize tabSizeHint(int index) const override;
    bool focusNextPrevChild(bool next) override;

  private:
    void OnSelectionChanged(int index);

    std::vector<QPointer<CGeneralDlg>> m_ownedPages;
    std::vector<QPointer<CGeneralDlg>> m_pages; // by tab index
    int m_tabCount = 0;
    int m_currentTab = 0;
    QPointer<QWidget> m_frame;
    bool m_changing = false; // selection changes made by this control itself
};
