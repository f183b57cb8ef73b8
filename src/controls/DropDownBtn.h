#pragma once

#include <QEvent>
#include <QPointer>
#include <QPushButton>

#include <memory>

class QMenu;

// A flat push button that drops a popup menu down below itself (mouse or Enter); without a menu
// it is an ordinary push button. It shows hover, pressed and focus, draws a small down arrow at
// its right end when it has a menu, and takes the dialog's default-button role while focused.
// The chosen command reaches the owning dialog's OnCommand.
class CDropDownBtn : public QPushButton
{
    Q_OBJECT

  public:
    explicit CDropDownBtn(QWidget* parent = nullptr);
    explicit CDropDownBtn(const QString& text, QWidget* parent = nullptr);
    ~CDropDownBtn() override;

    // Loads the menu of the registry (filtered and translated) and keeps its first submenu as
    // the drop-down; false when the menu id is not registered. A button keeps its arrow once it
    // had a menu.
    bool SetMenu(int menuResourceId);
    // Enables or greys the item of the drop-down with the command id.
    void EnableMenuItem(int commandId, bool enabled);

    bool HasMenu() const { return m_hasMenu; }
    bool IsMenuOpen() const { return m_menuOpen; }
    // The menu that drops down (empty until a menu is set).
    QMenu* DropDownMenu() const { return m_dropDown; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void OpenMenu();
    // While focused the button is its dialog's default button; the former one gets it back.
    void TakeDefaultRole();
    void EndDefaultRole();
    void PostMouse(QEvent::Type type);
    void DrawArrow(class QPainter& painter, const QRect& item, bool shifted) const;

    std::unique_ptr<QMenu> m_loadedMenu; // the menu as loaded; the drop-down is part of it
    std::unique_ptr<QMenu> m_emptyMenu;
    QMenu* m_dropDown = nullptr;
    bool m_pressed = false;
    bool m_menuOpen = false;
    bool m_hasMenu = false;
    bool m_focused = false;
    bool m_hover = false;
    QPointer<QPushButton> m_previousDefault;
};
