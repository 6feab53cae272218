#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

namespace tessarune {

// write(2) for a stream whose reader may have gone (`tessarune 2>&1 | head`, a pager quit): the write
// answers EPIPE and the bytes are lost, but no SIGPIPE ends the process. SIGPIPE is blocked on the
// calling thread for the write, one it raised is taken back before the mask is restored, and the
// disposition is left alone, so the desktop tools the program starts get the default. Plain system
// calls only: safe in a signal handler and in the launcher, which links the C library alone.
inline ssize_t writeWithoutSigpipe(int fd, const void* bytes, std::size_t size) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
    const ssize_t count = ::write(fd, bytes, size);
    const int error = errno;
    if (count < 0 && error == EPIPE && !pendingBefore) {
        const timespec none{0, 0};
        while (::sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return count;
}

} // namespace tessarune
