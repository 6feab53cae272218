/*
 * Tries a throwaway connection to the X server and turns a failure into a readable reason.
 */
#include "TessaruneApp/DisplayCheck.hpp"

#include <xcb/xcb.h>

namespace tessarune::DisplayCheck {

std::optional<QString> unreachableReason(const QByteArray& display) {
    if (display.isEmpty()) {
        return QStringLiteral("no X display is set (DISPLAY is empty)");
    }
    // Never null: a failed connect also returns an object, which must be asked for its error
    // before `xcb_disconnect` frees it.
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error != 0) {
        return QStringLiteral("the X display %1 cannot be reached").arg(QString::fromLocal8Bit(display));
    }
    return std::nullopt;
}

} // namespace tessarune::DisplayCheck
