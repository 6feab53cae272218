// Time from the ring panel's show call to the first frame of it that the X server has: a Damage
// notification on the panel's window, seen by a separate client as a compositor would see it.
#include "DamageWatch.hpp"
#include "Live/RingPanelLiveSupport.hpp"


#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace tessarune;
using bench::DamageWatch;

namespace {

// The ring as the live program builds it, over the display's own implementations.
struct LiveRing {
    live::RingPanelPlatform platform;
    std::unique_ptr<FloatingLurelPanelController> controller;
    Menu root{QUuid::createUuid(), QUuid(), QStringLiteral("Global")};
    qint64 warmUpMs = 0;

    LiveRing() {
        controller = std::make_unique<FloatingLurelPanelController>(platform.services());
        const char* symbols[] = {"doc.on.doc", "doc.on.clipboard", "magnifyingglass", "wifi", "gearshape",
                                 "speaker.wave.2.fill", "camera.viewfinder", "list.bullet", "star",
                                 "wand.and.stars", "macwindow", "arrow.clockwise"};
        for (int order = 0; order < 12; ++order) {
            root.items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(order),
                                    LurelIcon::sfSymbol(QString::fromLatin1(symbols[order])),
                                    Action::text(QStringLiteral("x")), order);
        }
        controller->prewarm({std::make_shared<const Menu>(root)});
        // Start-up goes on until the warm-up frame is drawn, as it would before anyone opens the ring.
        QElapsedTimer waited;
        waited.start();
        while (controller->panel().isPrewarming() && waited.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        warmUpMs = waited.elapsed();
    }

    ShowMenuRequest request() const {
        return ShowMenuRequest{std::make_shared<const Menu>(root), nullptr, OperationMode::releaseOrClick, 200, RingAppearance(),
                               QStringLiteral("Global"), std::nullopt, std::nullopt, false, std::nullopt};
    }
};

// Shows the ring and spins the loop until its first frame is on the server; nanoseconds, or -1.
// `inCall` gets the part spent inside the show call itself.
qint64 openOnce(LiveRing& ring, DamageWatch& damage, qint64* inCall = nullptr) {
    damage.reset();
    QElapsedTimer timer;
    timer.start();
    ring.controller->showMenu(ring.request());
    if (inCall != nullptr) {
        *inCall = timer.nsecsElapsed();
    }
    while (!damage.drawn()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (timer.elapsed() > 2000) {
            return -1;
        }
    }
    const qint64 elapsed = timer.nsecsElapsed();
    ring.controller->hideImmediately();
    // Let the unmap settle so the next open starts from a hidden panel.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return elapsed;
}


void BM_RingPanelShowToFirstFrame(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    LiveRing ring;
    DamageWatch damage(std::uint32_t(ring.controller->panel().winId()));
    if (!damage.isAvailable()) {
        state.SkipWithError("the X server has no Damage extension");
        return;
    }
    // The very first open after start-up, on its own.
    qint64 firstInCall = 0;
    const qint64 first = openOnce(ring, damage, &firstInCall);
    std::vector<double> samples;
    for (auto _ : state) {
        const qint64 elapsed = openOnce(ring, damage);
        if (elapsed < 0) {
            state.SkipWithError("no frame arrived");
            return;
        }
        samples.push_back(double(elapsed) / 1e6);
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    std::sort(samples.begin(), samples.end());
    auto percentile = [&](double p) { return samples[std::min(samples.size() - 1, std::size_t(p * samples.size()))]; };
    state.counters["first_ms"] = double(first) / 1e6;
    state.counters["warm_up_ms"] = double(ring.warmUpMs);
    state.counters["first_call_ms"] = double(firstInCall) / 1e6;
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["max_ms"] = samples.back();
}
BENCHMARK(BM_RingPanelShowToFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
