#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// What an intent gives back when it has nothing to report.
struct IntentResult {
    friend bool operator==(const IntentResult&, const IntentResult&) = default;
};

// The one action offered to the system's shortcut features: running it opens the application.
// The opening is the system's doing (openAppWhenRun); the intent itself touches nothing.
class ShowMainWindowIntent {
public:
    static QString title();
    static QString description();
    static constexpr bool openAppWhenRun = true;

    // Finishes at once and never fails.
    QCoro::Task<IntentResult> perform() const;

    friend bool operator==(const ShowMainWindowIntent&, const ShowMainWindowIntent&) = default;
};

inline size_t qHash(const ShowMainWindowIntent&, size_t seed = 0) noexcept {
    return seed;
}

} // namespace tessarune
