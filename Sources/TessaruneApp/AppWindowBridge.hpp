#pragma once

#include <QObject>

namespace tessarune {

// Requests to show the Settings window: every rise of the counter is one request. Main thread only.
class AppWindowBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    qint64 settingsOpenCount() const { return m_settingsOpenCount; }
    // Announces only a different value.
    void setSettingsOpenCount(qint64 value);
    // Always announces.
    void requestSettings() { setSettingsOpenCount(m_settingsOpenCount + 1); }

signals:
    void settingsOpenCountChanged(qint64 oldValue, qint64 newValue);

private:
    qint64 m_settingsOpenCount = 0;
};

} // namespace tessarune
