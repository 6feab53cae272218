#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tessarune {

// The one channel through which the rest of the program asks the Settings window to show a profile.
// It keeps the last request only (absent: the global profile) and a token that moves on with every
// request, so that a consumer can tell a request it has not applied yet. Main thread only.
class SettingsNavigator : public QObject {
    Q_OBJECT
public:
    // `initialToken` other than 0 only lets tests start near the end of the range.
    explicit SettingsNavigator(QObject* parent = nullptr, qint64 initialToken = 0)
        : QObject(parent), m_selectionToken(initialToken) {}

    qint64 selectionToken() const { return m_selectionToken; }
    const std::optional<QString>& pendingBundleID() const { return m_pendingBundleID; }

    // The bundle identifier is stored first, so whoever hears of the new token reads it. The token
    // wraps around at the top of its range; consumers only compare it for inequality.
    void requestEdit(std::optional<QString> bundleID);

signals:
    void pendingBundleIDChanged();
    void selectionTokenChanged();

private:
    qint64 m_selectionToken;
    std::optional<QString> m_pendingBundleID;
};

} // namespace tessarune
