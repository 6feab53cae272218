/*
 * Decides whether a controller call may go on, and reports the first one made without a store.
 */
#include "Data/Stores/SetupCheck.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QtGlobal>

#include <atomic>

namespace tessarune {

namespace {
// One switch for the whole process, shared by every SetupCheck.
std::atomic<bool> callsBeforeSetupAllowed{false};
} // namespace

void SetupCheck::allowCallsBeforeSetup(bool allowed) {
    callsBeforeSetupAllowed = allowed;
}

bool SetupCheck::passes(bool hasStore, const char* operation) {
    if (hasStore) {
        return true;
    }
    if (m_preview || m_reported) {
        return false;
    }
    m_reported = true;
    AppLog::app().error(QStringLiteral("%1.%2 was called before setup(); it does nothing")
                            .arg(QLatin1String(m_controller), QLatin1String(operation)));
    // Release builds drop this check, so the caller must still respect the false answer.
    Q_ASSERT_X(callsBeforeSetupAllowed, m_controller, "called before setup()");
    return false;
}

} // namespace tessarune
