/*
 * Counts requests for the Settings window and signals each change with its old and new value.
 */
#include "TessaruneApp/AppWindowBridge.hpp"

namespace tessarune {

void AppWindowBridge::setSettingsOpenCount(qint64 value) {
    if (value == m_settingsOpenCount) {
        return;
    }
    const qint64 old = std::exchange(m_settingsOpenCount, value);
    emit settingsOpenCountChanged(old, value);
}

} // namespace tessarune
