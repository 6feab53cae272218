#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

namespace tessarune {

// write(2) for a stream whose reader may have gone (`tessarune 2>&1 | head`, a pager quit): the write
// answers EPIPE and the bytes are lost, but no SIGPIPE ends the process, whatever SIGPIPE's
// disposition: the program ignores it from its start, but the launcher and a test's process keep its
// default. SIGPIPE is blocked on the calling thread for the write, and one it raised is taken back
// before the mask is restored. System calls only, none of which waits: usable in the launcher, which
// links the C library alone, and in a signal handler on Linux, where each is a plain system call
// (POSIX does not list sigtimedwait as safe in a signal handler).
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
