/*
 * Keeps a held start-up, event loop or quit from keeping the process alive. A signal handler
 * passes the signal's number through a socket pair to whoever reads the returned end, while a
 * detached thread ends the process if that byte stays unread too long or the way out passes its
 * deadline. The calls run from `watchQuitSignals` through `loopBegins`, `loopEnded` and `reached`
 * to `ended` or `endedLeavingWorkBehind`. They share one `State` under a mutex with the thread;
 * the handlers use atomics instead.
 */
#include "TessaruneApp/ExitSupervisor.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessarune {

namespace {

using Clock = std::chrono::steady_clock;

// The order counts: unread signals are timed only in phases before `wayOut`, found with `<`.
enum class Phase { starting, loopRuns, wayOut, ended };

// How often a signal that waits unread is looked at again.
constexpr int unreadCheckMs = 50;

// The mutex guards these fields except `wake`, which is set before the thread starts and not
// changed afterwards.
struct State {
    std::mutex mutex;
    Phase phase = Phase::starting;
    int signalReader = -1;
    std::chrono::milliseconds untaken = ExitSupervisor::limits.signalUntaken;
    // When the thread first saw the waiting byte; empty while none waits.
    std::optional<Clock::time_point> unreadSince;
    std::chrono::milliseconds wayOut = ExitSupervisor::limits.wayOut;
    std::optional<Clock::time_point> wayOutDeadline;
    ExitSupervisor::Overrun overrun;
    QString lastStep;
    int wake[2] = {-1, -1};
};

State& state() {
    static State* const made = new State; // never released: the thread and the handlers outlive main
    return *made;
}

// What a signal handler or an exit handler reads: no lock there.
std::atomic<int> signalWriter{-1};
std::atomic<int> signalsHeard{0};
std::atomic<bool> exitGuarded{false};
std::atomic<int> guardedExitStatus{1}; // what a guarded exit() ends with

const Logger& quitLog() {
    static const Logger logger = AppLog::make(QStringLiteral("quit"));
    return logger;
}

// The one way to end at once: async-signal-safe, waiting on nothing. With a signal, the process ends
// as that signal's default action ends it; `status` only if the signal does not end it.
[[noreturn]] void endNow(int signalNumber, int status) {
    if (signalNumber > 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signalNumber, &fallback, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signalNumber);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr); // blocked while its own handler runs
        ::raise(signalNumber);
    }
    ::_exit(status);
}

void onQuitSignal(int number) {
    const int savedErrno = errno;
    // `fetch_add` returns the count before this signal, so the 1 added makes this one count too.
    if (signalsHeard.fetch_add(1) + 1 >= ExitSupervisor::limits.endAtOnceAfter) {
        // For someone who will not wait for the quit to settle, wherever it waits.
        static constexpr char line[] = "com.varnock.tessarune.quit [warning] Quit: signalled again; ending at once\n";
        LogSink::writeAtOnce(line, sizeof(line) - 1);
        // The status is the shell's convention for death by signal, 128 + 15 = 143 for SIGTERM,
        // used if raising it does not end the process.
        endNow(number, 128 + number);
    }
    const unsigned char byte = static_cast<unsigned char>(number);
    if (const int writer = signalWriter.load(); writer >= 0) {
        // A full socket drops the byte, one is enough.
        [[maybe_unused]] const ssize_t written = ::write(writer, &byte, 1);
    }
    // The handler may interrupt code between a failed call and its look at `errno`, so the old
    // value is put back.
    errno = savedErrno;
}

// An exit() while the program runs (the toolkit's, on a broken X connection), or main's own return
// once the way out has left work behind.
void endOnExit() {
    // Unguarded, this returns and the exit goes on as usual. Guarded, it does not return, so exit
    // handlers registered earlier and static destructors do not run.
    if (exitGuarded.load()) {
        LogSink::flush(ExitSupervisor::limits.logFlush);
        endNow(0, guardedExitStatus.load());
    }
}

// Started with SIGHUP ignored (nohup), the program outlives its terminal, as it was asked to.
bool hangupIgnoredAtStart() {
    // Asked once, before `setQuitHandler` first changes SIGHUP, so the answer is the disposition
    // found at the start.
    static const bool ignored = [] {
        struct sigaction current {};
        return ::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    }();
    return ignored;
}

void setQuitHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR; `poll`
    // is not among them.
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        if (number != SIGHUP || !hangupIgnoredAtStart()) {
            ::sigaction(number, &action, nullptr);
        }
    }
}

// Looks without waiting and takes nothing, so the byte stays for its real reader.
bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

// The pipe does not block: when it is full the byte is lost, but the bytes already in it wake the
// thread.
void wake() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(state().wake[1], &byte, 1);
}

int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
    // Rounded up, so 0.4 ms left waits 1 ms rather than spinning on 0 until the time comes. A
    // passed time gives 0, and a wait over a minute is cut to one and worked out again on the next
    // round.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

[[noreturn]] void endOnUntakenSignal(int reader, std::chrono::milliseconds limit) {
    unsigned char number = SIGTERM;
    // Peeks only, and without waiting; if the byte has been taken meanwhile, SIGTERM stands in for
    // the number.
    [[maybe_unused]] const ssize_t peeked = ::recv(reader, &number, 1, MSG_PEEK | MSG_DONTWAIT);
    AppLog::app().error(QStringLiteral("Signal %1 was not taken within %2 ms: the main thread is held; Tessarune ends at once")
                            .arg(number)
                            .arg(limit.count()));
    LogSink::flush(ExitSupervisor::limits.logFlush);
    endNow(number, 128 + number);
}

void overrun(const ExitSupervisor::Overrun& told, const QString& step, std::chrono::milliseconds limit) {
    quitLog().error(QStringLiteral("Quit: not ended %1 ms after the event loop; the last step reached: %2; ending now")
                        .arg(limit.count())
                        .arg(step.isEmpty() ? QStringLiteral("none") : step));
    // With a callback the process is not ended here: the callback runs on the supervisor's thread,
    // which then goes on watching.
    if (told) {
        told(step);
        return;
    }
    // Status 1, running no exit handler: they could be what holds the way out.
    LogSink::flush(ExitSupervisor::limits.logFlush);
    endNow(0, 1);
}

// The supervisor's thread: sleeps until the state changes, a signal waits or a bound passes.
void watch() {
    State& s = state();
    for (;;) {
        // `poll` skips an entry whose descriptor is -1, and a timeout of -1 waits without end.
        pollfd entries[2] = {{s.wake[0], POLLIN, 0}, {-1, POLLIN, 0}};
        int timeout = -1;
        {
            std::lock_guard lock(s.mutex);
            const Clock::time_point now = Clock::now();
            const bool watching = s.signalReader >= 0 && s.phase < Phase::wayOut;
            // A byte already seen would make `poll` return at once every time, so the reader is
            // then left out and looked at every 50 ms, or sooner when the bound is nearer: with 20
            // ms left, after 20.
            if (watching && !s.unreadSince) {
                entries[1].fd = s.signalReader;
            } else if (watching) {
                timeout = std::min(unreadCheckMs, millisecondsUntil(*s.unreadSince + s.untaken, now));
            }
            if (s.wayOutDeadline) {
                const int left = millisecondsUntil(*s.wayOutDeadline, now);
                timeout = timeout < 0 ? left : std::min(timeout, left);
            }
        }
        if (::poll(entries, 2, timeout) < 0 && errno != EINTR) {
            ::poll(nullptr, 0, unreadCheckMs); // not expected; no spinning if it happens
        }
        char drained[64];
        // Emptied completely, or the next `poll` would return at once.
        while (::read(s.wake[0], drained, sizeof(drained)) > 0) {
        }

        // The lock was free during the wait, so the phase, the reader and the time are all read
        // anew.
        std::unique_lock lock(s.mutex);
        const Clock::time_point now = Clock::now();
        if (s.signalReader >= 0 && s.phase < Phase::wayOut && readable(s.signalReader)) {
            if (!s.unreadSince) {
                s.unreadSince = now;
            }
        } else {
            // The byte was taken or the phase moved on; a later signal gets the full time again.
            s.unreadSince.reset();
        }
        if (s.unreadSince && now - *s.unreadSince >= s.untaken) {
            const int reader = s.signalReader;
            const std::chrono::milliseconds limit = s.untaken;
            lock.unlock();
            endOnUntakenSignal(reader, limit);
        }
        if (s.wayOutDeadline && now >= *s.wayOutDeadline) {
            // Cleared first, since a callback may return and would otherwise be called again on
            // every round.
            s.wayOutDeadline.reset();
            const ExitSupervisor::Overrun told = s.overrun;
            const QString step = s.lastStep;
            const std::chrono::milliseconds limit = s.wayOut;
            // Released before the callback, which could otherwise deadlock by calling a method
            // that locks this mutex; hence the copies.
            lock.unlock();
            overrun(told, step, limit);
        }
    }
}

} // namespace

