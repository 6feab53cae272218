// The two application lists with 1,000 installed applications (30 of them running): the widgets the
// excluded-applications pane and the profile picker hold once a search lists them all, their first
// frame (built, searched, drawn), and one switch of the pane from the asked change to the repainted
// frame.
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "Features/Settings/Panes/ExcludedAppsModel.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"

#include "BenchSamples.hpp"
#include "PumpUntil.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessarune;

namespace {

using bench::Samples;

// Matches every installed application's name.
const QString listAll = QStringLiteral("application");

void renderAppList(QWidget& widget) {
    static QPixmap target(700, 900);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    target.fill(Qt::transparent);
    widget.render(&target, {}, {}, QWidget::DrawChildren);
}

// 1,000 installed applications sharing 24 PNG icons, 30 of them running; settings in a folder of
// their own.
struct ThousandApps {
    QTemporaryDir dir;
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    FakeDesktopAppIndex index;
    FakeWindowSystem windows;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, QStringLiteral("tessarune"), std::nullopt};
    std::unique_ptr<GlobalSettingsViewModel> settings;
    QString runningKey;

    ThousandApps() {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QImage image(64, 64, QImage::Format_ARGB32);
        for (int i = 0; i < 1000; ++i) {
            const QString icon = dir.filePath(QStringLiteral("icon%1.png").arg(i % 24));
            if (i < 24) {
                image.fill(QColor::fromHsv(i * 15, 200, 220));
                image.save(icon);
            }
            DesktopEntry entry;
            entry.id = QStringLiteral("org.example.app%1").arg(i);
            entry.name = QStringLiteral("Application %1 アプリ").arg(i);
            entry.filePath = QStringLiteral("/apps/") + entry.id + QStringLiteral(".desktop");
            entry.icon = icon;
            index.scriptedEntries.push_back(entry);
            if (i % 33 == 0 && windows.windows.size() < 30) {
                const auto id = std::uint64_t(i + 1);
                windows.windows.push_back({id, 1000 + i, {}, {}});
                index.applications.insert(id, WindowApplication{entry.id, std::nullopt});
                if (runningKey.isEmpty()) {
                    runningKey = entry.id;
                }
            }
        }
        installed.loadIfNeeded();
        bench::pumpUntil([this] { return installed.didLoad(); }, 20000);
        settings = std::make_unique<GlobalSettingsViewModel>(std::make_shared<GlobalSettingsStore>(
            UserDefaults(QStringLiteral("app-lists-bench")), dir.path() + QStringLiteral("/excluded_apps.json"),
            dir.path() + QStringLiteral("/global_hotkey.json")));
        bench::pumpUntil([this] { return settings->isLoaded(); }, 20000);
    }
    ~ThousandApps() { qputenv("XDG_CONFIG_HOME", oldConfig); }

    void fillIcons() {
        bench::pumpUntil([this] { return icons.pendingCount() == 0; }, 20000);
    }
};

ThousandApps& thousandApps() {
    static auto* shared = new ThousandApps;
    return *shared;
}

std::unique_ptr<ExcludedAppsPane> listedPane(ThousandApps& apps) {
    auto pane = std::make_unique<ExcludedAppsPane>(*apps.settings, apps.running, apps.installed, apps.icons);
    pane->resize(640, 720);
    apps.running.refresh();
    pane->searchField()->setText(listAll);
    return pane;
}

std::unique_ptr<RunningAppProfilePicker> listedPicker(ThousandApps& apps) {
    auto picker = std::make_unique<RunningAppProfilePicker>(apps.running, apps.installed, apps.icons, QStringList());
    apps.running.refresh();
    picker->searchField()->setText(listAll);
    return picker;
}

template <class Build>
void appListFirstFrame(benchmark::State& state, Build build) {
    ThousandApps& apps = thousandApps();
    Samples samples;
    qint64 cold = -1;
    qsizetype widgets = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto widget = build(apps);
        renderAppList(*widget);
        const qint64 elapsed = timer.nsecsElapsed();
        widgets = widget->template findChildren<QWidget*>().size() + 1;
        if (cold < 0) {
            cold = elapsed; // reported on its own; the percentiles are of the warm frames
            state.SetIterationTime(double(elapsed) / 1e9);
        } else {
            samples.add(elapsed, state);
        }
        apps.fillIcons();
    }
    samples.report(state);
    state.counters["cold_ms"] = double(cold) / 1e6;
    state.counters["widgets"] = double(widgets);
}

void BM_ExcludedAppsThousandFirstFrame(benchmark::State& state) {
    appListFirstFrame(state, listedPane);
}
BENCHMARK(BM_ExcludedAppsThousandFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_ProfilePickerThousandFirstFrame(benchmark::State& state) {
    appListFirstFrame(state, listedPicker);
}
BENCHMARK(BM_ProfilePickerThousandFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// A running application's switch, flipped and flipped back, each time until the pane shows the new
// state and has drawn its frame.
void BM_ExcludedAppsThousandToggleFrame(benchmark::State& state) {
    ThousandApps& apps = thousandApps();
    std::unique_ptr<ExcludedAppsPane> pane = listedPane(apps);
    renderAppList(*pane);
    apps.fillIcons();
    const QString key = apps.runningKey;
    const auto shownOn = [&pane, &key] {
        for (const AppRowItem& item : pane->shownSections().running) {
            if (item.key == key) {
                return item.isOn;
            }
        }
        return false;
    };
    Samples samples;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        QElapsedTimer timer;
        timer.start();
        pane->model().setExcluded(key, on);
        bench::pumpUntil([&] { return shownOn() == on; }, 5000);
        renderAppList(*pane);
        samples.add(timer.nsecsElapsed(), state);
        // The store's write of this edit ends before the next one starts.
        bench::pumpUntil([&] {
            return (std::find(apps.settings->excludedBundleIDs().begin(), apps.settings->excludedBundleIDs().end(),
                              key) != apps.settings->excludedBundleIDs().end()) == on;
        });
        QApplication::processEvents();
    }
    samples.report(state);
}
BENCHMARK(BM_ExcludedAppsThousandToggleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
