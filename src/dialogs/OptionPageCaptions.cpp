/*
 * Gives the listed captions of an option page one shared look, with both colours taken from the
 * page's own palette.
 */
#include "dialogs/OptionPageCaptions.h"

#include "controls/ControlView.h"
#include "controls/GeneralDlg.h"

#include <QPalette>

namespace {

ColorRef PaletteColour(const QWidget& widget, QPalette::ColorGroup group, QPalette::ColorRole role)
{
    const QColor colour = widget.palette().color(group, role);
    return MakeRgb(colour.red(), colour.green(), colour.blue());
}

} // namespace

void StyleOptionCaptions(CGeneralDlg& page, std::initializer_list<int> captionIds)
{
    constexpr int kCaptionHeight = 14;
    constexpr int kCaptionWeight = 700;
    const ColorRef text = PaletteColour(page, QPalette::Disabled, QPalette::WindowText);
    const ColorRef face = PaletteColour(page, QPalette::Active, QPalette::Button);
    // An id without a control, or whose control is not a CControlView, is skipped, so pages may
    // pass ids they lack.
    for (int id : captionIds)
        if (auto* caption = qobject_cast<CControlView*>(page.GetDlgItem(id)))
            caption->SetLabelStyle(text, face, "MS Sans Serif", kCaptionHeight, 0, kCaptionWeight);
}
