// The command people start. A launch without arguments while a copy of the program runs on the same
// data folder only asks that copy to open its Settings window: done here with system calls alone, it
// spares the second process the loading of the toolkit and every library the program links.
// Everything else (the first copy, any arguments, a copy that does not answer) is the program's own
// business: this process becomes the program, which decides again.
#include "TessaruneApp/ReopenRequest.hpp"
#include "Utilities/Logging/WriteWithoutSigpipe.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int answerTimeoutMs = 3000;
constexpr int sayWaitingAfterMs = 1000;
constexpr char programName[] = "tessarune-program";

// Appends `part` to the absolute path `path`, leaving out empty and "." segments; false on a ".."
// segment or when it does not fit (the program then works the path out itself).
bool appendClean(char (&path)[PATH_MAX], const char* part) {
    std::size_t length = std::strlen(path);
    const char* segment = part;
    while (*segment != '\0') {
        while (*segment == '/') {
            ++segment;
        }
        const char* end = segment;
        while (*end != '\0' && *end != '/') {
            ++end;
        }
        const std::size_t size = std::size_t(end - segment);
        if (size == 2 && segment[0] == '.' && segment[1] == '.') {
            return false;
        }
        if (size > 0 && !(size == 1 && segment[0] == '.')) {
            if (length + 1 + size >= sizeof(path)) {
                return false;
            }
            path[length++] = '/';
            std::memcpy(path + length, segment, size);
            length += size;
            path[length] = '\0';
        }
        segment = end;
    }
    return true;
}

// The lock file the program takes in its data folder, as the program names it.
bool lockPath(char (&path)[PATH_MAX]) {
    path[0] = '\0';
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return appendClean(path, dataHome) && appendClean(path, "Tessarune/tessarune.lock");
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0' && home[0] != '/') {
        return false;
    }
    return appendClean(path, home != nullptr ? home : "") && appendClean(path, ".local/share/Tessarune/tessarune.lock");
}

// The process id the running copy wrote into its lock file; 0 when it says nothing readable.
long holderPid(const char* lock) {
    const int fd = ::open(lock, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    char text[32] = {};
    const ssize_t count = ::pread(fd, text, sizeof(text) - 1, 0);
    ::close(fd);
    return count > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Writes one line on standard error, tried once without waiting: a reader that takes nothing (a pipe
// nobody empties, a terminal paused with Ctrl+S) would otherwise hold the launch in the middle of its
// bounded ask, and the launch would be lost. A line the stream does not take at once, or one to a pipe
// whose reader has gone, is dropped (no SIGPIPE ends the launch). A pipe or a terminal is opened again
// without blocking, so that the description the shell shares stays as it was; a socket is sent to
// without waiting; a file is written as it is; nothing else is tried.
[[gnu::format(printf, 1, 2)]] bool say(const char* format, ...) {
    char line[PATH_MAX + 256];
    va_list arguments;
    va_start(arguments, format);
    const int formatted = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (formatted <= 0) {
        return false;
    }
    const std::size_t size = std::min(std::size_t(formatted), sizeof(line) - 1);
    struct stat stream {};
    if (::fstat(STDERR_FILENO, &stream) != 0) {
        return false;
    }
    ssize_t written = -1;
    if (S_ISFIFO(stream.st_mode) || S_ISCHR(stream.st_mode)) {
        const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (own >= 0) {
            written = tessarune::writeWithoutSigpipe(own, line, size);
            ::close(own);
        }
    } else if (S_ISSOCK(stream.st_mode)) {
        written = ::send(STDERR_FILENO, line, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (S_ISREG(stream.st_mode)) {
        written = tessarune::writeWithoutSigpipe(STDERR_FILENO, line, size);
    }
    return written == ssize_t(size);
}

// True once the line is said, or needs not be.
bool sayRunningLine(long pid, const char* rest) {
    if (std::getenv("TESSARUNE_QUIET_LOG") != nullptr) {
        return true;
    }
    if (pid > 0) {
        return say("com.varnock.tessarune.app [info] Tessarune is already running (process %ld)%s\n", pid, rest);
    }
    return say("com.varnock.tessarune.app [info] Tessarune is already running%s\n", rest);
}

// Said by the program too while it waits; the program is told when it has been said here, and says it
// itself when the stream did not take it.
constexpr char waitingLine[] = " and does not answer yet (starting or ending); waiting for it";

void sayWaiting(void* lock) {
    if (sayRunningLine(holderPid(static_cast<const char*>(lock)), waitingLine)) {
        ::setenv(tessarune::ReopenRequest::waitSaidVariable, "1", 1);
    }
}

// True once a running copy has the request. Only its answer tells: the lock is not taken here, even
// for a moment, since a copy starting at the same time would then find it held and give up. A copy
// that does not answer within a second is said to be waited for, on this terminal.
bool askRunningCopy() {
    char lock[PATH_MAX];
    char socket[tessarune::ReopenRequest::pathCapacity];
    if (!lockPath(lock) || !tessarune::ReopenRequest::socketPath(lock, false, socket) ||
        !tessarune::ReopenRequest::send(socket, answerTimeoutMs, {sayWaitingAfterMs, sayWaiting, lock})) {
        return false;
    }
    // The line the program writes when it asks the running copy itself.
    sayRunningLine(holderPid(lock), "; it opens its Settings window");
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 1 && askRunningCopy()) {
        return 0;
    }
    // The program sits beside this file.
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    char* slash = length > 0 ? static_cast<char*>(::memrchr(program, '/', std::size_t(length))) : nullptr;
    if (slash == nullptr || std::size_t(slash - program) + 1 + sizeof(programName) > sizeof(program)) {
        say("tessarune: cannot find where it is installed\n");
        return 127;
    }
    std::memcpy(slash + 1, programName, sizeof(programName));
    ::execv(program, argv);
    say("tessarune: cannot start %s: %s\n", program, std::strerror(errno));
    return 127;
}
