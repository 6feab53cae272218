#pragma once

#include "Utilities/SettlingWrites.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>

namespace tessarune {

// The one write-and-retry loop of the stores' controllers. Each attempt is given how long it may wait
// for the store (the usual busy time while the program runs, the time left while the quit lets the
// edits settle). A failed attempt whose failure may pass is made again while the edits settle, after
// the pause, as long as an attempt of at least `leastAttempt` still fits and `attempts` allows. It
// touches nothing of its controller's, which may be gone when it resumes.
struct StoreWrite {
    QString store; // the log's name of the store: "MenuStore"
    QString label;
    std::chrono::milliseconds usualWait;
    std::chrono::milliseconds leastAttempt;
    enum class Passing { heldElsewhere, anyFailure };
    Passing mayPass = Passing::heldElsewhere;
    int attempts = 0; // at most, while settling; 0: as many as fit
};

struct StoreWriteOutcome {
    std::exception_ptr error; // none: stored
    QString failure;          // the error's own description
    bool stored() const { return !error; }
};

// One attempt, given its wait; throws what the store throws.
using StoreWriteAttempt = std::function<QCoro::Task<>(std::chrono::milliseconds wait)>;

QCoro::Task<StoreWriteOutcome> runStoreWrite(SettlingWrites settling, StoreWrite write, StoreWriteAttempt attempt);

} // namespace tessarune
