/*
 * Shows and hides a plain round window from two keys grabbed on the X root window. The runner
 * builds the window, installs it as a native event filter and only then grabs the keys, so a press
 * finds the filter in place. X key presses reach the filter before Qt handles them: one key moves
 * the window under the pointer and shows it, the other hides it. The keycodes looked up during the
 * grab are the ones the filter compares against.
 */
#include "BareRingWindow.hpp"

#include "Platform/KeyCodeMap.hpp"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>

namespace tessarune::bench {

namespace {

constexpr int windowSize = 624;
constexpr std::uint16_t spaceKey = 49, escapeKey = 53;

class BareWindow final : public QWidget, public QAbstractNativeEventFilter {
public:
    BareWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFixedSize(windowSize, windowSize);
        // The shape matches the painted disc: a 60 pixel inset on each side of 624 leaves a circle
        // 504 across.
        setMask(QRegion(rect().adjusted(60, 60, -60, -60), QRegion::Ellipse));
        // Asking for the id forces the native window to exist now instead of at the first show.
        winId();
        // Mapped once out of sight until its first frame is drawn, as the panel is, so that the first
        // open creates nothing.
        move(-4 * windowSize, -4 * windowSize);
        m_warmingUp = true;
        show();
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The mask drops the top bit, which X sets on events sent by another client, so those
        // count as key presses too.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
            return false;
        }
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (key->detail == m_space) {
            move(QCursor::pos() - QPoint(windowSize / 2, windowSize / 2));
            show();
            raise();
            return true;
        }
        if (key->detail == m_escape) {
            hide();
            return true;
        }
        return false;
    }

    bool grabKeys() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
        if (c == nullptr) {
            return false;
        }
        m_space = KeyCodeMap::xKeycode(spaceKey).value_or(0);
        m_escape = KeyCodeMap::xKeycode(escapeKey).value_or(0);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        bool granted = true;
        for (const auto& [keycode, modifiers] : {std::pair{m_space, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT},
                                                 std::pair{m_escape, 0}}) {
            // The checked request waits for the server's answer, so a refusal, such as a key
            // another client has grabbed, shows up here. The error is the caller's to free, and
            // freeing null is harmless.
            xcb_generic_error_t* error = xcb_request_check(
                c, xcb_grab_key_checked(c, 1, root, std::uint16_t(modifiers), keycode, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
            granted = granted && error == nullptr;
            free(error);
        }
        return granted;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_warmingUp) {
            m_warmingUp = false;
            // Hiding waits for the next event loop turn, so the window is not unmapped in the
            // middle of its own paint.
            QTimer::singleShot(0, this, [this] { hide(); });
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x2a, 0x2d, 0x34, 230));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect().adjusted(60, 60, -60, -60));
    }

private:
    xcb_keycode_t m_space = 0;
    xcb_keycode_t m_escape = 0;
    bool m_warmingUp = false;
};

} // namespace

int runBareRingWindow() {
    BareWindow window;
    qApp->installNativeEventFilter(&window);
    if (!window.grabKeys()) {
        std::fprintf(stderr, "bare window: the keys could not be grabbed\n");
        return 1;
    }
    std::printf("bare window ready\n");
    // Piped output is block buffered, so without the flush a waiting reader would not see the line
    // while the loop runs.
    std::fflush(stdout);
    return QApplication::exec();
}

} // namespace tessarune::bench
