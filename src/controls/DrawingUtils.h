#pragma once

#include "KLV/Utils.h"

#include <QColor>
#include <QSize>

#include <string>

class QFontMetrics;
class QPainter;
class QRect;

// Drawing support shared by the controls. Qt double-buffers every widget, so controls paint
// straight on their QPainter: no off-screen surface of our own is needed.

// The one conversion of a stored colour to Qt's: 0xFF000000 stands for the control's default,
// given by the caller.
inline constexpr ColorRef kDefaultColor = 0xFF000000;
inline constexpr ColorRef kWhite = MakeRgb(255, 255, 255);
QColor ToQColor(ColorRef colour, const QColor& defaultColour = QColor());

// Width and height of the text in one line of the font.
QSize GetTextExtentSize(const QFontMetrics& metrics, const std::string& text);

// The outlined triangle of a sorted column, 8 pixels wide and 3 high, centred on the area with
// its top on the area's top, in the palette's button-shadow colour.
void DrawSortArrow(QPainter& painter, const QRect& area, bool pointsDown);
