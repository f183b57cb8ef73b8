#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

// A thin bar between two controls of a dialog. The user drags it, a tracking line follows the
// mouse within the range, and on release the bar moves and tells by how many pixels, so that the
// parent resizes the controls on both sides itself (not a QSplitter: the parent keeps its own
// layout).
class CSplitterControl : public QWidget
{
    Q_OBJECT

  public:
    enum Type
    {
        kNone = 0,
        kVertical = 1,   // moves left and right
        kHorizontal = 2, // moves up and down
    };
    // The notification code of a move.
    static constexpr int kMovedCode = 1025;
    static constexpr int kThickness = 5;

    explicit CSplitterControl(QWidget* parent = nullptr);
    ~CSplitterControl() override;

    // A bar over the rectangle of the parent's client area: vertical when narrower than high,
    // 5 pixels thick, shown, named by the id; it cannot move until SetRange.
    void Create(const QRect& rect, QWidget* parent, int id);
    // The allowed positions of the bar's centre, in the parent's client coordinates.
    void SetRange(int minimum, int maximum);
    // In the parent's client coordinates: side 1 moves the control's right edge by +delta,
    // side 2 its left edge by -delta; other sides change nothing.
    static void ChangeWidth(QWidget* control, int delta, int side);

    Type GetType() const { return m_type; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }

  Q_SIGNALS:
    // Sent on release of a drag: the bar's id, kMovedCode and the moved pixels.
    void Notify(int id, int code, int delta);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The bar's centre along its moving axis, in screen coordinates.
    int ScreenCentre() const;
    // Shows the tracking line at the screen position (only x counts for a vertical bar, only y
    // for a horizontal one).
    void ShowTrackingLine(const QPoint& screenPosition);

    bool m_dragging = false;
    Type m_type = kNone;
    int m_x = 0;
    int m_y = 0;
    int m_minimum = -1;
    int m_maximum = -1;
    int m_start = 0;
    // Qt cannot invert the screen's pixels: the line is a child of the parent laid over it.
    QPointer<QWidget> m_trackingLine;
};
