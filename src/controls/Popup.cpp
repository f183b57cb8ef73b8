/*
 * Shows a borrowed editor widget in a popup window next to a cell and ends the edit by accepting
 * or cancelling it. ShowAt moves the editor into the popup and installs event filters; from then
 * on eventFilter passes keys and left-button releases to a sink, whose answer Dispatch turns into
 * an end or lets through. EndPopup tells the sink, gives the editor back, closes the window and
 * informs the owner. The m_ended and m_closed flags make each ending run once, although closing
 * the window calls back into this code. The line edit and the list box each supply a sink that
 * reports the result through EndOfEdit.
 */
#include "controls/Popup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

QEvent::Type CEndInPlaceEditEvent::EventType()
{
    // Registered on the first call and kept, so senders and receivers compare the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// ---- CPopup ---------------------------------------------------------------------------------

CPopup::CPopup() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

CPopup::~CPopup()
{
    // A popup destroyed with its window must not take the owner's editor with it.
    GiveEditorBack();
}

// Prefers the place below the cell, or one pixel above its top with overCell, then flips above,
// then clamps. On a 1000x800 screen, a 100x20 cell at (950,780) with a 100 high editor starts at y
// 800, flips to 680, and x moves from 950 to 900. An editor larger than the screen starts at 0.
QPoint CPopup::FitOnScreen(const QRect& cell, int height, bool overCell, const QSize& screen)
{
    const int width = cell.width();
    int x = cell.left();
    int y = overCell ? cell.top() - 1 : cell.top() + cell.height();
    if (y + height > screen.height())
        y = cell.top() - height;
    if (x + width > screen.width())
        x = screen.width() - width;
    if (y + height > screen.height())
        y = screen.height() - height;
    return {std::max(x, 0), std::max(y, 0)};
}

bool CPopup::ShowAt(QWidget* editor, QWidget* owner, const QRect& cell, IPopupCtrlEvent* sink,
                    const std::string& text, int value, bool overCell)
{
    // A refusal happens before the editor is touched, so it stays with its parent. The popup frees
    // itself later, and the caller must not keep it after false.
    if (editor == nullptr || (sink != nullptr && !sink->OnInit())) {
        deleteLater();
        return false;
    }
    m_owner = owner;
    m_editor = editor;
    m_sink = sink;
    const int height = editor->height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize =
        screen != nullptr ? screen->geometry().size() : QSize(1 << 15, 1 << 15);
    const QPoint position = FitOnScreen(cell, height, overCell, screenSize);
    // The flags are passed again because setParent without them would turn the popup into an
    // ordinary child widget. Being a child of the owner's window, it is destroyed with that
    // window.
    if (owner != nullptr && owner->window() != nullptr)
        setParent(owner->window(), windowFlags());
    setGeometry(QRect(position, QSize(cell.width(), height)));

    m_formerParent = editor->parentWidget();
    editor->setParent(this);
    editor->move(0, 0);
    // Needed because changing the parent hides a widget.
    editor->show();
    editor->installEventFilter(this);
    // A scroll area receives its mouse events in the viewport, so a filter on the area alone would
    // miss the clicks on a list.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
        area->viewport()->installEventFilter(this);
    if (owner != nullptr)
        owner->installEventFilter(this);
    show();
    // Comes last, when the editor is already visible in the popup, as the sinks take the focus in
    // OnShow.
    if (m_sink != nullptr)
        m_sink->OnShow(text, value);
    return true;
}

void CPopup::GiveEditorBack()
{
    if (m_editor == nullptr)
        return;
    QWidget* editor = m_editor;
    // Cleared first, so a later call, such as the destructor's after a normal end, returns at
    // once.
    m_editor = nullptr;
    editor->removeEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
        area->viewport()->removeEventFilter(this);
    editor->hide();
    editor->setParent(m_formerParent);
    if (m_owner != nullptr)
        m_owner->removeEventFilter(this);
}

// The order matters. The flag goes up first, so events raised by the steps below cannot end the
// popup again. The sink reads the result while the editor is still in place, and the editor leaves
// before close, which deletes the popup with its children.
void CPopup::EndPopup(bool cancelled, bool giveFocusToOwner)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_sink != nullptr)
        m_sink->OnHide(cancelled, m_owner);
    GiveEditorBack();
    // A guarded local copy: it turns null if the owner is destroyed while the popup closes, and
    // the checks below then skip it.
    const QPointer<QWidget> owner = m_owner;
    // Already set when closeEvent started the ending; the window is then closing and must not be
    // closed again.
    if (!m_closed) {
        m_closed = true;
        close();
    }
    if (giveFocusToOwner && owner != nullptr)
        owner->setFocus();
    if (!cancelled && owner != nullptr) {
        CEndInPlaceEditEvent message;
        QCoreApplication::sendEvent(owner, &message);
    }
}

// Ends the popup silently: the sink gets no OnHide, the owner neither focus nor message. The
// editor still goes back before the window closes.
void CPopup::CancelMode()
{
    if (m_ended)
        return;
    m_ended = true;
    GiveEditorBack();
    if (!m_closed) {
        m_closed = true;
        close();
    }
}

bool CPopup::IsEditorWindow(QObject* window) const
{
    if (window == m_editor)
        return true;
    // A list's items lie in its viewport, which is the list itself for the editor's events.
    auto* area = qobject_cast<QAbstractScrollArea*>(m_editor.data());
    return area != nullptr && window == area->viewport();
}

IPopupCtrlEvent* CPopup::SinkFor(QObject* window) const
{
    // The editor and its viewport use the popup's own sink; for another widget that sink is asked
    // for one, and null means the event is left alone.
    if (m_sink == nullptr || IsEditorWindow(window))
        return m_sink;
    auto* widget = qobject_cast<QWidget*>(window);
    return widget != nullptr ? m_sink->GetEventSink(widget) : nullptr;
}

