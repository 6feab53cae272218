/*
 * Checks that the do-nothing services complete their tasks at once and give the emptiest answer
 * their return type allows: false, no value or an empty list. The task from a call goes straight
 * into one of the two overloads of finished, which first checks that it is already done and then
 * takes its result. Commands have no result to compare, so for them a ready task that does not
 * throw is the whole check.
 */
#include "Core/Services/NoOps/NoOpAccessibilityService.hpp"
#include "Core/Services/NoOps/NoOpActionExecutor.hpp"
#include "Core/Services/NoOps/NoOpAppLauncher.hpp"
#include "Core/Services/NoOps/NoOpCGEventPostService.hpp"
#include "Core/Services/NoOps/NoOpDeviceControlService.hpp"
#include "Core/Services/NoOps/NoOpFrontmostAppProvider.hpp"
#include "Core/Services/NoOps/NoOpShortcutRunner.hpp"
#include "Core/Services/NoOps/NoOpSystemActionService.hpp"
#include "Core/Services/NoOps/NoOpTextInputService.hpp"
#include "Core/Services/NoOps/NoOpURLOpener.hpp"
#include "Core/Services/NoOps/NoOpWifiService.hpp"
#include "Core/Services/NoOps/NoOpWindowManagementService.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// The do-nothing services finish before returning: no event loop is needed for their results.
template <class T>
T finished(QCoro::Task<T>&& task) {
    // An ASSERT_TRUE cannot stand here, because it leaves the function without a value. After a
    // failed check waitFor still runs and waits for the task to end.
    EXPECT_TRUE(task.isReady());
    return QCoro::waitFor(std::move(task));
}

void finished(QCoro::Task<>&& task) {
    EXPECT_TRUE(task.isReady());
    QCoro::waitFor(std::move(task));
}

} // namespace

TEST(NoOpServices, DoNothingAndAnswerNoOrNothing) {
    finished(NoOpCGEventPostService().post(KeyCombo::cmdS, PostTarget::frontmost()));
    finished(NoOpTextInputService().input(u"text"_qs));
    finished(NoOpActionExecutor().execute(Action::openRing()));
    finished(NoOpAppLauncher().launch(u"org.example"_qs));
    finished(NoOpURLOpener().open(u"https://example.com"_qs));
    finished(NoOpWindowManagementService().apply(WindowOp::maximize));
    finished(NoOpSystemActionService().perform(SystemOp::sleep));

    NoOpAccessibilityService accessibility;
    EXPECT_FALSE(finished(accessibility.isTrusted()));
    EXPECT_FALSE(finished(accessibility.requestTrust(true)));
    EXPECT_FALSE(finished(accessibility.canPostEvents()));
    EXPECT_FALSE(finished(accessibility.requestPostEvents()));

    NoOpFrontmostAppProvider frontmost;
    EXPECT_EQ(finished(frontmost.currentBundleID()), std::nullopt);
    // The empty string among the ids shows that having no frontmost app is not mistaken for an app
    // whose id is empty.
    EXPECT_FALSE(finished(frontmost.excluded({u"org.a"_qs, u"org.b"_qs, QString()})));

    NoOpDeviceControlService devices;
    finished(devices.perform(DeviceControlSpec{u"Buds"_qs, std::nullopt, DeviceOp::toggle}));
    EXPECT_TRUE(finished(devices.selectableDevices()).empty());

    NoOpShortcutRunner shortcuts;
    finished(shortcuts.run(u"s"_qs, true));
    finished(shortcuts.run(u"s"_qs));
    EXPECT_TRUE(finished(shortcuts.list()).isEmpty());
    EXPECT_TRUE(finished(shortcuts.folders()).isEmpty());
    EXPECT_TRUE(finished(shortcuts.list(u"Work"_qs)).isEmpty());

    NoOpWifiService wifi;
    finished(wifi.connect(u"Home"_qs));
    EXPECT_TRUE(finished(wifi.knownNetworks()).isEmpty());
}
