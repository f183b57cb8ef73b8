#pragma once

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>

// Popup cell editors: a borderless popup borrows an editor control of its owner (a list), shows
// it over or below a cell and ends the edit on Enter, Escape, a click in a list or a click
// elsewhere.

// Message 6024: sent to the owner after an accepted edit; a list ends its in-place edit on it.
inline constexpr int WM_ENDINPLACEEDIT = 6024;
class CEndInPlaceEditEvent : public QEvent
{
  public:
    static QEvent::Type EventType();
    CEndInPlaceEditEvent() : QEvent(EventType()) {}
};

// What an editor answers to a key or a click while the popup is up.
enum TPopupAction
{
    kPopupNotHandled = 0,
    kPopupHandled = 1, // the event is dropped
    kPopupAccept = 2,  // the popup ends accepted
    kPopupCancel = 3,  // the popup ends cancelled
};

// The events an editor in a popup receives.
class IPopupCtrlEvent
{
  public:
    virtual ~IPopupCtrlEvent() = default;
    // False refuses being shown.
    virtual bool OnInit() = 0;
    virtual void OnShow(const std::string& text, int value) = 0;
    virtual void OnHide(bool cancelled, QWidget* owner) = 0;
    virtual int OnKeyDown(int key, int repeatCount, int flags) = 0;
    virtual int OnMouseMove(int flags, int x, int y) = 0;
    virtual int OnLButtonUp(int flags, int x, int y) = 0;
    // The interface that handles another window of the editor, or null.
    virtual IPopupCtrlEvent* GetEventSink(QWidget* window) = 0;
};

// The popup window of one edit; it deletes itself when it closes. Editors stay their owner's.
class CPopup : public QWidget
{
    Q_OBJECT

  public:
    CPopup();
    ~CPopup() override;

    // Shows the editor at the cell (screen coordinates): below it, or over it with `overCell`,
    // kept on the screen. False (the popup deleting itself) without an editor or when the
    // sink refuses.
    bool ShowAt(QWidget* editor, QWidget* owner, const QRect& cell, IPopupCtrlEvent* sink,
                const std::string& text, int value, bool overCell);
    void EndPopup(bool cancelled, bool giveFocusToOwner);
    // Ends without a result: the editor goes back to its owner, nobody is told.
    void CancelMode();

    // Where a popup of the height goes for the cell on a screen of the size.
    static QPoint FitOnScreen(const QRect& cell, int height, bool overCell, const QSize& screen);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool IsEditorWindow(QObject* window) const;
    IPopupCtrlEvent* SinkFor(QObject* window) const;
    bool Dispatch(int action);
    void GiveEditorBack();

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_editor;
    IPopupCtrlEvent* m_sink = nullptr;
    QPointer<QWidget> m_formerParent;
    bool m_closed = false;
    bool m_ended = false;
};

// The free-text editor of a cell.
class CPopUpEdit : public QLineEdit
{
    Q_OBJECT

  public:
    explicit CPopUpEdit(QWidget* parent = nullptr);
    IPopupCtrlEvent* GetPopupEvents() { return &m_xPopupCtrlEvent; }

  Q_SIGNALS:
    // The end of an edit, for the owner's parent: item 0 and the text; only when accepted.
    void EndOfEdit(QWidget* owner, int item, const QString& text);

  private:
    class XPopupCtrlEvent : public IPopupCtrlEvent
    {
      public:
        explicit XPopupCtrlEvent(CPopUpEdit& edit) : m_edit(edit) {}
        bool OnInit() override;
        void OnShow(const std::string& text, int value) override;
        void OnHide(bool cancelled, QWidget* owner) override;
        int OnKeyDown(int key, int repeatCount, int flags) override;
        int OnMouseMove(int flags, int x, int y) override;
        int OnLButtonUp(int flags, int x, int y) override;
        IPopupCtrlEvent* GetEventSink(QWidget* window) override;

      private:
        CPopUpEdit& m_edit;
    };
    XPopupCtrlEvent m_xPopupCtrlEvent{*this};
};

// The choice of a cell from a list (the translated "Yes" and "No").
class CPopUpListBox : public QListWidget
{
    Q_OBJECT

  public:
    explicit CPopUpListBox(QWidget* parent = nullptr);
    IPopupCtrlEvent* GetPopupEvents() { return &m_xPopupCtrlEvent; }

  Q_SIGNALS:
    // The end of an edit, for the owner's parent: the selected item (-1 for none) and its text;
    // cancelled or not.
    void EndOfEdit(QWidget* owner, int item, const QString& text);

  private:
    class XPopupCtrlEvent : public IPopupCtrlEvent
    {
      public:
        explicit XPopupCtrlEvent(CPopUpListBox& list) : m_list(list) {}
        bool OnInit() override;
        void OnShow(const std::string& text, int value) override;
        void OnHide(bool cancelled, QWidget* owner) override;
        int OnKeyDown(int key, int repeatCount, int flags) override;
        int OnMouseMove(int flags, int x, int y) override;
        int OnLButtonUp(int flags, int x, int y) override;
        IPopupCtrlEvent* GetEventSink(QWidget* window) override;

      private:
        CPopUpListBox& m_list;
    };
    XPopupCtrlEvent m_xPopupCtrlEvent{*this};
};
