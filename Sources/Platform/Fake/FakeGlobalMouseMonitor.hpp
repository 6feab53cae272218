/*
 * Keeps mouse handlers in a map keyed by token and plays events to them synchronously. Tokens only
 * rise, so the map's order is the order of adding.
 */
#pragma once

#include "Platform/GlobalMouseMonitor.hpp"

#include <map>
#include <vector>

namespace tessarune {

// Monitors kept in memory; tests send events with `send`.
class FakeGlobalMouseMonitor final : public GlobalMouseMonitor {
public:
    Token add(unsigned mask, Handler handler) override {
        // Tokens start at 1, so 0 can mean that nothing was added.
        if (!available || mask == 0 || !handler) {
            return 0;
        }
        const Token token = m_nextToken++;
        m_monitors.emplace(token, std::make_pair(mask, std::move(handler)));
        return token;
    }
    void remove(Token token) override { m_monitors.erase(token); }

    // Calls every monitor whose mask covers the event, in the order they were added.
    void send(const GlobalMouseEvent& event) {
        // Tokens are collected first because a handler may add or remove monitors; one added
        // during the event waits for the next.
        std::vector<Token> wanting;
        for (const auto& [token, monitor] : m_monitors) {
            if (monitor.first & maskOf(event)) {
                wanting.push_back(token);
            }
        }
        for (const Token token : wanting) {
            // Looked up again, so a monitor removed by an earlier handler is skipped.
            const auto found = m_monitors.find(token);
            if (found != m_monitors.end()) {
                // A copy, so that a handler removing its own monitor does not destroy itself while
                // running.
                const auto handler = found->second.second;
                handler(event);
            }
        }
    }
    size_t monitorCount() const { return m_monitors.size(); }
    unsigned combinedMask() const {
        unsigned mask = 0;
        for (const auto& [token, monitor] : m_monitors) {
            mask |= monitor.first;
        }
        return mask;
    }

    bool available = true;

private:
    std::map<Token, std::pair<unsigned, Handler>> m_monitors;
    Token m_nextToken = 1;
};

} // namespace tessarune
