#include "Features/Onboarding/OnboardingWindow.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/AboutWindow.hpp"
#include "TessaruneApp/ActivationPolicy.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessarune;

// The first-run window draws its own title area, yet it is a titled window: alone on screen it makes
// the program regular and brings it forward, and a second launch then opens nothing else. The About
// window has no title bar and does not count.
TEST(FirstRunWindowPolicy, TheFirstRunWindowCountsAsTitledAndTheAboutWindowDoesNot) {
    AppWindowBridge bridge;
    std::vector<quint64> activated;
    ActivationPolicy policy(bridge, [&](quint64 id) {
        activated.push_back(id);
        return true;
    });
    policy.start();
    int settingsRequests = 0;
    QObject::connect(&bridge, &AppWindowBridge::settingsOpenCountChanged, [&] { ++settingsRequests; });

    AboutWindow about;
    about.show();
    test::drainEvents();
    EXPECT_FALSE(policy.hasVisibleTitledWindow());
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::accessory);
    about.close();
    test::drainEvents();

    const auto permissions = std::make_shared<FakeInputPermissions>();
    QPointer<OnboardingWindow> firstRun = new OnboardingWindow(OnboardingServices{permissions, [] {}});
    firstRun->show();
    test::drainEvents();
    EXPECT_TRUE(policy.hasVisibleTitledWindow());
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::regular);
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated.front(), firstRun->winId());

    EXPECT_TRUE(policy.shouldHandleReopen(policy.hasVisibleTitledWindow()));
    test::drainEvents();
    EXPECT_EQ(settingsRequests, 0) << "a second launch while it shows opens no Settings window";

    firstRun->close(); // deleted on close
    test::drainEvents();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::accessory);
}
