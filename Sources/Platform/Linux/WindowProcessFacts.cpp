/*
 * Settles on one process id for a window and digs the X server's pid for a client out of a raw
 * reply. The parser hands back the number as it stands; the range check is made in processId(),
 * for both sources alike.
 */
#include "Platform/Linux/WindowProcessFacts.hpp"

#include <xcb/res.h>

#include <cstring>

namespace tessarune {

namespace {

std::optional<std::int32_t> validPid(const std::optional<std::uint32_t>& pid) {
    // Above 0x7fffffff the signed result would turn negative.
    if (pid && *pid > 0 && *pid <= 0x7fffffffu) {
        return static_cast<std::int32_t>(*pid);
    }
    return std::nullopt;
}

std::uint32_t cardinalAt(const unsigned char* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

std::optional<std::int32_t> WindowProcessFacts::processId() const {
    if (remote) {
        return std::nullopt;
    }
    if (const auto named = validPid(namedPid)) {
        return named;
    }
    return validPid(clientPid);
}

std::optional<std::uint32_t> WindowProcessFacts::localClientPid(const void* reply, std::size_t size) {
    if (reply == nullptr || size < sizeof(xcb_res_query_client_ids_reply_t)) {
        return std::nullopt;
    }
    xcb_res_query_client_ids_reply_t header;
    std::memcpy(&header, reply, sizeof header);
    const auto* bytes = static_cast<const unsigned char*>(reply);
    // Each value: the client and mask it answers, its length in bytes, then that many bytes.
    constexpr std::size_t valueHeader = 3 * sizeof(std::uint32_t);
    std::size_t at = sizeof header;
    for (std::uint32_t i = 0; i < header.num_ids; ++i) {
        // Never wraps: `at` starts within `size`, and the length check below keeps each step
        // inside it.
        if (size - at < valueHeader) {
            return std::nullopt;
        }
        const std::uint32_t mask = cardinalAt(bytes + at + 4);
        const std::uint32_t length = cardinalAt(bytes + at + 8);
        at += valueHeader;
        // The length comes from the reply, so it is measured against what is left before use. One
        // pid makes 32 + 12 + 4 = 48 bytes in all.
        if (length > size - at || length % 4 != 0) {
            return std::nullopt;
        }
        if (mask == XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID && length == sizeof(std::uint32_t)) {
            return cardinalAt(bytes + at);
        }
        at += length;
    }
    return std::nullopt;
}

} // namespace tessarune
