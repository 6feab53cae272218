#pragma once

#include <QCoreApplication>
#include <QThread>

namespace tessarune {

// Whether the caller runs on the application's main thread (any thread counts while there is no
// application object, as in plain unit tests).
inline bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

} // namespace tessarune

// Debug builds stop where code that is main thread only is reached from another thread.
#define TESSARUNE_ASSERT_MAIN_THREAD() \
    Q_ASSERT_X(::tessarune::isMainThread(), Q_FUNC_INFO, "called off the main thread")
