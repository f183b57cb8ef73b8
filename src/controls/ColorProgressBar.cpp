/*
 * Paints a progress bar either as a gradient filled up to m_fraction or as a block that moves from
 * side to side. Positions and steps are turned into shares of the range when they are set, so
 * SetRange has to come before SetPos and SetStep; a later range change does not convert them
 * again.
 */
#include "controls/ColorProgressBar.h"

#include "controls/DrawingUtils.h"

#include <QPainter>

namespace {

int Channel(ColorRef colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

} // namespace

CColorProgressBar::CColorProgressBar(QWidget* parent) : QWidget(parent) {}

void CColorProgressBar::SetColors(ColorRef start, ColorRef end)
{
    m_startColor = start;
    m_endColor = end;
}

void CColorProgressBar::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

void CColorProgressBar::SetRange16(short lower, short upper)
{
    SetRange(lower, upper);
}

float CColorProgressBar::RangeShare(int value) const
{
    // Equal bounds measure nothing: the bar stays empty instead of dividing by zero.
    const long long span = static_cast<long long>(m_upper) - m_lower;
    return span == 0 ? 0.0f : static_cast<float>(value) / static_cast<float>(span);
}

void CColorProgressBar::SetPos(int position)
{
    // With a range of 50 to 150, position 75 gives 25 / 100 = 0.25. The result is not clamped.
    m_fraction = RangeShare(static_cast<int>(static_cast<long long>(position) - m_lower));
    Redraw();
}

void CColorProgressBar::SetFraction(float fraction)
{
    m_fraction = fraction;
    Redraw();
}

void CColorProgressBar::SetStep(int step)
{
    // A step is a distance, so the lower bound is not subtracted: 10 in a range of 200 is 0.05.
    m_step = RangeShare(step);
}

void CColorProgressBar::StepIt()
{
    // With a step of 0.25 the bar goes 1.0, 1.25 and then 0.25: the restart already includes one
    // step.
    m_fraction = (m_fraction > 1.0f ? 0.0f : m_fraction) + m_step;
    Redraw();
}

void CColorProgressBar::StartMarquee()
{
    m_blockStart = 0;
    m_blockEnd = width() / 10;
    m_marquee = true;
    Redraw();
}

void CColorProgressBar::Redraw()
{
    // repaint() draws before it returns, so progress shows even while the caller keeps the event
    // loop waiting.
    if (isVisible())
        repaint();
}

ColorRef CColorProgressBar::GradientColor(ColorRef start, ColorRef end, int column, int width)
{
    if (width <= 0)
        return start;
    ColorRef colour = 0;
    for (int shift : {0, 8, 16}) {
        const int from = Channel(start, shift);
        const int to = Channel(end, shift);
        // Each product is divided separately in integers: from 200 to 100 at column 25 of 100
        // gives 25 + 200 - 50 = 175.
        const int value = to * column / width + from - from * column / width;
        colour |= static_cast<ColorRef>(value & 0xFF) << shift;
    }
    return colour;
}

void CColorProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int barWidth = width();
    const int barHeight = height();
    if (m_marquee) {
        // The direction is settled once per paint, before the move: right until the block's end
        // reaches the width, then left until its start is at 0 or below.
        if ((m_movingRight && m_blockEnd < barWidth) || (!m_movingRight && m_blockStart <= 0))
            m_movingRight = true;
        else
            m_movingRight = false;
        const QColor block = ToQColor(m_startColor);
        const int move = m_movingRight ? 1 : -1;
        // The paint itself advances the animation: ten one-pixel moves, each drawn, so a block at
        // 0 to 20 ends up at 10 to 30.
        for (int pixel = 0; pixel < 10; ++pixel) {
            painter.fillRect(QRect(m_blockStart, 0, m_blockEnd - m_blockStart, barHeight), block);
            m_blockStart += move;
            m_blockEnd += move;
        }
    } else {
        const int filled = static_cast<int>(static_cast<float>(barWidth) * m_fraction);
        for (int column = 0; column < filled; ++column)
            painter.fillRect(QRect(column, 0, 1, barHeight),
                             ToQColor(GradientColor(m_startColor, m_endColor, column, barWidth)));
    }
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, 0, barHeight - 1);
    painter.drawLine(0, 0, barWidth - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(barWidth - 1, 1, barWidth - 1, barHeight - 1);
    painter.drawLine(1, barHeight - 1, barWidth - 1, barHeight - 1);
}
