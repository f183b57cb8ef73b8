#pragma once

#include "KLV/NumberFormat.h"

#include <string>
#include <string_view>

// The rules of the formatted number edit (CFormatEdit) over its text, caret and selection,
// without a window: the widget copies its state in before a key, a paste or a focus change and
// shows the text and caret that come out. The text is kept a valid number at every step.
//
// Positions count characters of the shown text (ASCII: digits, sign and the two separators).
class CFormatEditModel
{
  public:
    // A typed text reaches at most this many characters without thousands separators.
    static constexpr int kMaxTypedLength = 17;

    // Separators, decimals (-1: as many as typed), grouping and whether a minus may be entered;
    // the decimals and grouping are also those restored when the focus leaves.
    void SetFormat(char decimalSeparator, char thousandsSeparator, int decimals, bool grouping,
                   bool negativeAllowed);
    // A plain edit keeps its format when the focus comes and goes.
    void SetPlain(bool plain) { m_plain = plain; }

    const TNumberFormat& Format() const { return m_format; }
    double Value() const { return m_value; }
    double LastValue() const { return m_lastValue; }
    // Whether the owner is to hear of the value: it differs from the one last remembered.
    bool ValueDiffersFromLast() const { return m_value != m_lastValue; }

    const std::string& Text() const { return m_text; }
    int Caret() const { return m_caret; }
    int SelectionStart() const { return m_selectionStart; }
    int SelectionEnd() const { return m_selectionEnd; }

    // The state the window shows now; the selection is [start, end) and may be empty.
    void SetEditState(std::string_view text, int caret, int selectionStart, int selectionEnd);

    // Shows the value formatted; `value` receives the number the text then holds.
    void SetValue(double& value);
    void SetValueAndRemember(double value);
    std::string FormatValue(double value) const { return m_format.FormatValue(value); }

    // Normalises the text (separators, rounding of the fraction, leading zeros, grouping), reads
    // the value from it and returns where the caret goes.
    int SetText(std::string_view text, int caret);

    // A typed character ('\b' is Backspace); characters that cannot be part of the number are
    // ignored.
    void TypeCharacter(char character);
    // The Delete key.
    void PressDelete();
    // Pasted text: false when it was refused (the value is shown again).
    bool Paste(std::string_view clipboard);
    // A text that reached the window some other way (a drop, an undo): taken when it is a
    // number that could have been typed, else the former text is shown again.
    bool AcceptEditedText(std::string_view text);

    void FocusGained();
    void FocusLost();

  private:
    // The text without thousands separators and the caret and selection in it.
    struct Plain
    {
        std::string text;
        int caret = 0;
        int selectionStart = 0;
        int selectionEnd = 0;
    };
    Plain ToPlain() const;
    int PlainIndex(int shownIndex) const;
    // Removes the selection and normalises; whether there is room to type another character.
    bool DeleteSelection();
    bool HasRoom() const;

    TNumberFormat m_format;
    bool m_negativeAllowed = false;
    bool m_plain = false;
    bool m_idleGrouping = false;
    int m_idleDecimals = 2;
    double m_value = 0;
    double m_lastValue = 0;
    std::string m_text;
    int m_caret = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
};

// Whether the text (thousands separators already removed) is a number as it may be typed: an
// optional leading minus, digits, at most one decimal separator and digits.
bool IsTypedNumber(std::string_view text, char decimalSeparator);
