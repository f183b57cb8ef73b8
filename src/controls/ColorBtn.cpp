/*
 * Draws a button that shows its current colour and, on a click, drops down a modal palette of 20
 * swatches to pick a new one from. The palette in g_palette is shared by the buttons, the popup
 * and Serialize, so a colour replaced through one button appears in the next popup of another. A
 * swatch goes straight to Select, while "Others" first asks g_chooser and then finds or replaces
 * an entry. Select ranks the entry as most recent and ends the popup, after which OnClicked copies
 * the colour out. Replacement needs the ranks to be a permutation of 1 to 20.
 */
#include "controls/ColorBtn.h"

#include "controls/DrawingUtils.h"

#include <QColorDialog>
#include <QDataStream>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

// The two arrays run in parallel: entry 0 starts as the most recent (rank 1), and entry 10, with
// rank 20, is the first to give way to a new colour.
constexpr ColorPalette kInitialPalette{
    {MakeRgb(255, 127, 0), MakeRgb(255, 255, 0),   MakeRgb(0, 255, 0),     MakeRgb(255, 0, 255),
     MakeRgb(255, 0, 0),   MakeRgb(192, 220, 192), MakeRgb(166, 202, 240), MakeRgb(128, 0, 255),
     MakeRgb(127, 0, 0),   MakeRgb(0, 127, 0),     MakeRgb(0, 255, 255),   MakeRgb(0, 0, 127),
     MakeRgb(127, 127, 0), MakeRgb(0, 127, 127),   MakeRgb(0, 128, 192),   MakeRgb(0, 0, 255),
     MakeRgb(0, 0, 0),     MakeRgb(160, 160, 164), MakeRgb(128, 128, 128), MakeRgb(255, 255, 255)},
    {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2}};

ColorPalette g_palette = kInitialPalette;

std::optional<ColorRef> ChooseWithSystemDialog(QWidget* parent, ColorRef initial)
{
    QColorDialog dialog(ToQColor(initial), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Qt sets the selected colour only when the dialog is accepted, so it is read after that
    // check. The alpha channel is dropped.
    const QColor chosen = dialog.selectedColor();
    return MakeRgb(chosen.red(), chosen.green(), chosen.blue());
}

SystemColorChooser g_chooser = ChooseWithSystemDialog;

// 100 bytes: 80 for the colours at four bytes each, then one byte per rank.
constexpr int kSerialisedSize = kPaletteSize * 4 + kPaletteSize;

// Swatches of the palette form: each fills itself with its palette entry.
class PaletteSwatch : public QPushButton
{
  public:
    // Without focus a swatch cannot be reached by the Tab key and leaves the focus where it was.
    // The entry is used as an unchecked index, so it must lie in 0 to 19.
    explicit PaletteSwatch(int entry) : m_entry(entry) { setFocusPolicy(Qt::NoFocus); }

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        // The colour is looked up at each paint, so a replaced palette entry shows without telling
        // the swatch.
        painter.fillRect(rect(), ToQColor(GetColorPalette().colours[m_entry]));
    }

  private:
    int m_entry;
};

// Pixel drawing of the button's frame, separator, arrow and swatch.
class PixelPainter
{
  public:
    explicit PixelPainter(QPainter& painter) : m_painter(painter) {}
    // Inclusive ranges.
    void Row(int left, int right, int y, const QColor& colour)
    {
        // A QRect made from two corner points includes both of them, which gives the inclusive
        // range: left 3 and right 5 fill three pixels.
        m_painter.fillRect(QRect(QPoint(left, y), QPoint(right, y)), colour);
    }
    void Column(int x, int top, int bottom, const QColor& colour)
    {
        m_painter.fillRect(QRect(QPoint(x, top), QPoint(x, bottom)), colour);
    }
    void Pixel(int x, int y, const QColor& colour) { Row(x, x, y, colour); }

  private:
    QPainter& m_painter;
};

} // namespace

void ColorPalette::MarkUsed(int entry)
{
    if (entry < 0 || entry >= kPaletteSize)
        return;
    // The rank is copied before the loop because it is the limit for the shift. With rank 5, the
    // entries ranked 1 to 4 become 2 to 5, the older ones stay, and this entry then takes the
    // freed rank 1, so the ranks remain a permutation.
    const std::uint8_t own = ranks[entry];
    for (std::uint8_t& rank : ranks)
        if (rank < own)
            ++rank;
    ranks[entry] = 1;
}

