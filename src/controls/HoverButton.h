#pragma once

#include <QPushButton>

class QPainter;

// A flat button that shows a raised frame while the mouse is over it and a sunken one while it
// is pressed; the parent's background shows through around its frame.
class CHoverButton : public QPushButton
{
    Q_OBJECT

  public:
    // What DrawFrame and DrawText are told of the button.
    enum ItemState
    {
        kItemPressed = 1,
        kItemDisabled = 2,
    };

    explicit CHoverButton(QWidget* parent = nullptr);
    explicit CHoverButton(const QString& text, QWidget* parent = nullptr);

    // From now on the button draws itself (DrawButton) instead of the style's button.
    void MakeOwnerDrawn();
    bool IsHovering() const { return m_hovering; }

  protected:
    virtual void DrawText(QPainter& painter, const QRect& rect, const QString& text, int state);
    // Draws the frame and shrinks the rectangle to the space left inside it.
    virtual void DrawFrame(QPainter& painter, QRect& rect, int state);
    // DrawFrame, then DrawText when the button has text.
    virtual void DrawButton(QPainter& painter, QRect rect, int state);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void StartHovering();

    bool m_ownerDrawn = false;
    bool m_hovering = false;
};
