#pragma once

#include <QObject>

#include <string>

class QFileDialog;
class QWidget;

// Makes a file dialog one that picks files but cannot manage them: no rename, delete, cut,
// paste, drag, context menu or new folder, in every folder the person enters. The dialog must
// be Qt's own (not the desktop's native one).
void RestrictFileDialog(QFileDialog& dialog);

// An open or save chooser on the current folder, listing all files, restricted as above.
class CRestrictedFileChooser
{
  public:
    explicit CRestrictedFileChooser(bool open, QWidget* owner = nullptr);

    // Added to a typed name without one; three characters at most, without the dot.
    void SetDefaultExtension(const std::string& extension);

    // Runs the dialog; nonzero when a file was chosen.
    int ChooseFile();
    // The chosen path.
    const std::string& GetPathName() const { return m_pathName; }

  private:
    bool m_open;
    QWidget* m_owner;
    std::string m_defaultExtension;
    std::string m_pathName;
};
