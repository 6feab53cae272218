/*
 * Checks how a window's process id is chosen and how the X server's part of that answer is read
 * from raw reply bytes. processId() weighs the pid named by the window, the one told by the server
 * and whether the window is remote. localClientPid() parses an XRes QueryClientIds reply, which
 * the reply() helper builds word by word so that its counts and lengths can disagree with its
 * contents.
 */
#include "Platform/Linux/WindowProcessFacts.hpp"

#include <xcb/res.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tessarune;

namespace {

constexpr std::uint32_t clientXid = XCB_RES_CLIENT_ID_MASK_CLIENT_XID;
constexpr std::uint32_t localPid = XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID;

// One id in a reply. Setting lengthInBytes makes the stated length differ from the values that
// follow.
struct IdValue {
    std::uint32_t mask;
    std::vector<std::uint32_t> values;
    std::uint32_t lengthInBytes = 0xffffffffu; // the values' own unless set
};

// A QueryClientIds reply as the server sends it: the 32-byte header, then each value's client, mask,
// length in bytes and values.
std::vector<unsigned char> reply(const std::vector<IdValue>& ids, std::uint32_t claimedIds) {
    std::vector<std::uint32_t> words(8, 0);
    words[0] = 1; // a reply
    // Taken from the caller, not from ids.size(), so a test can claim more ids than it sends.
    words[2] = claimedIds;
    for (const IdValue& id : ids) {
        words.push_back(0x00400000u);
        words.push_back(id.mask);
        words.push_back(id.lengthInBytes != 0xffffffffu ? id.lengthInBytes : std::uint32_t(4 * id.values.size()));
        words.insert(words.end(), id.values.begin(), id.values.end());
    }
    // X counts a reply's length in 4-byte units after the 32-byte header. One pid makes 12 words,
    // so the length is 4.
    words[1] = std::uint32_t(words.size() - 8);
    std::vector<unsigned char> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(WindowProcessFacts, TheWindowsOwnPidComesFirstThenTheServersAndNoneForAnotherHost) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> named;
        std::optional<std::uint32_t> client;
        bool remote;
        std::optional<std::int32_t> expected;
    };
    // A pid must be above 0 and fit a signed 32-bit value, so 0x80000000 is one too large. An
    // unusable named pid falls back to the server's. For a remote window neither counts, since a
    // pid has meaning only on its own host.
    const Case cases[] = {
        {"both told: the window's own", 4242, 5151, false, 4242},
        {"no _NET_WM_PID: the server's", std::nullopt, 5151, false, 5151},
        {"a pid of 0 named: the server's", 0, 5151, false, 5151},
        {"a pid past the range named: the server's", 0x80000000u, 5151, false, 5151},
        {"a pid past the range named, the server silent", 0x80000000u, std::nullopt, false, std::nullopt},
        {"neither told", std::nullopt, std::nullopt, false, std::nullopt},
        {"the server's past the range", std::nullopt, 0xffffffffu, false, std::nullopt},
        {"another host's window naming one", 4242, 5151, true, std::nullopt},
        {"another host's window naming none", std::nullopt, 5151, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const WindowProcessFacts facts{c.named, c.client, c.remote};
        EXPECT_EQ(facts.processId(), c.expected) << c.what;
    }
}

TEST(WindowProcessFacts, TheLocalClientPidIsReadFromAWholeReplyOnly) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::optional<std::uint32_t> expected;
    };
    // 48 bytes: 32 of header, 12 for client, mask and length, and 4 for the pid.
    const std::vector<unsigned char> whole = reply({{localPid, {4242}}}, 1);
    // One malformed part voids the whole reply: the length of 5 is rejected although a good pid
    // follows it. The cut cases keep 46 and 20 of the 48 bytes, ending inside the pid and inside
    // the header.
    const Case cases[] = {
        {"the pid alone", whole, 4242},
        {"after the client's id", reply({{clientXid, {0x00400000u}}, {localPid, {4242}}}, 2), 4242},
        {"no value: the server could not tell", reply({}, 0), std::nullopt},
        {"only the client's id", reply({{clientXid, {0x00400000u}}}, 1), std::nullopt},
        {"a pid value of another length", reply({{localPid, {4242, 1}}}, 1), std::nullopt},
        {"more values claimed than sent", reply({{clientXid, {0x00400000u}}}, 2), std::nullopt},
        {"a length past the end", reply({{localPid, {4242}, 64}}, 1), std::nullopt},
        {"a length not in whole values", reply({{clientXid, {1, 2}, 5}, {localPid, {4242}}}, 2), std::nullopt},
        {"cut inside the value", std::vector<unsigned char>(whole.begin(), whole.end() - 2), std::nullopt},
        {"shorter than the header", std::vector<unsigned char>(whole.begin(), whole.begin() + 20), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowProcessFacts::localClientPid(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
    }
    // 64 is longer than a header, so a size check alone would not stop the null pointer from being
    // read.
    EXPECT_EQ(WindowProcessFacts::localClientPid(nullptr, 64), std::nullopt);
}
