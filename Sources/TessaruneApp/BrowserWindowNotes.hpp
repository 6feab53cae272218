#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace tessarune {

class ActiveWindowWatch;

// Has the browser reader note each window of a known browser that comes to the front, so that
// Settings' read can later tell it from the browser's other windows on the same place. The browser
// marks its window a moment after it comes to the front: the note is asked a little later, and again
// a few times while the window cannot be told yet. Main thread.
class BrowserWindowNotes final : public QObject {
public:
    // Whether the window in front now is a known browser's.
    using BrowserInFront = std::function<bool()>;

    BrowserWindowNotes(ActiveWindowWatch& watch, BrowserInFront browserInFront, QObject* parent = nullptr);

private:
    void ask();

    BrowserInFront m_browserInFront;
    QTimer m_timer;
    int m_asked = 0;
};

} // namespace tessarune
