/*
 * Turns the desktop's animation switch into a reduce-motion flag by running a command and reading
 * what it prints. start() subscribes to change notices and begins a first read; a notice that
 * touches the setting begins another. Reads go through one coroutine, refresh(), in which
 * m_reading and m_readAgain fold overlapping requests into a single follow-up read. Listeners hear
 * of a result when it differs from the flag already held.
 */
#include "Platform/Linux/GsettingsMotionSettings.hpp"
#include "Utilities/DetachedTask.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"

#include <QDBusConnection>
#include <QPointer>

namespace tessarune {

GsettingsMotionSettings::GsettingsMotionSettings(QString program, std::shared_ptr<ProcessRunner> runner,
                                                 QObject* parent)
    : DesktopMotionSettings(parent)
    , m_program(program.isEmpty() ? ProcessRunner::findProgram(QStringLiteral("gsettings")) : std::move(program))
    , m_runner(runner ? std::move(runner) : std::make_shared<QtProcessRunner>()) {}

void GsettingsMotionSettings::start() {
    // dconf announces every write on the session bus; only writes under the interface schema matter.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the setting is still read once below, but later changes go unnoticed.
    if (bus.isConnected()) {
        bus.connect(QString(), QStringLiteral("/ca/desrt/dconf/Writer/user"), QStringLiteral("ca.desrt.dconf.Writer"),
                    QStringLiteral("Notify"), this, SLOT(onDconfNotify(QString, QStringList, QString)));
    }
    startDetached(this, refresh(), QStringLiteral("Reading the desktop's animation setting"));
}

QCoro::Task<> GsettingsMotionSettings::refresh() {
    if (m_program.isEmpty()) {
        AppLog::ui().info(QStringLiteral("gsettings is not installed; animations follow the program's own settings"));
        co_return;
    }
    // One read at a time; a change noticed meanwhile reads once more afterwards.
    if (m_reading) {
        m_readAgain = true;
        co_return;
    }
    // The object may be destroyed while the process runs, so this guard is checked after the wait
    // before any member is touched.
    QPointer<GsettingsMotionSettings> self(this);
    m_reading = true;
    do {
        // Cleared before the process starts, so a notice that arrives during this read sets it
        // again and the loop takes another turn.
        m_readAgain = false;
        auto reading = m_runner->run(m_program,
                                     {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                      QStringLiteral("enable-animations")},
                                     std::chrono::milliseconds(timeLimitMs));
        const ProcessResult result = co_await reading;
        if (!self) {
            co_return;
        }
        const auto enabled = result.succeeded() ? parseBoolean(result.standardOutput) : std::nullopt;
        if (!enabled) {
            AppLog::ui().info(QStringLiteral("The desktop's animation setting could not be read; motion is not reduced"));
        }
        // An unreadable answer counts as animations being on, so it also switches a reduction set
        // earlier off again.
        const bool reduce = enabled.has_value() && !*enabled;
        if (reduce != m_reduceMotion) {
            m_reduceMotion = reduce;
            emit reduceMotionChanged(reduce);
        }
    } while (m_readAgain);
    m_reading = false;
}

std::optional<bool> GsettingsMotionSettings::parseBoolean(const QByteArray& output) {
    const QByteArray text = output.trimmed();
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    return std::nullopt;
}

// Prefix and key are joined before comparing: "/org/gnome/" with "desktop/" gives
// "/org/gnome/desktop/", which lies above the setting and matches. Without keys the prefix itself
// is the changed path.
bool GsettingsMotionSettings::touchesSetting(const QString& prefix, const QStringList& keys) {
    const QString key = schemaPath.toString() + QStringLiteral("enable-animations");
    if (keys.isEmpty()) {
        return key.startsWith(prefix);
    }
    for (const QString& relative : keys) {
        const QString changed = prefix + relative;
        // A key names one setting; a path ending in "/" names everything below it.
        if (changed == key || (changed.endsWith(QLatin1Char('/')) && key.startsWith(changed))) {
            return true;
        }
    }
    return false;
}

void GsettingsMotionSettings::onDconfNotify(const QString& prefix, const QStringList& keys, const QString&) {
    if (touchesSetting(prefix, keys)) {
        startDetached(this, refresh(), QStringLiteral("Reading the desktop's animation setting"));
    }
}

} // namespace tessarune
