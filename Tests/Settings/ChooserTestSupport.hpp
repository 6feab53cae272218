#pragma once

#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserModel.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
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

// Whether an application list shows the application's switch on (or its row marked); false when
// the application is not listed.
inline bool listShowsOn(const AppRowListView& list, const QString& key) {
    const int row = list.rowModel()->rowOf(key);
    return row >= 0 && list.rowModel()->entry(row).item.isOn;
}

// Where a click on the application's switch lands in the list's viewport, or on its row's middle
// where the rows have no switch; (-1, -1) when it is not listed.
inline QPoint listClickPoint(const AppRowListView& list, const QString& key) {
    const int row = list.rowModel()->rowOf(key);
    const QRect target = list.trailing() == AppRowListView::Trailing::toggle ? list.switchRect(row) : list.rowRect(row);
    return target.isEmpty() ? QPoint(-1, -1) : target.center();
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
