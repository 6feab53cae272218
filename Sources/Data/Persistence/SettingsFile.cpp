/*
 * Remembers that a read failed and defers moving the bad file until the next write, so reading
 * alone leaves it in place.
 */
#include "Data/Persistence/SettingsFile.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QFileInfo>

namespace tessarune {

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path)) {}

void SettingsFile::noteUnreadable(const QString& reason) {
    m_setAsideBeforeWrite = true;
    AppLog::data().error(QStringLiteral("%1 cannot be read (%2); it is set aside before it is written again")
                             .arg(QFileInfo(m_path).fileName(), reason));
}

void SettingsFile::write(const JsonValue& value) {
    if (m_setAsideBeforeWrite) {
        const QFileInfo info(m_path);
        // exists() follows links and is false for a dangling one, hence the separate link test.
        if (info.exists() || info.isSymLink()) {
            const QString backup = SettingsPersistence::setAside(m_path);
            AppLog::data().notice(QStringLiteral("The unreadable %1 was set aside as %2")
                                      .arg(info.fileName(), QFileInfo(backup).fileName()));
        }
        // Cleared only after setAside has returned; if it throws, the next write tries again.
        m_setAsideBeforeWrite = false;
    }
    SettingsPersistence::writeJSON(value, m_path);
}

} // namespace tessarune
