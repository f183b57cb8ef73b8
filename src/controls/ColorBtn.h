#pragma once

#include "KLV/Utils.h"
#include "controls/GeneralDlg.h"

#include <QPushButton>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QDataStream;
class QPainter;

// The palette all colour buttons of the program share: 20 colours and their usage ranks
// (1 = used most recently, 20 = least recently; always a permutation of 1 to 20).
inline constexpr int kPaletteSize = 20;

struct ColorPalette
{
    std::array<ColorRef, kPaletteSize> colours;
    std::array<std::uint8_t, kPaletteSize> ranks;

    // The entry becomes rank 1; the entries that were more recent move one rank down.
    void MarkUsed(int entry);
    // The first entry holding the colour; when none does, the least recently used entry takes it.
    int FindOrReplace(ColorRef colour);
    // Whether the ranks are a permutation of 1 to 20.
    bool HasValidRanks() const;

    bool operator==(const ColorPalette&) const = default;
};

// The shared palette, and its initial state again (tests start from it).
ColorPalette& GetColorPalette();
void ResetColorPalette();

// The system's colour dialog, replaceable by tests: the chosen colour, or nothing on Cancel.
using SystemColorChooser =
    std::function<std::optional<ColorRef>(QWidget* parent, ColorRef initial)>;
// Returns the previous chooser; an empty one restores the system dialog.
SystemColorChooser SetSystemColorChooser(SystemColorChooser chooser);

// A button showing a colour swatch and a down arrow; a click drops down the shared palette, and
// a pick becomes the button's colour. The click is the button's own: its dialog gets no command.
class CColorBtn : public QPushButton
{
    Q_OBJECT

  public:
    explicit CColorBtn(QWidget* parent = nullptr);

    ColorRef GetColor() const { return m_currentColor; }
    void SetColor(ColorRef colour);

    // Writes the shared palette as 20 little-endian colours and 20 rank bytes, or reads it; a
    // short or inconsistent record is refused (false) and leaves the palette as it was.
    static bool Serialize(QDataStream& archive, bool storing);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void OnClicked();
    void DrawItem(QPainter& painter, const QRect& item) const;

    ColorRef m_currentColor = 0xFFFFFF;
};

// The palette dropped down under a colour button: 20 swatches and "Others".
class CColorBtnDlg : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 5100;
    static constexpr int kFirstSwatchId = 5101;
    static constexpr int kOthersId = 5121;

    explicit CColorBtnDlg(CColorBtn* owner);

    // The palette entry picked, -1 before a pick.
    int GetSelectedEntry() const { return m_selectedEntry; }

    bool OnCommand(int id) override;

  protected:
    bool OnInitDialog() override;

  private:
    void Select(int entry);
    void ChooseOtherColour();

    CColorBtn* m_owner;
    int m_selectedEntry = -1;
};

// The form of template 5100.
void BuildColorBtnDlgForm(QDialog& dialog);
