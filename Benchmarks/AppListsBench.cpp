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

#include "BenchApps.hpp"
#include "BenchSamples.hpp"
#include "PumpUntil.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace tessarune;

namespace {

using bench::Samples;

// Matches every installed application's name.
const QString listAll = QStringLiteral("application");

void renderAppList(QWidget& widget) {
    static QPixmap target(700, 900);
    bench::renderInto(widget, target);
}

// 1,000 installed applications sharing 24 PNG icons, 30 of them running; settings in a folder of
// their own.
struct ThousandApps : bench::BenchAppServices {
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    std::unique_ptr<GlobalSettingsViewModel> settings;
    QString runningKey;

    ThousandApps() {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        runningKey = bench::addBenchApps(index, windows, dir, 1000, 24, 33, 30).value(0);
        installed.loadIfNeeded();
        bench::pumpUntil([this] { return installed.didLoad(); }, 20000);
        settings = std::make_unique<GlobalSettingsViewModel>(std::make_shared<GlobalSettingsStore>(
            UserDefaults(QStringLiteral("app-lists-bench")), dir.path() + QStringLiteral("/excluded_apps.json"),
            dir.path() + QStringLiteral("/global_hotkey.json")));
        bench::pumpUntil([this] { return settings->isLoaded(); }, 20000);
    }
    ~ThousandApps() { qputenv("XDG_CONFIG_HOME", oldConfig); }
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

void BM_ExcludedAppsThousandFirstFrame(benchmark::State& state) {
    bench::firstFrames(state, thousandApps(), listedPane, renderAppList);
}
BENCHMARK(BM_ExcludedAppsThousandFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_ProfilePickerThousandFirstFrame(benchmark::State& state) {
    bench::firstFrames(state, thousandApps(), listedPicker, renderAppList);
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
