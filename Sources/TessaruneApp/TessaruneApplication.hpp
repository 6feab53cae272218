#pragma once

#include <QApplication>

#include <memory>
#include <optional>

class QKeyEvent;

namespace tessarune {

// The X server repeats a held key as a release and a press at the same server time. The toolkit
// marks such a press as a repeat only when, as it handles the release, the press is already in its
// queue; a busy program often has not read it yet, and then a held Return or Space acts again on
// every repeat (a dropdown's list opens and closes until the key is let go). This marks every press
// that follows a release of the same key at the same server time, however the events were read.
class KeyRepeatMarks {
public:
    // Seen in order, each key event on its way to a window: a copy of `event` marked as a repeat
    // when it is a press left unmarked that repeats a held key; else null.
    std::unique_ptr<QKeyEvent> markedRepeat(const QKeyEvent& event);

private:
    struct Release {
        int key;
        quint32 scanCode;
        quint64 timestamp;
    };
    std::optional<Release> m_lastRelease;
};

// The program's application object: every key event reaches its window, and so every event filter
// and widget, with a held key's repeats marked as such (KeyRepeatMarks). Not an event filter: the
// filters installed after it (the accessibility bridge's among them) would see the repeats first. No
// Q_OBJECT either: under a class name of its own, the application made the bridge stop telling
// readers that an element was shown.
class TessaruneApplication final : public QApplication {
public:
    TessaruneApplication(int& argc, char** argv);
    ~TessaruneApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    KeyRepeatMarks m_repeats;
};

} // namespace tessarune
