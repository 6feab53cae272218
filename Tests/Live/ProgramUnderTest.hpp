#pragma once

#include "Live/LiveSupport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace tessarune::live {

// The real program, built beside the test binaries, on the test's own XDG folders; its log is
// collected as it comes. Ended when the test is done.
class ProgramUnderTest {
public:
    explicit ProgramUnderTest(QProcessEnvironment environment) {
        environment.remove(QStringLiteral("TESSARUNE_QUIET_LOG")); // the tests read the program's log
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { m_log += m_process.readAllStandardError(); });
        m_process.start(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(QStringLiteral("tessarune")),
                        {});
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

    QString log() const { return QString::fromUtf8(m_log); }
    bool waitForLog(const QString& text, int timeoutMs = 15000) {
        return waitUntil([&] { return log().contains(text); }, timeoutMs);
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// A viewable window of the ring's size on the screen that bypasses the window manager: the ring panel.
inline bool ringWindowShown(xcb_connection_t* c, xcb_window_t root) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree == nullptr) {
        return false;
    }
    bool shown = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        shown = attributes != nullptr && geometry != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                attributes->override_redirect != 0 && geometry->width == 624 && geometry->height == 624 &&
                geometry->x >= 0 && geometry->x < 1920;
        free(attributes);
        free(geometry);
    }
    free(tree);
    return shown;
}

} // namespace tessarune::live
