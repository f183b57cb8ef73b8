#pragma once

#include "KLV/Utils.h"

#include <QFont>
#include <QPushButton>
#include <QRect>

#include <cstdint>
#include <string>

class QPainter;

// A font as a logical-font record describes it; the integer fields that are bytes there are
// narrowed to bytes when a caption label takes them.
struct FontDescription
{
    std::string faceName;
    int weight = 0;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    int charSet = 0;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;
    int escapement = 0;
    int orientation = 0;
    int pitchAndFamily = 0;
};

// A heading over a group of fields: the window text on a coloured band, in a font of the
// caller's choosing. A button only because the dialogs' templates declare it as one; it takes
// no input of its own and only paints.
class CControlView : public QPushButton
{
    Q_OBJECT

  public:
    // The background that draws no band: the parent's pixels show through.
    static constexpr ColorRef kNoBackground = 0xFFFFFFFF;

    explicit CControlView(QWidget* parent = nullptr);

    // Height and width -1 together take the size of the last paint (0 by 0 before the first);
    // an empty face keeps the former one. Redraws at once.
    void SetLabelStyle(ColorRef text, ColorRef background, const std::string& face, int height,
                       int width, int weight);
    void SetTextColor(ColorRef colour);
    void SetBkColor(ColorRef colour);
    // The -1/-1 rule of SetLabelStyle; does not redraw.
    void SetFontSize(int height, int width);
    void SetFontDescription(FontDescription description);

    ColorRef GetTextColor() const { return m_textColor; }
    ColorRef GetBkColor() const { return m_backgroundColor; }
    int GetFontHeight() const { return m_fontHeight; }
    int GetFontWidth() const { return m_fontWidth; }
    const std::string& GetFaceName() const { return m_faceName; }
    int GetFontWeight() const { return m_weight; }

    // The font a paint draws with, built from the stored attributes: a positive height is the
    // cell height in pixels, a negative one the character height, 0 the default size; a width is
    // the average character width, 0 the face's natural one.
    QFont CreateLabelFont() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void DrawItem(QPainter& painter, const QRect& item, bool focused);

  private:
    void Redraw();

    int m_fontWidth = 0;
    int m_fontHeight = 0;
    ColorRef m_textColor = 0x02000000;
    ColorRef m_backgroundColor = kNoBackground;
    QRect m_lastItemRect{0, 0, 0, 0};
    std::string m_faceName;
    int m_weight = 0;
    std::uint8_t m_italic = 0;
    std::uint8_t m_underline = 0;
    std::uint8_t m_strikeOut = 0;
    std::uint8_t m_charSet = 0;
    std::uint8_t m_outPrecision = 0;
    std::uint8_t m_clipPrecision = 0;
    std::uint8_t m_quality = 0;
    int m_escapement = 0;
    int m_orientation = 0;
    std::uint8_t m_pitchAndFamily = 0;
};

// A group heading of an option page: bold grey text on the button face.
void SetOptionHeadingStyle(CControlView& heading);
