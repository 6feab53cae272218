#pragma once

#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

// The log of the ring's trigger side.
inline const Logger& triggerLog() {
    static const Logger logger = AppLog::make(QStringLiteral("trigger"));
    return logger;
}

} // namespace tessarune
