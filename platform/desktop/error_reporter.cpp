/*
 * Passes error messages on to dialogs held by reference, which must therefore outlive the
 * reporter.
 */
#include "platform/desktop/error_reporter.h"

#include "platform/desktop/dialogs.h"

namespace rangeconv {

TEurekaLog::TEurekaLog(TComponent* owner, Dialogs& dialogs)
    : QObject(owner ? &owner->object() : nullptr), TComponent(*this, owner), dialogs_(dialogs) {}

void TEurekaLog::ShowError(QWidget* window, const QString& message) {
    dialogs_.showError(window, message);
}

} // namespace rangeconv
