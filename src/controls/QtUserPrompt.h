#pragma once

#include "platform/UserPrompt.h"

#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

// The windowed face of the questions code below the windows asks: message boxes, yes/no(/cancel)
// questions, the definition's text question (CDlgFetchAsk) and file choices. The shell installs
// it with trv::InstallUserPrompt; batch runs keep the headless prompt.
class QtUserPrompt : public trv::UserPrompt
{
  public:
    void ShowMessage(std::string_view key, std::string_view text, trv::MessageKind kind) override;
    void ShowMessageList(std::string_view key, std::string_view heading,
                         const std::vector<std::string>& lines) override;
    bool ConfirmMessageList(std::string_view key, std::string_view heading,
                            const std::vector<std::string>& lines,
                            bool showRejectedOption) override;
    trv::PromptAnswer AskQuestion(std::string_view key, std::string_view text, bool withCancel,
                                  trv::PromptAnswer defaultAnswer) override;
    bool AskText(std::string_view key, std::string_view question, std::string& answer) override;
    bool ChooseFile(const trv::FileChoiceRequest& request, std::string& path) override;
    bool ChooseFiles(const trv::FileChoiceRequest& request,
                     std::vector<std::string>& paths) override;

  protected:
    // The file dialog of a request; a chooser restricted to some folders replaces it.
    virtual std::unique_ptr<QFileDialog> MakeFileDialog(const trv::FileChoiceRequest& request,
                                                        bool multiple);
};

// A file filter as the program writes them ("Text files (*.txt)|*.txt|All files|*.*") in the
// form of Qt's name filters ("Text files (*.txt)", "All files (*.*)").
QStringList ToQtNameFilters(std::string_view filter);
