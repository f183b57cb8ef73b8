/*
 * Runs dialogs and embedded pages whose controls come from builder functions registered under a
 * template id. Creating or showing one goes through BuildOnce and then InitialiseOnce, in that
 * order, because initialisation finds the controls by the ids in their object names. Buttons and
 * keys become command ids for OnCommand; OK and Cancel of a page travel to its host dialog. An
 * event filter on the application queues UpdateControls after user input. Resizing measures a
 * control against a second, unshown dialog built from the same template, so margins and
 * proportions come from the form and not from the last resize.
 */
#include "controls/GeneralDlg.h"

#include "KLV/FileTypes.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "containers/IntTree.h"
#include "controls/TranslateWidgets.h"
#include "controls/WindowUtils.h"
#include "platform/Text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A static inside the function is constructed at its first use, so forms can be registered while
// other files' globals are still being initialised.
std::unordered_map<unsigned, DialogFormBuilder>& Forms()
{
    static std::unordered_map<unsigned, DialogFormBuilder> forms;
    return forms;
}

std::unordered_map<unsigned, MenuBuilder>& Menus()
{
    static std::unordered_map<unsigned, MenuBuilder> menus;
    return menus;
}

std::string& HelpFilePath()
{
    static std::string path;
    return path;
}

HelpOpener& Opener()
{
    static HelpOpener opener;
    return opener;
}

// The control id an object name stands for; 0 when the name is not a positive number.
int ControlId(const QObject* control)
{
    bool ok = false;
    const int id = control->objectName().toInt(&ok);
    return ok && id > 0 ? id : 0;
}

// Calls `visit` for every control of the window: its descendants, but neither other windows nor
// the pages embedded in it, whose controls are theirs.
template <typename Visit> void ForEachOwnControl(const QWidget* window, Visit&& visit)
{
    for (QObject* child : window->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Skipping a widget skips everything below it too, since the walk goes down only through
        // the controls it visits.
        if (control == nullptr || control->isWindow() || qobject_cast<CGeneralDlg*>(control))
            continue;
        visit(control);
        ForEachOwnControl(control, visit);
    }
}

QWidget* FindOwnControl(const QWidget* window, int id)
{
    if (id <= 0)
        return nullptr;
    QWidget* found = nullptr;
    // The walk does not stop at a match, so the test for null keeps the first control when two
    // share an id.
    ForEachOwnControl(window, [&](QWidget* control) {
        if (found == nullptr && ControlId(control) == id)
            found = control;
    });
    return found;
}

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Records whether the application was asked to quit while events were pumped; the request goes
// on to the application as usual.
class QuitWatcher : public QObject
{
  public:
    // A filter on the application object sees the events of all objects in its thread. QObject
    // removes it when the watcher is destroyed, so the watcher's scope is the time watched.
    QuitWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    bool Seen() const { return m_seen; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit)
            m_seen = true;
        return QObject::eventFilter(watched, event);
    }

  private:
    bool m_seen = false;
};

// In pixels, for both the width and the height that OnInitDialog sets as the minimum.
constexpr int kMinimumTrackSize = 100;

// The control whose value a check refused takes the focus, its text selected for retyping.
void FocusRefusedControl(QWidget* control)
{
    // Null when the exchange failed before a control had been prepared.
    if (control == nullptr)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

} // namespace

void RegisterDialogForm(unsigned templateId, DialogFormBuilder builder)
{
    // A second registration under the same id replaces the first.
    Forms()[templateId] = std::move(builder);
}

bool BuildDialogForm(unsigned templateId, QDialog& dialog)
{
    const auto form = Forms().find(templateId);
    // An id registered with an empty function counts as missing; calling it would throw.
    if (form == Forms().end() || !form->second)
        return false;
    form->second(dialog);
    return true;
}

void RegisterMenu(unsigned menuId, MenuBuilder builder)
{
    Menus()[menuId] = std::move(builder);
}

std::unique_ptr<QMenu> LoadMenu(unsigned menuId, QWidget* parent)
{
    const auto builder = Menus().find(menuId);
    if (builder == Menus().end() || !builder->second)
        return nullptr;
    // The menu has two owners, the returned pointer and the parent widget. The pointer must go
    // first, since the parent deletes the children it still has.
    auto menu = std::make_unique<QMenu>(parent);
    builder->second(*menu);
    return menu;
}

