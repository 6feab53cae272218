#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tessarune {

class ActiveWindowWatch;

// Has the browser reader note each window of a known browser that comes to the front, so that
// Settings' read can later tell it from the browser's other windows on the same place. The browser
// marks its window a moment after it comes to the front, and a browser just started may answer only
// seconds later: the note is asked a little later, and again while the window stays in front and
// cannot be told yet, less and less often, until `Pace::giveUpAfter` has passed. Main thread.
class BrowserWindowNotes final : public QObject {
public:
    // Whether the window in front now is a known browser's.
    using BrowserInFront = std::function<bool()>;

    struct Pace {
        std::chrono::milliseconds first{50};        // after the window comes to the front
        std::chrono::milliseconds again{250};       // after the first ask that could not note it
        std::chrono::milliseconds longest{4000};    // the pause doubles up to this
        std::chrono::milliseconds giveUpAfter{120000}; // since the window came to the front

        // The pause before the next ask once the `failed`th ask (from 1) could not note the window,
        // answered `sinceFront` after it came to the front; none once it is given up on.
        std::optional<std::chrono::milliseconds> pauseAfter(int failed, std::chrono::milliseconds sinceFront) const;
    };

    BrowserWindowNotes(ActiveWindowWatch& watch, BrowserInFront browserInFront, QObject* parent = nullptr);
    BrowserWindowNotes(ActiveWindowWatch& watch, BrowserInFront browserInFront, Pace pace, QObject* parent = nullptr);

    // Whether a note of the window in front is still to be asked for (or its answer awaited).
    bool isAsking() const { return m_asking; }

private:
    void ask();

    BrowserInFront m_browserInFront;
    Pace m_pace;
    QTimer m_timer;
    QElapsedTimer m_sinceFront;
    int m_failed = 0; // asks that could not note the window in front
    int m_window = 0; // which window in front an answer was asked for
    bool m_asking = false;
};

} // namespace tessarune
