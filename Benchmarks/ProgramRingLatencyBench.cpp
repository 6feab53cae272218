// The real program, measured from outside as a user meets it: from the XTest press of the default
// hotkey to the first frame of the ring that the X server has (Damage on the program's panel
// window, past the map's own report), over 200 opens, and the very first open after start-up on
// its own. A bare window that only appears on the same hotkey goes through the same harness first,
// in the same run, so that the program's figures read as a ratio to it.
#include "BareRingWindow.hpp"
#include "DamageWatch.hpp"
#include "LargeMenuStore.hpp"
#include "ProcessFigures.hpp"
#include "PumpUntil.hpp"
#include "RingPanelWindow.hpp"

#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace tessarune;
using bench::DamageWatch;

namespace {

// Another client of the display: presses keys through XTest and finds the program's panel.
class Desk {
public:
    Desk() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Desk() { xcb_disconnect(m_connection); }

    void key(std::uint8_t type, std::uint16_t macKeyCode) {
        xcb_test_fake_input(m_connection, type, KeyCodeMap::xKeycode(macKeyCode).value_or(0), XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    void movePointer(int x, int y) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, std::int16_t(x),
                            std::int16_t(y), 0);
        sync();
    }
    xcb_window_t findPanel() { return bench::findRingPanel(m_connection, m_root); }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

constexpr std::uint16_t kControl = 55, kShift = 56, kSpace = 49, kEscape = 53; // Command = Ctrl here

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    return bench::sleepUntil(condition, timeoutMs, std::chrono::microseconds(50));
}

// Presses the default hotkey and answers the nanoseconds until the ring's first frame, or -1.
qint64 openOnce(Desk& desk, DamageWatch& damage) {
    damage.reset();
    QElapsedTimer timer;
    desk.key(XCB_KEY_PRESS, kControl);
    desk.key(XCB_KEY_PRESS, kShift);
    timer.start();
    desk.key(XCB_KEY_PRESS, kSpace);
    const bool drawn = waitFor([&] { return damage.drawn(); }, 2000);
    const qint64 elapsed = timer.nsecsElapsed();
    desk.key(XCB_KEY_RELEASE, kSpace);
    desk.key(XCB_KEY_RELEASE, kShift);
    desk.key(XCB_KEY_RELEASE, kControl);
    // Close with Escape and let the close animation end before the next open.
    QThread::msleep(30);
    desk.key(XCB_KEY_PRESS, kEscape);
    desk.key(XCB_KEY_RELEASE, kEscape);
    desk.sync();
    QThread::msleep(300);
    return drawn ? elapsed : -1;
}

struct Figures {
    double firstMs = -1;
    std::vector<double> samples; // sorted, milliseconds

