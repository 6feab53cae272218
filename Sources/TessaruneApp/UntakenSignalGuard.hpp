#pragma once

#include <chrono>
#include <thread>

namespace tessarune {

// Ends the process when a quit signal waits untaken. The handler of SIGTERM and SIGINT only writes
// a byte that the event loop reads on its next turn; a byte still unread after `grace` means the
// main thread is held (a start-up step that never returns), and the signal must end the program all
// the same: it is logged and raised again with its default action. Made with the socket the byte
// is read from; gone before that socket closes, and once the event loop has ended (the quit bounds
// what follows).
class UntakenSignalGuard {
public:
    UntakenSignalGuard(int signalReader, std::chrono::milliseconds grace);
    ~UntakenSignalGuard();
    UntakenSignalGuard(const UntakenSignalGuard&) = delete;
    UntakenSignalGuard& operator=(const UntakenSignalGuard&) = delete;

private:
    void watch(int signalReader, std::chrono::milliseconds grace) const;

    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace tessarune