QAction* AddMenuCommand(QMenu& menu, int commandId, const char* captionKey)
{
    QAction* action = menu.addAction(QString::fromUtf8(captionKey));
    // The id and the key stay on the action as properties, so both can still be read after the
    // caption has been changed.
    action->setProperty("commandId", commandId);
    action->setProperty("captionKey", QString::fromUtf8(captionKey));
    return action;
}

void SetHelpFilePath(const std::string& path)
{
    HelpFilePath() = path;
}

const std::string& GetHelpFilePath()
{
    return HelpFilePath();
}

HelpOpener SetHelpOpener(HelpOpener opener)
{
    // The former opener is returned so that the caller can put it back.
    return std::exchange(Opener(), std::move(opener));
}

void ShowHelp(unsigned contextId)
{
    const std::string& file = HelpFilePath();
    // The context id goes into the trace only; the same file is opened for every context.
    TRV_TRACE(2, "ShowHelp", "Ayuda del contexto %u (%s)", contextId,
              file.empty() ? "sin fichero de ayuda" : file.c_str());
    if (file.empty())
        return;
    if (Opener())
        Opener()(file);
    else
        OpenWithAssociatedProgram(file);
}

bool HideDialogControls(QWidget* dialog, unsigned templateId)
{
    if (dialog == nullptr)
        return false;
    CSimpleList<int>* controls = FindInIntTree(static_cast<int>(templateId));
    if (controls == nullptr)
        return false;
    // Ids the dialog does not have are passed over. An empty list still returns true, though
    // nothing is hidden.
    for (auto* node = controls->GetFirst(); node != nullptr; node = node->GetNext())
        if (QWidget* control = FindOwnControl(dialog, node->GetValue()))
            control->hide();
    return true;
}

bool IsTemplateHidden(unsigned templateId)
{
    const CSimpleList<int>* controls = FindInIntTree(static_cast<int>(templateId));
    // A template listed without controls is hidden as a whole; one that is not listed is not
    // hidden.
    return controls != nullptr && controls->GetCount() == 0;
}

// ---- Layout arithmetic ---------------------------------------------------------------------

namespace layout {

namespace {

int RightEdge(const QRect& rect)
{
    // QRect::right() is one less than this sum, which would make the margins below one pixel too
    // wide.
    return rect.x() + rect.width();
}

int BottomEdge(const QRect& rect)
{
    return rect.y() + rect.height();
}

// value / total * newTotal in float, truncated; the value itself when there is no total.
int Proportion(int value, int total, int newTotal)
{
    // A position of 50 in a total of 200 becomes 75 in a new total of 300.
    if (total == 0)
        return value;
    return static_cast<int>(static_cast<float>(value) / static_cast<float>(total) *
                            static_cast<float>(newTotal));
}

} // namespace

QRect AnchorRight(const QRect& control, int newWidth, const QRect& reference, int referenceWidth)
{
    // With a reference 400 wide and its control at x 300, 80 wide, the margin is 20; at a new
    // width of 500 the control goes to 500 - 80 - 20 = 400.
    const int margin = referenceWidth - RightEdge(reference);
    return QRect(newWidth - control.width() - margin, control.y(), control.width(),
                 control.height());
}

QRect AnchorBottom(const QRect& control, int newHeight, const QRect& reference, int referenceHeight)
{
    const int margin = referenceHeight - BottomEdge(reference);
    return QRect(control.x(), newHeight - control.height() - margin, control.width(),
                 control.height());
}

QRect StretchToRight(const QRect& control, int newWidth, const QRect& reference, int referenceWidth)
{
    // The left edge stays and the width takes up the change: x 300 with a margin of 20 at a new
    // width of 500 gives a width of 180.
    const int margin = referenceWidth - RightEdge(reference);
    return QRect(control.x(), control.y(), newWidth - control.x() - margin, control.height());
}

QRect StretchToBottom(const QRect& control, int newHeight, const QRect& reference,
                      int referenceHeight)
{
    const int margin = referenceHeight - BottomEdge(reference);
    return QRect(control.x(), control.y(), control.width(), newHeight - control.y() - margin);
}

QRect ScaleLeft(const QRect& control, int newWidth, const QRect& reference, int referenceWidth)
{
    // The position is worked out from the reference, not from the control's present place, so
    // truncation does not add up over many resizes.
    return QRect(Proportion(reference.x(), referenceWidth, newWidth), control.y(), control.width(),
                 control.height());
}

QRect ScaleWidth(const QRect& control, int newWidth, const QRect& reference, int referenceWidth)
{
    return QRect(control.x(), control.y(), Proportion(reference.width(), referenceWidth, newWidth),
                 control.height());
}

QRect AlignHorizontally(const QRect& controlA, const QRect& controlB)
{
    // The horizontal place and width come from B, the vertical ones stay those of A.
    return QRect(controlB.x(), controlA.y(), controlB.width(), controlA.height());
}

} // namespace layout

