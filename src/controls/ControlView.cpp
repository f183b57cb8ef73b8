/*
 * Draws a caption on an optional colour band, in a font put together from logical-font style
 * attributes. The setters store colours and font attributes, and those that end in a redraw
 * repaint at once, so each such call costs a full paint. A paint event goes to DrawItem, which
 * notes the rectangle, fills the band, asks CreateLabelFont for a newly built font and draws the
 * text. The noted rectangle flows back into SetFontSize, whose -1/-1 case therefore depends on an
 * earlier paint.
 */
#include "controls/ControlView.h"

#include "controls/DrawingUtils.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace {

// A narrower text starts this far from the left edge.
constexpr int kTextIndent = 20;

// Logical-font values the font needs: families of the pitch-and-family byte, and qualities.
constexpr int kFixedPitch = 1;
constexpr int kNonAntialiasedQuality = 3;
constexpr int kAntialiasedQuality = 4;

// Only the high four bits carry the family; the low two are the pitch, which CreateLabelFont tests
// itself. A byte of 0x22 gives 0x20 here, so SansSerif, and its pitch of 2 is not fixed.
QFont::StyleHint StyleHintOf(int pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case 0x10:
        return QFont::Serif;
    case 0x20:
        return QFont::SansSerif;
    case 0x30:
        return QFont::TypeWriter;
    case 0x40:
        return QFont::Cursive;
    case 0x50:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

// Keeps the low eight bits: 256 becomes 0, so a flag given as 256 reads as off.
std::uint8_t Narrowed(int value)
{
    return static_cast<std::uint8_t>(value);
}

} // namespace

CControlView::CControlView(QWidget* parent) : QPushButton(parent) {}

void CControlView::SetLabelStyle(ColorRef text, ColorRef background, const std::string& face,
                                 int height, int width, int weight)
{
    m_textColor = text;
    m_backgroundColor = background;
    SetFontSize(height, width);
    if (!face.empty())
        m_faceName = face;
    m_weight = weight;
    // The attributes the parameters don't cover go back to zero, so an italic or charset from an
    // earlier SetFontDescription is lost. Call SetFontDescription after this method to have both.
    m_italic = m_underline = m_strikeOut = m_charSet = 0;
    m_outPrecision = m_clipPrecision = m_quality = m_pitchAndFamily = 0;
    m_escapement = m_orientation = 0;
    Redraw();
}

void CControlView::SetTextColor(ColorRef colour)
{
    m_textColor = colour;
    Redraw();
}

void CControlView::SetBkColor(ColorRef colour)
{
    m_backgroundColor = colour;
    Redraw();
}

void CControlView::SetFontSize(int height, int width)
{
    // Only the pair counts: a height of -1 with another width is stored as it is and means one
    // pixel. The size is copied now, so a later resize of the control does not change the font.
    if (height == -1 && width == -1) {
        m_fontHeight = m_lastItemRect.height();
        m_fontWidth = m_lastItemRect.width();
        return;
    }
    m_fontHeight = height;
    m_fontWidth = width;
}

// Leaves the height and width alone, as the description has none; they stay as the last
// SetFontSize or SetLabelStyle set them.
void CControlView::SetFontDescription(FontDescription description)
{
    if (!description.faceName.empty())
        m_faceName = std::move(description.faceName);
    m_weight = description.weight;
    m_italic = Narrowed(description.italic);
    m_underline = Narrowed(description.underline);
    m_strikeOut = Narrowed(description.strikeOut);
    m_charSet = Narrowed(description.charSet);
    m_outPrecision = Narrowed(description.outPrecision);
    m_clipPrecision = Narrowed(description.clipPrecision);
    m_quality = Narrowed(description.quality);
    m_escapement = description.escapement;
    m_orientation = description.orientation;
    m_pitchAndFamily = Narrowed(description.pitchAndFamily);
    Redraw();
}

