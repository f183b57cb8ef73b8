/*
 * Tracks whether the mouse is over a push button and, once MakeOwnerDrawn has been called, paints
 * the button itself. The enter, move and leave events keep the hover flag and ask for a repaint;
 * paintEvent turns the button's condition into state bits and hands them to DrawButton. That draws
 * the frame first, because the frame step shrinks the rectangle in which the text is then centred.
 */
#include "controls/HoverButton.h"

#include <QMouseEvent>
#include <QPainter>

CHoverButton::CHoverButton(QWidget* parent) : CHoverButton(QString(), parent) {}

CHoverButton::CHoverButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // Without tracking, move events come only while a mouse button is held, and mouseMoveEvent
    // could not start the hover.
    setMouseTracking(true);
}

void CHoverButton::MakeOwnerDrawn()
{
    m_ownerDrawn = true;
    // No background of its own: the parent's shows through.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setFlat(true);
    update();
}

void CHoverButton::StartHovering()
{
    // Every mouse move ends up here, so only the change to hovering asks for a repaint.
    if (m_hovering)
        return;
    m_hovering = true;
    update();
}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    StartHovering();
    QPushButton::enterEvent(event);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    StartHovering();
    QPushButton::mouseMoveEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QPushButton::leaveEvent(event);
}

void CHoverButton::DrawFrame(QPainter& painter, QRect& rect, int state)
{
    const QColor highlight = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const auto frame = [&](const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    };
    if (state & kItemPressed) {
        frame(shadow, highlight);
        // The extra shift moves the text one pixel right and down while pressed: an 80x24 button
        // leaves 76x20 at (3,3), against (2,2) when it is not pressed.
        rect.adjust(2, 2, -2, -2);
        rect.translate(1, 1);
        return;
    }
    if (m_hovering)
        frame(highlight, shadow);
    // Shrinks even when no frame was drawn, so the text does not jump when the mouse enters.
    rect.adjust(2, 2, -2, -2);
}

void CHoverButton::DrawText(QPainter& painter, const QRect& rect, const QString& text, int state)
{
    const QPalette::ColorGroup group =
        (state & kItemDisabled) ? QPalette::Disabled : QPalette::Active;
    painter.setPen(palette().color(group, QPalette::ButtonText));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextShowMnemonic, text);
}

void CHoverButton::DrawButton(QPainter& painter, QRect rect, int state)
{
    DrawFrame(painter, rect, state);
    if (!text().isEmpty())
        DrawText(painter, rect, text(), state);
}

void CHoverButton::paintEvent(QPaintEvent* event)
{
    if (!m_ownerDrawn) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect item = rect();
    if (!icon().isNull()) {
        const QPixmap bitmap = icon().pixmap(iconSize());
        painter.drawPixmap(item, bitmap, QRect(4, 4, bitmap.width() - 2, bitmap.height() - 2));
    }
    int state = 0;
    if (isDown())
        state |= kItemPressed;
    if (!isEnabled())
        state |= kItemDisabled;
    // Comes after the icon, so the frame and the text lie over it.
    DrawButton(painter, item, state);
}
