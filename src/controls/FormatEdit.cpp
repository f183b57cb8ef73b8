/*
 * Routes keys, cuts, pastes and focus changes of a line edit into a CFormatEditModel and shows
 * what comes out. These handlers go through Edit, which copies the widget's text, caret and
 * selection into the model, applies one change and writes the result back; without the copy the
 * change would land at an old caret. Text that QLineEdit changes by itself arrives through
 * textEdited and reaches the model without that copy. Both paths end in ShowModel, which is also
 * where ValueChanged is sent.
 */
#include "controls/FormatEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

CFormatEdit::CFormatEdit(QWidget* parent) : QLineEdit(parent)
{
    // Drops, undo and the context menu's commands change the text past the key rules: the
    // model takes such a text only when it is a number.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // TakeEditState is not called here, so the model still holds the former text; that is what
        // ShowModel puts back when the new text is refused.
        m_model.AcceptEditedText(text.toStdString());
        ShowModel();
    });
}

void CFormatEdit::SetFormat(char decimalSeparator, char thousandsSeparator, int decimals,
                            bool grouping, bool negativeAllowed)
{
    m_model.SetFormat(decimalSeparator, thousandsSeparator, decimals, grouping, negativeAllowed);
}

void CFormatEdit::SetValue(double& value)
{
    Edit([&value](CFormatEditModel& model) { model.SetValue(value); });
}

void CFormatEdit::SetValueAndRemember(double value)
{
    Edit([value](CFormatEditModel& model) { model.SetValueAndRemember(value); });
    m_given = true;
    m_givenValue = value;
    // Read after Edit, so it is the rounded number: with two decimals 1.23456 shows as 1.23, and
    // GetValue returns 1.23456 for as long as the model's value is 1.23.
    m_givenShownValue = m_model.Value();
}

double CFormatEdit::GetValue() const
{
    return m_given && m_model.Value() == m_givenShownValue ? m_givenValue : m_model.Value();
}

void CFormatEdit::Edit(const std::function<void(CFormatEditModel&)>& change)
{
    TakeEditState();
    change(m_model);
    ShowModel();
}

void CFormatEdit::TakeEditState()
{
    // QLineEdit gives -1 as the selection start when nothing is selected, so the caret stands for
    // an empty selection.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    m_model.SetEditState(text().toStdString(), cursorPosition(), start, end);
}

void CFormatEdit::ShowModel()
{
    const QString shown = QString::fromStdString(m_model.Text());
    const bool changed = shown != text();
    if (changed)
        setText(shown);
    if (m_model.SelectionStart() != m_model.SelectionEnd())
        setSelection(m_model.SelectionStart(), m_model.SelectionEnd() - m_model.SelectionStart());
    else
        setCursorPosition(m_model.Caret());
    // The model updates its remembered value during a focus change, before this test, so
    // regrouping the text then sends nothing.
    if (changed && m_model.ValueDiffersFromLast())
        Q_EMIT ValueChanged(m_model.Value());
}

void CFormatEdit::PasteClipboard()
{
    const QString clipboard = QApplication::clipboard()->text();
    if (clipboard.isNull())
        return;
    Edit([&clipboard](CFormatEditModel& model) { model.Paste(clipboard.toStdString()); });
}

void CFormatEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        PasteClipboard();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (!hasSelectedText())
            return;
        // Copied first, while the widget still has the selection that PressDelete removes.
        copy();
        Edit([](CFormatEditModel& model) { model.PressDelete(); });
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return;
    // The keypad's keys count as the others.
    const bool unmodified = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Delete && unmodified) {
        Edit([](CFormatEditModel& model) { model.PressDelete(); });
        return;
    }
    if (event->key() == Qt::Key_Backspace && unmodified) {
        Edit([](CFormatEditModel& model) { model.TypeCharacter('\b'); });
        return;
    }
    const QString typed = event->text();
    const bool printable = typed.size() == 1 && typed[0].isPrint();
    if (!printable || (event->modifiers() & Qt::ControlModifier)) {
        // Moving, selecting, copying, Enter and Tab: as any edit.
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Characters outside ASCII are dropped, yet the event is accepted below so that it does not
    // travel on to the parent.
    if (typed[0].unicode() < 0x80) {
        const char character = static_cast<char>(typed[0].unicode());
        Edit([character](CFormatEditModel& model) { model.TypeCharacter(character); });
    }
    event->accept();
}

void CFormatEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Edit([](CFormatEditModel& model) { model.FocusGained(); });
}

void CFormatEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Edit([](CFormatEditModel& model) { model.FocusLost(); });
}
