#pragma once

#include "KLV/Utils.h"

#include <QWidget>

#include <cstdint>

// A bar filled left to right with a colour gradient that spans the whole width (a half-full bar
// ends at the middle colour), or a block bouncing from side to side while the length of the work
// cannot be measured. Every change of what it shows repaints it at once.
class CColorProgressBar : public QWidget
{
    Q_OBJECT

  public:
    explicit CColorProgressBar(QWidget* parent = nullptr);

    // Colours of the left and right ends; the left one also colours the moving block.
    void SetColors(ColorRef start, ColorRef end);
    void SetRange(int lower, int upper);
    void SetRange16(short lower, short upper);
    // The position's share of the range, measured from the lower bound; 0 when the bounds meet.
    void SetPos(int position);
    void SetFraction(float fraction);
    void SetStep(int step);
    // Adds one step; a bar that has run past its end (above 1, not at 1) starts again from 0.
    void StepIt();
    void StartMarquee();

    float GetFraction() const { return m_fraction; }
    float GetStep() const { return m_step; }
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    bool IsMarquee() const { return m_marquee; }
    int GetBlockStart() const { return m_blockStart; }
    int GetBlockEnd() const { return m_blockEnd; }
    bool IsMovingRight() const { return m_movingRight; }

    // The gradient's colour of column `column` of a bar `width` pixels wide, in integer channel
    // arithmetic.
    static ColorRef GradientColor(ColorRef start, ColorRef end, int column, int width);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Redraw();
    // Share of the range, 0 when the bounds are equal.
    float RangeShare(int value) const;

    ColorRef m_startColor = 0xFF0000;
    ColorRef m_endColor = 0xFF0000;
    float m_fraction = 0.0f;
    int m_lower = 0;
    int m_upper = 100;
    float m_step = 0.0f;
    int m_blockStart = 0;
    int m_blockEnd = 0;
    bool m_marquee = false;
    bool m_movingRight = true;
};
