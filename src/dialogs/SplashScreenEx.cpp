/*
 * Paints a picture with text lines over it and fades the window in and out around its time on
 * screen. The calls depend on their order: CreateSplashWindow sets the line count and style that
 * LoadSplashBitmap reads, and loading overwrites the line rectangles, so SetTextRect belongs after
 * it. ShowSplash then uses the position worked out at loading and may arm a timer that ends in
 * HideSplash. The text setters store into m_lines or m_format and paint at once when the window is
 * visible.
 */
#include "dialogs/SplashScreenEx.h"

#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

namespace {

constexpr int kFadeInMs = 500;
constexpr int kFadeOutMs = 200;

int AlignmentOf(unsigned format)
{
    int alignment = 0;
    alignment |= (format & CSplashScreenEx::kFormatCentre) ? Qt::AlignHCenter : Qt::AlignLeft;
    alignment |= (format & CSplashScreenEx::kFormatVCentre) ? Qt::AlignVCenter : Qt::AlignTop;
    // Single line wins over word break: 0x10 alone wraps, 0x30 does not. The default format, 0x1,
    // 0x4 and 0x10 together, gives centred text that wraps.
    if ((format & CSplashScreenEx::kFormatWordBreak) &&
        !(format & CSplashScreenEx::kFormatSingleLine))
        alignment |= Qt::TextWordWrap;
    return alignment;
}

// Runs an opacity animation to its end while the caller waits, as the start-up does.
void Fade(QWidget& window, double from, double to, int milliseconds)
{
    QPropertyAnimation animation(&window, "windowOpacity");
    animation.setDuration(milliseconds);
    animation.setStartValue(from);
    animation.setEndValue(to);
    // The local loop keeps the animation, which lives on this stack frame, alive until it has
    // finished. The duration must be above zero: a zero-length animation would finish inside
    // start(), before the loop could be told to quit.
    QEventLoop loop;
    QObject::connect(&animation, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
    animation.start();
    loop.exec();
}

} // namespace

CSplashScreenEx::CSplashScreenEx() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Splash"));
    // Qt then skips erasing the background before a paint, which paintEvent makes up for by
    // drawing the picture first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (TLine& line : m_lines)
        line.font = QApplication::font();
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { HideSplash(false); });
}

int CSplashScreenEx::CreateSplashWindow()
{
    m_lineCount = 4;
    // Zero keeps ShowSplash from starting the hide timer. A SetHideTimer made before this call is
    // lost.
    m_hideAfter = 0;
    m_style = kFadeIn | kFadeOut | kShadow | kCentred;
    return 1;
}

int CSplashScreenEx::LoadSplashBitmap()
{
    return LoadSplashBitmap(QString::fromStdString(trv::GetProgramFolder()) +
                            QStringLiteral("Images/Splash.png"));
}

int CSplashScreenEx::LoadSplashBitmap(const QString& path)
{
    m_picture = QPixmap();
    // A failed load returns before the line rectangles and the position are touched, so both keep
    // their earlier values.
    if (!m_picture.load(path)) {
        setFixedSize(0, 0);
        return 0;
    }
    const QRect whole(0, 0, m_picture.width(), m_picture.height());
    for (int line = 0; line < m_lineCount; ++line)
        m_lines[line].rect = whole;
    setFixedSize(whole.size());
    if (m_style & kCentred) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // Integer halves, negative when the picture is larger than the screen.
        m_left = (area.width() - whole.width()) / 2;
        // A 600 by 400 picture on an area of 1920 by 1040 goes to left 660, top 320.
        m_top = (area.height() - whole.height()) / 2;
    }
    return 1;
}

void CSplashScreenEx::SetCaptionFont(int line, int tenthsOfPoint, unsigned styleBits)
{
    // Checked against the array size, not the line count, so fonts can be set before
    // CreateSplashWindow. A visible window takes the new font with its next paint.
    if (line < 0 || line >= kMaxLines)
        return;
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(tenthsOfPoint / 10.0);
    font.setWeight((styleBits & kBold) ? QFont::Bold : QFont::Normal);
    font.setItalic((styleBits & kItalic) != 0);
    font.setUnderline((styleBits & kUnderline) != 0);
    m_lines[line].font = font;
}

void CSplashScreenEx::SetTextRect(int line, const QRect& rect)
{
    if (!IsLine(line))
        return;
    m_lines[line].rect = rect;
    RepaintNow();
}

void CSplashScreenEx::SetTextColor(int line, const QColor& colour)
{
    if (!IsLine(line))
        return;
    m_lines[line].colour = colour;
    RepaintNow();
}

void CSplashScreenEx::RedrawSplash(int line, const QString& text)
{
    if (!IsLine(line))
        return;
    m_lines[line].text = text;
    RepaintNow();
}

void CSplashScreenEx::SetTextFormat(unsigned format)
{
    m_format = format;
    RepaintNow();
}

void CSplashScreenEx::ShowSplash()
{
    move(m_left, m_top);
    if ((m_style & kFadeIn) && CanFade()) {
        // Made transparent before show(), or the full picture would flash up ahead of the fade.
        setWindowOpacity(0.0);
        show();
        Fade(*this, 0.0, 1.0, kFadeInMs);
    } else {
        show();
    }
    // Started after the fade, so the fade-in does not shorten the time the picture stays.
    if (m_hideAfter != 0)
        m_hideTimer.start(m_hideAfter);
}

void CSplashScreenEx::HideSplash(bool destroy)
{
    // An explicit hide cancels the pending one, which could otherwise close a splash shown again
    // later.
    m_hideTimer.stop();
    if ((m_style & kFadeOut) && CanFade() && isVisible())
        Fade(*this, windowOpacity(), 0.0, kFadeOutMs);
    hide();
    // The object stays with its owner; only the window goes, as a new ShowSplash makes another.
    if (destroy)
        QWidget::destroy();
}

void CSplashScreenEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    const int alignment = AlignmentOf(m_format);
    for (int line = 0; line < m_lineCount; ++line) {
        const TLine& item = m_lines[line];
        painter.setFont(item.font);
        painter.setPen(item.colour);
        painter.drawText(item.rect, alignment, item.text);
    }
}

void CSplashScreenEx::RepaintNow()
{
    if (isVisible())
        repaint();
}

bool CSplashScreenEx::CanFade() const
{
    // Opacity needs a compositing window system. Wayland always composes; an X server may not
    // (a plain one or Xvfb has no compositor), and offscreen shows nothing to fade.
    return QGuiApplication::platformName() == QStringLiteral("wayland");
}
