// Loaded into the program by a live test (LD_PRELOAD): stands for a library the program links whose
// own thread writes on standard error itself, past the program's log. Once the file named by
// TESSARUNE_STRAY_WRITE_GO exists, that thread writes one line on standard error and leaves what the
// write answered ("written", "EPIPE" or "failed") in the file named by TESSARUNE_STRAY_WRITE_DONE.
// It acts in the program alone (not in the launcher that becomes it), whose children it leaves out:
// the variables and the preload go from the program's environment. Without both variables it does
// nothing.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

void writeWhenTold(const std::string& go, const std::string& done) {
    const timespec pause{0, 10'000'000};
    while (::access(go.c_str(), F_OK) != 0) {
        ::nanosleep(&pause, nullptr);
    }
    static constexpr char line[] = "a library's own line on standard error\n";
    const ssize_t written = ::write(STDERR_FILENO, line, sizeof(line) - 1);
    const std::string answer = written >= 0 ? "written" : errno == EPIPE ? "EPIPE" : "failed";
    // Whole or not at all: written beside it, then renamed.
    const std::string part = done + ".part";
    const int file = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    const bool kept = ::write(file, answer.data(), answer.size()) == ssize_t(answer.size());
    ::close(file);
    if (kept) {
        ::rename(part.c_str(), done.c_str());
    }
}

bool inTheProgram() {
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    const char* slash = length > 0 ? std::strrchr(path, '/') : nullptr;
    return slash != nullptr && std::strcmp(slash + 1, "tessarune-program") == 0;
}

// Before main: no other thread reads the environment yet.
[[gnu::constructor]] void startTheStrayWriter() {
    const char* go = std::getenv("TESSARUNE_STRAY_WRITE_GO");
    const char* done = std::getenv("TESSARUNE_STRAY_WRITE_DONE");
    if (go == nullptr || done == nullptr || !inTheProgram()) {
        return;
    }
    std::thread(writeWhenTold, std::string(go), std::string(done)).detach();
    for (const char* name : {"TESSARUNE_STRAY_WRITE_GO", "TESSARUNE_STRAY_WRITE_DONE", "LD_PRELOAD"}) {
        ::unsetenv(name);
    }
}

} // namespace