int ColorPalette::FindOrReplace(ColorRef colour)
{
    const auto found = std::find(colours.begin(), colours.end(), colour);
    if (found != colours.end())
        return static_cast<int>(found - colours.begin());
    // Exactly one entry has rank 20 as long as the ranks are a permutation; without one the search
    // would end at index 20, outside the array. The ranks are not touched here: the caller has to
    // follow with MarkUsed, or the next new colour would overwrite the same entry.
    const auto oldest = std::find(ranks.begin(), ranks.end(), kPaletteSize);
    const int entry = static_cast<int>(oldest - ranks.begin());
    colours[entry] = colour;
    return entry;
}

bool ColorPalette::HasValidRanks() const
{
    // One slot more than there are ranks, so that a rank indexes its slot directly; slot 0 stays
    // unused. Twenty values within 1 to 20 and without a duplicate must cover the whole range, so
    // no separate check for missing ranks is needed.
    std::array<bool, kPaletteSize + 1> seen{};
    for (std::uint8_t rank : ranks) {
        if (rank < 1 || rank > kPaletteSize || seen[rank])
            return false;
        seen[rank] = true;
    }
    return true;
}

ColorPalette& GetColorPalette()
{
    return g_palette;
}

void ResetColorPalette()
{
    g_palette = kInitialPalette;
}

SystemColorChooser SetSystemColorChooser(SystemColorChooser chooser)
{
    // The old chooser is moved out before the assignment, so the caller can put it back later by
    // passing it in again.
    SystemColorChooser previous = std::move(g_chooser);
    g_chooser = chooser ? std::move(chooser) : SystemColorChooser(ChooseWithSystemDialog);
    return previous;
}

CColorBtn::CColorBtn(QWidget* parent) : QPushButton(parent)
{
    // Marked as connected, so that the dialog's command routing leaves the click to the button.
    setProperty("trvCommand", 0);
    connect(this, &QPushButton::clicked, this, &CColorBtn::OnClicked);
}

void CColorBtn::SetColor(ColorRef colour)
{
    m_currentColor = colour;
    update();
}

