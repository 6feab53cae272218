#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Launches an application by bundle identifier; throws when it cannot.
// Called on the main thread; operations resume there.
class AppLauncherProtocol {
public:
    virtual ~AppLauncherProtocol() = default;

    virtual QCoro::Task<> launch(QString bundleID) = 0;
};

} // namespace tessarune