QFont CControlView::CreateLabelFont() const
{
    // Starting from the widget's own font keeps its face and size wherever no face is stored or
    // the height is 0.
    QFont labelFont = font();
    // Faces of the other platform ("MS Sans Serif") are asked for as given; fontconfig
    // substitutes, guided by the family of the pitch-and-family byte.
    if (!m_faceName.empty())
        labelFont.setFamily(QString::fromStdString(m_faceName));
    labelFont.setStyleHint(StyleHintOf(m_pitchAndFamily));
    labelFont.setFixedPitch((m_pitchAndFamily & 0x03) == kFixedPitch);
    // Weight 0 stands for the default; other values are held within the 1 to 1000 that QFont
    // accepts.
    labelFont.setWeight(m_weight == 0 ? QFont::Normal
                                      : static_cast<QFont::Weight>(std::clamp(m_weight, 1, 1000)));
    labelFont.setItalic(m_italic != 0);
    labelFont.setUnderline(m_underline != 0);
    labelFont.setStrikeOut(m_strikeOut != 0);
    if (m_quality == kNonAntialiasedQuality)
        labelFont.setStyleStrategy(QFont::NoAntialias);
    else if (m_quality == kAntialiasedQuality)
        labelFont.setStyleStrategy(QFont::PreferAntialias);
    if (m_fontHeight < 0) {
        labelFont.setPixelSize(-m_fontHeight);
    } else if (m_fontHeight > 0) {
        // A positive height is the whole cell, ascent and descent, as the font's line height.
        constexpr int kProbePixels = 100;
        // The ratio of line height to pixel size is measured at 100 pixels and scaled. If the
        // probe is 125 high, a cell height of 14 gives 14 * 100 / 125 = 11.2, so 11 pixels. At
        // least 1 is kept because a pixel size must be positive.
        labelFont.setPixelSize(kProbePixels);
        const double probeHeight = QFontMetricsF(labelFont).height();
        labelFont.setPixelSize(
            std::max(1, static_cast<int>(std::lround(m_fontHeight * kProbePixels / probeHeight))));
    }
    if (m_fontWidth > 0) {
        // Measured after the size is set, since the natural width depends on it. A wanted width of
        // 9 over a natural 6 gives a stretch of 150 percent.
        const double natural = QFontMetricsF(labelFont).averageCharWidth();
        if (natural > 0)
            labelFont.setStretch(
                std::clamp(static_cast<int>(std::lround(m_fontWidth * 100.0 / natural)), 1, 4000));
    }
    return labelFont;
}

void CControlView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    DrawItem(painter, rect(), hasFocus());
}

void CControlView::DrawItem(QPainter& painter, const QRect& item, bool focused)
{
    // Stored before drawing, for the next SetFontSize(-1, -1).
    m_lastItemRect = item;
    painter.setPen(ToQColor(m_textColor, palette().color(QPalette::ButtonText)));
    if (m_backgroundColor != kNoBackground)
        painter.fillRect(item, ToQColor(m_backgroundColor, palette().color(QPalette::Button)));
    const QFont labelFont = CreateLabelFont();
    painter.setFont(labelFont);
    const QString caption = text();
    const QSize extent = GetTextExtentSize(QFontMetrics(labelFont), caption.toStdString());
    QRect area = item;
    // Centres by moving the top edge down: a caption 16 high in an item 30 high starts 7 lower. A
    // caption as high as the item or higher starts at its top.
    if (extent.height() < area.height())
        area.setTop(area.top() + (area.height() - extent.height()) / 2);
    const bool narrower = extent.width() < item.width();
    if (narrower)
        area.setLeft(area.left() + kTextIndent);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
                     caption);
    if (!focused)
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = narrower ? QRect(item.topLeft(), extent) : item;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void CControlView::Redraw()
{
    // Paints before returning instead of queuing an update; Qt skips it while the widget is
    // hidden, and then the noted rectangle keeps its old value.
    repaint();
}

void SetOptionHeadingStyle(CControlView& heading)
{
    // The colours are read once and stored as plain values, so the heading does not follow a later
    // palette change unless this is called again.
    const QPalette colours = heading.palette();
    const QColor text = colours.color(QPalette::Disabled, QPalette::WindowText);
    const QColor face = colours.color(QPalette::Button);
    heading.SetLabelStyle(MakeRgb(text.red(), text.green(), text.blue()),
                          MakeRgb(face.red(), face.green(), face.blue()), "MS Sans Serif", 14, 0,
                          700);
}
