#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tessarune {

class DesktopAppIndex;
class WindowSystem;

// One running application, keyed as the ring keys the application in front.
struct RunningApp {
    QString key; // desktop-entry id, else "exec:" + executable path
    QString name;
    std::optional<QString> url; // its desktop entry's file, else its executable
    QString icon;               // its desktop entry's Icon=, when it has one

    bool operator==(const RunningApp&) const = default;
};

// The applications with a window on the taskbar now, in name order, without this program. Follows
// launches and quits (changes of the window manager's client list) only while a view has started
// it and not yet stopped it. Main thread.
class RunningAppCatalog : public QObject {
    Q_OBJECT
public:
    // `ownKey`: this program's application key; `ownPid`: its process (its windows are never listed).
    RunningAppCatalog(WindowSystem& windows, DesktopAppIndex& index, std::optional<QString> ownKey,
                      std::optional<qint64> ownPid, QObject* parent = nullptr);
    ~RunningAppCatalog() override;

    // The instance the application root made (see RootInstance).
    static RunningAppCatalog& shared();

    const std::vector<RunningApp>& apps() const { return m_apps; }
    int viewers() const { return m_viewers; }
    bool isWatching() const { return m_watching; }

    void start();
    void stop();
    void refresh();

    std::vector<RunningApp> enumerate() const;

signals:
    void appsChanged();

private:
    WindowSystem& m_windows;
    DesktopAppIndex& m_index;
    std::optional<QString> m_ownKey;
    std::optional<qint64> m_ownPid;
    std::vector<RunningApp> m_apps;
    int m_viewers = 0;
    bool m_watching = false;
};

} // namespace tessarune
