#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessarune {

// Which application the desktop opens web links with.
class DefaultBrowser {
public:
    virtual ~DefaultBrowser() = default;

    // Its desktop-entry id (without ".desktop"); absent when none is set or it cannot be told.
    virtual QCoro::Task<std::optional<QString>> defaultBrowserID() = 0;
};

} // namespace tessarune
