#include "TessaruneApp/BrowserWindowNotes.hpp"

#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Platform/ActiveWindowWatch.hpp"

#include <algorithm>

namespace tessarune {

BrowserWindowNotes::BrowserWindowNotes(ActiveWindowWatch& watch, BrowserInFront browserInFront, QObject* parent)
    : BrowserWindowNotes(watch, std::move(browserInFront), Pace{}, parent) {}

BrowserWindowNotes::BrowserWindowNotes(ActiveWindowWatch& watch, BrowserInFront browserInFront, Pace pace, QObject* parent)
    : QObject(parent), m_browserInFront(std::move(browserInFront)), m_pace(pace) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BrowserWindowNotes::ask);
    connect(&watch, &ActiveWindowWatch::activeWindowChanged, this, [this] {
        ++m_window;
        m_asking = true;
        m_failed = 0;
        m_sinceFront.start();
        m_timer.start(m_pace.first);
    });
}

void BrowserWindowNotes::ask() {
    if (!m_browserInFront()) {
        m_asking = false;
        return;
    }
    BrowserDomainReader::noteFrontWindow().then(this, [this, window = m_window](bool noted) {
        if (window != m_window) {
            return; // another window came to the front meanwhile: its own asking goes on
        }
        const std::optional<std::chrono::milliseconds> pause =
            noted ? std::nullopt : m_pace.pauseAfter(++m_failed, std::chrono::milliseconds(m_sinceFront.elapsed()));
        if (!pause) {
            m_asking = false;
            return;
        }
        m_timer.start(*pause);
    });
}

std::optional<std::chrono::milliseconds> BrowserWindowNotes::Pace::pauseAfter(int failed,
                                                                              std::chrono::milliseconds sinceFront) const {
    if (sinceFront >= giveUpAfter) {
        return std::nullopt;
    }
    // Not there yet: a browser just started, or a busy machine, answers late; it is asked again
    // less often, not given up on while it may still answer.
    std::chrono::milliseconds pause = again;
    for (int doubled = 1; doubled < failed && pause < longest; ++doubled) {
        pause *= 2;
    }
    return std::min(pause, longest);
}

} // namespace tessarune
