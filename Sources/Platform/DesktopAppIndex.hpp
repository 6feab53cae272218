#pragma once

#include "Platform/DesktopEntry.hpp"
#include "Platform/WindowSystem.hpp"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tessarune {

// What application a window belongs to: its desktop entry when one matches, and its executable.
struct WindowApplication {
    std::optional<QString> desktopId;
    std::optional<QString> executablePath;

    bool operator==(const WindowApplication&) const = default;
};

// Tells of each reading of the desktop entries as it comes in, the first one included.
class DesktopAppReadings final : public QObject {
    Q_OBJECT
signals:
    void published();
};

// The applications the desktop offers (its desktop entries), and which of them a window belongs to.
class DesktopAppIndex {
public:
    static constexpr QStringView executablePrefix = u"exec:";

    virtual ~DesktopAppIndex() = default;

    // Every application entry, ordered by id; NoDisplay entries are kept (and flagged), hidden ones
    // and those whose TryExec program is missing are left out.
    virtual std::vector<DesktopEntry> entries() = 0;
    virtual std::optional<DesktopEntry> entry(const QString& id) = 0;
    virtual WindowApplication applicationOf(const WindowInfo& window) = 0;
    // Reads the desktop entries again; the look-ups answer from the new reading once it is in.
    virtual void reload() = 0;
    // Finishes once the first reading of the entries is in (at once when it already is); the
    // look-ups answer as if there were no entries until then.
    virtual QFuture<void> loaded() = 0;
    // A new reading of the entries (as entries() lists them), made off the main thread where the
    // index reads files; it leaves the index's own snapshot as it is.
    virtual QFuture<std::vector<DesktopEntry>> freshEntries();

    // The application key of a window: its desktop-entry id, else "exec:" + its executable's path,
    // else absent.
    std::optional<QString> appKeyOf(const WindowInfo& window);
    // The application key of an id and an executable path: a non-empty id itself, else "exec:" + a
    // non-empty path, else absent.
    static std::optional<QString> appKey(const std::optional<QString>& desktopId,
                                         const std::optional<QString>& executablePath);

    // Publishes once each reading of the entries is in: what a window belongs to may have changed.
    DesktopAppReadings& readings() { return m_readings; }

protected:
    void announceReading() { emit m_readings.published(); }

private:
    DesktopAppReadings m_readings;
};

} // namespace tessarune
