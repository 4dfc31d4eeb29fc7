/*
 * Opens addresses through the desktop, parsed strictly so malformed ones are not corrected.
 */
#include "platform/desktop/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace rangeconv {

void QtShell::openAddress(const QString& address) {
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace rangeconv
