/*
 * Holds the prompt and the tracer in use, and supplies the prompt that answers by itself while no
 * other is installed. Callers reach the prompt through GetUserPrompt; the headless methods turn a
 * request into one trace line and then give back the default. Both shared pointers are atomic, so
 * they can be swapped and read without a lock.
 */
#include "platform/UserPrompt.h"

#include <atomic>

namespace trv {

namespace {

std::atomic<PromptTracer> tracer{nullptr};
// Null stands for the headless prompt.
std::atomic<UserPrompt*> installedPrompt{nullptr};

HeadlessUserPrompt& Headless()
{
    static HeadlessUserPrompt headless;
    return headless;
}

void Report(const char* method, std::string_view key, std::string_view text)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if
    // SetPromptTracer runs in between.
    if (PromptTracer current = tracer.load())
        current(method, std::string(key) + ": " + std::string(text));
}

const char* AnswerWord(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Yes:
        return "Yes";
    case PromptAnswer::No:
        return "No";
    case PromptAnswer::Cancel:
        return "Cancel";
    }
    return "?";
}

} // namespace

void HeadlessUserPrompt::ShowMessage(std::string_view key, std::string_view text, MessageKind)
{
    Report("UserPrompt::ShowMessage", key, text);
}

PromptAnswer HeadlessUserPrompt::AskQuestion(std::string_view key, std::string_view text, bool,
                                             PromptAnswer defaultAnswer)
{
    Report("UserPrompt::AskQuestion", key, std::string(text) + " -> " + AnswerWord(defaultAnswer));
    return defaultAnswer;
}

bool HeadlessUserPrompt::AskText(std::string_view key, std::string_view question,
                                 std::string& answer)
{
    Report("UserPrompt::AskText", key, std::string(question) + " -> " + answer);
    return true;
}

bool HeadlessUserPrompt::ChooseFile(const FileChoiceRequest& request, std::string& path)
{
    Report("UserPrompt::ChooseFile", request.key, request.title + " -> " + request.defaultPath);
    // Written even when the default is empty; the result is then false, as for a cancelled dialog.
    path = request.defaultPath;
    return !path.empty();
}

UserPrompt& GetUserPrompt()
{
    UserPrompt* prompt = installedPrompt.load();
    return prompt ? *prompt : Headless();
}

UserPrompt* InstallUserPrompt(UserPrompt* prompt)
{
    // The exchange returns the old pointer in the same step, so prompts that restore it must be
    // removed in reverse order.
    return installedPrompt.exchange(prompt);
}

void SetPromptTracer(PromptTracer newTracer)
{
    tracer.store(newTracer);
}

void TracePlatformMessage(const char* method, const std::string& text)
{
    if (PromptTracer current = tracer.load())
        current(method, text);
}

} // namespace trv