ExitSupervisor::ExitSupervisor() {
    LogSink::setExitFlushLimit(limits.logFlush);
    State& s = state();
    if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        AppLog::app().error(QStringLiteral("Cannot watch the way out; a held start-up or quit is not ended"));
        return;
    }
    std::thread(watch).detach();
}

ExitSupervisor& ExitSupervisor::shared() {
    // The first call starts the supervising thread; the object is never destroyed, so it can still
    // be used during exit.
    static ExitSupervisor* const supervisor = new ExitSupervisor;
    return *supervisor;
}

int ExitSupervisor::watchQuitSignals(std::chrono::milliseconds untaken) {
    // Ends an earlier watch first, closing the reader returned then. The returned descriptor
    // belongs to the supervisor, so the caller must not close it.
    stopWatchingQuitSignals();
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets) != 0) {
        return -1;
    }
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.phase == Phase::ended) {
            s.phase = Phase::starting; // a test's program after another's
        }
        s.signalReader = sockets[1];
        s.untaken = untaken;
        s.unreadSince.reset();
    }
    signalsHeard.store(0);
    // Set before the handlers go in, so the first signal they catch already has a socket to write
    // to.
    signalWriter.store(sockets[0]);
    setQuitHandler(onQuitSignal);
    wake();
    return sockets[1];
}

void ExitSupervisor::stopWatchingQuitSignals() {
    State& s = state();
    int reader = -1;
    {
        std::lock_guard lock(s.mutex);
        // Taking the reader out makes a second call return early instead of closing the
        // descriptors twice.
        reader = std::exchange(s.signalReader, -1);
        s.unreadSince.reset();
    }
    if (reader < 0) {
        return;
    }
    // Default handling comes back before the writer is withdrawn and closed, so later signals do
    // not go to a closed descriptor.
    setQuitHandler(SIG_DFL);
    const int writer = signalWriter.exchange(-1);
    signalsHeard.store(0);
    wake();
    ::close(writer);
    ::close(reader);
}

void ExitSupervisor::loopBegins() {
    {
        std::lock_guard lock(state().mutex);
        state().phase = Phase::loopRuns;
    }
    // Set before the guard goes up: an `exit()` out of the running loop ends with status 1,
    // whatever status it was given.
    guardedExitStatus.store(1);
    exitGuarded.store(true);
    guardExitAgain();
    wake();
}

void ExitSupervisor::guardExitAgain() {
    // Exit handlers run last registered first, so registering again puts this one ahead of those
    // added since.
    std::atexit(endOnExit);
}

void ExitSupervisor::loopEnded(std::chrono::milliseconds wayOut, Overrun overrun) {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.phase = Phase::wayOut;
        s.wayOut = wayOut;
        // The bound counts from this call, and `reached` does not extend it.
        s.wayOutDeadline = Clock::now() + wayOut;
        s.overrun = std::move(overrun);
    }
    wake();
}

void ExitSupervisor::reached(const QString& step) {
    std::lock_guard lock(state().mutex);
    state().lastStep = step;
}

void ExitSupervisor::ended() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.phase = Phase::ended;
        s.wayOutDeadline.reset();
        s.overrun = {};
        s.lastStep.clear();
    }
    exitGuarded.store(false);
    wake();
}

// `ended` comes first because it lifts the guard; the status is then set before the guard returns,
// so main's return ends with it.
void ExitSupervisor::endedLeavingWorkBehind(int status) {
    ended();
    guardedExitStatus.store(status);
    exitGuarded.store(true);
    guardExitAgain();
}

} // namespace tessarune
