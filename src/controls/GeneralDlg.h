#pragma once

#include "controls/DataExchange.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;

// The dialog base of every window, page and option page of the program, and the conventions all
// windows follow. A window class derives from CGeneralDlg (or from a base built on it) and keeps
// the life the dialogs of the program always had:
//
// Templates. A window is built from a template id. A form builder registered for the id
// (RegisterDialogForm) creates its controls: the setupUi of a Designer form compiled by
// AUTOUIC, or code. A control's id is its object name, the decimal number ("1035"), so
// GetDlgItem(1035) finds it; 1 is OK and 2 is Cancel. A form that places its controls by
// geometry (not by a QLayout) sets the dialog's designed size, which the layout operations
// below measure margins against. Each library registers its forms in one function of its own
// that the shell calls at start-up; tests register small forms under ids from 9000 up.
//
// Life. Construct with the template id, then DoModal (returns IDOK or IDCANCEL), Create
// (modeless) or CreateAsPage (a frameless child of a host's frame widget, OK and Cancel hidden,
// created hidden). The form is built and OnInitDialog runs exactly once, before the window is
// first shown. Derived classes override OnInitDialog and call the base first.
//
// Data. DoDataExchange(exchange) moves values between members and controls in both directions;
// UpdateData(true) reads the controls, UpdateData(false) fills them (OnInitDialog does).
//
// Commands. A click on a button whose object name is an id calls OnCommand(id); Enter (with no
// default button) is OK, Escape is Cancel. accept() and reject() end in OnOK and OnCancel, so a
// QDialogButtonBox of a Designer form works too (a button is either named by its id or connected
// to accept()/reject(), never both). Derived classes override OnCommand with a switch over
// their ids instead of a message map. UpdateControls runs after every input event that reaches
// the window (and once after initialisation): it is the one place where a window enables,
// disables and checks its controls. F1 shows the help of the template id (ShowHelp).
//
// Messages. Window message and notification numbers stay named constants of their owners; they
// travel as arguments of Qt signals, never as posted native messages. Colours stay ColorRef
// (KLV/Utils.h), converted once at the widget boundary with ToQColor (DrawingUtils.h).
//
// Menus. A menu id maps to a QMenu builder (RegisterMenu); each action carries its command id
// in the "commandId" property and its dictionary key in "captionKey" (AddMenuCommand).
//
// Texts in forms and menus are dictionary keys: OnInitDialog translates the window
// (TranslateDialog) and hides the controls the configuration lists for its template (the
// hidden-controls table of model/LookupTables.h).
//
// Tests drive the real widgets offscreen (tests/support/WidgetTest.h); pictures are compared
// only where the picture is the behaviour (tests/support/ScreenshotCheck.h).

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Fills an empty dialog with the controls of one template.
using DialogFormBuilder = std::function<void(QDialog& dialog)>;
// Adds the items of one menu to an empty QMenu.
using MenuBuilder = std::function<void(QMenu& menu)>;

// Registers (or replaces) the form of a template id.
void RegisterDialogForm(unsigned templateId, DialogFormBuilder builder);
// Builds the form of the template into the dialog; false when no form is registered.
bool BuildDialogForm(unsigned templateId, QDialog& dialog);

// Registers (or replaces) the builder of a menu id.
void RegisterMenu(unsigned menuId, MenuBuilder builder);
// A new menu filled by the builder of the id (untranslated: callers filter, then translate);
// null when none is registered.
std::unique_ptr<QMenu> LoadMenu(unsigned menuId, QWidget* parent = nullptr);
// Appends an action whose text is the dictionary key, with its "commandId" and "captionKey".
QAction* AddMenuCommand(QMenu& menu, int commandId, const char* captionKey);

// Help: the shell sets the help file the installation provides; ShowHelp traces the context id
// and opens that file with its associated program, or only traces when there is none.
void SetHelpFilePath(const std::string& path);
const std::string& GetHelpFilePath();
void ShowHelp(unsigned contextId);
// Replaces how the help file is opened (tests record it); returns the previous opener. An empty
// function restores OpenWithAssociatedProgram.
using HelpOpener = std::function<void(const std::string& file)>;
HelpOpener SetHelpOpener(HelpOpener opener);

