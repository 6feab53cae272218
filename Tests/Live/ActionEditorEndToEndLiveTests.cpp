/*
 * Drives the running program from outside: names found on the accessibility bus give screen
 * rectangles, X input clicks and types there, and the store files tell what was kept. The three
 * tests record the same hotkey through three editors: an item's inspector, a macro's step and the
 * library's sheet. Each waits for the recorder's prompt before pressing the chord, then checks the
 * stored action and that the ring stayed closed.
 */
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace action_editor_e2e {

// Command is the Ctrl key here.
using namespace test::macKeys;
// The chord that the tests record, also used to build the recorder's expected label. It has to
// match the keys sent by pressTheRingHotkey, or the labels and stored actions would not compare
// equal.
const KeyCombo ringHotkey(macSpace, EventFlags::maskCommand | EventFlags::maskShift);

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/action-editor-e2e-"_s + name + u".png"_s);
}

// The real program with Settings open on the global profile's main menu. Every click and key is real
// input; what was edited is read back from the store files.
class ActionEditorEndToEnd : public ::testing::Test {
protected:
    // A fatal assertion leaves only the function it stands in, so each helper call is wrapped to
    // stop the setup too. Settings can be opened only once the program runs.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
        ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    }
    std::optional<Action> storedGlobalAction(const QString& title) { return storedMainMenuAction(started.menus(), title); }
    // A name that is not found gives a null rectangle, which callers must check before clicking.
    // The bus call gets `output` to fill, and failed assertions print it.
    QRect locate(const QString& name) {
        const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {name}, output);
        return found.value(name);
    }
    // Each name is looked up just before its own click, because the click before it may have
    // changed what is shown or where.
    void clickEach(const QStringList& names) {
        for (const QString& name : names) {
            const QRect at = locate(name);
            ASSERT_FALSE(at.isNull()) << qPrintable(name) << "\n" << qPrintable(output);
            input.click(at.center());
        }
    }
    // Ctrl+Shift+Space: the ring's own hotkey, which must be recorded, not open the ring.
    void pressTheRingHotkey() {
        input.chord({key(macCommand), key(macShift), key(macSpace)});
    }
    bool ringShown() { return ringWindowShown(input.client().xcb(), input.client().root()); }
    // A window that no longer exists gives no reply and counts as not viewable, just like an
    // unmapped one, so waiting for a close works either way. The reply belongs to the caller and
    // is freed here.
    bool viewable(xcb_window_t window) {
        xcb_connection_t* c = input.client().xcb();
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return shown;
    }

    // Declared first because `bus` and `program` are references into it, and destroyed after
    // `input`.
    StartedProgram started;
    AccessibilityBus& bus = started.bus;
    std::optional<ProgramUnderTest>& program = started.program;
    LiveInput input;
    QString output;
};

// Recorded, then Alt+F4 the moment the recorder shows the combination: the recorder has let go of the
// keyboard, and the window manager closes Settings.
TEST_F(ActionEditorEndToEnd, TheInspectorRecordsTheRingHotkeyIntoTheStoredItem) {
    ASSERT_NO_FATAL_FAILURE(clickEach({u"コピー"_s}));
    // The button's name joins the current combination and the hint to click, so finding it also
    // proves that the item starts as Ctrl+C.
    const QString recorder = u"Ctrl+C クリックで変更"_s;
    ASSERT_NO_FATAL_FAILURE(clickEach({recorder}));
    ASSERT_FALSE(locate(u"キーを押してください…（Esc で取消）"_s).isNull()) << qPrintable(output);
    // The window id is taken while Settings is still active; after Alt+F4 the active window would
    // be another one or none.
    const std::optional<xcb_window_t> settings = input.client().activeWindow();
    ASSERT_TRUE(settings && viewable(*settings));
    pressTheRingHotkey();
    ASSERT_FALSE(locate(ringHotkey.displayString() + u" クリックで変更"_s).isNull()) << qPrintable(output);
    saveScreen(u"inspector"_s);
    input.chord({key(macOption), key(macF4)});
    EXPECT_TRUE(waitUntil([&] { return !viewable(*settings); })) << "Alt+F4 reached the window manager";
    // The store is polled, since the write need not be finished when the window disappears.
    ASSERT_TRUE(waitUntil([&] { return storedGlobalAction(u"コピー"_s) == Action::keystroke(ringHotkey); }))
        << qPrintable(program->log());
    EXPECT_FALSE(ringShown()) << "recorded, not run";
}