bool CPopup::Dispatch(int action)
{
    switch (action) {
    case kPopupHandled:
        // True keeps the event from the editor. Accept and cancel also swallow it, after ending
        // the popup.
        return true;
    case kPopupAccept:
        EndPopup(false, true);
        return true;
    case kPopupCancel:
        EndPopup(true, true);
        return true;
    default:
        return false;
    }
}

bool CPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (m_ended)
        return QWidget::eventFilter(watched, event);
    if (watched == m_owner) {
        // The owner going away is the system's cancelling of the edit.
        if (event->type() == QEvent::Hide)
            CancelMode();
        // The owner is only watched; its events always go on to it.
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Handled before the sink is asked, so Escape cancels whatever the editor is.
        if (key->key() == Qt::Key_Escape) {
            EndPopup(true, true);
            return true;
        }
        IPopupCtrlEvent* sink = SinkFor(watched);
        if (sink == nullptr)
            return false;
        return Dispatch(sink->OnKeyDown(key->key(), key->isAutoRepeat() ? 2 : 1,
                                        static_cast<int>(key->modifiers())));
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        IPopupCtrlEvent* sink = SinkFor(watched);
        if (sink == nullptr)
            return false;
        const QPoint point = mouse->position().toPoint();
        return Dispatch(
            sink->OnLButtonUp(static_cast<int>(mouse->modifiers()), point.x(), point.y()));
    }
    default:
        return false;
    }
}

void CPopup::closeEvent(QCloseEvent* event)
{
    // Closed from outside (a click elsewhere): the edit is accepted; the owner gets the focus
    // back only when its window is the one being activated.
    if (!m_closed) {
        // Set before EndPopup, which would otherwise call close from within this close.
        m_closed = true;
        const bool ownerWindowActive =
            m_owner != nullptr && QApplication::activeWindow() == m_owner->window();
        EndPopup(false, ownerWindowActive);
    }
    event->accept();
}

// ---- CPopUpEdit -----------------------------------------------------------------------------

CPopUpEdit::CPopUpEdit(QWidget* parent) : QLineEdit(parent) {}

bool CPopUpEdit::XPopupCtrlEvent::OnInit()
{
    m_edit.setFrame(true);
    return true;
}

void CPopUpEdit::XPopupCtrlEvent::OnShow(const std::string& text, int)
{
    m_edit.setFocus();
    m_edit.setText(QString::fromStdString(text));
    // With everything selected, the first character typed replaces the old text.
    m_edit.selectAll();
}

void CPopUpEdit::XPopupCtrlEvent::OnHide(bool cancelled, QWidget* owner)
{
    if (!cancelled)
        Q_EMIT m_edit.EndOfEdit(owner, 0, m_edit.text());
}

int CPopUpEdit::XPopupCtrlEvent::OnKeyDown(int key, int, int)
{
    // Other keys go on to the line edit as ordinary typing.
    return key == Qt::Key_Return || key == Qt::Key_Enter ? kPopupAccept : kPopupNotHandled;
}

int CPopUpEdit::XPopupCtrlEvent::OnMouseMove(int, int, int)
{
    return kPopupHandled;
}

int CPopUpEdit::XPopupCtrlEvent::OnLButtonUp(int, int, int)
{
    return kPopupNotHandled;
}

IPopupCtrlEvent* CPopUpEdit::XPopupCtrlEvent::GetEventSink(QWidget*)
{
    return nullptr;
}

// ---- CPopUpListBox --------------------------------------------------------------------------

CPopUpListBox::CPopUpListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool CPopUpListBox::XPopupCtrlEvent::OnInit()
{
    m_list.setFrameShape(QFrame::Box);
    m_list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return true;
}

void CPopUpListBox::XPopupCtrlEvent::OnShow(const std::string& text, int)
{
    m_list.setFocus();
    const QString prefix = QString::fromStdString(text);
    const int count = m_list.count();
    // From the second item to the end, then the first.
    for (int step = 0; step < count; ++step) {
        // With 4 items the order is 1, 2, 3, 0. The first item whose text begins with the given
        // one, ignoring case, becomes current; without a match the current row stays. An empty
        // list never enters the loop, so there is no division by zero.
        const int item = (step + 1) % count;
        if (m_list.item(item)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            m_list.setCurrentRow(item);
            return;
        }
    }
}

void CPopUpListBox::XPopupCtrlEvent::OnHide(bool, QWidget* owner)
{
    const QList<QListWidgetItem*> selected = m_list.selectedItems();
    // With no selection the signal carries -1 and an empty text. Single selection, set in the
    // constructor, makes the front item the only one.
    const int item = selected.isEmpty() ? -1 : m_list.row(selected.front());
    Q_EMIT m_list.EndOfEdit(owner, item, item < 0 ? QString() : selected.front()->text());
}

int CPopUpListBox::XPopupCtrlEvent::OnKeyDown(int key, int, int)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter ? kPopupAccept : kPopupNotHandled;
}

int CPopUpListBox::XPopupCtrlEvent::OnMouseMove(int, int x, int y)
{
    if (QListWidgetItem* item = m_list.itemAt(x, y))
        m_list.setCurrentItem(item);
    return kPopupHandled;
}

int CPopUpListBox::XPopupCtrlEvent::OnLButtonUp(int, int, int)
{
    // Releasing the left button over the list ends the popup as accepted, with the item selected
    // at that moment.
    return kPopupAccept;
}

IPopupCtrlEvent* CPopUpListBox::XPopupCtrlEvent::GetEventSink(QWidget*)
{
    return nullptr;
}
