#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tessarune {

// One method of a desktop service on the session bus.
struct BusMethod {
    QString service;
    QString path;
    QString interface;
    QString method;
};

// How a service answered a call.
struct BusAnswer {
    enum class Kind {
        replied, // the reply's values are in `values`
        absent,  // nobody owns the name (or there is no bus): nobody was asked
        failed,  // the owner answered with an error or not in time: `error` says what
    };
    Kind kind = Kind::absent;
    QVariantList values;
    QString error;
};

// Calls the method without blocking and without starting a service that is not running (no bus
// activation: a call must never bring up another desktop's session manager).
QCoro::Task<BusAnswer> callBusMethod(QDBusConnection bus, BusMethod method, QVariantList arguments,
                                     std::chrono::milliseconds limit);

} // namespace tessarune
