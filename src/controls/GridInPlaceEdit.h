#pragma once

#include "controls/GridCell.h"

#include <QLineEdit>
#include <QRect>

#include <string>

// Keys that end an edit and move the grid on to edit the next cell: Tab, Shift+Tab, the page
// keys, Home, End and the arrows. They (and Space) open an editor with its whole text selected.
bool IsGridNavigationKey(int key);

// The editor of one grid cell: a line edit laid over the cell, aligned as the cell's text. It
// lives until it loses the keyboard focus; then it sends its end-of-edit record (the text, and
// the key that ended it as the record's data) and deletes itself. Tab, Enter and Escape end it
// (Escape with the text it started with); arrows and the page keys end it when exit-on-arrows
// is set (an edit started from the keyboard) or Ctrl is held, so the grid moves on.
class CInPlaceEdit : public QLineEdit
{
    Q_OBJECT

  public:
    // firstChar: CGridCtrl::kEditStartMouse, Qt::Key_Return, Qt::Key_Backspace, a navigation key
    // (Tab, Backtab, Space, the page keys, Home, End, the arrows) or a typed character.
    CInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment style, int controlId, int row,
                 int col, const std::string& initialText, int firstChar);

    int GetRow() const { return m_row; }
    int GetColumn() const { return m_col; }
    int GetLastChar() const { return m_lastChar; }
    bool GetExitOnArrows() const { return m_exitOnArrows; }
    const std::string& GetInitialText() const { return m_initialText; }
    // Sends the end-of-edit record once and schedules the editor's deletion.
    void EndEdit();

  Q_SIGNALS:
    // The record: row, column, mask text and data, the text, data = the key that ended the edit
    // (0 when the focus simply went elsewhere), with the modifiers held with that key.
    void editEnded(const TGridItem& item, Qt::KeyboardModifiers modifiers);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // The key ends the edit: the focus goes back to the grid, whose focus loss ends it.
    void Finish(int key, Qt::KeyboardModifiers modifiers);
    // Widens the editor to the right to fit its text and two blanks, up to the parent's edge.
    void GrowToText();

    std::string m_initialText;
    int m_row = -1;
    int m_col = -1;
    int m_lastChar = 0;
    Qt::KeyboardModifiers m_lastModifiers;
    bool m_exitOnArrows = true;
    bool m_ended = false;
    QRect m_rect;
};
