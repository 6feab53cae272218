#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Which application is in front.
// Called on the main thread; operations resume there.
class FrontmostAppProviderProtocol {
public:
    virtual ~FrontmostAppProviderProtocol() = default;

    // Absent when no application is in front or it has no bundle identifier.
    virtual QCoro::Task<std::optional<QString>> currentBundleID() = 0;
    // Whether the frontmost application is one of the given ones.
    virtual QCoro::Task<bool> excluded(QStringList bundleIDs) = 0;
};

} // namespace tessarune
