/*
 * Runs the line edit laid over a grid cell from its opening key to its end. The constructor
 * places, fills and focuses it, then sets caret or selection by that key. Keys come in through
 * event() and keyPressEvent(); those that end the edit go to Finish(), which notes key and
 * modifiers and hands the focus back to the grid. An ending by key, focus loss or direct call
 * passes through EndEdit(), which emits the record once.
 */
#include "controls/GridInPlaceEdit.h"

#include "controls/GridCtrl.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Kept apart from Tab, Home and End: these keys end an edit only by exit-on-arrows or Ctrl, while
// Home and End move the caret.
bool IsArrowOrPageKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsGridNavigationKey(int key)
{
    return IsArrowOrPageKey(key) || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
           key == Qt::Key_Home || key == Qt::Key_End;
}

CInPlaceEdit::CInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment style, int controlId,
                           int row, int col, const std::string& initialText, int firstChar)
    : QLineEdit(parent), m_initialText(initialText), m_row(row), m_col(col),
      m_exitOnArrows(firstChar != CGridCtrl::kEditStartMouse), m_rect(rect)
{
    setObjectName(QString::number(controlId));
    setFrame(true);
    setAlignment(style | Qt::AlignVCenter);
    if (parent != nullptr)
        setFont(parent->font());
    setGeometry(rect);
    setText(QString::fromStdString(initialText));
    show();
    setFocus(Qt::OtherFocusReason);

    if (firstChar == CGridCtrl::kEditStartMouse || firstChar == Qt::Key_Return ||
        firstChar == Qt::Key_Enter) {
        // The caret goes behind the text with nothing selected, so typing appends.
        end(false);
        return;
    }
    if (firstChar == Qt::Key_Backspace) {
        // The opening Backspace also takes effect: "abc" opens as "ab".
        end(false);
        backspace();
        return;
    }
    // This selection is what lets insert() below replace the old text.
    selectAll();
    if (IsGridNavigationKey(firstChar) || firstChar == Qt::Key_Space)
        return;
    // A typed character replaces the text.
    const char32_t character = static_cast<char32_t>(firstChar);
    insert(QString::fromUcs4(&character, 1));
    GrowToText();
}

bool CInPlaceEdit::event(QEvent* event)
{
    // Every key is the editor's: Tab must end the edit, not move the dialog's focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (key) {
    case Qt::Key_Escape:
        // Restored before the shared ending, so the record carries the initial text.
        setText(QString::fromStdString(m_initialText));
        [[fallthrough]];
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        Finish(key, modifiers);
        return;
    default:
        break;
    }
    if (IsArrowOrPageKey(key) && (m_exitOnArrows || (modifiers & Qt::ControlModifier))) {
        event->accept();
        Finish(key, modifiers);
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (!event->text().isEmpty())
        GrowToText();
}

void CInPlaceEdit::Finish(int key, Qt::KeyboardModifiers modifiers)
{
    // Set before the focus moves: setFocus() can reach EndEdit() through focusOutEvent(), and the
    // record needs both values.
    m_lastChar = key;
    m_lastModifiers = modifiers;
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget())
        if (auto* grid = qobject_cast<CGridCtrl*>(ancestor)) {
            grid->setFocus(Qt::OtherFocusReason);
            break;
        }
    // Without an active window the focus cannot move; the edit ends all the same.
    EndEdit();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu takes the focus for a moment; the edit goes on.
    if (event->reason() != Qt::PopupFocusReason)
        EndEdit();
}

void CInPlaceEdit::EndEdit()
{
    if (m_ended)
        return;
    // Set before hide(), which takes the focus away and would enter here again.
    m_ended = true;
    hide();
    TGridItem item;
    item.row = m_row;
    item.col = m_col;
    item.mask = kGridMaskText | kGridMaskData;
    item.text = text().toStdString();
    item.data = m_lastChar;
    Q_EMIT editEnded(item, m_lastModifiers);
    // Not deleted at once, as the editor's own event handler may still be running.
    deleteLater();
}

void CInPlaceEdit::GrowToText()
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    const int needed = QFontMetrics(font()).horizontalAdvance(text() + QStringLiteral("  ")) +
                       textMargins().left() + textMargins().right() + 8;
    if (needed <= width())
        return;
    const int limit = parent->rect().right() + 1 - x();
    QRect grown = geometry();
    // Never narrower than now: at x 100 in a parent 300 wide the limit is 200, so a needed 250
    // gives 200.
    grown.setWidth(std::min(needed, std::max(limit, width())));
    m_rect = grown;
    setGeometry(grown);
}
