/*
 * Runs actions through a live executor against real windows, with a key recorder as the receiving
 * application. One test has the captured window brought back before a keystroke is posted; the
 * other has a target without a window refused.
 */
#include "LiveSupport.hpp"

#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Support/LiveExecutor.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using tessarune::test::LiveExecutor;

// The target is captured while the recorder has the focus, and only then does the other window
// become active. The key can therefore reach the recorder only if the executor activates the
// captured window first.
TEST(ActionExecutorLiveTest, AKeystrokeBringsTheCapturedWindowBackBeforeItIsPosted) {
    LiveExecutor live;
    KeyRecorder recorder;
    ASSERT_TRUE(showFocused(recorder));
    const std::optional<CapturedTarget> target = live.capture->capture();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, getpid());

    // Another application comes to the front before the item runs.
    OtherClient client;
    // The parent's process id makes this window belong to a process other than the test's own.
    ProbeWindow other(client, "other-app", "OtherApp", static_cast<std::uint32_t>(getppid()));
    ASSERT_TRUE(live.windows->activate(other.id()));
    ASSERT_TRUE(awaitActive(*live.windows, other.id()));

    test::awaitTask(live.executor->execute(Action::keystroke(KeyCombo(11, EventFlags::maskShift)), target)); // ⇧B
    ASSERT_TRUE(waitUntil([&] { return recorder.count(Qt::Key_B, true) == 1; }));
    EXPECT_EQ(recorder.keys.front().modifiers, Qt::ShiftModifier);
}

TEST(ActionExecutorLiveTest, AnEndedTargetGetsNothing) {
    LiveExecutor live;
    KeyRecorder recorder;
    ASSERT_TRUE(showFocused(recorder));
    // A process id with no window: the application has quit since the ring opened.
    const CapturedTarget gone{static_cast<std::int32_t>(getppid()), std::nullopt};
    // Both outcomes are covered: a normal return reaches FAIL, and an error must be of the
    // expected kind.
    try {
        test::awaitTask(live.executor->execute(Action::text(QStringLiteral("lost")), gone));
        FAIL() << "the text was sent";
    } catch (const ActionExecutorError& error) {
        EXPECT_EQ(error.kind(), ActionExecutorError::Kind::targetNotFrontmost);
    }
    pump(100); // proves that no key arrives
    EXPECT_TRUE(recorder.keys.empty());
}
