#pragma once

#include <cstddef>

namespace tessarune::ReopenRequest {

// What a second launch needs to reach the running copy, with system calls and the C library alone,
// so that the small launcher can use it before any toolkit is loaded. The running copy's side is
// ReopenChannel.

inline constexpr char request[] = "reopen\n";
inline constexpr char answer[] = "ok\n";
// Set by the launcher for the program it becomes once it has said on the terminal that it waits
// for the running copy.
inline constexpr char waitSaidVariable[] = "TESSARUNE_WAITING_SAID";
// Room for a socket path, its terminating zero included (sockaddr_un's path).
inline constexpr std::size_t pathCapacity = 108;

// The socket that the running copy of the data folder whose lock file is `lockPath` (absolute, in the
// system's own bytes) listens on: $XDG_RUNTIME_DIR when it is a folder of the user's alone, else
// /tmp/tessarune-<uid> (made when `makeFolder`), named after a digest of the path. Written to `out`;
// false when no such folder exists or the path does not fit.
bool socketPath(const char* lockPath, bool makeFolder, char (&out)[pathCapacity]);

// Said once when the running copy has not answered `afterMs` into a request.
struct WhenSlow {
    int afterMs = -1; // never, when negative
    void (*say)(void* context) = nullptr;
    void* context = nullptr;
};

// Sends the request to the socket and waits, at most `timeoutMs` in all, for the answer; true once
// the running copy has received it.
bool send(const char* socketPath, int timeoutMs, WhenSlow slow = {});

} // namespace tessarune::ReopenRequest
