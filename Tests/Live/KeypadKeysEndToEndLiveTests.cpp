#include "Live/AtSpiSupport.hpp"
#include "Live/KeysymWindow.hpp"
#include "Live/LibraryPickerLayout.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace keypad_e2e {

using namespace test::macKeys;

// A keypad key to record, and the screenshot taken once it is.
struct KeypadStep {
    std::uint16_t key;
    const char* shot;
};

void keypadScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/keypad-e2e-"_s + name + u".png"_s);
}

// Where the last of `count` elements named so is on the screen, once there are that many: the row
// added last, where every row has a button of the same name.
constexpr const char* lastOfExtentsScript = R"PY(
app_name, want_role, want_name, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def named(found):
    return [node for (node, name, role, _) in found if role == want_role and name == want_name]

def locate():
    nodes = named(poll(app_name, lambda found: len(named(found)) == count))
    if len(nodes) != count:
        return None
    return nodes[-1].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

extents = again(locate)
if extents is None:
    sys.exit(2)
x, y, w, h = extents
print("AT\t%d\t%d\t%d\t%d" % (x, y, w, h))
)PY";

// Where the add list's "新しいトリガーを録る" is in its popover, which screen readers do not see, and
// the popover's size: the list of an empty library laid out here as the program lays it out.
struct RecordNewAt {
    QPoint button;
    QSize size;
};
RecordNewAt recordNewInTheAddList() {
    QWidget anchor;
    auto* picker = new TriggerLibraryPicker({}, {}, {});
    auto* frame = new PopoverFrame(picker, TriggerLibraryPicker::panelWidth, 0, &anchor);
    frame->reposition();
    picker->layout()->invalidate();
    picker->layout()->activate();
    QWidget* button = picker->footerButton();
    return {button->mapTo(frame, button->rect().center()), frame->size()};
}

// The real program on fresh folders with Settings opened by a second launch on the global profile's
// main menu. Every click and key is real input; what was recorded is read back from the store files.
class KeypadKeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored(
            [](MenuStore& menus) { return storedMainMenuAction(menus, u"コピー"_s).has_value(); }));
    }
    QRect locate(const QString& name) { return started.bus.locate(u"Tessarune"_s, {name}, output).value(name); }
    void click(const QString& name) {
        const QRect at = locate(name);
        ASSERT_FALSE(at.isNull()) << qPrintable(name) << "\n" << qPrintable(output);
        input.click(at.center());
    }
    std::vector<Trigger> storedTriggers() {
        const std::optional<Menu> menu = storedMainMenu(started.menus());
        return menu ? menu->triggers : std::vector<Trigger>{};
    }
    bool storedAsTrigger(const KeyCombo& combo) {
        const std::vector<Trigger> triggers = storedTriggers();
        return std::any_of(triggers.begin(), triggers.end(),
                           [&](const Trigger& t) { return t.kind() == TriggerKind::hotkey(combo); });
    }
    bool ringShown() { return ringWindowShown(input.client().xcb(), input.client().root()); }

    StartedProgram started;
    LiveInput input;
    QString output;
};

} // namespace keypad_e2e

using namespace keypad_e2e;

// The keystroke item "コピー" takes keypad keys from its recorder, stores each and shows it; picked
// from the ring, it posts the last one to the window in front as the keypad's own key.
TEST_F(KeypadKeysEndToEnd, AKeystrokeRecordsKeypadKeysAndPostsThemToTheWindowInFront) {
    ASSERT_NO_FATAL_FAILURE(click(u"コピー"_s));
    // What the field shows: the item's combination, then each recorded one.
    QString recorder = storedMainMenuAction(started.menus(), u"コピー"_s)->as<Action::Keystroke>()->combo.displayString();
    const KeypadStep keys[] = {{macKeypadPlus, "recorder-plus"}, {macKeypadEnter, "recorder-enter"}, {macKeypad1, "recorder-1"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.shot);
        ASSERT_NO_FATAL_FAILURE(click(recorder + u" クリックで変更"_s));
        ASSERT_FALSE(locate(u"キーを押してください…（Esc で取消）"_s).isNull()) << qPrintable(output);
        input.chord({key(k.key)});
        const KeyCombo combo(k.key, 0);
        ASSERT_TRUE(waitUntil([&] { return storedMainMenuAction(started.menus(), u"コピー"_s) == Action::keystroke(combo); }))
            << qPrintable(started.log());
        recorder = combo.displayString();
        ASSERT_FALSE(locate(recorder + u" クリックで変更"_s).isNull()) << "the field shows it\n" << qPrintable(output);
        keypadScreen(QString::fromLatin1(k.shot));
    }

    // Another application comes to the front, Settings staying open behind it, Num Lock off.
    KeysymWindow front;
    front.setWindowTitle(u"front"_s);
    ASSERT_TRUE(showFocused(front));
    auto server = std::make_shared<X11Connection>();
    const std::uint16_t numLockMask = server->numLockMask();
    ASSERT_FALSE(numLockOn(input.client().xcb(), input.client().root(), numLockMask));
    ASSERT_TRUE(openRingAndPick(input.client(), macTwo, test::artifactsDir() + u"/keypad-e2e-ring.png"_s))
        << qPrintable(started.log());
    ASSERT_TRUE(waitUntil([&] { return front.released(0xffb1 /* KP_1 */); })) << qPrintable(started.log());
    const std::vector<KeysymWindow::Key> presses = front.keypadPresses();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses.front().modifiers, Qt::KeypadModifier);
    EXPECT_TRUE(waitUntil([&] { return !numLockOn(input.client().xcb(), input.client().root(), numLockMask); }))
        << "Num Lock is off again, as it was";
}