TEST_F(ActionEditorEndToEnd, AMacroStepRecordsTheRingHotkeyIntoTheStoredMacro) {
    // The first step's combination is read from the store and used to find its recorder button, so
    // the test does not depend on which keys the starter macro holds. `before` stays in scope
    // while `first` is in use.
    const std::optional<Action> before = storedGlobalAction(u"全選択してコピー"_s);
    ASSERT_TRUE(before && before->as<Action::Macro>() && !before->as<Action::Macro>()->steps.empty());
    const auto* first = before->as<Action::Macro>()->steps.front().action.as<Action::Keystroke>();
    ASSERT_TRUE(first) << "the starter macro begins with a keystroke";
    ASSERT_NO_FATAL_FAILURE(clickEach({u"全選択してコピー"_s}));
    ASSERT_NO_FATAL_FAILURE(clickEach({first->combo.displayString() + u" クリックで変更"_s}));
    ASSERT_FALSE(locate(u"キーを押してください…（Esc で取消）"_s).isNull()) << qPrintable(output);
    pressTheRingHotkey();
    // Runs again on each poll, so a missing item, another kind of action or an empty macro means
    // "not yet" rather than a failure. `now` keeps the action alive while `macro` is read.
    const auto recorded = [&] {
        const std::optional<Action> now = storedGlobalAction(u"全選択してコピー"_s);
        const auto* macro = now ? now->as<Action::Macro>() : nullptr;
        return macro && !macro->steps.empty() && macro->steps.front().action == Action::keystroke(ringHotkey);
    };
    ASSERT_TRUE(waitUntil(recorded)) << qPrintable(program->log());
    saveScreen(u"macro-step"_s);
    EXPECT_FALSE(ringShown()) << "recorded, not run";
}

TEST_F(ActionEditorEndToEnd, TheSavedActionSheetRecordsTheRingHotkeyIntoTheLibrary) {
    const QRect library = locate(u"list item=ライブラリ 0"_s); // the row says how many entries it has
    ASSERT_FALSE(library.isNull()) << qPrintable(output);
    input.click(library.center());
    ASSERT_NO_FATAL_FAILURE(clickEach({u"アクションを保存"_s}));
    const QRect name = locate(u"text=名前"_s);
    ASSERT_FALSE(name.isNull()) << qPrintable(output);
    input.click(name.center());
    // Typing waits for the focus, or the key could go to another control and leave the name empty.
    ASSERT_TRUE(bus.waitForStates(u"Tessarune"_s, u"text=名前"_s, {u"focused"_s}, output)) << qPrintable(output);
    // One plain A without Shift, which is why the saved name is expected to be "a".
    input.chord({key(macA)});
    ASSERT_NO_FATAL_FAILURE(clickEach({u"クリックして記録"_s}));
    ASSERT_FALSE(locate(u"キーを押してください…（Esc で取消）"_s).isNull()) << qPrintable(output);
    pressTheRingHotkey();
    ASSERT_FALSE(locate(ringHotkey.displayString() + u" クリックで変更"_s).isNull()) << qPrintable(output);
    EXPECT_FALSE(ringShown()) << "recorded, not run";
    saveScreen(u"library-sheet"_s);
    ASSERT_NO_FATAL_FAILURE(clickEach({u"保存"_s}));
    // Waiting for exactly one entry makes `front()` below the action just saved.
    ASSERT_TRUE(waitUntil([&] { return storedLibrary().savedActions.size() == 1; })) << qPrintable(program->log());
    const SavedAction saved = storedLibrary().savedActions.front();
    EXPECT_EQ(saved.name(), u"a"_s);
    EXPECT_EQ(saved.value(), Action::keystroke(ringHotkey));
}

} // namespace action_editor_e2e
