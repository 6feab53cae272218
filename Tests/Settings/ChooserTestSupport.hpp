#pragma once

#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserModel.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Platform/DesktopEntry.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"

#include <QString>

#include <ostream>

// Readable failure messages for Qt text (found by argument-dependent lookup on QString).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tessarune::test {

// A shown desktop entry with its file under /apps and its id as icon name.
inline DesktopEntry appEntry(const QString& id, const QString& name, bool noDisplay = false) {
    DesktopEntry entry;
    entry.id = id;
    entry.name = name;
    entry.noDisplay = noDisplay;
    entry.filePath = QStringLiteral("/apps/") + id + QStringLiteral(".desktop");
    entry.icon = id;
    return entry;
}

// The keys of chooser rows, in order.
inline QStringList rowKeys(const std::vector<AppRowItem>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        out.append(row.key);
    }
    return out;
}

// The services an icon picker needs, over a fake application index; its recent icons are kept under
// `defaultsName`.
struct PickerFixture {
    explicit PickerFixture(const QString& defaultsName = QStringLiteral("ChooserTests")) : defaults(defaultsName) {}

    FakeDesktopAppIndex index;
    AppCatalog catalog{index};
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    UserDefaults defaults;

    IconPickerView::Services services() { return {catalog, icons, &index, defaults}; }
};

// Running applications over fake windows and a fake application index, for the choosers that list them.
struct RunningAppsFixture {
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, QStringLiteral("tessarune"), std::nullopt};

    // One more window, of the application with the desktop entry `id`.
    void addRunning(const QString& id, const QString& name) {
        const auto window = std::uint64_t(windows.windows.size() + 1);
        index.scriptedEntries.push_back(appEntry(id, name));
        windows.windows.push_back({window, std::int32_t(10 + window), {}, {}});
        index.applications.insert(window, {id, std::nullopt});
    }
};

} // namespace tessarune::test
