#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessarune {

// What the display tells about the process behind one window, and which process that makes it.
struct WindowProcessFacts {
    std::optional<std::uint32_t> namedPid;  // the window's own _NET_WM_PID
    std::optional<std::uint32_t> clientPid; // the server's pid of the client that made the window
    bool remote = false;                    // its WM_CLIENT_MACHINE names another host

    // The pid the window names when it is a valid one, else the server's. None for a window of
    // another host: its own pid is another machine's, and the server's is that of the local end of
    // the forwarding (ssh, say).
    std::optional<std::int32_t> processId() const;

    // The local client pid of an X-Resource QueryClientIds reply of `size` bytes (its header
    // included); none when the server could not tell or the reply does not hold one whole.
    static std::optional<std::uint32_t> localClientPid(const void* reply, std::size_t size);
};

} // namespace tessarune