bool CColorBtn::Serialize(QDataStream& archive, bool storing)
{
    std::array<char, kSerialisedSize> bytes{};
    if (storing) {
        // Each colour is split by shifts, lowest byte first, so the record does not depend on the
        // byte order of the machine: 0x00C0DCA0 is stored as A0 DC C0 00.
        for (int entry = 0; entry < kPaletteSize; ++entry)
            for (int shift = 0; shift < 4; ++shift)
                bytes[entry * 4 + shift] =
                    static_cast<char>((g_palette.colours[entry] >> (8 * shift)) & 0xFF);
        for (int entry = 0; entry < kPaletteSize; ++entry)
            bytes[kPaletteSize * 4 + entry] = static_cast<char>(g_palette.ranks[entry]);
        return archive.writeRawData(bytes.data(), kSerialisedSize) == kSerialisedSize;
    }
    if (archive.readRawData(bytes.data(), kSerialisedSize) != kSerialisedSize) {
        archive.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    // Read into a zeroed local palette, because the bytes are combined with |= and because
    // g_palette may change only once the whole record has been accepted.
    ColorPalette read{};
    // The cast through unsigned char matters where char is signed: a byte such as 0xC0 would
    // otherwise extend its sign into the higher bytes of the colour.
    for (int entry = 0; entry < kPaletteSize; ++entry)
        for (int shift = 0; shift < 4; ++shift)
            read.colours[entry] |=
                static_cast<ColorRef>(static_cast<unsigned char>(bytes[entry * 4 + shift]))
                << (8 * shift);
    for (int entry = 0; entry < kPaletteSize; ++entry)
        read.ranks[entry] = static_cast<std::uint8_t>(bytes[kPaletteSize * 4 + entry]);
    // Ranks that are no permutation would leave no least recent entry for a new colour.
    if (!read.HasValidRanks()) {
        archive.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    g_palette = read;
    return true;
}

void CColorBtn::OnClicked()
{
    CColorBtnDlg palette(this);
    if (palette.DoModal() != IDOK || palette.GetSelectedEntry() < 0)
        return;
    // The button keeps its own copy of the colour, so a later replacement of this palette entry
    // does not recolour it.
    SetColor(g_palette.colours[palette.GetSelectedEntry()]);
}

void CColorBtn::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    DrawItem(painter, rect());
}

void CColorBtn::DrawItem(QPainter& painter, const QRect& item) const
{
    const QColor black(0, 0, 0);
    const QColor darkGrey(128, 128, 128);
    const QColor white(255, 255, 255);
    // Right and bottom as exclusive edges, as the drawing's coordinates are given.
    const int left = item.left();
    const int top = item.top();
    const int right = item.left() + item.width();
    const int bottom = item.top() + item.height();
    PixelPainter pixels(painter);
    painter.fillRect(item, palette().color(QPalette::Button));

    // A pressed button gets its dark edges at the top left and light ones at the bottom right, and
    // its content moves one pixel right and down. A released one has the shading the other way
    // round.
    int offset = 0;
    if (isDown()) {
        pixels.Column(left, top, bottom - 1, darkGrey);
        pixels.Row(left, right - 1, top, darkGrey);
        pixels.Column(right - 1, top, bottom - 1, white);
        pixels.Row(left, right - 1, bottom - 1, white);
        pixels.Row(left + 1, right - 2, top + 1, black);
        pixels.Column(left + 1, top + 1, bottom - 2, black);
        offset = 1;
    } else {
        pixels.Row(left, right - 1, bottom - 1, black);
        pixels.Column(right - 1, top, bottom - 1, black);
        pixels.Row(left + 1, right - 2, bottom - 2, darkGrey);
        pixels.Column(right - 2, top + 1, bottom - 2, darkGrey);
        pixels.Row(left + 1, right - 3, top + 1, white);
        pixels.Column(left + 1, top + 1, bottom - 3, white);
    }
    const int r = right + offset;
    const int t = top + offset;
    const int b = bottom + offset;
    const int l = left + offset;

    pixels.Column(r - 11, t + 4, b - 5, darkGrey);
    pixels.Column(r - 10, t + 4, b - 5, white);

    const bool enabled = isEnabled();
    // The middle is taken from bottom alone, which holds because paintEvent passes rect(), whose
    // top is 0.
    const int y = bottom / 2 + offset;
    const QColor arrow = enabled ? black : darkGrey;
    // Three centred rows of 5, 3 and 1 pixels form the arrow pointing down.
    pixels.Row(r - 8, r - 4, y - 1, arrow);
    pixels.Row(r - 7, r - 5, y, arrow);
    pixels.Pixel(r - 6, y + 1, arrow);
    // White replaces the last pixel of each arrow row, giving the grey arrow a light right slope
    // when disabled.
    if (!enabled) {
        pixels.Pixel(r - 4, y - 1, white);
        pixels.Pixel(r - 5, y, white);
        pixels.Pixel(r - 6, y + 1, white);
    }

    if (enabled) {
        // Both corners are inclusive: a released button of 60 by 24 gets a swatch from (5, 4) to
        // (44, 19). Below 21 pixels of width or 9 of height the corners cross, and the check skips
        // the swatch.
        const QRect swatch(QPoint(l + 5, t + 4), QPoint(r - 16, b - 5));
        if (swatch.isValid()) {
            painter.fillRect(swatch, ToQColor(m_currentColor));
            pixels.Row(swatch.left(), swatch.right(), swatch.top(), black);
            pixels.Row(swatch.left(), swatch.right(), swatch.bottom(), black);
            pixels.Column(swatch.left(), swatch.top(), swatch.bottom(), black);
            pixels.Column(swatch.right(), swatch.top(), swatch.bottom(), black);
        }
    }

    if (hasFocus()) {
        const QRect frame(QPoint(l + 3, t + 3), QPoint(r - 5, b - 5));
        // Every second pixel is set, which draws the focus frame as a dotted line.
        for (int x = frame.left(); x <= frame.right(); x += 2) {
            pixels.Pixel(x, frame.top(), black);
            pixels.Pixel(x, frame.bottom(), black);
        }
        for (int yy = frame.top(); yy <= frame.bottom(); yy += 2) {
            pixels.Pixel(frame.left(), yy, black);
            pixels.Pixel(frame.right(), yy, black);
        }
    }
}

CColorBtnDlg::CColorBtnDlg(CColorBtn* owner) : CGeneralDlg(kTemplateId, owner), m_owner(owner)
{
    // A popup: it takes the mouse while it is up, and a click outside it closes it (Cancel).
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

bool CColorBtnDlg::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (m_owner == nullptr)
        return true;
    // The popup is a window of its own, so it is placed in global coordinates.
    const QRect button(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    QScreen* screen =
        m_owner->screen() != nullptr ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen != nullptr ? screen->geometry() : QRect();
    QPoint topLeft(button.left(), button.bottom() + 1);
    if (!desktop.isEmpty()) {
        // QRect's bottom() is the last row inside, hence the + 1. For a popup 114 high on a screen
        // of 768 rows, a button at 700 with height 24 gives 724 + 114 = 838, too far down, so the
        // popup goes above the button, at 586.
        if (topLeft.y() + height() > desktop.bottom() + 1)
            topLeft.setY(button.top() - height());
        if (topLeft.x() + width() > desktop.right() + 1)
            topLeft.setX(desktop.right() + 1 - width());
    }
    move(topLeft);
    return true;
}

bool CColorBtnDlg::OnCommand(int id)
{
    // Swatch ids run from 5101 to 5120, so 5107 selects entry 6.
    if (id >= kFirstSwatchId && id < kFirstSwatchId + kPaletteSize) {
        Select(id - kFirstSwatchId);
        return true;
    }
    if (id == kOthersId) {
        ChooseOtherColour();
        return true;
    }
    return CGeneralDlg::OnCommand(id);
}

void CColorBtnDlg::Select(int entry)
{
    // Both the entry and its rank are stored before OnOK, since OnClicked reads the entry as soon
    // as the modal run returns.
    m_selectedEntry = entry;
    g_palette.MarkUsed(entry);
    OnOK();
}

void CColorBtnDlg::ChooseOtherColour()
{
    // While the popup is up it takes every mouse event, the system dialog's too: hidden without
    // ending the palette's modal run (QDialog's own hide would end it), and shown again after.
    QWidget::setVisible(false);
    QWidget* parent = m_owner != nullptr ? m_owner->window() : nullptr;
    const std::optional<ColorRef> chosen =
        g_chooser(parent, m_owner != nullptr ? m_owner->GetColor() : 0xFFFFFF);
    // Shown first in both cases: ending a hidden dialog would not end its modal run.
    show();
    // On Cancel the palette stays open, ready for another pick.
    if (!chosen)
        return;
    // A colour already in the palette keeps its entry; a new one overwrites the least recent
    // entry. Select then makes either the most recent.
    Select(g_palette.FindOrReplace(*chosen));
}

void BuildColorBtnDlgForm(QDialog& dialog)
{
    constexpr int kMargin = 4;
    constexpr int kSwatch = 18;
    constexpr int kGap = 3;
    constexpr int kColumns = 5;
    constexpr int kRows = kPaletteSize / kColumns;
    // Five columns and four rows give a form 110 wide and 114 high, with the "Others" button
    // starting at 88.
    constexpr int kWidth = 2 * kMargin + kColumns * kSwatch + (kColumns - 1) * kGap;
    constexpr int kOthersTop = kMargin + kRows * kSwatch + (kRows - 1) * kGap + kGap;
    constexpr int kOthersHeight = 22;
    dialog.resize(kWidth, kOthersTop + kOthersHeight + kMargin);
    for (int entry = 0; entry < kPaletteSize; ++entry) {
        auto* swatch = new PaletteSwatch(entry);
        // The dialog becomes the parent and so deletes the swatch with itself.
        swatch->setParent(&dialog);
        swatch->setObjectName(QString::number(CColorBtnDlg::kFirstSwatchId + entry));
        // Entries fill the grid row by row at a pitch of 21 pixels: entry 7 is in column 2 of row
        // 1, at (46, 25).
        swatch->setGeometry(kMargin + (entry % kColumns) * (kSwatch + kGap),
                            kMargin + (entry / kColumns) * (kSwatch + kGap), kSwatch, kSwatch);
    }
    auto* others = new QPushButton("Others", &dialog);
    others->setObjectName(QString::number(CColorBtnDlg::kOthersId));
    others->setGeometry(kMargin, kOthersTop, kWidth - 2 * kMargin, kOthersHeight);
}
