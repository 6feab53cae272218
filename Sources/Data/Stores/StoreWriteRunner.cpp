/*
 * Runs one store write and repeats it while the failure may pass and time is left. Errors thrown
 * by an attempt do not leave the coroutine but come back in the outcome, which after several tries
 * describes the last one.
 */
#include "Data/Stores/StoreWriteRunner.hpp"

#include "Data/Database/DatabaseError.hpp"
#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

QCoro::Task<StoreWriteOutcome> runStoreWrite(SettlingWrites settling, StoreWrite write, StoreWriteAttempt attempt) {
    StoreWriteOutcome outcome;
    for (int made = 1;; ++made) {
        bool heldElsewhere = false;
        // Cleared for each attempt, so a success after a failure does not carry the old error.
        outcome = {};
        try {
            auto writing = attempt(settling.attemptWait(write.usualWait));
            co_await writing;
            co_return outcome;
        } catch (const DatabaseError& error) {
            outcome.error = std::current_exception();
            outcome.failure = QString::fromUtf8(error.what());
            heldElsewhere = error.heldElsewhere();
        } catch (const std::exception& error) {
            outcome.error = std::current_exception();
            outcome.failure = QString::fromUtf8(error.what());
        } catch (...) {
            outcome.error = std::current_exception();
            outcome.failure = QStringLiteral("unknown error");
        }
        // A failed write was rolled back whole, so the same write can be made again.
        const bool mayPass = heldElsewhere || write.mayPass == StoreWrite::Passing::anyFailure;
        // The first attempt counts too: with attempts at 3, the third failure is returned. With 0,
        // only the failure's kind and the pause can end the retries.
        if (!mayPass || (write.attempts > 0 && made >= write.attempts)) {
            co_return outcome;
        }
        // The pause stands after the handlers because co_await is not allowed inside a catch
        // block.
        auto pausing = SettlingWrites::pauseForAnother(settling.deadline(), write.leastAttempt);
        if (!co_await pausing) {
            co_return outcome;
        }
        AppLog::data().warning(QStringLiteral("%1 write [%2]: %3; trying again")
                                   .arg(write.store, write.label,
                                        heldElsewhere ? QStringLiteral("another program holds the store") : outcome.failure));
    }
}

} // namespace tessarune