// The menu's trigger recorder takes keypad keys; a keypad trigger opens the ring; and in the naming
// sheet Escape keeps the sheet and the name typed so far.
TEST_F(KeypadKeysEndToEnd, TheTriggerRecorderTakesKeypadKeysAndTheNamingSheetKeepsItsNameOnEscape) {
    const size_t before = storedTriggers().size();
    const KeypadStep keys[] = {{macKeypad1, "trigger-1"}, {macKeypadPlus, "trigger-plus"}, {macKeypadEnter, "trigger-enter"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.shot);
        ASSERT_NO_FATAL_FAILURE(click(u"開き方を追加"_s));
        std::optional<QRect> popover;
        ASSERT_TRUE(waitUntil([&] {
            return (popover = popoverOfWidth(input.client(), TriggerLibraryPicker::panelWidth)).has_value();
        }));
        const RecordNewAt recordNew = recordNewInTheAddList();
        ASSERT_EQ(popover->size(), recordNew.size) << "laid out as the program lays it out";
        input.click(popover->topLeft() + recordNew.button);
        ASSERT_NO_FATAL_FAILURE(click(u"トリガーを録音"_s));
        ASSERT_FALSE(locate(u"キー / マウスボタンを押してください…（Esc で取消）"_s).isNull()) << qPrintable(output);
        keypadScreen(QString::fromLatin1(k.shot) + u"-armed"_s);
        input.chord({key(k.key)});
        ASSERT_TRUE(waitUntil([&] { return storedAsTrigger(KeyCombo(k.key, 0)); })) << qPrintable(started.log());
        // The recorder has made way for the add button and the new trigger's row.
        ASSERT_FALSE(locate(u"開き方を追加"_s).isNull()) << qPrintable(output);
        keypadScreen(QString::fromLatin1(k.shot));
    }
    ASSERT_EQ(storedTriggers().size(), before + 3);
    EXPECT_EQ(started.bus.locate(u"Tessarune"_s, {u"label="_s + TriggerKind::hotkey(KeyCombo(macKeypad1, 0)).displayLabel()},
                                 output).size(),
              1u)
        << "the rows show the keypad triggers\n" << qPrintable(output);

    // Bound at once: the keypad's plus opens the ring, and Escape closes it.
    xcb_test_fake_input(input.client().xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.client().root(), 960, 540, 0);
    input.client().sync();
    input.chord({key(macKeypadPlus)});
    EXPECT_TRUE(waitUntil([&] { return ringShown(); })) << qPrintable(started.log());
    keypadScreen(u"trigger-ring"_s);
    input.chord({key(macEscape)});
    ASSERT_TRUE(waitUntil([&] { return !ringShown(); }));

    // The last row's save button, named after its trigger, opens the naming sheet for the keypad's Enter.
    const QString saveEnter = u"「"_s + TriggerKind::hotkey(KeyCombo(macKeypadEnter, 0)).displayLabel() + u"」をライブラリに保存"_s;
    ASSERT_EQ(started.bus.run(lastOfExtentsScript, {u"Tessarune"_s, u"push button"_s, saveEnter, u"1"_s}, output),
              0)
        << qPrintable(output);
    const QStringList at = output.trimmed().split(u'\n').last().split(u'\t');
    ASSERT_EQ(at.size(), 5) << qPrintable(output);
    input.click(QRect(at[1].toInt(), at[2].toInt(), at[3].toInt(), at[4].toInt()).center());
    const QString sheet = u"dialog=このトリガーをライブラリに保存"_s, name = u"text=名前"_s;
    ASSERT_FALSE(locate(sheet).isNull()) << qPrintable(output);
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, name, {u"focused"_s}, output)) << qPrintable(output);
    input.chord({key(macA)});
    input.chord({key(macB)});
    input.chord({key(macEscape)});
    input.chord({key(macC)});
    // The letter typed after Escape joins the others: the sheet and its name stayed.
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, name, {u"text=abc"_s}, output))
        << "Escape kept the sheet and its name\n" << qPrintable(output);
    ASSERT_FALSE(locate(sheet).isNull()) << qPrintable(output);
    keypadScreen(u"naming-sheet-after-escape"_s);
    input.chord({key(macReturn)});
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<SavedTrigger> saved = storedLibrary().savedTriggers;
        return std::any_of(saved.begin(), saved.end(), [](const SavedTrigger& t) {
            return t.name() == u"abc"_s && t.kind() == TriggerKind::hotkey(KeyCombo(macKeypadEnter, 0));
        });
    })) << qPrintable(started.log());
}
