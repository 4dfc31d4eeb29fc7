/*
 * Plays the user's part in dialogs: file requests are recorded, then answered from the front of a
 * queue. An empty queue fails the test but still returns as a cancel, so the calling code can
 * carry on.
 */
#include "gui_support.h"

#include <gtest/gtest.h>

namespace rangeconv::testing_support {

std::optional<QString> ScriptedDialogs::chooseFile(QWidget*, const FileDialogRequest& request) {
    requests.push_back(request);
    if (answers.empty()) {
        ADD_FAILURE() << "a file dialog opened that the test did not expect: "
                      << request.title.toStdString();
        return std::nullopt;
    }
    const bool cancel = !answers.front().has_value();
    // The answer is copied out first, because pop_front destroys it.
    const QString path = cancel ? QString() : *answers.front();
    answers.pop_front();
    if (cancel)
        return std::nullopt;
    return path;
}

void ScriptedDialogs::showMessage(QWidget*, const QString& text) {
    messages.push_back(text);
    if (onMessage)
        onMessage(text);
}

void ScriptedDialogs::showError(QWidget*, const QString& text) {
    errors.push_back(text);
}

} // namespace rangeconv::testing_support
