// The real program with six ring items whose icons are pictures, measured from outside: the CPU time
// its start-up takes until it is idle, the CPU time it takes while the ring stays open for five
// seconds after its first frame, and its resident memory then. Pictures of 4,000 x 4,000 pixels
// (Arg 1: SVG under an image's name, Arg 3: PNG) against pictures of 16 x 16 (Arg 0 and Arg 2): a
// picture is drawn at the ring's size, so the figures should be of one order.
#include "DamageWatch.hpp"
#include "ProcessFigures.hpp"
#include "PumpUntil.hpp"
#include "RingPanelWindow.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace tessarune;

namespace {

// The CPU time a process has taken so far (user and system, all its threads), in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return 0;
    }
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A picture of `side` pixels a side: an SVG of some 36 kB of shapes, or a PNG.
QByteArray picture(int side, bool svg) {
    QRandomGenerator random(side);
    if (svg) {
        QByteArray document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(side) +
                              "\" height=\"" + QByteArray::number(side) + "\" viewBox=\"0 0 1000 1000\">";
        while (document.size() < 36 * 1024) {
            document += "<circle cx=\"" + QByteArray::number(random.bounded(1000)) + "\" cy=\"" +
                        QByteArray::number(random.bounded(1000)) + "\" r=\"" + QByteArray::number(random.bounded(5, 80)) +
                        "\" fill=\"#" + QByteArray::number(random.bounded(0x1000000), 16).rightJustified(6, '0') + "\"/>";
        }
        return document + "</svg>";
    }
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 120, 200));
    painter.setBrush(QColor(240, 180, 40));
    painter.drawEllipse(image.rect().adjusted(side / 8, side / 8, -side / 8, -side / 8));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One global profile whose one ring, opened by the default hotkey, has six items drawn from `name`'s
// copies.
void seedRing(const QString& icons, const QByteArray& bytes) {
    QDir().mkpath(icons);
    std::vector<MenuItem> items;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("picture-%1.png").arg(i);
        QFile file(icons + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(i), LurelIcon::image(name),
                           Action::text(QStringLiteral("text %1").arg(i)), i);
    }
    const QUuid profileID = QUuid::createUuid();
    Menu menu(QUuid::createUuid(), profileID, QStringLiteral("Pictures"), MenuType::pie,
              LurelIcon::sfSymbol(QStringLiteral("circle")), std::move(items),
              {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(49, 0x120000)), OperationMode::click)});
    MenuStore store(MenusController::makeLiveContainer());
    QCoro::waitFor(store.addProfiles(
        {Profile(profileID, QStringLiteral("Global"), std::nullopt, std::nullopt, {menu.id()}, menu.id())}));
    QCoro::waitFor(store.addMenus({std::move(menu)}));
}

// Another client of the display: presses keys through XTest and finds the program's ring panel.
class Keys {
public:
    Keys() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Keys() { xcb_disconnect(m_connection); }

    void press(std::initializer_list<std::uint16_t> macKeyCodes) {
        for (const std::uint16_t code : macKeyCodes) {
            send(XCB_KEY_PRESS, code);
        }
        for (auto code = std::rbegin(macKeyCodes); code != std::rend(macKeyCodes); ++code) {
            send(XCB_KEY_RELEASE, *code);
        }
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    xcb_window_t panel() { return bench::findRingPanel(m_connection, m_root); }

private:
    void send(std::uint8_t type, std::uint16_t macKeyCode) {
        xcb_test_fake_input(m_connection, type, KeyCodeMap::xKeycode(macKeyCode).value_or(0), XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

void BM_ProgramRingOfPictures(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    const bool large = state.range(0) % 2 == 1;
    const bool svg = state.range(0) < 2;
    const QString program = qEnvironmentVariableIsEmpty("TESSARUNE_BENCH_PROGRAM")
                                ? QCoreApplication::applicationDirPath() + QStringLiteral("/../tessarune")
                                : qEnvironmentVariable("TESSARUNE_BENCH_PROGRAM");
    const QByteArray bytes = picture(large ? 4000 : 16, svg);
    std::vector<double> startCpu, openCpu, residentMiB;
    for (auto _ : state) {
        QTemporaryDir home;
        const QProcessEnvironment environment = bench::environmentIn(home.path());
        bench::withFoldersOf(environment, [&] {
            UserDefaults::standard().setBool(QStringLiteral("hasFinishedOnboarding"), true);
            seedRing(environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Tessarune/Icons"), bytes);
        });
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray log;
        process.start(program, {});
        const auto stop = [&] {
            process.terminate();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished();
            }
        };
        const bool ready = bench::sleepUntil(
            [&] {
                process.waitForReadyRead(10);
                log += process.readAll();
                return log.contains("TriggerRegistry active");
            },
            60000);
        const qint64 pid = process.processId();
        // Idle once a quarter of a second passes with under 5 ms of CPU.
        double before = cpuSeconds(pid);
        const bool idle = ready && bench::sleepUntil(
                                       [&] {
                                           QThread::msleep(250);
                                           const double now = cpuSeconds(pid);
                                           return std::exchange(before, now) > now - 0.005;
                                       },
                                       60000);
        const double started = cpuSeconds(pid);
        Keys keys;
        const xcb_window_t panel = keys.panel();
        if (!idle || panel == XCB_WINDOW_NONE) {
            state.SkipWithError(!ready ? "the program did not get ready" : !idle ? "the start-up did not end"
                                                                                 : "the ring panel was not found");
            stop();
            return;
        }
        bench::DamageWatch damage(panel);
        damage.reset();
        keys.press({55, 56, 49}); // the default hotkey: Control, Shift, Space
        if (!bench::sleepUntil([&] { return damage.drawn(); }, 10000)) {
            state.SkipWithError("the ring drew no frame");
            stop();
            return;
        }
        const double opened = cpuSeconds(pid);
        double resident = 0;
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(250);
            resident = std::max(resident, bench::residentKiB(QString::number(pid)) / 1024);
        }
        openCpu.push_back(cpuSeconds(pid) - opened);
        // TESSARUNE_BENCH_SHOTS names a folder for a picture of the open ring, to look at.
        if (const QString shots = qEnvironmentVariable("TESSARUNE_BENCH_SHOTS"); !shots.isEmpty()) {
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QStringLiteral("%1/ring-of-pictures-%2.png").arg(shots).arg(state.range(0)));
        }
        startCpu.push_back(started);
        residentMiB.push_back(resident);
        keys.press({53}); // Escape
        stop();
    }
    state.counters["start_cpu_s"] = *std::max_element(startCpu.begin(), startCpu.end());
    state.counters["ring_open_5s_cpu_s"] = *std::max_element(openCpu.begin(), openCpu.end());
    state.counters["resident_MiB"] = *std::max_element(residentMiB.begin(), residentMiB.end());
}
BENCHMARK(BM_ProgramRingOfPictures)->DenseRange(0, 3)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
