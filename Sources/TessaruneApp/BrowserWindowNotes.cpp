#include "TessaruneApp/BrowserWindowNotes.hpp"

#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Platform/ActiveWindowWatch.hpp"

namespace tessarune {

namespace {
// A loaded machine may hold the browser's marking back for seconds; asked while the window stays in front.
constexpr int firstAskMs = 50;
constexpr int askAgainMs = 250;
constexpr int timesAsked = 20;
} // namespace

BrowserWindowNotes::BrowserWindowNotes(ActiveWindowWatch& watch, BrowserInFront browserInFront, QObject* parent)
    : QObject(parent), m_browserInFront(std::move(browserInFront)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BrowserWindowNotes::ask);
    connect(&watch, &ActiveWindowWatch::activeWindowChanged, this, [this] {
        m_asked = 0;
        m_timer.start(firstAskMs);
    });
}

void BrowserWindowNotes::ask() {
    if (!m_browserInFront()) {
        return;
    }
    ++m_asked;
    BrowserDomainReader::noteFrontWindow().then(this, [this](bool noted) {
        if (!noted && m_asked < timesAsked && !m_timer.isActive()) {
            m_timer.start(askAgainMs);
        }
    });
}

} // namespace tessarune