// ---- CGeneralDlg ---------------------------------------------------------------------------

CGeneralDlg::CGeneralDlg() : CGeneralDlg(0, nullptr) {}

CGeneralDlg::CGeneralDlg(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId)
{
    // Every window is white with black text, its controls drawn over the same background.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
    // On the application, not on this dialog, because input goes to the child controls and this
    // dialog's own events would not show it. Qt removes the filter when the dialog is destroyed.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

CGeneralDlg::~CGeneralDlg() = default;

int CGeneralDlg::DoModal()
{
    // Built before exec so that a missing form ends as a cancel instead of an empty window.
    // Template 0 stands for a dialog without a form and is let through. Initialisation follows
    // when exec makes the dialog visible.
    BuildOnce();
    if (m_templateId != 0 && !m_built) {
        TRV_TRACE(1, "CGeneralDlg::DoModal", "No hay formulario para la plantilla %u",
                  m_templateId);
        return IDCANCEL;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CGeneralDlg::Create(QWidget* parent)
{
    // The flags are passed on because setParent with the parent alone resets them, which would
    // turn the dialog into a child widget.
    if (parent != nullptr)
        setParent(parent, windowFlags());
    BuildOnce();
    InitialiseOnce();
    return m_templateId == 0 || m_built;
}

bool CGeneralDlg::CreateAsPage(QWidget* parent)
{
    // A page lives inside its host's frame: a child widget without a title bar or frame.
    setParent(parent, Qt::Widget);
    hide(); // the host shows the page it selects
    // Set before initialisation, so that OnInitDialog already runs under the rules for pages.
    m_embedded = true;
    BuildOnce();
    InitialiseOnce();
    // Hidden after OnInitDialog, so buttons that it made visible are covered too.
    HideOKCancel();
    return m_templateId == 0 || m_built;
}

void CGeneralDlg::BuildOnce()
{
    if (m_built)
        return;
    // Stays false when no form is registered, so a later call tries again.
    m_built = BuildDialogForm(m_templateId, *this);
}

void CGeneralDlg::InitialiseOnce()
{
    if (m_initialised)
        return;
    // Set before OnInitDialog runs: if that shows the dialog, setVisible comes back here and must
    // not start over.
    m_initialised = true;
    // Needs the controls of the form. Buttons that OnInitDialog adds afterwards are not connected
    // by this call.
    ConnectCommandButtons();
    OnInitDialog();
    ScheduleUpdateControls();
}

bool CGeneralDlg::OnInitDialog()
{
    // Moves the data into the controls; the base DoDataExchange does nothing, so a dialog without
    // bindings passes through unchanged.
    UpdateData(false);
    m_okDone = false;
    m_cancelDone = false;
    TranslateDialog(this);
    HideDialogControls(this, m_templateId);
    SetMinTrackSize(QSize(kMinimumTrackSize, kMinimumTrackSize));
    // The limits set so far are merely stored until this switch is on.
    SetSizeLimitsOn(true);
    // Access keys are underlined from the start: Qt's styles on Linux always show them.
    return true;
}

void CGeneralDlg::DoDataExchange(CDataExchange& exchange)
{
    // OK and Cancel need no binding: they are found by their ids when needed.
    Q_UNUSED(exchange);
}

bool CGeneralDlg::UpdateData(bool saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(exchange);
    } catch (const CDataExchange::Failure&) {
        // A failure can arrive as an exception, which skips the bindings still to come, or as the
        // flag alone; both end in the same result.
        exchange.failed = true;
    }
    if (exchange.failed)
        FocusRefusedControl(exchange.GetPreparedControl());
    return !exchange.failed;
}

QWidget* CGeneralDlg::GetDlgItem(int id) const
{
    return FindOwnControl(this, id);
}

void CGeneralDlg::ConnectCommandButtons()
{
    ForEachOwnControl(this, [this](QWidget* control) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        const int id = ControlId(control);
        // The property marks a button as connected, so calling this again picks up new buttons and
        // no click runs its command twice.
        if (button == nullptr || id == 0 || button->property("trvCommand").isValid())
            return;
        button->setProperty("trvCommand", id);
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    });
}

CGeneralDlg* CGeneralDlg::Host() const
{
    // A page sits in a frame and the frame in the host, so the host is the grandparent. A page
    // placed directly on a dialog finds none.
    QWidget* frame = parentWidget();
    auto* host = frame != nullptr ? qobject_cast<CGeneralDlg*>(frame->parentWidget()) : nullptr;
    if (host == nullptr)
        TRV_TRACE(1, "CGeneralDlg::Host",
                  "La pagina %u no esta dentro de un marco de un dialogo CGeneralDlg",
                  m_templateId);
    return host;
}

void CGeneralDlg::OnOK()
{
    if (m_embedded) {
        // The flag lets one OK through to the host, so a host that calls its pages' OnOK in turn
        // does not loop. AcceptAndRearm or OnInitDialog clears it.
        if (m_okDone)
            return;
        m_okDone = true;
        if (CGeneralDlg* host = Host())
            host->OnOK();
        return;
    }
    m_okDone = true;
    // A refused value keeps the dialog open, with the focus on the control concerned.
    if (!UpdateData(true))
        return;
    // Called on QDialog by name: accept() of this class leads back to OnOK and would recurse
    // without end.
    QDialog::accept();
}

void CGeneralDlg::OnCancel()
{
    if (m_embedded) {
        if (m_cancelDone)
            return;
        m_cancelDone = true;
        if (CGeneralDlg* host = Host())
            host->OnCancel();
        return;
    }
    m_cancelDone = true;
    // By name for the same reason as in OnOK, since reject() of this class calls OnCancel.
    QDialog::reject();
}

bool CGeneralDlg::OnCommand(int id)
{
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    // False tells the caller that the command is not one handled here.
    return false;
}

void CGeneralDlg::AcceptAndRearm()
{
    OnOK();
    // Lets a page send OK again when the host stayed open after the first one.
    m_okDone = false;
}

void CGeneralDlg::HostGoBack()
{
    if (CGeneralDlg* host = Host())
        host->GoBack();
}

void CGeneralDlg::GoBack()
{
    // The request climbs from page to host; in a dialog that is not a page it ends here without
    // effect.
    if (m_embedded)
        HostGoBack();
}

void CGeneralDlg::HideOKCancel()
{
    for (int id : {IDOK, IDCANCEL})
        if (QWidget* button = GetDlgItem(id))
            button->hide();
}

void CGeneralDlg::accept()
{
    // Qt's own ways of accepting a dialog come through here, so they pass the same data check as
    // the OK button.
    OnOK();
}

void CGeneralDlg::reject()
{
    // QDialog also calls this when the window is closed by its frame, so closing counts as Cancel.
    OnCancel();
}

void CGeneralDlg::setVisible(bool visible)
{
    // Both show() and exec() arrive here, so a dialog shown without Create is still built before
    // it appears. Hiding builds nothing.
    if (visible) {
        BuildOnce();
        InitialiseOnce();
    }
    QDialog::setVisible(visible);
}

void CGeneralDlg::keyPressEvent(QKeyEvent* event)
{
    // The Enter key of the keypad carries the keypad modifier, so that one combination is let
    // through as unmodified.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The default button when one shows; otherwise Enter is OK, even with OK hidden (pages).
        QPushButton* defaultButton = nullptr;
        ForEachOwnControl(this, [&](QWidget* control) {
            auto* button = qobject_cast<QPushButton*>(control);
            if (defaultButton == nullptr && button != nullptr && button->isDefault() &&
                button->isVisible())
                defaultButton = button;
        });
        if (defaultButton != nullptr) {
            // A disabled default button swallows Enter: it is not clicked, and OK is not run in
            // its place.
            if (defaultButton->isEnabled())
                defaultButton->click();
        } else {
            OnCommand(IDOK);
        }
        event->accept();
        return;
    }
    // Handled as a command instead of leaving it to QDialog, so Escape takes the same way as a
    // click on Cancel.
    if (event->matches(QKeySequence::Cancel)) {
        OnCommand(IDCANCEL);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(m_templateId);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CGeneralDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

bool CGeneralDlg::focusNextPrevChild(bool next)
{
    if (m_wrapFocus != nullptr) {
        // Tab on the last tab stop (Shift+Tab on the first) leaves the page for the wrap control.
        std::vector<QWidget*> stops;
        // The focus chain is a ring through the whole window, so it leads back to this page and
        // also passes widgets outside it, which isAncestorOf filters out.
        for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this;
             widget = widget->nextInFocusChain()) {
            if (isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
                widget->isEnabled() && widget->isVisibleTo(this) &&
                std::find(stops.begin(), stops.end(), widget) == stops.end())
                stops.push_back(widget);
            if (stops.size() > 10000)
                break; // a broken focus chain is no reason to hang
        }
        QWidget* focus = QApplication::focusWidget();
        // Only the edge stop in the direction of travel wraps; from any other stop the base class
        // moves the focus. Returning true tells Qt that the focus has been placed.
        if (!stops.empty() && focus != nullptr && focus == (next ? stops.back() : stops.front())) {
            m_wrapFocus->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QDialog::focusNextPrevChild(next);
}

bool CGeneralDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the widget handles the event, so the update is queued: UpdateControls
    // then sees the state the key or click has produced.
    if (IsInputEvent(event->type()) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget))
            ScheduleUpdateControls();
    }
    return QDialog::eventFilter(watched, event);
}

