#include "TessaruneApp/ReopenRequest.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessarune::ReopenRequest {

namespace {

// A real folder (not a link), ours, that only we can enter.
bool userOnlyFolder(const char* path) {
    struct stat info {};
    return ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0077) == 0;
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
    return length > 0 && std::size_t(length) < pathCapacity;
}

bool send(const char* socketPath, int timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof(address.sun_path)) {
        return false;
    }
    std::strcpy(address.sun_path, socketPath);
    // Blocking, each step bounded: a connect waits while the running copy's queue is full.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    bool answered = false;
    const std::size_t requestSize = sizeof(request) - 1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        ::send(fd, request, requestSize, MSG_NOSIGNAL) == ssize_t(requestSize)) {
        char line[65];
        std::size_t size = 0;
        while (size < sizeof(line) - 1 && std::memchr(line, '\n', size) == nullptr) {
            const ssize_t count = ::recv(fd, line + size, sizeof(line) - 1 - size, 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break; // closed, or no answer in time
            }
            size += std::size_t(count);
        }
        const std::size_t answerSize = sizeof(answer) - 1;
        answered = size >= answerSize && std::memcmp(line, answer, answerSize) == 0;
    }
    ::close(fd);
    return answered;
}

} // namespace tessarune::ReopenRequest
