#include "TessaruneApp/BrowserWindowNotes.hpp"

#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Platform/ActiveWindowWatch.hpp"

namespace tessarune {

namespace {
constexpr int firstAskMs = 50;
constexpr int askAgainMs = 150;
constexpr int timesAsked = 5;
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
