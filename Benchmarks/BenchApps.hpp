#pragma once

#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"

#include "BenchSamples.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace tessarune::bench {

// What the application choosers read, over a fake index and fake windows, icons in a folder of their own.
struct BenchAppServices {
    QTemporaryDir dir;
    FakeDesktopAppIndex index;
    FakeWindowSystem windows;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, QStringLiteral("tessarune"), std::nullopt};

    void fillIcons() {
        while (icons.pendingCount() > 0) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

// One frame of `widget` and its children, laid out first, drawn into `target`.
inline void renderInto(QWidget& widget, QPixmap& target) {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    target.fill(Qt::transparent);
    widget.render(&target, {}, {}, QWidget::DrawChildren);
}

// Installed applications for the chooser benchmarks: `count` desktop entries named
// "Application <n> アプリ", whose icons are PNG files in `dir` (`iconFiles` of them, taken in turn),
// and a window of every `runningEvery`th one up to `maxRunning` windows. Returns the running ones' ids.
inline QStringList addBenchApps(FakeDesktopAppIndex& index, FakeWindowSystem& windows, const QTemporaryDir& dir,
                                int count, int iconFiles, int runningEvery, int maxRunning) {
    QStringList running;
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i) {
        const QString icon = dir.filePath(QStringLiteral("icon%1.png").arg(i % iconFiles));
        if (i < iconFiles) {
            image.fill(QColor::fromHsv(i % 360, 200, 220));
            image.save(icon);
        }
        DesktopEntry entry;
        entry.id = QStringLiteral("org.example.app%1").arg(i);
        entry.name = QStringLiteral("Application %1 アプリ").arg(i);
        entry.filePath = QStringLiteral("/apps/") + entry.id + QStringLiteral(".desktop");
        entry.icon = icon;
        index.scriptedEntries.push_back(entry);
        if (i % runningEvery == 0 && int(windows.windows.size()) < maxRunning) {
            const auto id = std::uint64_t(i + 1);
            windows.windows.push_back({id, 1000 + i, {}, {}});
            index.applications.insert(id, WindowApplication{entry.id, std::nullopt});
            running.append(entry.id);
        }
    }
    return running;
}

// The first frame of a widget that `build(apps)` makes afresh each iteration, drawn by `render`: the
// first one (cold) is reported on its own as cold_ms, the percentiles are of the warm ones; the icons
// fill in between. `widgets` counts the widgets of the last one.
template <class World, class Build>
void firstFrames(benchmark::State& state, World& apps, Build build, void (*render)(QWidget&)) {
    Samples samples;
    qint64 cold = -1;
    qsizetype widgets = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto widget = build(apps);
        render(*widget);
        const qint64 elapsed = timer.nsecsElapsed();
        widgets = widget->template findChildren<QWidget*>().size() + 1;
        if (cold < 0) {
            cold = elapsed;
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

} // namespace tessarune::bench