void CGeneralDlg::ScheduleUpdateControls()
{
    // Several events in a row lead to one update. Before initialisation nothing is queued, which
    // also keeps an unshown reference dialog quiet.
    if (m_updatePending || !m_initialised)
        return;
    m_updatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a request made during UpdateControls queues another round. Qt
            // drops the queued call if the dialog is destroyed before it runs.
            m_updatePending = false;
            UpdateControls();
        },
        Qt::QueuedConnection);
}

// ---- Size limits and layout ----------------------------------------------------------------

void CGeneralDlg::SetMinTrackSize(const QSize& size)
{
    m_limits.minTrackSize = size;
    m_minTrackSizeOn = true;
    ApplySizeConstraints();
}

void CGeneralDlg::SetMaxTrackSize(const QSize& size)
{
    m_limits.maxTrackSize = size;
    m_maxTrackSizeOn = true;
    ApplySizeConstraints();
}

void CGeneralDlg::SetMaximizedPlacement(const QPoint& position, const QSize& size)
{
    m_limits.maxPosition = position;
    m_limits.maxSize = size;
    // Qt's minimum and maximum sizes do not cover this placement, so it is stored for
    // ApplySizeLimits and no constraint is renewed here.
    m_maximizedPlacementOn = true;
}

void CGeneralDlg::SetSizeLimitsOn(bool on)
{
    m_sizeLimitsOn = on;
    ApplySizeConstraints();
}

