/*
 * Answers prompts by running modal Qt windows: a call builds its dialog, blocks until the person
 * closes it and turns the result into a return value. The helpers at the top supply the parent
 * window, the icon and button mappings and the texts from Translate. Message boxes are relabelled
 * once their buttons exist. File choices go through the virtual MakeFileDialog, which puts the
 * request's settings on the dialog before ChooseFile or ChooseFiles runs it, so an override
 * changes both.
 */
#include "controls/QtUserPrompt.h"

#include "KLV/Translate.h"
#include "controls/DlgFetchAsk.h"
#include "controls/DlgList.h"
#include "controls/RestrictedFileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

// A string_view need not end in a null character, so the length is passed along; the bytes are
// read as UTF-8.
QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An open modal dialog comes first, so that a prompt raised from it stacks above it and blocks it.
// The result is null when no window of the application is active, and the prompt is then a
// top-level window.
QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString BoxTitle()
{
    return QString::fromStdString(Translate("ApplicationName"));
}

// Plain leaves the switch and gets no icon, as does a value outside the enumeration.
QMessageBox::Icon IconOf(trv::MessageKind kind)
{
    switch (kind) {
    case trv::MessageKind::Information:
        return QMessageBox::Information;
    case trv::MessageKind::Warning:
        return QMessageBox::Warning;
    case trv::MessageKind::Error:
        return QMessageBox::Critical;
    case trv::MessageKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// Cancel is also the result for a value outside the enumeration. The caller must make sure that
// the box has the button returned.
QMessageBox::StandardButton ButtonOf(trv::PromptAnswer answer)
{
    switch (answer) {
    case trv::PromptAnswer::Yes:
        return QMessageBox::Yes;
    case trv::PromptAnswer::No:
        return QMessageBox::No;
    case trv::PromptAnswer::Cancel:
        break;
    }
    return QMessageBox::Cancel;
}

// The box's buttons in the dictionary's language, not the toolkit's.
void TranslateButtons(QMessageBox& box)
{
    // The table may list more buttons than the box shows: button() returns null for an absent one,
    // which is skipped. Call this only after the box has its buttons.
    const std::pair<QMessageBox::StandardButton, const char*> keys[] = {
        {QMessageBox::Ok, "ButtonOK"},
        {QMessageBox::Cancel, "ButtonCancel"},
        {QMessageBox::Yes, "Yes"},
        {QMessageBox::No, "No"}};
    for (const auto& [button, key] : keys)
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromStdString(Translate(key)));
}

// The dialog's title (when the caller gives none) and labels in the dictionary's language, not
// the toolkit's.
void TranslateFileDialog(QFileDialog& dialog, const trv::FileChoiceRequest& request)
{
    auto text = [](const char* key) { return QString::fromStdString(Translate(key)); };
    // A title from the caller was already given to the dialog's constructor and stays.
    if (request.title.empty())
        dialog.setWindowTitle(text(request.save ? "FileDialogSaveTitle" : "FileDialogOpenTitle"));
    dialog.setLabelText(QFileDialog::LookIn, text("FileDialogLookIn"));
    dialog.setLabelText(QFileDialog::FileName, text("FileDialogName"));
    dialog.setLabelText(QFileDialog::FileType, text("FileDialogType"));
    dialog.setLabelText(QFileDialog::Accept, text(request.save ? "Save" : "Open"));
    dialog.setLabelText(QFileDialog::Reject, text("ButtonCancel"));
}

std::string ToStdString(const QString& text)
{
    return text.toStdString();
}

} // namespace

// Splits the filter at the bars and joins each description with its patterns. "Text files
// (*.txt)|*.txt;*.log|All files|*.*" has four parts: the first pair loses its old brackets and
// becomes "Text files (*.txt *.log)", the second becomes "All files (*.*)".
QStringList ToQtNameFilters(std::string_view filter)
{
    QStringList parts = ToQString(filter).split('|');
    QStringList filters;
    // Only whole pairs count. A last part without a partner is dropped, such as the empty one
    // after a closing bar, and an empty filter gives an empty list.
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        QString description = parts[index].trimmed();
        const QString patterns = parts[index + 1].trimmed().replace(';', ' ');
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the description's last brackets: give it ours.
        if (description.endsWith(')') && description.contains('('))
            description = description.left(description.lastIndexOf('(')).trimmed();
        // Without a description the patterns stand alone, which Qt accepts as a filter.
        filters.append(description.isEmpty() ? patterns : description + " (" + patterns + ")");
    }
    return filters;
}

void QtUserPrompt::ShowMessage(std::string_view key, std::string_view text, trv::MessageKind kind)
{
    Q_UNUSED(key);
    QMessageBox box(IconOf(kind), BoxTitle(), ToQString(text), QMessageBox::Ok, DialogParent());
    TranslateButtons(box);
    box.exec();
}

