/*
 * Spontaneous key events bound for a window are offered to KeyRepeatMarks, which remembers the
 * latest release and compares the next press with it. A match is delivered as a marked copy in
 * place of the original; everything else goes on unchanged. That one release is the only state, so
 * the result depends on the order of arrival.
 */
#include "TessaruneApp/TessaruneApplication.hpp"

#include <QKeyEvent>

#include <utility>

namespace tessarune {

std::unique_ptr<QKeyEvent> KeyRepeatMarks::markedRepeat(const QKeyEvent& event) {
    if (event.type() == QEvent::KeyRelease) {
        m_lastRelease = Release{event.key(), event.nativeScanCode(), event.timestamp()};
        return nullptr;
    }
    if (event.type() != QEvent::KeyPress) {
        return nullptr;
    }
    // Every press uses up the release, matching or not: after release A at time 5000, a press of B
    // at 5000 goes unmarked, and so does a press of A after it.
    const std::optional<Release> release = std::exchange(m_lastRelease, std::nullopt);
    // A time of 0 is no server's time: events made up in the program carry it.
    if (event.isAutoRepeat() || !release || event.timestamp() == 0 || release->timestamp != event.timestamp() ||
        release->key != event.key() || release->scanCode != event.nativeScanCode()) {
        return nullptr;
    }
    auto marked = std::make_unique<QKeyEvent>(QEvent::KeyPress, event.key(), event.modifiers(), event.nativeScanCode(),
                                              event.nativeVirtualKey(), event.nativeModifiers(), event.text(), true,
                                              quint16(event.count()), event.device());
    marked->setTimestamp(event.timestamp());
    return marked;
}

TessaruneApplication::TessaruneApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

TessaruneApplication::~TessaruneApplication() = default;

bool TessaruneApplication::notify(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    // Key events from the display reach a window first; the window hands them on to its widgets.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && event->spontaneous() && receiver != nullptr &&
        receiver->isWindowType()) {
        if (const std::unique_ptr<QKeyEvent> marked = m_repeats.markedRepeat(*static_cast<QKeyEvent*>(event))) {
            const bool handled = QApplication::notify(receiver, marked.get());
            // The receiver accepted or ignored the copy, so its answer is carried back to the
            // event the caller holds.
            event->setAccepted(marked->isAccepted());
            return handled;
        }
    }
    return QApplication::notify(receiver, event);
}

} // namespace tessarune