void CGeneralDlg::ApplySizeLimits(MinMaxInfo& info) const
{
    // Limits that were not set leave the caller's values in `info` as they are.
    if (m_minTrackSizeOn)
        info.minTrackSize = m_limits.minTrackSize;
    if (m_maxTrackSizeOn)
        info.maxTrackSize = m_limits.maxTrackSize;
    if (m_maximizedPlacementOn) {
        info.maxPosition = m_limits.maxPosition;
        info.maxSize = m_limits.maxSize;
    }
}

void CGeneralDlg::ApplySizeConstraints()
{
    // Limits bound what the user can resize a window to; pages take what their host gives.
    if (!isWindow() || m_embedded)
        return;
    // Starts from fresh values each time, so switching the limits off lifts those applied before.
    MinMaxInfo info;
    if (m_sizeLimitsOn)
        ApplySizeLimits(info);
    const QSize minimum = info.minTrackSize;
    const QSize maximum = info.maxTrackSize;
    // A negative minimum becomes 0 and a negative maximum Qt's largest size, so negative values
    // mean no limit.
    setMinimumSize(std::max(minimum.width(), 0), std::max(minimum.height(), 0));
    setMaximumSize(maximum.width() < 0 ? QWIDGETSIZE_MAX : maximum.width(),
                   maximum.height() < 0 ? QWIDGETSIZE_MAX : maximum.height());
}

void CGeneralDlg::SetTitleText(const std::string& text)
{
    setWindowTitle(QString::fromStdString(text));
}

