#pragma once

#include "controls/FormatEditModel.h"

#include <QLineEdit>

#include <functional>

// An edit that holds a number and keeps its text a valid, formatted number at every keystroke:
// keys, paste and focus are handled here (no validator), the rules live in CFormatEditModel.
// Without the focus the number shows grouped with its decimals; with the focus, ungrouped and
// with the decimals as typed.
class CFormatEdit : public QLineEdit
{
    Q_OBJECT

  public:
    explicit CFormatEdit(QWidget* parent = nullptr);

    void SetFormat(char decimalSeparator, char thousandsSeparator, int decimals, bool grouping,
                   bool negativeAllowed);
    // No reformatting when the focus comes and goes.
    void SetPlain(bool plain) { m_model.SetPlain(plain); }
    // Shows the value; `value` receives the number shown (rounded to the decimals).
    void SetValue(double& value);
    void SetValueAndRemember(double value);
    // The value shown; while it is still the one SetValueAndRemember showed, the value that was
    // given with all its digits, so a number left alone is written back unrounded.
    double GetValue() const;
    std::string FormatValue(double value) const { return m_model.FormatValue(value); }

  Q_SIGNALS:
    // The value changed; not sent while it equals the value remembered at the last focus change.
    void ValueChanged(double value);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // Copies the window's text, caret and selection into the model.
    void TakeEditState();
    // Shows the model's text and caret (and selection), telling the owner of a changed value.
    void ShowModel();
    // One change of the model, between taking the window's state and showing the result.
    void Edit(const std::function<void(CFormatEditModel&)>& change);
    void PasteClipboard();

    CFormatEditModel m_model;
    bool m_given = false;
    double m_givenValue = 0.0;
    double m_givenShownValue = 0.0; // m_givenValue as the format shows it
};
