/*
 * Finds the socket two launches must agree on and carries out the asking side's exchange over it.
 * Both sides derive the path from the same lock path, so the folder choice and the digest have to
 * give the same result in each process. Sending then connects, writes the request line and reads
 * until the answer's newline, with one clock started before the connect bounding all the waits
 * together. Failures are reported only as false.
 */
#include "TessaruneApp/ReopenRequest.hpp"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessarune::ReopenRequest {

namespace {

// A real folder (not a link), ours, that only we can enter.
bool userOnlyFolder(const char* path) {
    struct stat info {};
    // lstat does not follow a link, so a link fails the directory test. A mode of 0700 passes,
    // while 0750 leaves 050 after the mask and is refused.
    return ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0077) == 0;
}

long long nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// FNV-1a: the name only has to tell data folders apart inside a folder of the user's own.
std::uint64_t digest(const char* text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char* c = text; *c != '\0'; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

bool socketPath(const char* lockPath, bool makeFolder, char (&out)[pathCapacity]) {
    char fallback[64];
    std::snprintf(fallback, sizeof(fallback), "/tmp/tessarune-%u", unsigned(::getuid()));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* folder = nullptr;
    if (runtime != nullptr && runtime[0] == '/' && userOnlyFolder(runtime)) {
        folder = runtime;
    } else {
        // The result of mkdir is not looked at: the folder may exist already, and the check below
        // decides either way.
        if (makeFolder) {
            ::mkdir(fallback, 0700);
        }
        if (userOnlyFolder(fallback)) {
            folder = fallback;
        }
    }
    if (folder == nullptr) {
        return false;
    }
    const int length = std::snprintf(out, pathCapacity, "%s/tessarune-%016" PRIx64 ".socket", folder, digest(lockPath));
    // snprintf returns the length it wanted, so a cut-off path is detected here. The name takes 34
    // characters with its slash, which leaves the folder at most 73.
    return length > 0 && std::size_t(length) < pathCapacity;
}

bool send(const char* socketPath, int timeoutMs, WhenSlow slow) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof(address.sun_path)) {
        return false;
    }
    std::strcpy(address.sun_path, socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const long long start = nowMs();
    bool said = false;
    // The time left, having said once, on the way, that the copy is slow; 0 once it is up.
    const auto left = [&]() -> long long {
        const long long elapsed = nowMs() - start;
        if (!said && slow.afterMs >= 0 && slow.say != nullptr && elapsed >= slow.afterMs) {
            said = true;
            slow.say(slow.context);
        }
        // Until the notice is said, a wait ends at whichever comes first, notice or timeout. With
        // afterMs 500 and timeoutMs 3000, 120 ms in gives 380; at 500 the notice is said and 2500
        // remain.
        const long long until = !said && slow.afterMs >= 0 && slow.say != nullptr ? std::min<long long>(slow.afterMs, timeoutMs)
                                                                                  : timeoutMs;
        return elapsed >= timeoutMs ? 0 : std::max<long long>(1, until - elapsed);
    };
    // Waits for `events` while time is left.
    const auto waitFor = [&](short events) {
        // A poll that runs out may only have reached the notice's moment, so the time left is
        // asked for again, which also says the notice.
        for (long long wait = left(); wait > 0; wait = left()) {
            pollfd entry{fd, events, 0};
            const int ready = ::poll(&entry, 1, int(wait));
            if (ready > 0) {
                return true;
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    };
    bool connected = false;
    // A connect is refused with EAGAIN while the running copy's queue is full: tried again.
    for (long long wait = left(); wait > 0 && !connected; wait = left()) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            connected = true;
        } else if (errno == EAGAIN) {
            ::poll(nullptr, 0, int(std::min<long long>(wait, 5)));
        } else if (errno != EINTR) {
            // Any other error, such as no socket file or nobody listening, ends the attempt at
            // once instead of using up the timeout.
            break;
        }
    }
    bool answered = false;
    const std::size_t requestSize = sizeof(request) - 1;
    // The terminating zero is not sent, and a partial write counts as failure. MSG_NOSIGNAL turns
    // a closed peer into an error instead of SIGPIPE.
    if (connected && ::send(fd, request, requestSize, MSG_NOSIGNAL) == ssize_t(requestSize)) {
        char line[65];
        std::size_t size = 0;
        // A stream may deliver the answer in pieces, so they are gathered until a newline or 64
        // bytes.
        while (size < sizeof(line) - 1 && std::memchr(line, '\n', size) == nullptr) {
            if (!waitFor(POLLIN)) {
                break; // no answer in time
            }
            const ssize_t count = ::recv(fd, line + size, sizeof(line) - 1 - size, 0);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (count <= 0) {
                break; // closed
            }
            size += std::size_t(count);
        }
        const std::size_t answerSize = sizeof(answer) - 1;
        // The size is tested first, so bytes never received are not compared.
        answered = size >= answerSize && std::memcmp(line, answer, answerSize) == 0;
    }
    ::close(fd);
    return answered;
}

} // namespace tessarune::ReopenRequest
