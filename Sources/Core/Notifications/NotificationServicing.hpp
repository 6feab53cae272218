#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Posting user notifications, after asking whether the program may.
// Called on the main thread; operations resume there.
class NotificationServicing {
public:
    virtual ~NotificationServicing() = default;

    // Whether the program may post notifications, as far as this process has learnt.
    virtual QCoro::Task<bool> requestPermissionIfNeeded() = 0;
    // Posts at once when permitted; a later notification with the same identifier replaces it.
    virtual QCoro::Task<> notify(QString title, QString body, QString identifier) = 0;
};

} // namespace tessarune
