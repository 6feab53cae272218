#include "TessaruneApp/AccessibilityBusGreeting.hpp"

#include "DBus/BusServiceDouble.hpp"
#include "DBus/ScriptedBusPeer.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>

using namespace tessarune;
using namespace tessarune::test;

namespace {

// The buses of one case: each one plays its part when it is named.
enum class Bus {
    none,      // not set
    answering, // a daemon that answers (the test's own session bus)
    silent,    // takes the connection and never speaks, as a stopped daemon
    helloOnly, // a daemon that answers Hello and never the call made after it, as one whose launcher is stopped
    gone,      // nothing listens there
};

} // namespace

// Each bus the toolkit's bridge would join is greeted as the bridge would find it: the environment's
// alone when it is set; otherwise the one the launcher hands out (asked only while it runs) and the
// one the display names. A bus that takes the connection and never answers, a launcher or a session
// bus that never answers, hold the bridge; one that answers, or is not there at all, does not.
TEST(AccessibilityBusGreeting, ABusTheBridgeWouldWaitOnIsNamed) {
    struct Case {
        const char* name;
        Bus environment;
        Bus session;
        Bus launcherHandsOut; // none: no launcher runs
        Bus display;
        std::optional<QString> heldBy; // the start of what is named, with "%1" for the silent bus
    };
    const Case cases[] = {
        {"no launcher, no display", Bus::none, Bus::answering, Bus::none, Bus::none, std::nullopt},
        {"the launcher's bus answers", Bus::none, Bus::answering, Bus::answering, Bus::none, std::nullopt},
        {"the launcher's bus is silent", Bus::none, Bus::answering, Bus::silent, Bus::none,
         QStringLiteral("the accessibility bus at %1")},
        {"the launcher does not answer", Bus::none, Bus::helloOnly, Bus::none, Bus::none,
         QStringLiteral("the accessibility bus's launcher on the session bus")},
        {"the session bus is silent", Bus::none, Bus::silent, Bus::none, Bus::none, QStringLiteral("the session bus at %1")},
        {"the session bus is not there", Bus::none, Bus::gone, Bus::none, Bus::none, std::nullopt},
        {"the display names a silent bus", Bus::none, Bus::answering, Bus::none, Bus::silent,
         QStringLiteral("the accessibility bus at %1")},
        {"the display names a bus that is gone", Bus::none, Bus::answering, Bus::answering, Bus::gone, std::nullopt},
        {"the environment names a silent bus", Bus::silent, Bus::answering, Bus::answering, Bus::none,
         QStringLiteral("the accessibility bus at %1")},
        {"the environment's bus answers, nothing else is asked", Bus::answering, Bus::silent, Bus::none, Bus::silent,
         std::nullopt},
    };
    const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(session.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ScriptedPeer>> peers;
        QString silentAddress;
        const auto address = [&](Bus bus) -> QString {
            switch (bus) {
            case Bus::none:
                return {};
            case Bus::answering:
                return session;
            case Bus::gone:
                return QStringLiteral("unix:path=/nonexistent/bus");
            case Bus::silent:
                peers.push_back(std::make_unique<ScriptedPeer>());
                silentAddress = peers.back()->address();
                return silentAddress;
            case Bus::helloOnly:
                peers.push_back(std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Turn>{{authenticated}, {helloReply}}));
                return peers.back()->address();
            }
            return {};
        };
        std::unique_ptr<BusServiceDouble> launcher;
        if (c.launcherHandsOut != Bus::none) {
            launcher = std::make_unique<BusServiceDouble>(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"));
            launcher->answer(QStringLiteral("GetAddress"), {address(c.launcherHandsOut)});
            ASSERT_TRUE(launcher->start());
        }
        const AccessibilityBusGreeting::Addresses addresses{address(c.environment), address(c.session), address(c.display)};
        // A bus that answers is waited for as long as a loaded machine needs; one that does not, briefly.
        const QDeadlineTimer deadline(c.heldBy ? 500 : 60000);
        std::future<std::optional<QString>> greeting =
            std::async(std::launch::async, [&] { return AccessibilityBusGreeting::unanswered(addresses, deadline); });
        ASSERT_TRUE(spinUntil([&] { return greeting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const std::optional<QString> heldBy = greeting.get();
        if (c.heldBy) {
            ASSERT_TRUE(heldBy.has_value());
            EXPECT_EQ(*heldBy, c.heldBy->contains(QStringLiteral("%1"))
                                   ? c.heldBy->arg(c.heldBy->startsWith(QStringLiteral("the session")) ? addresses.session
                                                                                                         : silentAddress)
                                   : *c.heldBy);
        } else {
            EXPECT_EQ(heldBy, std::nullopt);
        }
    }
}
