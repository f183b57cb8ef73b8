/*
 * Tests the number edit's logic without any window. Each case writes the text, caret and selection
 * as one short string, ModelAt brings a model into that state, keys or a paste act on it, and
 * Written turns the result back into the same notation. The cases cover two forms of the number:
 * grouped with fixed decimals when idle, and plain as typed while focused. The order of calls
 * matters, because gaining the focus rewrites the text and selects it.
 */
#include "controls/FormatEditModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An edit state written as its text with '|' at the caret and a selection in brackets:
// "12|3" or "[12]3".
struct EditState
{
    std::string text;
    int caret = 0;
    int selectionStart = 0;
    int selectionEnd = 0;
};

EditState Parse(const std::string& written)
{
    EditState state;
    for (char character : written) {
        // Markers are not copied into the text, so its present size is the position of the next
        // real character. "[12]3" gives the text "123", a selection from 0 to 2 and the caret at
        // 2.
        const int here = static_cast<int>(state.text.size());
        // A caret without a selection means that both selection ends coincide with it.
        if (character == '|')
            state.caret = state.selectionStart = state.selectionEnd = here;
        else if (character == '[')
            state.selectionStart = here;
        else if (character == ']')
            state.caret = state.selectionEnd = here;
        else
            state.text += character;
    }
    return state;
}

std::string Written(const CFormatEditModel& model)
{
    std::string text = model.Text();
    if (model.SelectionStart() != model.SelectionEnd()) {
        // The closing bracket goes in first. Inserting the opening one earlier would shift the end
        // by one place: "123" with 0 to 2 becomes "12]3" and then "[12]3".
        text.insert(std::size_t(model.SelectionEnd()), "]");
        text.insert(std::size_t(model.SelectionStart()), "[");
        return text;
    }
    return text.insert(std::size_t(model.Caret()), "|");
}

struct Setting
{
    // With -1 the decimals are not held to a fixed count: a fourth one can be typed after "1.123",
    // while a setting of 2 stops at two.
    int decimals = 2;
    bool grouping = true;
    bool negative = false;
    bool focused = true; // with the focus: ungrouped, decimals as typed
};

// A model showing the state, its value read from the text.
CFormatEditModel ModelAt(const Setting& setting, const std::string& written)
{
    CFormatEditModel model;
    model.SetFormat('.', ',', setting.decimals, setting.grouping, setting.negative);
    const EditState state = Parse(written);
    model.SetText(state.text, state.caret);
    if (setting.focused)
        model.FocusGained();
    // FocusGained selects the whole text, so the wanted caret and selection can only be set after
    // it. SetText must come earlier, since it gives the model its value.
    model.SetEditState(state.text, state.caret, state.selectionStart, state.selectionEnd);
    return model;
}

// Lets Delete be written inside a string of keys. Backspace needs no such constant, because
// TypeCharacter takes "\b" itself.
constexpr char kDelete = 0x7f;

void Press(CFormatEditModel& model, const std::string& keys)
{
    for (char key : keys) {
        if (key == kDelete)
            model.PressDelete();
        else
            model.TypeCharacter(key);
    }
}

TEST(FormatEditModelTest, KeysKeepTheTextANumber)
{
    const Setting focused;
    // The fields are decimals, grouping, negative and focused, in that order.
    const Setting negatives{2, true, true, true};
    const Setting idle{2, true, false, false};
    struct Case
    {
        Setting setting;
        const char* before;
        std::string keys;
        const char* after;
    };
    // Separators belong to the format, not to the number, so editing skips them. Backspace in
    // "1,|234.00" removes the 1 and leaves "|234.00", and Delete in "1|,234.00" removes the 2 and
    // leaves "1|34.00". When idle, lost decimals are refilled with zeros: "1.25|" becomes "1.2|0",
    // where the focused form keeps "1.2|".
    const Case cases[] = {
        {focused, "|", "000", "0|"},
        {focused, "[1234.5]", "7", "7|"},
        {negatives, "5|", "-", "-5|"},
        {negatives, "5|", "--", "5|"},
        {negatives, "-5|", "+", "5|"},
        {negatives, "[0]", "-3", "-3|"},
        {negatives, "|-5", "3.", "-3.|5"},
        {focused, "5|", "-", "5|"},
        // The fraction is overwritten; at the end of two decimals nothing is added.
        {focused, "1.|50", "7", "1.7|0"},
        {focused, "1.50|", "7", "1.50|"},
        {focused, "1.5|", "7", "1.57|"},
        {Setting{-1, false, false, true}, "1.123|", "4", "1.1234|"},
        // 16 characters take one more digit, 17 none.
        {focused, "1234567890123456|", "7", "12345678901234567|"},
        {focused, "12345678901234567|", "8", "12345678901234567|"},
        {focused, "1234567890123456|", ".", "1234567890123456.|"},
        {focused, "12|3.45", ".", "123.|45"},
        {focused, "12|3", "a ", "12|3"},
        // Grouping follows the digits; the caret steps over a separator that follows.
        {idle, "123|.00", "4", "1,234|.00"},
        {idle, "|123.00", "4", "4,|123.00"},
        // Backspace and Delete.
        {idle, "1.25|", "\b", "1.2|0"},
        {focused, "1.25|", "\b", "1.2|"},
        {idle, "12.|50", "\b", "1.|50"},
        {idle, "1.|50", "\b", "0.|50"},
        {idle, "1,|234.00", "\b", "|234.00"},
        {idle, "1,2|34.00", "\b", "1|34.00"},
        {idle, "1|.50", std::string(1, kDelete), "1.|00"},
        {idle, "1|,234.00", std::string(1, kDelete), "1|34.00"},
        {idle, "1.50|", std::string(1, kDelete), "1.50|"},
        {idle, "1[,23]4.00", "\b", "1|4.00"},
        {Setting{0, false, false, true}, "12|", ".", "12|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + \"" + c.keys + "\"");
        CFormatEditModel model = ModelAt(c.setting, c.before);
        Press(model, c.keys);
        EXPECT_EQ(Written(model), c.after);
    }
}

