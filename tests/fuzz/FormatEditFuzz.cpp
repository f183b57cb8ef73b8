// The number edit's rules: fuzzed keys, pastes, selections and focus changes must leave a text
// that is a number, a caret inside it and a finite value.

#include "FuzzSupport.h"
#include "controls/FormatEditModel.h"

#include <cmath>
#include <string>

namespace {

void CheckNumber(const CFormatEditModel& model)
{
    std::string plain = model.Text();
    std::erase(plain, model.Format().thousandsSeparator);
    TRV_FUZZ_CHECK(IsTypedNumber(plain, model.Format().decimalSeparator));
    TRV_FUZZ_CHECK(!plain.empty());
    TRV_FUZZ_CHECK(model.Caret() >= 0 && model.Caret() <= int(model.Text().size()));
    TRV_FUZZ_CHECK(std::isfinite(model.Value()));
}

} // namespace

// The first byte chooses the format; then 0x01 pastes the text up to the next 0x01, 0x02 and
// 0x03 give and take the focus, 0x04 selects between the two positions in the next two bytes,
// 0x05 moves the caret to the next byte, 0x7f is Delete and any other byte is typed.
TRV_FUZZ_TARGET(format_edit)
{
    if (size == 0)
        return 0;
    const std::uint8_t setting = data[0];
    const bool comma = setting & 0x40;
    CFormatEditModel model;
    model.SetFormat(comma ? ',' : '.', comma ? '.' : ',', int(setting % 5) - 1, setting & 0x08,
                    setting & 0x10);
    double value = 0;
    model.SetValue(value);
    CheckNumber(model);
    for (std::size_t index = 1; index < size; ++index) {
        const std::uint8_t byte = data[index];
        const int textLength = static_cast<int>(model.Text().size());
        if (byte == 0x01) {
            std::string clipboard;
            while (++index < size && data[index] != 0x01)
                clipboard += static_cast<char>(data[index]);
            model.Paste(clipboard);
        } else if (byte == 0x02) {
            model.FocusGained();
        } else if (byte == 0x03) {
            model.FocusLost();
        } else if (byte == 0x04 && index + 2 < size) {
            const int start = data[++index] % (textLength + 1);
            const int end = data[++index] % (textLength + 1);
            model.SetEditState(model.Text(), end, start, end);
        } else if (byte == 0x05 && index + 1 < size) {
            const int caret = data[++index] % (textLength + 1);
            model.SetEditState(model.Text(), caret, caret, caret);
        } else if (byte == 0x7f) {
            model.PressDelete();
        } else {
            model.TypeCharacter(static_cast<char>(byte));
        }
        CheckNumber(model);
    }
    return 0;
}
