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
        m_pause = m_pace.again;
        m_giveUp = QDeadlineTimer(m_pace.giveUpAfter);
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
        if (noted || m_giveUp.hasExpired()) {
            m_asking = false;
            return;
        }
        // Not there yet: a browser just started, or a busy machine, answers late; it is asked again
        // less often, not given up on while it may still answer.
        m_timer.start(m_pause);
        m_pause = std::min(m_pause * 2, m_pace.longest);
    });
}

} // namespace tessarune