    double percentile(double p) const {
        return samples[std::min(samples.size() - 1, std::size_t(p * double(samples.size())))];
    }
};

// What the harness opens: a process, its arguments and the output line that says it is ready.
struct Subject {
    QString program;
    QStringList arguments;
    QByteArray readyLine;
    QByteArray mimeApps; // the subject's mimeapps.list, when it names a default browser
    std::function<void()> seedStores; // writes the subject's stores before it starts, where it has any
};

// Starts the subject with a home of its own, opens it once (the first open after start-up) and
// then once per iteration. Empty figures after an error reported to `state`.
Figures measure(benchmark::State& state, const Subject& subject) {
    Figures figures;
    QTemporaryDir home;
    QProcessEnvironment environment = bench::environmentIn(home.path());
    if (!subject.mimeApps.isEmpty()) {
        QFile list(environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/mimeapps.list"));
        if (list.open(QIODevice::WriteOnly)) {
            list.write(subject.mimeApps);
        }
    }
    // A launch after the first-run window was finished (it would take the focus), over the subject's
    // stores: written with its folders as this process's own.
    bench::withFoldersOf(environment, [&] {
        UserDefaults::standard().setBool(QStringLiteral("hasFinishedOnboarding"), true);
        if (subject.seedStores) {
            subject.seedStores();
        }
    });
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray log;
    QObject::connect(&process, &QProcess::readyRead, [&] { log += process.readAll(); });
    process.start(subject.program, subject.arguments);
    if (!process.waitForStarted(5000)) {
        state.SkipWithError("the program did not start");
        return figures;
    }
    const auto stop = [&] {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    };
    QElapsedTimer started;
    started.start();
    while (!log.contains(subject.readyLine) && started.elapsed() < 15000) {
        process.waitForReadyRead(100);
    }
    Desk desk;
    xcb_window_t panel = XCB_WINDOW_NONE;
    waitFor([&] { return (panel = desk.findPanel()) != XCB_WINDOW_NONE; }, 3000);
    if (panel == XCB_WINDOW_NONE) {
        state.SkipWithError("the ring panel was not found");
        stop();
        return figures;
    }
    DamageWatch damage(panel);
    QThread::msleep(300); // the warm-up frame
    desk.movePointer(960, 540);
    const qint64 first = openOnce(desk, damage);
    for (auto _ : state) {
        const qint64 elapsed = openOnce(desk, damage);
        if (elapsed < 0) {
            state.SkipWithError("no frame arrived");
            break;
        }
        figures.samples.push_back(double(elapsed) / 1e6);
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    stop();
    std::sort(figures.samples.begin(), figures.samples.end());
    figures.firstMs = double(first) / 1e6;
    state.counters["map_report_skipped"] = damage.skipsMapReport() ? 1 : 0;
    return figures;
}

void report(benchmark::State& state, const Figures& figures) {
    if (figures.samples.empty()) {
        return;
    }
    state.counters["first_ms"] = figures.firstMs;
    state.counters["p50_ms"] = figures.percentile(0.50);
    state.counters["p99_ms"] = figures.percentile(0.99);
    state.counters["max_ms"] = figures.samples.back();
}

// TESSARUNE_BENCH_PROGRAM measures another build of the program (an earlier one, to compare).
QString programUnderBench() {
    return qEnvironmentVariableIsEmpty("TESSARUNE_BENCH_PROGRAM")
               ? QCoreApplication::applicationDirPath() + QStringLiteral("/../tessarune")
               : qEnvironmentVariable("TESSARUNE_BENCH_PROGRAM");
}

// The bare window's figures of this run, for the program's ratios.
std::optional<Figures> bareFigures;

void BM_BareWindowHotkeyToFirstFrame(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    const Figures figures = measure(state, {QCoreApplication::applicationFilePath(),
                                            {QString::fromLatin1(bench::bareRingWindowArgument)},
                                            QByteArrayLiteral("bare window ready"), QByteArray(), {}});
    report(state, figures);
    if (!figures.samples.empty()) {
        bareFigures = figures;
    }
}
BENCHMARK(BM_BareWindowHotkeyToFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_ProgramHotkeyToFirstFrame(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    const Figures figures =
        measure(state, {programUnderBench(), {}, QByteArrayLiteral("TriggerRegistry active"), QByteArray(), {}});
    report(state, figures);
    if (!figures.samples.empty() && bareFigures) {
        state.counters["p50_to_bare"] = figures.percentile(0.50) / bareFigures->percentile(0.50);
        state.counters["p99_to_bare"] = figures.percentile(0.99) / bareFigures->percentile(0.99);
    }
}
BENCHMARK(BM_ProgramHotkeyToFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same over one list menu of 10,000 items that the default hotkey opens: the first frame shows a
// panel's worth of its rows.
void BM_ProgramHotkeyToFirstFrameLongList(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    const auto seed = [] {
        MenuStore store(MenusController::makeLiveContainer());
        bench::fillLongListMenu(store, {Trigger(QUuid::createUuid(),
                                                TriggerKind::hotkey(KeyCombo(kSpace, EventFlags::maskCommand |
                                                                                         EventFlags::maskShift)),
                                                OperationMode::releaseOrClick)});
    };
    const Figures figures =
        measure(state, {programUnderBench(), {}, QByteArrayLiteral("TriggerRegistry active"), QByteArray(), seed});
    report(state, figures);
}
BENCHMARK(BM_ProgramHotkeyToFirstFrameLongList)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

// The same with a browser in front whose site the program reads: TESSARUNE_BENCH_BROWSER names its
// desktop id (firefox-esr), which becomes the desktop's default browser, so that the program seeds
// its starter with a site menu and turns the session's accessibility on. Run on a session bus of
// its own (dbus-run-session): accessibility stays on there.
void BM_ProgramHotkeyToFirstFrameBrowserInFront(benchmark::State& state) {
    const QString browserID = qEnvironmentVariable("TESSARUNE_BENCH_BROWSER");
    if (!bench::haveX11Display() || browserID.isEmpty()) {
        state.SkipWithError("needs an X display and TESSARUNE_BENCH_BROWSER");
        return;
    }
    QTemporaryDir browserHome;
    const QString profile = browserHome.filePath(QStringLiteral("profile"));
    QDir().mkpath(profile);
    QFile prefs(profile + QStringLiteral("/user.js"));
    if (prefs.open(QIODevice::WriteOnly)) {
        prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n");
        prefs.close();
    }
    QFile page(browserHome.filePath(QStringLiteral("page.html")));
    if (page.open(QIODevice::WriteOnly)) {
        page.write("<html><head><title>Bench page</title></head><body>Bench</body></html>");
        page.close();
    }
    QProcess browser;
    QProcessEnvironment browserEnvironment = QProcessEnvironment::systemEnvironment();
    browserEnvironment.insert(QStringLiteral("HOME"), browserHome.path());
    browser.setProcessEnvironment(browserEnvironment);
    browser.start(browserID, {QStringLiteral("-profile"), profile, QStringLiteral("-no-remote"),
                              QStringLiteral("file://") + page.fileName()});
    const auto activeTitle = [] {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        xdotool.waitForFinished(5000);
        return QString::fromUtf8(xdotool.readAllStandardOutput());
    };
    if (!waitFor([&] { return activeTitle().startsWith(QStringLiteral("Bench page")); }, 120000)) {
        state.SkipWithError("the browser did not come to the front");
    } else {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tessarune");
        const QByteArray mimeApps = "[Default Applications]\nx-scheme-handler/http=" + browserID.toUtf8() +
                                    ".desktop\nx-scheme-handler/https=" + browserID.toUtf8() + ".desktop\n";
        const Figures figures =
            measure(state, {program, {}, QByteArrayLiteral("Turned the session's accessibility on"), mimeApps, {}});
        report(state, figures);
    }
    browser.terminate();
    if (!browser.waitForFinished(10000)) {
        browser.kill();
        browser.waitForFinished();
    }
}
BENCHMARK(BM_ProgramHotkeyToFirstFrameBrowserInFront)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
