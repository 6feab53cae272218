#pragma once

#include "Utilities/JsonForward.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessarune {

// The application's preferences as JSON values by key. Neither operation reports a failure: a value
// that is missing or cannot be read is absent. May be called from any thread.
class PreferencesService {
public:
    virtual ~PreferencesService() = default;

    // The value last stored under the key, or nothing.
    virtual QCoro::Task<std::optional<JsonValue>> get(QString key) = 0;
    // Stores the value under the key, replacing an earlier one.
    virtual QCoro::Task<> set(JsonValue value, QString key) = 0;
};

} // namespace tessarune
