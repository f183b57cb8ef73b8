#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>

// The borderless picture with a few lines of text that the start-up shows while it works.
// Every change of a line repaints at once: the start-up blocks the event loop between steps.
class CSplashScreenEx : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int kMaxLines = 10;
    // Style bits.
    static constexpr unsigned kFadeIn = 1;
    static constexpr unsigned kFadeOut = 2;
    static constexpr unsigned kShadow = 4;
    static constexpr unsigned kCentred = 8;
    // Font style bits of SetCaptionFont.
    static constexpr unsigned kBold = 1;
    static constexpr unsigned kItalic = 2;
    static constexpr unsigned kUnderline = 4;
    // Text format bits, as the start-up and the defaults use them.
    static constexpr unsigned kFormatCentre = 0x1;
    static constexpr unsigned kFormatVCentre = 0x4;
    static constexpr unsigned kFormatSingleLine = 0x20;
    static constexpr unsigned kFormatWordBreak = 0x10;

    CSplashScreenEx();

    // Four lines, no self-hiding, every style bit. Always succeeds here (1).
    int CreateSplashWindow();
    // The picture "Images/Splash.png" of the program folder: the window takes its size, every
    // line in use its whole area, and with kCentred the middle of the screen. 0 when it cannot
    // be read (the window then has no size).
    int LoadSplashBitmap();
    // Loads another picture (tests); same rules as LoadSplashBitmap.
    int LoadSplashBitmap(const QString& path);

    // `tenthsOfPoint` of the face "Verdana" with the style bits; an index above 9 is ignored.
    void SetCaptionFont(int line, int tenthsOfPoint, unsigned styleBits);
    // These four ignore a line index not below the line count.
    void SetTextRect(int line, const QRect& rect);
    void SetTextColor(int line, const QColor& colour);
    void RedrawSplash(int line, const QString& text);
    void SetTextFormat(unsigned format);

    void SetTooltipText(const QString& text) { setToolTip(text.left(80)); }
    void SetHideTimer(int milliseconds) { m_hideAfter = milliseconds; }

    void ShowSplash();
    void HideSplash(bool destroy);

    int LineCount() const { return m_lineCount; }
    const QString& LineText(int line) const { return m_lines[line].text; }
    const QFont& LineFont(int line) const { return m_lines[line].font; }
    const QRect& LineRect(int line) const { return m_lines[line].rect; }
    const QColor& LineColour(int line) const { return m_lines[line].colour; }
    unsigned TextFormat() const { return m_format; }
    unsigned Style() const { return m_style; }
    // Where ShowSplash puts the window.
    QPoint SplashPosition() const { return {m_left, m_top}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct TLine
    {
        QFont font;
        QString text;
        QRect rect;
        QColor colour = Qt::black;
    };

    bool IsLine(int line) const { return line >= 0 && line < m_lineCount; }
    void RepaintNow();
    // Whether the window system composes windows, so that opacity can fade them.
    bool CanFade() const;

    QPixmap m_picture;
    std::array<TLine, kMaxLines> m_lines;
    unsigned m_style = 0;
    int m_hideAfter = 2000;
    int m_lineCount = 0;
    unsigned m_format = kFormatCentre | kFormatVCentre | kFormatWordBreak;
    int m_left = 0;
    int m_top = 0;
    QTimer m_hideTimer;
};
