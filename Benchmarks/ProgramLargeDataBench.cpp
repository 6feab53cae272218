// The real program over stores a user can grow: one list menu of 10,000 items and a library of
// 10,000 saved actions in 50 groups (Arg 1), against empty stores (Arg 0). Timed from the exec to the
// log line that says the triggers are bound, with the program's resident memory at that moment; then
// a second launch opens Settings on that menu, timed until its window is mapped and answers again.
// The longest main-thread block is the slowest answer of the program's windows to a window manager's
// ping (answered by its event loop): from its first window until the loop has run what the binding
// queued, and while Settings opens.
#include "LargeMenuStore.hpp"
#include "DamageWatch.hpp"
#include "ProcessFigures.hpp"

#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

using namespace tessarune;

namespace {

// Another client that pings every window of one process, one ping at a time, and keeps the slowest
// answer. Qt answers a ping on its main thread, when its event loop turns.
class PingProbe {
public:
    explicit PingProbe(qint64 pid) : m_pid(pid), m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        m_pidAtom = atom("_NET_WM_PID");
        // The answers are sent to the root window.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { run(); });
    }
    ~PingProbe() {
        stop();
        xcb_disconnect(m_connection);
    }
    PingProbe(const PingProbe&) = delete;
    PingProbe& operator=(const PingProbe&) = delete;

    void stop() {
        m_stopping = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // The slowest answer since the last call.
    double takeLongestMs() { return double(m_longestNs.exchange(0)) / 1e6; }
    // Waits until a ping sent after this call was answered.
    bool awaitAnswer(int timeoutMs) {
        const int after = m_answers.load() + 1;
        QElapsedTimer clock;
        clock.start();
        while (m_answers.load() <= after && clock.elapsed() < timeoutMs) {
            std::this_thread::yield();
        }
        return m_answers.load() > after;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name),
                                            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // A window of the process: its own top level, or one the window manager framed.
    xcb_window_t findWindow(xcb_window_t parent, int depth) {
        auto* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr);
        if (tree == nullptr) {
            return XCB_WINDOW_NONE;
        }
        xcb_window_t found = XCB_WINDOW_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
            auto* property = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, children[i], m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (property != nullptr && xcb_get_property_value_length(property) == 4 &&
                *static_cast<const std::uint32_t*>(xcb_get_property_value(property)) == std::uint32_t(m_pid)) {
                found = children[i];
            }
            free(property);
            if (found == XCB_WINDOW_NONE && depth > 0) {
                found = findWindow(children[i], depth - 1);
            }
        }
        free(tree);
        return found;
    }

    void run() {
        std::uint32_t serial = 0;
        while (!m_stopping) {
            const xcb_window_t window = findWindow(m_root, 1);
            if (window == XCB_WINDOW_NONE) {
                std::this_thread::yield();
                continue;
            }
            xcb_client_message_event_t ping{};
            ping.response_type = XCB_CLIENT_MESSAGE;
            ping.format = 32;
            ping.window = window;
            ping.type = m_protocols;
            ping.data.data32[0] = m_ping;
            ping.data.data32[1] = ++serial;
            ping.data.data32[2] = window;
            QElapsedTimer clock;
            clock.start();
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
            xcb_flush(m_connection);
            if (awaitPong(serial)) {
                m_longestNs = std::max(m_longestNs.load(), clock.nsecsElapsed());
                ++m_answers;
            }
        }
    }

    bool awaitPong(std::uint32_t serial) {
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (!m_stopping) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                bool answered = false;
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    answered = message->window == m_root && message->data.data32[0] == m_ping &&
                               message->data.data32[1] == serial;
                }
                free(event);
                if (answered) {
                    return true;
                }
            }
            if (xcb_connection_has_error(m_connection) != 0) {
                return false;
            }
            poll(&descriptor, 1, 50);
        }
        return false;
    }

    const qint64 m_pid;
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_longestNs{0};
    std::atomic<int> m_answers{0};
    std::thread m_thread;
};

bool readUntil(QProcess& process, QByteArray& log, const QByteArray& line, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!log.contains(line) && clock.elapsed() < timeoutMs) {
        process.waitForReadyRead(20);
        log += process.readAll();
    }
    return log.contains(line);
}

void BM_ProgramStartupWithLargeData(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    const bool large = state.range(0) != 0;
    const QString program = qEnvironmentVariableIsEmpty("TESSARUNE_BENCH_PROGRAM")
                                ? QCoreApplication::applicationDirPath() + QStringLiteral("/../tessarune")
                                : qEnvironmentVariable("TESSARUNE_BENCH_PROGRAM");
    std::vector<double> startMs, rssMiB, settingsMs, startStallMs, settingsStallMs;
    for (auto _ : state) {
        QTemporaryDir home;
        const QProcessEnvironment environment = bench::environmentIn(home.path());
        bench::withFoldersOf(environment, [&] {
            UserDefaults::standard().setBool(QStringLiteral("hasFinishedOnboarding"), true);
            if (large) {
                MenuStore store(MenusController::makeLiveContainer());
                bench::fillLongListMenu(store);
                GlobalLibraryStore library(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName)));
                QCoro::waitFor(library.save(bench::largeLibrary()));
            }
        });
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray log;
        QElapsedTimer clock;
        clock.start();
        process.start(program, {});
        if (!process.waitForStarted(5000)) {
            state.SkipWithError("the program did not start");
            return;
        }
        PingProbe probe(process.processId());
        const bool bound = readUntil(process, log, QByteArrayLiteral("TriggerRegistry active"), 120000);
        const qint64 boundNs = clock.nsecsElapsed();
        const double rss = bench::residentKiB(QString::number(process.processId())) / 1024;
        // What the binding queued for the loop's next turns (the ring's warm-up) is part of the start.
        const bool settled = bound && probe.awaitAnswer(120000);
        const double startStall = probe.takeLongestMs();
        bool settingsOpened = false;
        qint64 settingsNs = 0;
        if (settled) {
            QElapsedTimer settingsClock;
            settingsClock.start();
            QProcess second;
            second.setProcessEnvironment(environment);
            second.start(program, {});
            settingsOpened = second.waitForFinished(30000) &&
                             readUntil(process, log, QByteArrayLiteral("Reopen requested by another launch"), 30000) &&
                             probe.awaitAnswer(120000);
            settingsNs = settingsClock.nsecsElapsed();
        }
        probe.stop();
        state.SetIterationTime(double(boundNs) / 1e9);
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
        if (!bound || !settingsOpened) {
            state.SkipWithError(bound ? "Settings did not open" : "the triggers were not bound");
            return;
        }
        startMs.push_back(double(boundNs) / 1e6);
        rssMiB.push_back(rss);
        settingsMs.push_back(double(settingsNs) / 1e6);
        startStallMs.push_back(startStall);
        settingsStallMs.push_back(probe.takeLongestMs());
    }
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    state.counters["start_min_ms"] = best(startMs);
    state.counters["start_max_ms"] = worst(startMs);
    state.counters["rss_at_bound_MiB"] = worst(rssMiB);
    state.counters["settings_open_max_ms"] = worst(settingsMs);
    state.counters["start_stall_ms"] = worst(startStallMs);
    state.counters["settings_stall_ms"] = worst(settingsStallMs);
}
BENCHMARK(BM_ProgramStartupWithLargeData)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