// Hides the children of the dialog listed for the template in the hidden-controls table, in list
// order; ids the dialog lacks are ignored. True when the template is registered.
bool HideDialogControls(QWidget* dialog, unsigned templateId);
// Whether the template is registered with an empty list: containers and tab controls leave a
// page built on it out.
bool IsTemplateHidden(unsigned templateId);

// The rows of a list as FindNextInList sees them; the list control implements it.
class IListControl
{
  public:
    virtual ~IListControl() = default;
    virtual int GetItemCount() const = 0;
    virtual std::string GetItemText(int row, int column) const = 0;
    // Clears the selection of the first selected row, if any.
    virtual void DeselectFirstSelectedRow() = 0;
    // Selects and focuses the row and scrolls it into view.
    virtual void SelectAndShowRow(int row) = 0;
};

// The size limits of a resizable window; -1 in a size means no limit.
struct MinMaxInfo
{
    QSize minTrackSize{-1, -1};
    QSize maxTrackSize{-1, -1};
    QPoint maxPosition;
    QSize maxSize{-1, -1};
};

// Rectangle arithmetic of the layout operations, in dialog client coordinates (right and bottom
// exclusive, as x + width). `reference` is the same control on a copy of the template as
// designed and `referenceClient` that copy's client size; the new client width or height is the
// resized dialog's.
namespace layout {
QRect AnchorRight(const QRect& control, int newWidth, const QRect& reference, int referenceWidth);
QRect AnchorBottom(const QRect& control, int newHeight, const QRect& reference,
                   int referenceHeight);
QRect StretchToRight(const QRect& control, int newWidth, const QRect& reference,
                     int referenceWidth);
QRect StretchToBottom(const QRect& control, int newHeight, const QRect& reference,
                      int referenceHeight);
// The reference's left in proportion to the new width, the float product truncated.
QRect ScaleLeft(const QRect& control, int newWidth, const QRect& reference, int referenceWidth);
QRect ScaleWidth(const QRect& control, int newWidth, const QRect& reference, int referenceWidth);
// A with the left and right edges of B.
QRect AlignHorizontally(const QRect& controlA, const QRect& controlB);
} // namespace layout

class CGeneralDlg : public QDialog
{
    Q_OBJECT

  public:
    CGeneralDlg();
    explicit CGeneralDlg(unsigned templateId, QWidget* parent = nullptr);
    ~CGeneralDlg() override;

    unsigned GetTemplateId() const { return m_templateId; }

    // Creation. Each builds the form and initialises once; false (IDCANCEL for DoModal, which
    // then shows nothing) when the template has no registered form.
    int DoModal();
    // Modeless: built and initialised, shown by the caller.
    bool Create(QWidget* parent = nullptr);
    // A frameless child of `parent` (the frame widget of the host), hidden, OK and Cancel hidden.
    bool CreateAsPage(QWidget* parent);
    bool IsEmbedded() const { return m_embedded; }
    bool IsInitialised() const { return m_initialised; }

    // The control whose object name is the id, among this window's controls (not those of pages
    // embedded in it); null when there is none.
    QWidget* GetDlgItem(int id) const;

    // One data exchange; false when a check refused a value (the refused control then has the
    // focus).
    bool UpdateData(bool saveAndValidate = true);

    virtual void OnOK();
    virtual void OnCancel();
    // Handles a command (a button's id). The base handles IDOK and IDCANCEL; true when handled.
    virtual bool OnCommand(int id);
    // Receives the rectangle of the area its host shows it in.
    virtual void FitToRect(const QRect& area) { Q_UNUSED(area); }
    // OK, then OK may be passed on again.
    virtual void AcceptAndRearm();
    virtual void HostGoBack();
    virtual void OnPageActivate() {}
    virtual bool CanProceed() { return true; }
    virtual void GoBack();
    virtual bool SaveOptions() { return true; }
    virtual void HideOKCancel();
    // Enables, disables and checks controls; runs after every input event.
    virtual void UpdateControls() {}