QRect CGeneralDlg::GetNormalRect(const QWidget* control) const
{
    // The empty rectangle lies at 0,0 with no size, so a margin measured on a missing control
    // comes out as the full size of the reference.
    if (control == nullptr)
        return QRect();
    if (control->parentWidget() == this)
        return control->geometry();
    // A control inside another widget has a geometry relative to that widget, so its corner is
    // converted to this dialog's coordinates.
    return QRect(control->mapTo(this, QPoint(0, 0)), control->size());
}

void CGeneralDlg::GetClientWidthIfZero(int* width) const
{
    if (width != nullptr && *width == 0)
        *width = this->width();
}

const CGeneralDlg& CGeneralDlg::Reference()
{
    if (!m_reference) {
        // Made at the first request and kept. It is built but not initialised, so its controls
        // stay where the form put them: not translated, hidden or resized.
        m_reference = std::make_unique<CGeneralDlg>(m_templateId);
        m_reference->BuildOnce();
    }
    return *m_reference;
}

namespace {

// Moves the control to a rectangle given in the coordinates of `dialog`.
void PlaceInDialog(const QWidget* dialog, QWidget* control, const QRect& rect)
{
    // The reverse of GetNormalRect: setGeometry expects the coordinates of the control's own
    // parent, which for a nested control are not those of the dialog.
    QWidget* parent = control->parentWidget();
    const QPoint topLeft = parent == dialog || parent == nullptr
                               ? rect.topLeft()
                               : parent->mapFrom(dialog, rect.topLeft());
    control->setGeometry(QRect(topLeft, rect.size()));
}

// The reference's control of the same id (or of `referenceId`); traced when it lacks it.
const QWidget* ReferenceControl(const CGeneralDlg& reference, const QWidget* control,
                                int referenceId)
{
    // A control with no counterpart in the template can be measured on another one by giving that
    // one's id.
    const int id = referenceId != 0 ? referenceId : ControlId(control);
    const QWidget* found = reference.GetDlgItem(id);
    if (found == nullptr)
        TRV_TRACE(1, "CGeneralDlg::Layout", "La plantilla %u de referencia no tiene el control %d",
                  reference.GetTemplateId(), id);
    return found;
}

using LayoutRule = QRect (*)(const QRect& control, int newSize, const QRect& reference,
                             int referenceSize);

// The dimension from which ApplyLayout takes the new and the reference size.
enum class Along
{
    Width,
    Height
};

// Moves or sizes the control of the dialog by the rule, measured on the same control of the
// reference; a new size of 0 is the dialog's current one.
void ApplyLayout(CGeneralDlg& dialog, QWidget* control, int newSize, Along along,
                 const CGeneralDlg& reference, int referenceId, LayoutRule rule)
{
    // A null control is skipped without a trace; one missing from the reference is traced and
    // stays where it is.
    const QWidget* model = control ? ReferenceControl(reference, control, referenceId) : nullptr;
    if (model == nullptr)
        return;
    const bool width = along == Along::Width;
    if (newSize == 0)
        newSize = width ? dialog.width() : dialog.height();
    const int referenceSize = width ? reference.width() : reference.height();
    // The rule gets the control's present rectangle as well, from which it keeps the values it
    // does not change, so a width rule and a height rule can be applied one after the other.
    PlaceInDialog(&dialog, control,
                  rule(dialog.GetNormalRect(control), newSize, reference.GetNormalRect(model),
                       referenceSize));
}

} // namespace

void CGeneralDlg::AnchorRight(QWidget* control, int newWidth, const CGeneralDlg& reference,
                              int referenceId)
{
    ApplyLayout(*this, control, newWidth, Along::Width, reference, referenceId,
                layout::AnchorRight);
}

void CGeneralDlg::AnchorBottom(QWidget* control, int newHeight, const CGeneralDlg& reference)
{
    ApplyLayout(*this, control, newHeight, Along::Height, reference, 0, layout::AnchorBottom);
}

void CGeneralDlg::StretchToRight(QWidget* control, int newWidth, const CGeneralDlg& reference)
{
    ApplyLayout(*this, control, newWidth, Along::Width, reference, 0, layout::StretchToRight);
}

void CGeneralDlg::StretchToBottom(QWidget* control, int newHeight, const CGeneralDlg& reference)
{
    ApplyLayout(*this, control, newHeight, Along::Height, reference, 0, layout::StretchToBottom);
}

void CGeneralDlg::ScaleLeft(QWidget* control, int newWidth, const CGeneralDlg& reference)
{
    ApplyLayout(*this, control, newWidth, Along::Width, reference, 0, layout::ScaleLeft);
}

