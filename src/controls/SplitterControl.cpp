/*
 * Draws a thin bar between controls and lets the person drag it along one axis. During a drag only
 * a tracking line moves; the release moves the bar itself and emits Notify with the distance, and
 * resizing the neighbours is left to the receiver, with ChangeWidth as a helper. The range is in
 * the parent's coordinates, while the drag positions m_x, m_y and m_start are in screen
 * coordinates, so the handlers convert between them. Create comes first, then SetRange, because
 * Create resets the range.
 */
#include "controls/SplitterControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

const QColor kLineColour(200, 200, 200);
const QColor kBarFill(200, 220, 220);

// Two lines one pixel either side of the position, the length of the bar.
class TrackingLine : public QWidget
{
  public:
    TrackingLine(QWidget* parent, bool vertical) : QWidget(parent), m_vertical(vertical)
    {
        setObjectName("trackingLine");
        // The line lies over the bar and its siblings, so mouse events must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.setPen(QPen(kLineColour, 0));
        // ShowTrackingLine makes this widget three pixels across: the lines take pixels 0 and 2,
        // and pixel 1 between them is the tracked position.
        if (m_vertical) {
            painter.drawLine(0, 0, 0, height() - 1);
            painter.drawLine(2, 0, 2, height() - 1);
        } else {
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 2, width() - 1, 2);
        }
    }

  private:
    bool m_vertical;
};

} // namespace

CSplitterControl::CSplitterControl(QWidget* parent) : QWidget(parent) {}

CSplitterControl::~CSplitterControl()
{
    // The line belongs to the parent, which may outlive the bar.
    delete m_trackingLine;
}

// The shape of the rectangle picks the direction: taller than wide is vertical, anything else, a
// square included, is horizontal. The thickness is then forced to kThickness.
void CSplitterControl::Create(const QRect& rect, QWidget* parent, int id)
{
    m_type = rect.width() < rect.height() ? kVertical : kHorizontal;
    QRect bar = rect;
    if (m_type == kVertical)
        bar.setWidth(kThickness);
    else
        bar.setHeight(kThickness);
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(bar);
    setCursor(m_type == kVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    const int centre =
        m_type == kVertical ? bar.left() + kThickness / 2 : bar.top() + kThickness / 2;
    // The range starts as the single point where the bar stands, so a drag goes nowhere until
    // SetRange widens it.
    m_minimum = m_maximum = centre;
    delete m_trackingLine;
    m_trackingLine = parent != nullptr ? new TrackingLine(parent, m_type == kVertical) : nullptr;
    show();
}

// Both limits apply to the bar's centre line, in the parent's coordinates, and are themselves
// allowed positions.
void CSplitterControl::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

// A positive delta widens the control on either side: side 1 moves the right edge, side 2 the
// left. A control at x 100 and 50 wide with delta 10 becomes 60 wide, starting at 100 for side 1
// and at 90 for side 2. After a drag, the control left of the bar takes the delta and the one
// right of it the negated delta.
void CSplitterControl::ChangeWidth(QWidget* control, int delta, int side)
{
    if (control == nullptr || control->parentWidget() == nullptr)
        return;
    QRect geometry = control->geometry();
    if (side == 1)
        geometry.setRight(geometry.right() + delta);
    else if (side == 2)
        geometry.setLeft(geometry.left() - delta);
    else
        return;
    control->setGeometry(geometry);
    control->update();
}

void CSplitterControl::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect area = rect();
    // A raised frame, then the bar's own outline and fill inside it.
    painter.setPen(QPen(palette().color(QPalette::Light), 0));
    painter.drawLine(area.left(), area.top(), area.right() - 1, area.top());
    painter.drawLine(area.left(), area.top(), area.left(), area.bottom() - 1);
    painter.setPen(QPen(palette().color(QPalette::Dark), 0));
    painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
    painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
    const QRect inner = area.adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    painter.fillRect(inner, kBarFill);
    painter.setPen(QPen(kLineColour, 0));
    // drawRect with a one-pixel pen reaches one pixel further right and down than its rectangle,
    // hence the adjustment.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
}

void CSplitterControl::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // QWidget's handler ignores the press, so accepting has to come after it; otherwise the press
    // would go on to the parent.
    event->accept();
    // Qt grabs the mouse for the widget pressed until the release.
    m_dragging = true;
    m_start = ScreenCentre();
    // Only the coordinate along the drag is set; ShowTrackingLine does not use the other one.
    if (m_type == kVertical)
        m_x = m_start;
    else
        m_y = m_start;
    ShowTrackingLine(QPoint(m_x, m_y));
}

void CSplitterControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || parentWidget() == nullptr) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Clamped in the parent's coordinates, where the range is defined, then turned back into
    // screen coordinates to compare with m_start.
    QPoint point = parentWidget()->mapFromGlobal(event->globalPosition().toPoint());
    // A range set the wrong way round clamps to its minimum instead of failing.
    const int high = std::max(m_minimum, m_maximum);
    point.setX(std::clamp(point.x(), m_minimum, high));
    point.setY(std::clamp(point.y(), m_minimum, high));
    const QPoint screen = parentWidget()->mapToGlobal(point);
    m_x = screen.x();
    m_y = screen.y();
    ShowTrackingLine(screen);
}

// Ends the drag: the bar is centred on the last tracked position and the move is reported. A
// centre pressed at screen x 300 and dragged to 340 gives a delta of 40; a click without a move
// still emits Notify, with 0.
void CSplitterControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        if (m_trackingLine != nullptr)
            m_trackingLine->hide();
        int delta = 0;
        if (QWidget* parent = parentWidget()) {
            const QPoint position = parent->mapFromGlobal(QPoint(m_x, m_y));
            QRect bar = geometry();
            if (m_type == kVertical) {
                bar.moveLeft(position.x() - kThickness / 2);
                delta = m_x - m_start;
            } else {
                bar.moveTop(position.y() - kThickness / 2);
                delta = m_y - m_start;
            }
            setGeometry(bar);
        }
        // A receiver of Notify may delete the bar; the guard then keeps the base class from being
        // called on a destroyed object.
        QPointer<CSplitterControl> alive(this);
        Q_EMIT Notify(objectName().toInt(), kMovedCode, delta);
        if (alive.isNull())
            return;
    }
    QWidget::mouseReleaseEvent(event);
}

int CSplitterControl::ScreenCentre() const
{
    const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
    return m_type == kVertical ? centre.x() : centre.y();
}

// The line is a child of the bar's parent, so it is placed in that parent's coordinates and raised
// above its siblings. It keeps the bar's length and starts one pixel before the position, to
// centre its three pixels there.
void CSplitterControl::ShowTrackingLine(const QPoint& screenPosition)
{
    if (m_trackingLine == nullptr || parentWidget() == nullptr)
        return;
    const QRect bar = geometry();
    const QPoint position = parentWidget()->mapFromGlobal(screenPosition);
    if (m_type == kVertical)
        m_trackingLine->setGeometry(position.x() - 1, bar.top(), 3, bar.height());
    else
        m_trackingLine->setGeometry(bar.left(), position.y() - 1, bar.width(), 3);
    m_trackingLine->raise();
    m_trackingLine->show();
}
