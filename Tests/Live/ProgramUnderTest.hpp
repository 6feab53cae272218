#pragma once

#include "Live/LiveSupport.hpp"
#include "Live/WhereItWaits.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>

#include <functional>
#include <optional>
#include <utility>

namespace tessarune::live {

// The program's log as the tests read it: not quieted, and a test that fails where a drop-down should
// open or a key went astray shows each step of the opening and of the keyboard's grab.
inline void withTheLogTheTestsRead(QProcessEnvironment& environment) {
    environment.remove(QStringLiteral("TESSARUNE_QUIET_LOG"));
    if (!environment.contains(QStringLiteral("QT_LOGGING_RULES"))) {
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.dropdown.debug=true;*.capture.debug=true"));
    }
}

// The real program, built beside the test binaries, on the test's own XDG folders; its log is
// collected as it comes. Ended when the test is done.
class ProgramUnderTest {
public:
    explicit ProgramUnderTest(QProcessEnvironment environment) {
        withTheLogTheTestsRead(environment);
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { m_log += m_process.readAllStandardError(); });
        // A start that failed would otherwise look like a program that says nothing.
        QObject::connect(&m_process, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                m_log += "(the test could not start the program: " + m_process.errorString().toUtf8() + ")\n";
            }
        });
        endWithTheTest(m_process);
        m_process.start(executable(), {});
    }
    ~ProgramUnderTest() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    static QString executable() {
        return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(QStringLiteral("tessarune"));
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QProcess& process() { return m_process; }
    QString log() const { return QString::fromUtf8(m_log); }
    // The ceilings only bound a failure: a start or an end under a loaded machine can take long. A
    // wait that times out says in the test's output where the program waits.
    bool waitFor(const QString& what, const std::function<bool()>& condition, int timeoutMs = 60000) {
        return waitOrReport(m_process, what, condition, timeoutMs);
    }
    bool waitForLog(const QString& text, int timeoutMs = 60000) {
        return waitFor(QStringLiteral("\"%1\" in the log").arg(text), [&] { return log().contains(text); }, timeoutMs);
    }
    bool waitForExit(int timeoutMs = 60000) {
        return waitFor(QStringLiteral("the program's end"), [&] { return !running(); }, timeoutMs);
    }

    // Where the log ends now; waitForLogSince() then looks only at what comes after it: a line the
    // program writes each time (a recorder's grab) is waited for afresh.
    qsizetype logMark() const { return m_log.size(); }
    bool waitForLogSince(qsizetype mark, const QString& text, int timeoutMs = 60000) {
        return waitFor(QStringLiteral("\"%1\" in the log").arg(text),
                       [&] { return QString::fromUtf8(m_log.mid(mark)).contains(text); }, timeoutMs);
    }

    // A second launch, as from the desktop's launcher: it hands over to this copy, which opens
    // Settings when no window of its own is shown, and ends. Answers whether this copy heard it.
    bool launchAgain() {
        QProcess second;
        second.setProcessEnvironment(m_process.processEnvironment());
        second.start(executable(), {});
        if (!second.waitForFinished(60000)) {
            if (second.state() != QProcess::NotRunning) {
                reportWhereProcessWaits(second.processId(), QStringLiteral("waited 60000 ms for the second launch to end"));
            }
            return false;
        }
        return waitForLog(QStringLiteral("Reopen requested by another launch"));
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// The real program with its standard error on `stream` (a terminal or a pipe the test holds); its
// log is read from the stream's other end by the test, when the test reads it at all.
class ProgramOnAStream {
public:
    explicit ProgramOnAStream(int stream) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        withTheLogTheTestsRead(environment);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.setChildProcessModifier([stream] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // ends with the test
            ::dup2(stream, STDERR_FILENO);
        });
        m_process.start(ProgramUnderTest::executable(), {});
    }
    ~ProgramOnAStream() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QProcess& process() { return m_process; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

// The first viewable window that bypasses the window manager (as popups and the ring panel do) whose
// screen rectangle `fits`: its id and that rectangle. With `viewableOnly` false, unmapped ones count too.
inline std::optional<std::pair<xcb_window_t, QRect>> popupWindowFound(xcb_connection_t* c, xcb_window_t root,
                                                                      const std::function<bool(QRect)>& fits,
                                                                      bool viewableOnly = true) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree == nullptr) {
        return std::nullopt;
    }
    std::optional<std::pair<xcb_window_t, QRect>> found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (attributes != nullptr && geometry != nullptr &&
            (!viewableOnly || attributes->map_state == XCB_MAP_STATE_VIEWABLE) && attributes->override_redirect != 0) {
            const QRect rect(geometry->x, geometry->y, geometry->width, geometry->height);
            if (fits(rect)) {
                found = std::pair(children[i], rect);
            }
        }
        free(attributes);
        free(geometry);
    }
    free(tree);
    return found;
}

