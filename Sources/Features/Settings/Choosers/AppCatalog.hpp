#pragma once

#include "Platform/DesktopEntry.hpp"

#include <QCollator>
#include <QObject>
#include <QString>

#include <vector>

namespace tessarune {

class DesktopAppIndex;

// One installed application, as the choosers list it.
struct InstalledApp {
    QString bundleID; // the desktop-entry id; never empty
    QString name;
    QString url;  // the desktop entry's file
    QString icon; // the entry's Icon= (a theme name or an absolute path), possibly empty

    bool operator==(const InstalledApp&) const = default;
};

// Names in the order a file manager lists them: locale-aware, case-insensitive, digit runs by value.
// Names that compare equal stay as they are (the sort using it is stable).
class AppNameOrder {
public:
    AppNameOrder();
    bool operator()(const QString& a, const QString& b) const { return m_collator.compare(a, b) < 0; }

private:
    QCollator m_collator;
};

// The installed applications every chooser shows: the index's entries that a launcher shows (not
// NoDisplay), in name order. Scanned on first demand and again only on refresh(); the reading and
// the sort run off the main thread. Of overlapping scans only the newest publishes, and isLoading()
// stays true until it has. Main thread.
class AppCatalog : public QObject {
    Q_OBJECT
public:
    explicit AppCatalog(DesktopAppIndex& index, QObject* parent = nullptr);

    // The instance the application root made (see RootInstance); every chooser shows its list.
    static AppCatalog& shared();

    const std::vector<InstalledApp>& apps() const { return m_apps; }
    bool isLoading() const { return m_loading; }
    bool didLoad() const { return m_didLoad; }

    // Starts a scan unless one ran or is running.
    void loadIfNeeded();
    // Scans again, whatever the state.
    void refresh();
    // The applications whose name, else whose id, contains the trimmed, lower-cased query; all of
    // them for a blank query. Catalog order.
    std::vector<InstalledApp> filtered(const QString& query) const;

    // The applications of a reading of the desktop entries, sorted; runs on any thread.
    static std::vector<InstalledApp> appsFrom(const std::vector<DesktopEntry>& entries);

signals:
    void appsChanged();
    void loadingChanged();

private:
    void reload();
    void publish(int generation, std::vector<InstalledApp> apps);
    void setLoading(bool loading);

    DesktopAppIndex& m_index;
    std::vector<InstalledApp> m_apps;
    bool m_loading = false;
    bool m_didLoad = false;
    int m_generation = 0; // of the newest scan started
};

} // namespace tessarune
