#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Opens a URL (kept as its text); throws when it cannot.
// Called on the main thread; operations resume there.
class URLOpenerProtocol {
public:
    virtual ~URLOpenerProtocol() = default;

    virtual QCoro::Task<> open(QString url) = 0;
};

} // namespace tessarune
