/*
 * Keeps the latest edit request and announces the identifier before the token.
 */
#include "Features/Settings/Shared/SettingsNavigator.hpp"

namespace tessarune {

void SettingsNavigator::requestEdit(std::optional<QString> bundleID) {
    if (bundleID != m_pendingBundleID) {
        m_pendingBundleID = std::move(bundleID);
        emit pendingBundleIDChanged();
    }
    // Added as unsigned, since signed overflow would be undefined behaviour.
    m_selectionToken = static_cast<qint64>(static_cast<quint64>(m_selectionToken) + 1u);
    emit selectionTokenChanged();
}

} // namespace tessarune
