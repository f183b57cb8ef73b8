#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Popups and modal dialogs run their own event loop: a test acts on them from a timer.

enum class ShownWindow
{
    Modal, // the active modal dialog
    Popup, // the active popup (a menu)
};

// Calls `act` once on the window of the kind as soon as it shows, while the returned watch
// lives.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenShown(ShownWindow kind,
                                                       std::function<void(QWidget*)> act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [watch = timer.get(), kind, act] {
        QWidget* shown = kind == ShownWindow::Popup ? QApplication::activePopupWidget()
                                                    : QApplication::activeModalWidget();
        if (shown == nullptr || !shown->isVisible())
            return;
        watch->stop();
        act(shown);
    });
    timer->start();
    return timer;
}

// Answers Qt's own file dialog with the typed names (one name, or several in double quotes),
// as if typed in its name box and accepted, without keys: the folder's listing and the name
// completer arrive late on a loaded machine, and a key or a selection can land in them. A dialog
// that refuses the names is cancelled, so that a failing test ends.
inline void AnswerFileDialog(QWidget* window, const QString& names)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (dialog == nullptr) {
        window->close();
        return;
    }
    if (auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit"))
        nameBox->setText(names);
    QMetaObject::invokeMethod(dialog, "accept");
    if (dialog->isVisible())
        dialog->reject();
}