TEST(FormatEditModelTest, APasteIsTakenOnlyWhenTheResultIsANumber)
{
    const Setting focused;
    const Setting negatives{2, true, true, true};
    struct Case
    {
        Setting setting;
        const char* before;
        const char* clipboard;
        bool taken;
        const char* after;
    };
    // A paste is judged by the whole text it would produce. "-5" fits before "12" but not between
    // its digits. "3.25" pasted into "12|.00" gives "123.25", as the zero fraction gives way,
    // while "12.5|0" refuses it because its own fraction holds a digit that counts. Unlike typing,
    // a paste into the focused form may pass the two decimals, as "12.005" shows.
    const Case cases[] = {
        {focused, "[0]", "1,234.50", true, "1234.50|"},
        {focused, "[0]", " 42\n", true, "42|"},
        {focused, "[0]", "7.000", true, "7|"},
        {focused, "1|2", "5", true, "15|2"},
        {focused, "12.00|", "5", true, "12.005|"},
        {focused, "12|.00", "3.25", true, "123.25|"},
        {focused, "[0]", "1.2.3", false, "0|"},
        {focused, "[0]", "-5", false, "0|"},
        {focused, "[0]", "12a", false, "0|"},
        {focused, "12.5|0", "3.25", false, "12.5|0"},
        {negatives, "[0]", "-5", true, "-5|"},
        {negatives, "|12", "-5", true, "-5|12"},
        {negatives, "1|2", "-5", false, "1|2"},
        {negatives, "-1|2", "-5", false, "-1|2"},
        // Rounding to fixed decimals carries into the integer part.
        {Setting{2, false, false, false}, "[0.00]", "1.999", true, "2.00|"},
        {focused, "[0]", "1234567890123456", true, "1234567890123456|"},
        {focused, "[0]", "12345678901234567", false, "0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + \"" + c.clipboard + "\"");
        CFormatEditModel model = ModelAt(c.setting, c.before);
        EXPECT_EQ(model.Paste(c.clipboard), c.taken);
        // A refused paste keeps the text but drops the selection, so "[0]" ends as "0|".
        EXPECT_EQ(Written(model), c.after);
    }
    CFormatEditModel model = ModelAt(focused, "[0]");
    model.Paste("1,234.50");
    EXPECT_DOUBLE_EQ(model.Value(), 1234.5);
}

TEST(FormatEditModelTest, TheFocusSwitchesBetweenTheIdleAndTheTypedForm)
{
    CFormatEditModel model;
    model.SetFormat('.', ',', 2, true, false);
    model.SetValueAndRemember(1234567.5);
    EXPECT_EQ(model.Text(), "1,234,567.50");
    model.FocusGained();
    EXPECT_EQ(Written(model), "[1234567.50]");
    model.FocusLost();
    EXPECT_EQ(model.Text(), "1,234,567.50");
    // Switching forms only changes the writing of the number, so it must not look like an edit.
    EXPECT_FALSE(model.ValueDiffersFromLast());

    // A double keeps nine typed digits (a float gave 123456792).
    model.SetEditState("", 0, 0, 0);
    model.FocusGained();
    // The selected "0" is replaced by the first key, so the nine digits stand alone.
    model.SetEditState("0", 0, 0, 1);
    Press(model, "123456789");
    EXPECT_TRUE(model.ValueDiffersFromLast());
    model.FocusLost();
    EXPECT_EQ(model.Text(), "123,456,789.00");
    EXPECT_EQ(model.Value(), 123456789.0);

    // Other separators, no decimals when idle, and a zero with a typed minus.
    model.SetFormat(',', '.', 0, true, true);
    double value = -0.0;
    // SetValue can write to its argument, so it is given a variable and not a literal.
    model.SetValue(value);
    model.SetEditState("-0", 2, 2, 2);
    // The text already stands for zero, so setting zero again must not wipe the minus of a number
    // still being typed.
    model.SetValue(value);
    EXPECT_EQ(model.Text(), "-0");
    value = 98765.4;
    model.SetValue(value);
    EXPECT_EQ(model.Text(), "98.765");
    // With no decimals 98765.4 is shown as "98.765", the point now being the grouping sign, and
    // the caller's variable is rounded to the number shown.
    EXPECT_EQ(value, 98765.0);
}

TEST(FormatEditModelTest, AnEditedTextIsTakenOnlyWhenItIsANumber)
{
    CFormatEditModel model = ModelAt(Setting{}, "12|");
    // The leading zero is dropped on acceptance, and the caret goes to the end.
    EXPECT_TRUE(model.AcceptEditedText("0345.5"));
    EXPECT_EQ(Written(model), "345.5|");
    EXPECT_FALSE(model.AcceptEditedText("3x45"));
    // The default setting forbids negatives, so even a well-formed "-3" is refused. Both refusals
    // leave text and caret as they were.
    EXPECT_FALSE(model.AcceptEditedText("-3"));
    EXPECT_EQ(Written(model), "345.5|");
}

} // namespace
