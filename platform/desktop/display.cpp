/*
 * Decides before any window is opened whether a display can be expected, from the system or its
 * environment variables.
 */
#include "platform/desktop/display.h"

#include <QByteArray>
#include <QtGlobal>

namespace rangeconv {

bool displayAvailable() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // "offscreen" passes here; "wayland-egl" still needs a display variable.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
#endif
}

} // namespace rangeconv