// The screen rectangle of the first viewable window that bypasses the window manager whose
// rectangle `fits`.
inline std::optional<QRect> popupWindow(xcb_connection_t* c, xcb_window_t root, const std::function<bool(QRect)>& fits) {
    const auto found = popupWindowFound(c, root, fits);
    return found ? std::optional<QRect>(found->second) : std::nullopt;
}

// How many windows that bypass the window manager are on the screen: a menu and its submenu are two.
inline int popupWindowCount(xcb_connection_t* c, xcb_window_t root) {
    int count = 0;
    popupWindow(c, root, [&](QRect) {
        ++count;
        return false;
    });
    return count;
}

// The ring panel's rectangle on the screen; nothing while it is not shown.
inline std::optional<QRect> ringWindow(xcb_connection_t* c, xcb_window_t root) {
    return popupWindow(c, root, [](QRect r) { return r.size() == QSize(624, 624) && r.x() >= 0 && r.x() < 1920; });
}

// The ring panel on the screen.
inline bool ringWindowShown(xcb_connection_t* c, xcb_window_t root) { return ringWindow(c, root).has_value(); }

// The ring panel's window exists, shown or not. The program makes it only once its triggers are
// bound (to paint the first ring ahead) or a trigger came: from then on one press of the hotkey
// opens the ring. A readiness that needs no log, for a program whose log the test cannot read.
inline bool ringPanelMade(xcb_connection_t* c, xcb_window_t root) {
    return popupWindowFound(c, root, [](QRect r) { return r.size() == QSize(624, 624); }, false).has_value();
}

// Waits until what the screen shows in `area` differs from `before` and has then stopped moving: the
// program has drawn its answer to the input just sent (a tile lit under the pointer).
inline bool waitUntilRedrawn(const QRect& area, const QImage& before) {
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    return waitUntil([&] { return grab() != before; }) && waitUntilStill(grab);
}

// Taps the global hotkey (Ctrl+Shift+Space) with the pointer at the middle of the screen.
inline void tapRingHotkey(OtherClient& input) {
    using namespace test::macKeys;
    xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), 960, 540, 0);
    input.sync();
    input.tap({key(macCommand), key(macShift), key(macSpace)});
}

// Opens the ring of the global hotkey at the middle of the screen, saves what it shows, and picks
// the item of the selection key `macKey`; `whileOpen` runs before the pick.
inline bool openRingAndPick(OtherClient& input, std::uint16_t macKey, const QString& screenshot,
                            const std::function<void()>& whileOpen = {}) {
    tapRingHotkey(input);
    if (!waitUntil([&] { return ringWindowShown(input.xcb(), input.root()); })) {
        return false;
    }
    waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot);
    if (whileOpen) {
        whileOpen();
    }
    input.tap({key(macKey)});
    return true;
}

// A desktop entry of an application named `name` in the test's data folder, for the program under
// test to find among the installed applications.
inline void writeDesktopEntry(const QString& id, const QByteArray& name) {
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    QFile entry(applications + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    if (entry.open(QIODevice::WriteOnly)) {
        entry.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + id.toUtf8() + "\n");
    }
}

} // namespace tessarune::live
