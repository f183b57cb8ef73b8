/*
 * Runs a push button that can open a popup menu, and does all its own painting. With a menu set, a
 * left press enters OpenMenu, which blocks until the menu closes and then passes the chosen
 * command id to the owning dialog; without one, the press goes on to QPushButton. Enter is turned
 * into posted mouse events, so it takes the same path. The event handlers keep the open, pressed,
 * focused and hover flags that paintEvent reads, and m_menuOpen also makes focusOutEvent keep the
 * default role while the menu is up.
 */
#include "controls/DropDownBtn.h"

#include "controls/GeneralDlg.h"
#include "controls/MenuFilter.h"
#include "controls/TranslateWidgets.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {

QDialog* DialogOf(const QWidget* widget)
{
    // Null when the top-level window is not a QDialog; callers test for that.
    return qobject_cast<QDialog*>(widget->window());
}

// The dialog's default push button other than `self`, if any.
QPushButton* DefaultButtonOf(const QDialog& dialog, const QPushButton* self)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button != self && button->isDefault())
            return button;
    return nullptr;
}

} // namespace

CDropDownBtn::CDropDownBtn(QWidget* parent) : CDropDownBtn(QString(), parent) {}

CDropDownBtn::CDropDownBtn(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_emptyMenu(std::make_unique<QMenu>())
{
    // From here on m_dropDown points at a menu even before SetMenu, so it can be used without a
    // null test.
    m_dropDown = m_emptyMenu.get();
    // The default role is handed over by the focus handlers below, not by Qt's auto-default.
    setAutoDefault(false);
    // Without tracking, moves arrive only while a mouse button is held, and hovering would not
    // show.
    setMouseTracking(true);
    // The click that closes the open menu must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
}

CDropDownBtn::~CDropDownBtn() = default;

bool CDropDownBtn::SetMenu(int menuResourceId)
{
    // Repointed before the old menu is destroyed, so a failed load leaves the empty menu and not a
    // dangling pointer.
    m_dropDown = m_emptyMenu.get();
    m_loadedMenu.reset();
    std::unique_ptr<QMenu> menu = LoadMenu(static_cast<unsigned>(menuResourceId));
    if (menu == nullptr)
        return false;
    // Translated first: the hidden texts are the texts the items show.
    TranslateMenu(menu.get());
    GetMenuFilter().Apply(menu.get());
    m_loadedMenu = std::move(menu);
    m_dropDown = m_loadedMenu.get();
    // Only the first submenu drops down; a menu without submenus is used whole.
    for (QAction* action : m_loadedMenu->actions()) {
        if (action->menu() != nullptr) {
            m_dropDown = action->menu();
            break;
        }
    }
    m_hasMenu = true;
    update();
    return true;
}

void CDropDownBtn::EnableMenuItem(int commandId, bool enabled)
{
    // An explicit stack walks the nested submenus. The search does not stop at the first match, so
    // repeated ids are all changed.
    std::vector<QMenu*> menus{m_dropDown};
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr)
                menus.push_back(action->menu());
            else if (action->property("commandId").toInt() == commandId)
                action->setEnabled(enabled);
        }
    }
}

void CDropDownBtn::OpenMenu()
{
    // Set before exec, because focusOutEvent reads it when the menu takes the focus.
    m_menuOpen = true;
    repaint();
    const QAction* chosen = m_dropDown->exec(mapToGlobal(QPoint(1, height() - 1)));
    m_menuOpen = false;
    // If the focus went elsewhere meanwhile, focusOutEvent skipped handing the role back, so it is
    // done here.
    if (!hasFocus())
        EndDefaultRole();
    if (chosen == nullptr)
        return;
    // isNumber stays false for an item without a command id, which is then ignored instead of
    // being sent as command 0.
    bool isNumber = false;
    const int commandId = chosen->property("commandId").toInt(&isNumber);
    if (auto* owner = qobject_cast<CGeneralDlg*>(window()); owner != nullptr && isNumber)
        owner->OnCommand(commandId);
}

void CDropDownBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    if (m_menuOpen) {
        m_menuOpen = false;
        // Hiding the menu ends the exec that OpenMenu is waiting in.
        m_dropDown->hide();
        update();
        return;
    }
    if (m_hasMenu && rect().contains(event->position().toPoint())) {
        OpenMenu();
        update();
        // The menu took the release: the standard handling would leave the button down.
        return;
    }
    if (!m_hasMenu)
        m_pressed = true;
    update();
    QPushButton::mousePressEvent(event);
}

void CDropDownBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed) {
        m_pressed = false;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}

