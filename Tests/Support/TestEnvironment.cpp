#include "Support/TestEnvironment.hpp"

#include "Utilities/PictureDecodes.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

namespace tessarune::test {

namespace {
QString g_root;
}

void TemporaryXdgFolders::OnTestStart(const ::testing::TestInfo&) {
    m_dir = std::make_unique<QTemporaryDir>();
    g_root = m_dir->path();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString path = g_root + u'/' + QString::fromLatin1(name).toLower();
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
}

void TemporaryXdgFolders::OnTestEnd(const ::testing::TestInfo&) {
    drainEvents(1);
    m_dir.reset();
    g_root.clear();
}

QString TemporaryXdgFolders::root() {
    return g_root;
}

void drainEvents(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool spinUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Sleep between events instead of spinning: a busy waiting test takes a whole core from the
    // program and the X server it waits for. The tick wakes the wait for conditions that no event
    // announces (a file, another process's state).
    QTimer tick;
    tick.start(2);
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool awaitPoolWork(int timeoutMs) {
    const bool done =
        PictureDecodes::waitForDone(std::chrono::milliseconds(timeoutMs)) && QThreadPool::globalInstance()->waitForDone(timeoutMs);
    drainEvents(5);
    return done;
}

} // namespace tessarune::test