// The message lists show in CDlgList, captioned by the key's translation.
void QtUserPrompt::ShowMessageList(std::string_view key, std::string_view heading,
                                   const std::vector<std::string>& lines)
{
    CDlgList list(Translate(std::string(key)), std::string(heading), false, DialogParent());
    // The list gets the address of the caller's vector, which stays valid because DoModal returns
    // before this call does.
    list.SetLines(&lines);
    list.DoModal();
}

bool QtUserPrompt::ConfirmMessageList(std::string_view key, std::string_view heading,
                                      const std::vector<std::string>& lines,
                                      bool showRejectedOption)
{
    CDlgList list(Translate(std::string(key)), std::string(heading), true, DialogParent());
    list.SetLines(&lines);
    list.SetShowRejectedOption(showRejectedOption);
    // Any other way of closing the list counts as a refusal.
    return list.DoModal() == IDOK;
}

// Maps the pressed button back to an answer. Without withCancel the result is Yes or No, even when
// the box is closed by Escape.
trv::PromptAnswer QtUserPrompt::AskQuestion(std::string_view key, std::string_view text,
                                            bool withCancel, trv::PromptAnswer defaultAnswer)
{
    Q_UNUSED(key);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, BoxTitle(), ToQString(text), buttons, DialogParent());
    // A default of Cancel is skipped when the box has no Cancel button; Qt then picks the default
    // button itself.
    if (withCancel || defaultAnswer != trv::PromptAnswer::Cancel)
        box.setDefaultButton(ButtonOf(defaultAnswer));
    // Escape and the window's close button give the most cautious answer on offer: Cancel if
    // shown, else No.
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    TranslateButtons(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return trv::PromptAnswer::Yes;
    case QMessageBox::No:
        return trv::PromptAnswer::No;
    default:
        return withCancel ? trv::PromptAnswer::Cancel : trv::PromptAnswer::No;
    }
}

// The answer goes both ways: its text on entry fills the dialog, and it is overwritten only after
// IDOK, so a cancelled question leaves it as it was.
bool QtUserPrompt::AskText(std::string_view key, std::string_view question, std::string& answer)
{
    Q_UNUSED(key);
    CDlgFetchAsk dialog(CDlgFetchAsk::kTemplateId, DialogParent());
    dialog.SetQuestion(std::string(question));
    dialog.SetAnswer(answer);
    if (dialog.DoModal() != IDOK)
        return false;
    answer = dialog.GetAnswer();
    return true;
}

// Builds the dialog without running it. Empty fields of the request are skipped and leave Qt's
// defaults in place. The multiple flag matters only for opening, since saving takes a single name
// that need not exist yet.
std::unique_ptr<QFileDialog> QtUserPrompt::MakeFileDialog(const trv::FileChoiceRequest& request,
                                                          bool multiple)
{
    auto dialog = std::make_unique<QFileDialog>(DialogParent(), ToQString(request.title));
    // Qt's own dialog: the same on every desktop, and one that tests can drive.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (request.readOnly)
        RestrictFileDialog(*dialog);
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.save ? QFileDialog::AnyFile
                        : multiple   ? QFileDialog::ExistingFiles
                                     : QFileDialog::ExistingFile);
    const QStringList filters = ToQtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!request.defaultExtension.empty()) {
        QString suffix = ToQString(request.defaultExtension);
        // The extension may come with or without its dot: ".txt" and "txt" both give the suffix
        // "txt".
        if (suffix.startsWith('.'))
            suffix.remove(0, 1);
        dialog->setDefaultSuffix(suffix);
    }
    if (!request.initialFolder.empty())
        dialog->setDirectory(ToQString(request.initialFolder));
    // Selected after the folder is set, so a default path that is absolute decides the folder
    // shown.
    if (!request.defaultPath.empty())
        dialog->selectFile(ToQString(request.defaultPath));
    // Last: the modes set above reset some of the labels.
    TranslateFileDialog(*dialog, request);
    return dialog;
}

// Asks for one file whatever request.multiple says. The path is written only on success, so a
// cancelled choice keeps the caller's old value.
bool QtUserPrompt::ChooseFile(const trv::FileChoiceRequest& request, std::string& path)
{
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request, false);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    path = ToStdString(dialog->selectedFiles().front());
    return true;
}

bool QtUserPrompt::ChooseFiles(const trv::FileChoiceRequest& request,
                               std::vector<std::string>& paths)
{
    // Unlike ChooseFile, this drops the caller's old content first, so a cancelled choice leaves
    // an empty list.
    paths.clear();
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request, request.multiple);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    for (const QString& file : dialog->selectedFiles())
        paths.push_back(ToStdString(file));
    return !paths.empty();
}
