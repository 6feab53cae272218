#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Recording/RecordingEventTap.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;

namespace {

constexpr std::uint16_t libRecKeyA = 0;
constexpr std::uint16_t libRecSpace = 49;
constexpr std::uint16_t libRecEscape = 53;
constexpr std::uint16_t libRecCommandKey = 55;
constexpr std::uint16_t libRecShiftKey = 56;
constexpr std::uint64_t libRecCommand = EventFlags::maskCommand;
constexpr std::uint64_t libRecShift = EventFlags::maskShift;

class LibraryKeyRecorderTest : public ::testing::Test {
protected:
    FakeKeyboardCapture keyboard;
    FakeKeyGrabs grabs;
    GrabTableGlobalHotkeys hotkeys{grabs};
    std::unique_ptr<KeyRecordingHub> hub;
    int ringToggles = 0;

    void SetUp() override {
        RingHotkeySetup::configure(hotkeys, [this] { ++ringToggles; });
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, true);
        hub = std::make_unique<KeyRecordingHub>(&keyboard, &hotkeys);
    }
    void TearDown() override { test::drainEvents(); }

    std::unique_ptr<SavedActionEditor> editor() {
        ChooserServices services;
        services.recording = hub.get();
        return std::make_unique<SavedActionEditor>(std::nullopt, std::vector<QString>{}, std::move(services), nullptr);
    }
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

    capture(libRecKeyA, 0);
    EXPECT_TRUE(recorder->session().isRecording()) << "a plain A is not taken";
    EXPECT_EQ(recorder->hint(), TriggerRecorderSession::plainAHint());
    EXPECT_FALSE(sheet->state().combo);

    capture(libRecCommandKey, 0);
    capture(libRecShiftKey, libRecCommand);
    capture(libRecSpace, libRecCommand | libRecShift);
    EXPECT_EQ(sheet->state().combo, KeyCombo(libRecSpace, 0x120000));
    EXPECT_FALSE(recorder->session().isRecording());
    EXPECT_TRUE(recorder->hint().isEmpty());
    EXPECT_EQ(ringToggles, 0);
    EXPECT_TRUE(ringHotkeyOn()) << "back as it was";

    sheet->nameField()->setText(QStringLiteral("リング"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    // Escape ends a new recording and keeps the recorded combination.
    recorder->click();
    capture(libRecEscape, 0);
    EXPECT_FALSE(recorder->session().isRecording());
    EXPECT_EQ(sheet->state().combo, KeyCombo(libRecSpace, 0x120000));
}
