// From a key press put in by XTest to the trigger registry's decision to open the ring (the panel's
// showMenu call), through the live grab table. Needs an X display with XTest (run under
// scripts/with-xvfb.sh); without one the benchmark reports an error and measures nothing.
#include "Support/RecordingLurelPanel.hpp"

#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Browser/BrowserSiteReader.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "PumpUntil.hpp"

#include <benchmark/benchmark.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <vector>

using namespace tessarune;

namespace {

// Numbered as KeyCombo and KeyCodeMap take keys, not as X does, so it goes through xKeycode before
// the typist can send it.
constexpr std::uint16_t space = 49;
constexpr std::uint64_t commandShift = 0x120000;

// A plain second client that types, as the keyboard would.
struct Typist {
    // xcb_connect returns an object even when it fails, never null, so ok() has to ask for the
    // error state and the destructor may disconnect in either case.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ~Typist() { xcb_disconnect(connection); }
    bool ok() const { return xcb_connection_has_error(connection) == 0; }
    // With `wait`, a request that needs a reply follows the key, and X answers a client's requests
    // in order, so the server has taken the key by the time this returns. Without it the key is
    // only flushed out of xcb's buffer, which keeps a round trip out of the measured time.
    void key(std::uint8_t type, xcb_keycode_t keycode, bool wait) {
        xcb_test_fake_input(connection, type, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        if (wait) {
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        } else {
            xcb_flush(connection);
        }
    }
};

// Takes its own copy because it sorts. The index is the fraction times the count, cut to a whole
// number: 200 samples give places 100 and 198. The clamp matters only for a fraction that would
// reach the count. With no samples no counters are set.
void reportPercentiles(benchmark::State& state, std::vector<double> micros) {
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double fraction) { return micros[std::min(micros.size() - 1, size_t(fraction * double(micros.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

void BM_KeyPressToOpenDecision(benchmark::State& state) {
    auto connection = std::make_shared<X11Connection>();
    Typist typist;
    if (!connection->isAvailable() || !typist.ok()) {
        state.SkipWithError("needs an X display with XTest");
        return;
    }
    KeyGrabTable table(connection);
    test::RecordingLurelPanel panel;
    Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main"));
    menu.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(space, commandShift)), OperationMode::click)};
    auto controller = MenusController::preview({}, {menu});
    const LiveBrowserSiteReader sites;
    TriggerRegistry registry(panel, TriggerSources{&table, nullptr, nullptr, {}}, FrontmostMenuResolver(*controller, sites));
    registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
    // The registry has to be bound before the check below can tell whether the grab was made.
    registry.rebind({menu});
    if (!registry.isHotkeyTapRunning()) {
        state.SkipWithError("the combination could not be grabbed");
        return;
    }
    const xcb_keycode_t ctrl = *KeyCodeMap::xKeycode(55);
    const xcb_keycode_t shift = *KeyCodeMap::xKeycode(56);
    const xcb_keycode_t key = *KeyCodeMap::xKeycode(space);
    // Both modifiers stay down for the whole run, so each sample sends just one key. Waiting makes
    // sure the server has them before the first press.
    typist.key(XCB_KEY_PRESS, ctrl, true);
    typist.key(XCB_KEY_PRESS, shift, true);

    // One open and close: the first ones pay for the grab's and the loop's first use.
    const auto openAndClose = [&] {
        const int before = panel.count(test::RecordingLurelPanel::Call::showMenu);
        typist.key(XCB_KEY_PRESS, key, false);
        const bool opened = bench::pumpUntil([&] { return panel.count(test::RecordingLurelPanel::Call::showMenu) > before; });
        typist.key(XCB_KEY_RELEASE, key, true);
        // The hold must be over before the next press, or that press would not start from a
        // released key.
        bench::pumpUntil([&] { return registry.holdTracker().isEmpty(); });
        panel.close();
        return opened;
    };
    for (int warmUp = 0; warmUp < 5; ++warmUp) {
        openAndClose();
    }

    std::vector<double> micros;
    for (auto _ : state) {
        // The panel's count only grows during the run, so an opening is seen as a rise above the
        // value read before the press.
        const int before = panel.count(test::RecordingLurelPanel::Call::showMenu);
        QElapsedTimer timer;
        timer.start();
        typist.key(XCB_KEY_PRESS, key, false);
        const bool opened = bench::pumpUntil([&] { return panel.count(test::RecordingLurelPanel::Call::showMenu) > before; });
        // Read before the release and the clean-up, so neither is counted. 0.0005 s is reported as
        // the iteration's time and kept as 500 microseconds.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        typist.key(XCB_KEY_RELEASE, key, true);
        bench::pumpUntil([&] { return registry.holdTracker().isEmpty(); });
        panel.close();
        // Checked after the key is released and the panel closed. SkipWithError does not leave the
        // loop by itself; the break leads on to the modifier releases, which an early return would
        // miss.
        if (!opened) {
            state.SkipWithError("the ring did not open");
            break;
        }
    }
    typist.key(XCB_KEY_RELEASE, shift, true);
    typist.key(XCB_KEY_RELEASE, ctrl, true);
    reportPercentiles(state, micros);
}
BENCHMARK(BM_KeyPressToOpenDecision)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The floor: one request and reply between a client and the server.
void BM_XRoundTrip(benchmark::State& state) {
    Typist typist;
    if (!typist.ok()) {
        state.SkipWithError("needs an X display");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::free(xcb_get_input_focus_reply(typist.connection, xcb_get_input_focus(typist.connection), nullptr));
        micros.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    reportPercentiles(state, micros);
}
BENCHMARK(BM_XRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
