/*
 * Drives GsettingsMotionSettings through a fake process runner, so no gsettings tool is started.
 * The refresh tests script an answer for one exact command, await refresh(), and read
 * reduceMotion(), whose sense is the opposite of the setting: "false" for enable-animations means
 * motion is reduced. The last test needs no runner, as it calls the static path matching and
 * boolean parsing directly.
 */
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Platform/Linux/GsettingsMotionSettings.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;
using test::awaitTask;

namespace {
const QString program = QStringLiteral("/usr/bin/gsettings");
const QStringList arguments{QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                            QStringLiteral("enable-animations")};
} // namespace

TEST(GsettingsMotionSettingsTest, ReducesMotionOnlyWhenAnimationsAreSwitchedOff) {
    auto runner = std::make_shared<FakeProcessRunner>();
    GsettingsMotionSettings settings(program, runner);
    std::vector<bool> changes;
    // Connected before the first refresh, so the first change is recorded too. The expected list
    // starting with true shows that the value begins as false.
    QObject::connect(&settings, &DesktopMotionSettings::reduceMotionChanged, [&](bool v) { changes.push_back(v); });

    runner->respond(program, arguments, FakeProcessRunner::exited(0, "false\n"));
    awaitTask(settings.refresh());
    EXPECT_TRUE(settings.reduceMotion());
    runner->respond(program, arguments, FakeProcessRunner::exited(0, "true\n"));
    awaitTask(settings.refresh());
    EXPECT_FALSE(settings.reduceMotion());
    awaitTask(settings.refresh()); // unchanged: no signal
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Stops the test here if nothing ran, because front() on an empty vector is undefined.
    ASSERT_FALSE(runner->calls.empty());
    EXPECT_EQ(runner->calls.front().arguments, arguments);
}

TEST(GsettingsMotionSettingsTest, AFailingOrMissingToolLeavesMotionOn) {
    auto runner = std::make_shared<FakeProcessRunner>();
    GsettingsMotionSettings settings(program, runner);
    runner->respond(program, arguments, FakeProcessRunner::exited(0, "false\n"));
    awaitTask(settings.refresh());
    ASSERT_TRUE(settings.reduceMotion());
    // A non-zero exit outweighs readable output, "maybe" is no boolean despite exit 0, and a
    // timeout gives no answer.
    for (const ProcessResult& result : {FakeProcessRunner::exited(1, "false\n"), FakeProcessRunner::exited(0, "maybe"),
                                        FakeProcessRunner::timedOut()}) {
        // Puts the value back to true in each round. Without this, the check below would pass on
        // the false left by the round before.
        runner->respond(program, arguments, FakeProcessRunner::exited(0, "false\n"));
        awaitTask(settings.refresh());
        runner->respond(program, arguments, result);
        awaitTask(settings.refresh());
        EXPECT_FALSE(settings.reduceMotion());
    }
    GsettingsMotionSettings missing(QStringLiteral("/nonexistent/gsettings"), std::make_shared<FakeProcessRunner>());
    awaitTask(missing.refresh());
    EXPECT_FALSE(missing.reduceMotion());
}

TEST(GsettingsMotionSettingsTest, OnlyWritesThatReachTheSettingTriggerARead) {
    const QString dir = QStringLiteral("/org/gnome/desktop/interface/");
    EXPECT_TRUE(GsettingsMotionSettings::touchesSetting(dir, {QStringLiteral("enable-animations")}));
    EXPECT_TRUE(GsettingsMotionSettings::touchesSetting(dir + QStringLiteral("enable-animations"), {QString()}));
    // Prefix and name are joined: "/org/gnome/" and "desktop/" give "/org/gnome/desktop/", a
    // folder above the key, so a change there may include it.
    EXPECT_TRUE(GsettingsMotionSettings::touchesSetting(QStringLiteral("/org/gnome/"), {QStringLiteral("desktop/")}));
    EXPECT_TRUE(GsettingsMotionSettings::touchesSetting(dir + QStringLiteral("enable-animations"), {}));
    EXPECT_FALSE(GsettingsMotionSettings::touchesSetting(dir, {QStringLiteral("gtk-theme")}));
    EXPECT_FALSE(GsettingsMotionSettings::touchesSetting(QStringLiteral("/org/gnome/desktop/wm/"), {}));
    EXPECT_EQ(GsettingsMotionSettings::parseBoolean("  true\n"), true);
    // Quotes make it a string, not a boolean, so there is no value at all rather than false.
    EXPECT_EQ(GsettingsMotionSettings::parseBoolean("'false'"), std::nullopt);
}
