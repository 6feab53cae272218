#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ReopenChannel.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <future>

using namespace tessarune;

namespace {

// A second launch's request, made from another thread while this one serves the channel.
bool reopenAskedWhileServing(const QString& lockPath) {
    std::future<bool> answer = std::async(std::launch::async, [lockPath] { return ReopenChannel::requestReopen(lockPath); });
    test::spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    return answer.get();
}

} // namespace

// With a session bus, a second launch reaches the running copy on the bus, or on its socket when the
// copy could not take its name there, and only a copy that is on the bus but does not answer is
// worth a warning.
TEST(ReopenChannelBus, ASecondLaunchReachesTheCopyOnTheBusOrOnItsSocket) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    struct Case {
        const char* name;
        bool onBus;
    };
    for (const Case& c : {Case{"on the bus", true}, Case{"on its socket only", false}}) {
        SCOPED_TRACE(c.name);
        const QString lock = test::TemporaryXdgFolders::root() + QStringLiteral("/bus-") +
                             QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".lock");
        LogCapture log;
        ReopenChannel channel(lock);
        int reopened = 0;
        QObject::connect(&channel, &ReopenChannel::reopenRequested, [&] { ++reopened; });
        ASSERT_TRUE(c.onBus ? channel.listen() : channel.listenOnSocket());
        EXPECT_EQ(QDBusConnection::sessionBus().interface()->isServiceRegistered(ReopenChannel::serviceName(lock)).value(),
                  c.onBus);
        EXPECT_TRUE(reopenAskedWhileServing(lock));
        EXPECT_EQ(reopened, 1);
        EXPECT_EQ(log.countContaining(QStringLiteral("did not answer")), 0);
    }
}
