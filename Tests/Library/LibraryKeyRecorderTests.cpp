/*
 * Records a key combination in the saved-action sheet over fake keyboard and key-grab backends.
 * Typed keys enter through the fake keyboard, pass the shared recording hub and end up in the
 * sheet's state, while the ring's own hotkey has to stay off for as long as the recording lasts.
 */
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Recording/RecordingEventTap.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;

namespace {

using namespace test::macKeys;
constexpr std::uint64_t libRecCommand = EventFlags::maskCommand;
constexpr std::uint64_t libRecShift = EventFlags::maskShift;

class LibraryKeyRecorderTest : public ::testing::Test {
protected:
    // Declaration order matters here: hotkeys refers to grabs, and the hub receives pointers to
    // keyboard and hotkeys. Members are destroyed in reverse, so the hub goes before what it
    // points to.
    FakeKeyboardCapture keyboard;
    FakeKeyGrabs grabs;
    GrabTableGlobalHotkeys hotkeys{grabs};
    std::unique_ptr<KeyRecordingHub> hub;
    // Counts how often the ring's hotkey fired; it must still be zero after its combination has
    // been recorded.
    int ringToggles = 0;

    void SetUp() override {
        RingHotkeySetup::configure(hotkeys, [this] { ++ringToggles; });
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, true);
        hub = std::make_unique<KeyRecordingHub>(&keyboard, &hotkeys);
    }
    void TearDown() override { test::drainEvents(); }

    std::unique_ptr<SavedActionEditor> editor() {
        ChooserServices services;
        // The sheet gets a plain pointer to the hub, which the fixture owns, so a sheet has to be
        // gone before the fixture is.
        services.recording = hub.get();
        return std::make_unique<SavedActionEditor>(std::nullopt, std::vector<QString>{}, std::move(services), nullptr);
    }
    // flagsBefore holds the modifiers already down before this key. Command is therefore typed
    // with 0, Shift with Command's flag and Space with both.
    void capture(std::uint16_t code, std::uint64_t flagsBefore) {
        ASSERT_TRUE(keyboard.type({true, code, {}, flagsBefore}));
    }
    bool ringHotkeyOn() const { return hotkeys.isEnabled(RingHotkeySetup::toggleLurelRing()); }
};

} // namespace

// The ring's own hotkey is what a user most likely wants to save: the saved-action sheet must record
// it through the keyboard grab instead of letting the trigger open the ring.
TEST_F(LibraryKeyRecorderTest, TheSavedActionSheetRecordsTheRingsOwnHotkeyThroughTheHub) {
    const auto sheet = editor();
    KeyRecorderView* recorder = sheet->keystrokeField();
    ASSERT_NE(recorder, nullptr);
    recorder->click();
    ASSERT_TRUE(recorder->session().isRecording());
    EXPECT_TRUE(recorder->session().holdsKeyboard());
    EXPECT_FALSE(ringHotkeyOn()) << "the ring's trigger is silent while recording";

    capture(macA, 0);
    EXPECT_TRUE(recorder->session().isRecording()) << "a plain A is not taken";
    EXPECT_EQ(recorder->hint(), TriggerRecorderSession::plainAHint());
    EXPECT_FALSE(sheet->state().combo);

    capture(macCommand, 0);
    capture(macShift, libRecCommand);
    capture(macSpace, libRecCommand | libRecShift);
    // Modifiers alone don't finish the recording; Space does, and the combination keeps its code
    // with both modifier flags.
    EXPECT_EQ(sheet->state().combo, KeyCombo(macSpace, 0x120000));
    EXPECT_FALSE(recorder->session().isRecording());
    EXPECT_TRUE(recorder->hint().isEmpty());
    EXPECT_EQ(ringToggles, 0);
    EXPECT_TRUE(ringHotkeyOn()) << "back as it was";

    sheet->nameField()->setText(QStringLiteral("リング"));
    // The recorded combination supplies the action and the text above the name, which together
    // make the sheet savable.
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    // Escape ends a new recording and keeps the recorded combination.
    recorder->click();
    capture(macEscape, 0);
    EXPECT_FALSE(recorder->session().isRecording());
    EXPECT_EQ(sheet->state().combo, KeyCombo(macSpace, 0x120000));
}
