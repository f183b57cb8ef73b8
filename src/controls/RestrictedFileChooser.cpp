/*
 * Strips a Qt file dialog of its means to change files and offers a small chooser built on it.
 * RestrictFileDialog switches the dialog to Qt's own widgets, then disables actions, menus,
 * editing and dragging in them, and repeats this on each folder change. A key filter owned by the
 * dialog covers the keyboard. CRestrictedFileChooser::ChooseFile sets up a dialog, restricts it
 * and keeps the chosen path.
 */
#include "controls/RestrictedFileChooser.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QToolButton>

namespace {

// Swallows the keys that would delete, cut or paste files in the dialog's views.
class FileKeysFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride before the key press to ask whether the widget wants the key
        // itself. Accepting it keeps a shortcut from firing, and the key press that follows is
        // then dropped here too.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete || key->matches(QKeySequence::Delete) ||
                key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Finds the actions and the button by the object names Qt gives them; one that is not found is
// skipped. It can run repeatedly on the same dialog.
void RestrictViews(QFileDialog& dialog, QObject* keysFilter)
{
    for (const char* name : {"qt_rename_action", "qt_delete_action", "qt_new_folder_action"})
        if (auto* action = dialog.findChild<QAction*>(name)) {
            action->setEnabled(false);
            action->setVisible(false);
        }
    if (auto* newFolder = dialog.findChild<QToolButton*>("newFolderButton")) {
        newFolder->setEnabled(false);
        newFolder->hide();
    }
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        view->setContextMenuPolicy(Qt::NoContextMenu);
        // NoContextMenu passes the request on to the parent widget, so the view and its viewport
        // both need it.
        view->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragEnabled(false);
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
        view->setAcceptDrops(false);
        view->viewport()->setAcceptDrops(false);
        // Removed first, so that repeated runs leave the filter installed once per view.
        view->removeEventFilter(keysFilter);
        view->installEventFilter(keysFilter);
    }
}

} // namespace

void RestrictFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Read-only: the dialog's own file operations refuse, and there is no read-only check box.
    dialog.setOption(QFileDialog::ReadOnly);
    // The dialog owns the filter, which is also the context of the connection below, so both end
    // with the dialog.
    auto* keysFilter = new FileKeysFilter(&dialog);
    RestrictViews(dialog, keysFilter);
    // Every folder entered gets the restrictions again, whatever the dialog rebuilt for it.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, keysFilter,
                     [&dialog, keysFilter] { RestrictViews(dialog, keysFilter); });
}

CRestrictedFileChooser::CRestrictedFileChooser(bool open, QWidget* owner)
    : m_open(open), m_owner(owner)
{
}

// Drops one leading dot, then cuts to three characters: ".html" becomes "htm". An empty text
// clears the extension.
void CRestrictedFileChooser::SetDefaultExtension(const std::string& extension)
{
    std::string suffix = extension;
    if (!suffix.empty() && suffix[0] == '.')
        suffix.erase(0, 1);
    m_defaultExtension = suffix.substr(0, 3);
}

// Starts in the process's current folder at the time of the call. When cancelled it returns 0 and
// m_pathName keeps the path of an earlier choice.
int CRestrictedFileChooser::ChooseFile()
{
    QFileDialog dialog(m_owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter("All Files (*)");
    dialog.setDirectory(QDir::currentPath());
    if (!m_defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(m_defaultExtension));
    dialog.setSizeGripEnabled(true);
    RestrictFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    m_pathName = dialog.selectedFiles().front().toStdString();
    return 1;
}
