/*
 * Watches, on a thread of its own, the socket that carries quit signals and a private pipe that
 * tells the thread to end. A waiting signal starts the grace period, during which the socket is
 * looked at again and again. Once it is empty, the thread goes back to waiting; if it never
 * empties, the signal is raised with its default action. The destructor writes to the pipe and
 * joins the thread.
 */
#include "TessaruneApp/UntakenSignalGuard.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessarune {

namespace {

// How often a wait for the loop to take a signal looks whether the guard is going.
constexpr int wakeCheckMs = 50;

// True for any event, hang-up and error included; a poll that fails counts as not readable.
bool readable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&entry, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

} // namespace

UntakenSignalGuard::UntakenSignalGuard(int signalReader, std::chrono::milliseconds grace) {
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        AppLog::app().error(QStringLiteral("Cannot watch whether quit signals are taken; a held start-up ignores them"));
        m_wake[0] = m_wake[1] = -1;
        return;
    }
    m_thread = std::thread([this, signalReader, grace] { watch(signalReader, grace); });
}

UntakenSignalGuard::~UntakenSignalGuard() {
    // Without a pipe no thread was started, so nothing is there to join.
    if (m_wake[1] < 0) {
        return;
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t woken = ::write(m_wake[1], &byte, 1);
    // Joined before the pipe closes, since the thread still polls its read end.
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void UntakenSignalGuard::watch(int signalReader, std::chrono::milliseconds grace) const {
    for (;;) {
        pollfd entries[2] = {{signalReader, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (entries[1].revents != 0 || (entries[0].revents & POLLIN) == 0) {
            return; // going, or the socket is gone
        }
        // A signal waits: the loop takes it on its next turn, unless the main thread is held.
        const QDeadlineTimer deadline(grace);
        bool taken = false;
        // The pipe wait paces the loop: with a grace of 120 ms, the looks come at about 50, 100
        // and 150 ms.
        while (!taken && !deadline.hasExpired()) {
            if (readable(m_wake[0], wakeCheckMs)) {
                return;
            }
            taken = !readable(signalReader, 0);
        }
        if (taken) {
            continue;
        }
        unsigned char number = SIGTERM;
        // Peeked, so the byte stays for the loop; SIGTERM stands in when nothing can be read.
        [[maybe_unused]] const ssize_t peeked = ::recv(signalReader, &number, 1, MSG_PEEK | MSG_DONTWAIT);
        AppLog::app().error(QStringLiteral("Signal %1 was not taken within %2 ms: the main thread is held; Tessarune ends at once")
                                .arg(number)
                                .arg(grace.count()));
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(number, &fallback, nullptr);
        ::kill(::getpid(), number);
        ::_exit(128 + number); // only if the signal was blocked
    }
}

} // namespace tessarune
