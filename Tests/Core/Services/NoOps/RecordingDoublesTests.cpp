/*
 * Checks the test doubles that stand in for the live services: those that record requests, those
 * that fail on demand and those that give a fixed answer. Requests are awaited with awaitTask, or
 * with failureOf where the thrown error is of interest, and the records are read back afterwards.
 * A request that fails must leave no trace in the record, while queries keep answering from what
 * the constructor was given. Other tests can therefore compare records directly with the requests
 * that succeeded.
 */
#include "Data/Models/WindowManagementError.hpp"
#include "Core/Services/Implementations/AppLauncherError.hpp"
#include "Data/Models/DeviceControlError.hpp"
#include "Core/Services/Implementations/ShortcutRunnerError.hpp"
#include "Data/Models/SystemActionError.hpp"
#include "Core/Services/Implementations/URLOpenerError.hpp"
#include "Core/Services/Implementations/WifiServiceError.hpp"
#include "Core/Services/NoOps/FixedAccessibilityServices.hpp"
#include "Core/Services/NoOps/RecordingDoubles.hpp"
#include "Core/Services/NoOps/StubFrontmostAppProvider.hpp"
#include "Support/TestEnvironment.hpp"

#include "Support/TaskFailure.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;
using namespace Qt::StringLiterals;

using test::failureOf;

TEST(RecordingDoubles, ADoubleToldToFailThrowsTheLiveErrorAndKeepsNothing) {
    RecordingShortcutRunner shortcuts(true, {}, {});
    RecordingWifiService wifi(true, {u"Home"_s});
    RecordingSystemActionService system(true);
    RecordingWindowManagementService windows(true);
    RecordingCGEventPostService keys(true);
    // One default-made device is enough for the query at the end, which has to find a list of size
    // 1 although perform fails.
    RecordingDeviceControlService devices(true, {SelectableDevice{}});
    // The second round shows that the failure is a lasting setting and is not used up by the first
    // call. For the shortcut runner it also shows that reset() does not clear that setting.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(failureOf<ShortcutRunnerError>(shortcuts.run(u"X"_s, true)), ShortcutRunnerError::runFailed(u"X"_s, u"test"_s));
        EXPECT_EQ(failureOf<WifiServiceError>(wifi.connect(u"Home"_s)), WifiServiceError::connectFailed(u"Home"_s, u"test"_s));
        EXPECT_EQ(failureOf<SystemActionError>(system.perform(SystemOp::lockScreen)),
                  SystemActionError::unsupported(u"lockScreen"_s));
        EXPECT_EQ(failureOf<WindowManagementError>(windows.apply(WindowOp::center)),
                  WindowManagementError(WindowManagementError::Kind::accessibilityDenied));
        EXPECT_TRUE(failureOf<KeyComboError>(keys.post(KeyCombo::cmdS, PostTarget::frontmost())).has_value());
        EXPECT_EQ(failureOf<DeviceControlError>(devices.perform(DeviceControlSpec{u"Buds"_s, {}, DeviceOp::connect})),
                  DeviceControlError::deviceNotFound(u"Buds"_s));
        shortcuts.reset();
    }
    EXPECT_TRUE(shortcuts.ran().empty());
    EXPECT_TRUE(wifi.connected().isEmpty());
    EXPECT_TRUE(system.performed().empty());
    EXPECT_TRUE(windows.applied().empty());
    EXPECT_TRUE(keys.posted().empty());
    EXPECT_TRUE(devices.performed().empty());
    // Queries still answer.
    EXPECT_EQ(awaitTask(devices.selectableDevices()).size(), 1u);
    EXPECT_EQ(awaitTask(wifi.knownNetworks()), QStringList{u"Home"_s});
}