    // The control that takes the focus when Tab leaves the last control (Shift+Tab the first).
    void SetWrapFocusControl(QWidget* control) { m_wrapFocus = control; }
    QWidget* GetWrapFocusControl() const { return m_wrapFocus; }

    // Size limits; applied only while they are on.
    void SetMinTrackSize(const QSize& size);
    void SetMaxTrackSize(const QSize& size);
    void SetMaximizedPlacement(const QPoint& position, const QSize& size);
    void SetSizeLimitsOn(bool on);
    // Writes the enabled limits into the record, whether or not limits are on.
    void ApplySizeLimits(MinMaxInfo& info) const;
    void SetTitleText(const std::string& text);

    // Layout operations on this window's controls, measured on `reference`, a copy of the same
    // template as designed (Reference()); a width or height of 0 stands for the current one;
    // referenceId 0 is the control's own id.
    void AnchorRight(QWidget* control, int newWidth, const CGeneralDlg& reference,
                     int referenceId = 0);
    void AnchorBottom(QWidget* control, int newHeight, const CGeneralDlg& reference);
    void StretchToRight(QWidget* control, int newWidth, const CGeneralDlg& reference);
    void StretchToBottom(QWidget* control, int newHeight, const CGeneralDlg& reference);
    void ScaleLeft(QWidget* control, int newWidth, const CGeneralDlg& reference);
    void ScaleWidth(QWidget* control, int newWidth, const CGeneralDlg& reference);
    void AlignHorizontally(int controlA, int controlB);
    int BottomMargin(int controlId, const CGeneralDlg& reference) const;
    int RightMargin(int controlId, const CGeneralDlg& reference) const;
    float WidthRatio(int controlId, const CGeneralDlg& reference) const;
    float LeftRatio(int controlId, const CGeneralDlg& reference) const;
    void GetClientWidthIfZero(int* width) const;
    // A control's rectangle in this window's client coordinates (controls may sit in frames).
    QRect GetNormalRect(const QWidget* control) const;
    // The copy of this window's template as designed, built once and never shown.
    const CGeneralDlg& Reference();

    // Selects the next row after the last hit whose cell contains the text, accents and case
    // ignored; the search does not wrap.
    bool FindNextInList(IListControl& list, const std::string& text, int column);
    std::string GetListCellText(const IListControl& list, int row, int column) const;
    int GetLastFoundRow() const { return m_lastFoundRow; }
    void SetLastFoundRow(int row) { m_lastFoundRow = row; }
    bool GetFound() const { return m_found; }

    // Handles the waiting events with the parent disabled; 0 when the application is quitting,
    // else 1.
    int PumpPendingMessages();

  protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& exchange);
    // After every resize, with the new client size.
    virtual void OnSize(int width, int height)
    {
        Q_UNUSED(width);
        Q_UNUSED(height);
    }
    // Connects the clicks of buttons named by an id to OnCommand; buttons already connected are
    // skipped, so a dialog that adds buttons later calls it again.
    void ConnectCommandButtons();

    void accept() override;
    void reject() override;
    void setVisible(bool visible) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildOnce();
    void InitialiseOnce();
    void ApplySizeConstraints();
    // The host of an embedded page: the dialog two levels up; null (and traced) otherwise.
    CGeneralDlg* Host() const;
    void ScheduleUpdateControls();

    unsigned m_templateId = 0;
    bool m_cancelDone = false;
    bool m_okDone = false;
    bool m_embedded = false;
    bool m_built = false;
    bool m_initialised = false;
    bool m_updatePending = false;
    QWidget* m_wrapFocus = nullptr;
    bool m_sizeLimitsOn = false;
    bool m_maxTrackSizeOn = false;
    bool m_minTrackSizeOn = false;
    bool m_maximizedPlacementOn = false;
    MinMaxInfo m_limits;
    int m_lastFoundRow = -1;
    bool m_found = false;
    std::unique_ptr<CGeneralDlg> m_reference;
};