void CDropDownBtn::mouseMoveEvent(QMouseEvent* event)
{
    // Tested by position because moves keep arriving from outside the button while it is held
    // down.
    const bool hover = rect().contains(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CDropDownBtn::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CDropDownBtn::TakeDefaultRole()
{
    // Coming back from the drop-down the button still has the role.
    QDialog* dialog = DialogOf(this);
    if (dialog == nullptr || isDefault())
        return;
    // Looked up before setDefault, which takes the role away from the dialog's other buttons.
    m_previousDefault = DefaultButtonOf(*dialog, this);
    setDefault(true);
}

void CDropDownBtn::EndDefaultRole()
{
    // If another button has already taken the role, it is left there.
    if (DialogOf(this) != nullptr && isDefault()) {
        setDefault(false);
        if (m_previousDefault != nullptr)
            m_previousDefault->setDefault(true);
    }
    m_previousDefault = nullptr;
}

void CDropDownBtn::focusInEvent(QFocusEvent* event)
{
    TakeDefaultRole();
    m_focused = true;
    update();
    QPushButton::focusInEvent(event);
}

void CDropDownBtn::focusOutEvent(QFocusEvent* event)
{
    // The drop-down taking the focus does not end the role.
    if (!m_menuOpen)
        EndDefaultRole();
    m_focused = false;
    update();
    QPushButton::focusOutEvent(event);
}

void CDropDownBtn::PostMouse(QEvent::Type type)
{
    // The middle lies inside the button, so the hit test in mousePressEvent accepts it. Posting
    // lets the key handler return before a menu opens and blocks.
    const QPointF middle(width() / 2, height() / 2);
    QCoreApplication::postEvent(
        this, new QMouseEvent(type, middle, mapToGlobal(middle), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier));
}

void CDropDownBtn::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    QDialog* dialog = DialogOf(this);
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Down: {
        // Up goes forward like Right and Tab; Left and Down go back.
        const bool next = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Up ||
                          event->key() == Qt::Key_Right;
        if (dialog != nullptr)
            focusNextPrevChild(next);
        else if (parentWidget() != nullptr)
            parentWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PostMouse(QEvent::MouseButtonPress);
        // A menu opens on the press alone; an ordinary click needs the release as well.
        if (!m_hasMenu)
            PostMouse(QEvent::MouseButtonRelease);
        return;
    case Qt::Key_Escape:
        if (dialog != nullptr) {
            // Queued so that the dialog is rejected only after this handler has returned.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        break;
    default:
        break;
    }
    QPushButton::keyPressEvent(event);
}

void CDropDownBtn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QPushButton::changeEvent(event);
}

void CDropDownBtn::DrawArrow(QPainter& painter, const QRect& item, bool shifted) const
{
    const QRect inner = item.adjusted(2, 2, -2, -2);
    // The tip's column, 10 pixels in from the right edge: for a button 80 wide, 79 + 1 - 2 - 8 =
    // 70. The rows above it are 3, 5 and 7 pixels wide, so the arrow covers columns 67 to 73.
    int x = item.right() + 1 - 2 - 8;
    int y = inner.top() + inner.height() / 2;
    if (shifted) {
        ++x;
        ++y;
    }
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::WindowText));
    for (int row = 1; row <= 3; ++row)
        painter.drawLine(x - row, y - row, x + row, y - row);
    painter.setPen(Qt::black);
    painter.drawPoint(x, y);
}

void CDropDownBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool enabled = isEnabled();
    const QRect item = rect();
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter.fillRect(item, palette().color(QPalette::Button));

    // A focused button draws its body one pixel smaller, leaving the outer edge for the black
    // frame below.
    QRect work = item;
    if (m_focused)
        work.adjust(1, 1, -1, -1);
    const QRect focus = work.adjusted(3, 3, -3, -3);
    const bool open = m_menuOpen && enabled;
    // Dragging off the button while holding it down brings the raised look back.
    const bool pushedDown = m_pressed && m_hover;

    if (open)
        qDrawShadePanel(&painter, work.adjusted(1, 1, -1, -1), palette(), true, 1);
    else if (!pushedDown)
        qDrawPlainRect(&painter, work, palette().color(QPalette::Mid), 1);
    if (enabled && (m_focused || m_pressed) && !m_menuOpen) {
        qDrawPlainRect(&painter, item, Qt::black, 1);
        if (pushedDown)
            qDrawPlainRect(&painter, work, palette().color(QPalette::Mid), 1);
    }
    if (m_focused && !m_menuOpen) {
        QPen dotted(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(dotted);
        // The pen draws one pixel beyond the rectangle's size at the right and bottom, hence the
        // reduction.
        painter.drawRect(focus.adjusted(0, 0, -1, -1));
    }

    // The right end is kept free for the arrow: unfocused and 80 wide, the text gets columns 5 to
    // 60.
    QRect textRect(QPoint(focus.left() + 2, focus.top()),
                   QPoint(focus.right() - 16, focus.bottom()));
    if (open)
        textRect.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (enabled) {
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(textRect, flags, text());
    } else {
        // Disabled text is drawn twice, a base-coloured copy one pixel down and right beneath the
        // grey one, for an etched look.
        painter.setPen(palette().color(QPalette::Active, QPalette::Base));
        painter.drawText(textRect.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(textRect, flags, text());
    }
    if (m_hasMenu)
        DrawArrow(painter, item, enabled && (m_pressed || m_menuOpen));
}