TEST(RecordingDoubles, KeepRequestsInOrderAndAnswerFromTheirMaking) {
    // The folders are given out of order on purpose. QString's own operator< compares UTF-16
    // units, where a surrogate (0xD800 to 0xDFFF) sorts below a full-width letter (0xFF00 and up),
    // so a plain sort would swap the last two names.
    RecordingShortcutRunner shortcuts(false, {u"R"_s},
                                      {{u"a"_s, {u"in a"_s}}, {u"B"_s, {}}, {u"A"_s, {}}, {QString::fromUtf8("\xEF\xBC\xA1"), {}},
                                       {QString::fromUtf8("\xF0\x9F\x98\x80"), {}}});
    awaitTask(shortcuts.run(u"First"_s, true));
    awaitTask(shortcuts.run(u"Second"_s));
    // The second run leaves out its second argument and is recorded with false, so the default is
    // not to pass the clipboard.
    EXPECT_EQ(shortcuts.ran(), (std::vector<RecordingShortcutRunner::Ran>{{u"First"_s, true}, {u"Second"_s, false}}));
    EXPECT_EQ(shortcuts.ranNames(), (QStringList{u"First"_s, u"Second"_s}));
    // Code-point order: upper case first, and a character beyond U+FFFF after a full-width letter.
    EXPECT_EQ(awaitTask(shortcuts.folders()), (QStringList{u"A"_s, u"B"_s, u"a"_s, QString::fromUtf8("\xEF\xBC\xA1"),
                                                           QString::fromUtf8("\xF0\x9F\x98\x80")}));
    EXPECT_EQ(awaitTask(shortcuts.list(u"a"_s)), QStringList{u"in a"_s});
    // A folder that was not given to the constructor yields an empty list, not an error.
    EXPECT_EQ(awaitTask(shortcuts.list(u"missing"_s)), QStringList());
    EXPECT_EQ(awaitTask(shortcuts.list()), QStringList{u"R"_s});
    // A second reset finds nothing to clear and must do no harm. The listings belong to the
    // constructor's data, so R is still there afterwards.
    shortcuts.reset();
    shortcuts.reset();
    EXPECT_TRUE(shortcuts.ran().empty());
    EXPECT_EQ(awaitTask(shortcuts.list()), QStringList{u"R"_s});

    RecordingAppLauncher launcher;
    // The empty id is refused and not recorded: the list below holds just the second launch, with
    // its outer spaces kept.
    EXPECT_EQ(failureOf<AppLauncherError>(launcher.launch(QString())), AppLauncherError::appNotFound(QString()));
    awaitTask(launcher.launch(u" org.example App "_s));
    EXPECT_EQ(launcher.launched(), QStringList{u" org.example App "_s});

    RecordingURLOpener urls;
    // A text without a scheme is refused as the error shows, whereas a made-up scheme is accepted,
    // since the double does not ask whether a handler exists.
    EXPECT_EQ(failureOf<URLOpenerError>(urls.open(u"example.com"_s)), URLOpenerError::openFailed(u"example.com"_s));
    awaitTask(urls.open(u"made-up:thing"_s));
    EXPECT_EQ(urls.opened(), QStringList{u"made-up:thing"_s});

    RecordingActionExecutor executor;
    awaitTask(executor.execute(Action::systemAction(SystemOp::sleep)));
    awaitTask(executor.execute(Action::wifiConnect(u"Home"_s)));
    EXPECT_EQ(executor.executed(), (std::vector<Action>{Action::systemAction(SystemOp::sleep), Action::wifiConnect(u"Home"_s)}));
}

TEST(FixedAnswerServices, AnswerAsMadeWithoutAsking) {
    AlwaysTrustedAccessibilityService always;
    NeverTrustedAccessibilityService never;
    EXPECT_TRUE(awaitTask(always.canPostEvents()));
    // The argument makes no difference to the fixed answer: even with false, the trusted service
    // says yes.
    EXPECT_TRUE(awaitTask(always.requestTrust(false)));
    EXPECT_FALSE(awaitTask(never.requestPostEvents()));
    EXPECT_FALSE(awaitTask(never.isTrusted()));

    StubFrontmostAppProvider nobody(std::nullopt);
    EXPECT_EQ(awaitTask(nobody.currentBundleID()), std::nullopt);
    // An empty id in the list does not match the state of having no app at all.
    EXPECT_FALSE(awaitTask(nobody.excluded({QString()})));
    StubFrontmostAppProvider editor(u"org.example.Caf\u00e9"_s);
    // Matching keeps case apart but treats canonically equivalent spellings as equal. The
    // upper-case id does not match, while e followed by the combining accent U+0301 matches the
    // single character U+00E9. The matching id is second in its list, so the search has to go past
    // the first entry.
    EXPECT_FALSE(awaitTask(editor.excluded({u"ORG.EXAMPLE.CAF\u00c9"_s})));
    EXPECT_TRUE(awaitTask(editor.excluded({u"x"_s, u"org.example.Cafe\u0301"_s})));
}