void CGeneralDlg::ScaleWidth(QWidget* control, int newWidth, const CGeneralDlg& reference)
{
    ApplyLayout(*this, control, newWidth, Along::Width, reference, 0, layout::ScaleWidth);
}

void CGeneralDlg::AlignHorizontally(int controlA, int controlB)
{
    QWidget* a = GetDlgItem(controlA);
    const QWidget* b = GetDlgItem(controlB);
    if (a == nullptr || b == nullptr)
        return;
    // Both rectangles are in dialog coordinates, so A and B may have different parents. B does not
    // move.
    PlaceInDialog(this, a, layout::AlignHorizontally(GetNormalRect(a), GetNormalRect(b)));
}

int CGeneralDlg::BottomMargin(int controlId, const CGeneralDlg& reference) const
{
    const QRect rect = reference.GetNormalRect(reference.GetDlgItem(controlId));
    return reference.height() - (rect.y() + rect.height());
}

int CGeneralDlg::RightMargin(int controlId, const CGeneralDlg& reference) const
{
    const QRect rect = reference.GetNormalRect(reference.GetDlgItem(controlId));
    return reference.width() - (rect.x() + rect.width());
}

float CGeneralDlg::WidthRatio(int controlId, const CGeneralDlg& reference) const
{
    const QRect rect = reference.GetNormalRect(reference.GetDlgItem(controlId));
    // A control 100 wide in a reference 400 wide gives 0.25; a reference without width gives 0
    // instead of a division by zero.
    return reference.width() == 0
               ? 0.0F
               : static_cast<float>(rect.width()) / static_cast<float>(reference.width());
}

float CGeneralDlg::LeftRatio(int controlId, const CGeneralDlg& reference) const
{
    const QRect rect = reference.GetNormalRect(reference.GetDlgItem(controlId));
    return reference.width() == 0
               ? 0.0F
               : static_cast<float>(rect.x()) / static_cast<float>(reference.width());
}

// ---- Search and message pump ---------------------------------------------------------------

std::string CGeneralDlg::GetListCellText(const IListControl& list, int row, int column) const
{
    // Without a column the cell reads as empty, so FindNextInList matches it only when the wanted
    // text is empty too.
    if (column < 0)
        return std::string();
    return list.GetItemText(row, column);
}

bool CGeneralDlg::FindNextInList(IListControl& list, const std::string& text, int column)
{
    // The fields are read into the members first. As `text` is a reference, a member passed for it
    // is searched for with its new content.
    UpdateData(true);
    m_found = false;
    // The cells go through the same two conversions, so accents and case make no difference.
    const std::string wanted = trv::ToUpper(StripAccentsText(text));
    const int rows = list.GetItemCount();
    // The search goes on below the last hit: after a hit in row 4 it starts at row 5. It does not
    // wrap, and a miss leaves m_lastFoundRow alone, so starting from the top again takes a reset
    // to -1.
    for (int row = std::max(m_lastFoundRow + 1, 0); row < rows && !m_found; ++row) {
        const std::string cell = trv::ToUpper(StripAccentsText(GetListCellText(list, row, column)));
        if (cell.find(wanted) == std::string::npos)
            continue;
        list.DeselectFirstSelectedRow();
        list.SelectAndShowRow(row);
        m_found = true;
        m_lastFoundRow = row;
    }
    return m_found;
}

int CGeneralDlg::PumpPendingMessages()
{
    if (QCoreApplication::instance() == nullptr)
        return 1;
    QWidget* parent = parentWidget();
    // The parent takes no input while events are pumped. It is enabled again only if it was
    // disabled here, so one that was already disabled stays so.
    const bool disableParent = parent != nullptr && parent->isEnabled();
    if (disableParent)
        parent->setEnabled(false);
    // Comes after the parent, because disabling a widget also disables its children.
    setEnabled(true);
    bool quitting = QCoreApplication::closingDown();
    if (!quitting) {
        // Lives just for the pump, so only a quit request that arrives during it is recorded.
        QuitWatcher watcher;
        PumpMessages();
        quitting = watcher.Seen() || QCoreApplication::closingDown();
    }
    if (disableParent)
        parent->setEnabled(true);
    // 0 tells a loop that pumps while it works to stop because the application is quitting; 1 lets
    // it go on.
    return quitting ? 0 : 1;
}
