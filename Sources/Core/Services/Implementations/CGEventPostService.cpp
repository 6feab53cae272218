#include "Core/Services/Implementations/CGEventPostService.hpp"

#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

namespace {

// The private event state: held modifiers do not leak into the events.
constexpr KeyEventSource privateState{-1};

} // namespace

CGEventPostService::CGEventPostService(std::shared_ptr<KeyEventPoster> poster)
    : m_poster(std::move(poster)) {}

const Logger& CGEventPostService::logger() {
    static const Logger instance = AppLog::make(QStringLiteral("cgeventpost"));
    return instance;
}

void CGEventPostService::postEvents(KeyEventPoster& poster, const KeyCombo& combo) {
    const KeyEventPair events = combo.cgEvents(privateState);
    // The poster presses and releases in one call; both events carry the same code and flags.
    if (!poster.post(events.down.keyCode, events.down.flags)) {
        throw KeyComboError(KeyComboError::Kind::cgEventCreationFailed);
    }
}

QCoro::Task<> CGEventPostService::post(KeyCombo combo, PostTarget target) {
    if (const std::optional<QString> bundleID = target.bundleID()) {
        logger().info(QStringLiteral("post(_:to:.bundleID) — v0.1 では frontmost と同等動作 bundleID=") + *bundleID);
    }
    postEvents(*m_poster, combo);
    co_return;
}

} // namespace tessarune
