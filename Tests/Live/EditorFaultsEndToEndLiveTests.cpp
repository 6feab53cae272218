#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Live/WindowResize.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>


#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace editor_faults_e2e {

using namespace test::macKeys;

QString faultShot(const QString& name) { return test::artifactsDir() + QStringLiteral("/editor-faults-e2e-") + name + QStringLiteral(".png"); }

// The real program on fresh folders, its Settings open on the global profile's main menu (the
// starter ring: "全選択してコピー" is a macro of Ctrl+A, then Ctrl+C after 80 ms).
class EditorFaultsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        input.emplace();
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
        ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input->client()));
    }
    // Clicks the named element once a screen reader finds it.
    void clickFound(const QString& name) {
        const QMap<QString, QRect> found = bus.locate(QStringLiteral("Tessarune"), {name}, output);
        ASSERT_EQ(found.size(), 1) << qPrintable(name) << "\n" << qPrintable(output) << qPrintable(program->log());
        input->click(found[name].center());
    }
    bool shows(const QString& name) {
        return !bus.locate(QStringLiteral("Tessarune"), {name}, output).isEmpty();
    }

    StartedProgram started;
    AccessibilityBus& bus = started.bus;
    std::optional<ProgramUnderTest>& program = started.program;
    std::optional<LiveInput> input;
    QString output;
};

// The elements of the application on the screen that a reader finds as push buttons without a name.
inline constexpr const char* unnamedButtonsScript = R"PY(
for (node, name, role, depth) in elements(sys.argv[1]):
    if role == "push button" and not name and node.getState().contains(pyatspi.STATE_SHOWING):
        states = ",".join(getattr(s, "value_nick", str(s)) for s in node.getState().getStates())
        print("UNNAMED {%s}" % states)
)PY";

} // namespace editor_faults_e2e

using namespace editor_faults_e2e;

// A macro of three steps at the Settings window's opening size and at its minimum: every card's
// delay row lies above the next card and the last one above "ステップを追加", where a click reaches
// it; the timer glyph before each delay is no button a reader meets.
TEST_F(EditorFaultsEndToEnd, EveryMacroStepsDelayRowShowsAtTheOpeningAndTheMinimumSize) {
    ASSERT_NO_FATAL_FAILURE(clickFound(QStringLiteral("全選択してコピー")));
    ASSERT_NO_FATAL_FAILURE(clickFound(QStringLiteral("ステップを追加")));
    const QString add = QStringLiteral("ステップを追加");
    QStringList lookups{add};
    for (int step = 1; step <= 3; ++step) {
        lookups << QStringLiteral("text=ステップ %1 のディレイ (ms)").arg(step);
    }
    QRect window;
    for (const QSize size : {QSize(920, 600), QSize(1080, 700)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window = resizeActiveWindow(size);
        ASSERT_FALSE(window.isEmpty());
        QMap<QString, QRect> found;
        // Placed once the window's new size is laid out: each row above what follows it.
        const bool placed = waitUntil([&] {
            found = bus.locate(QStringLiteral("Tessarune"), lookups, output);
            if (found.size() != lookups.size()) {
                return false;
            }
            for (int step = 1; step <= 3; ++step) {
                const QRect delay = found[lookups[step]];
                const QRect next = step < 3 ? found[lookups[step + 1]] : found[add];
                if (delay.isEmpty() || delay.bottom() >= next.top() - (step < 3 ? 20 : 0)) {
                    return false;
                }
            }
            return true;
        }, 20000);
        EXPECT_TRUE(placed) << qPrintable(output);
        // Scrolled to the end with the wheel, as a person would: the last card and the add button show.
        // The wheel turns over the first card, which shows at either size; a later one may lie under
        // the window's lower edge, where the wheel would reach the window manager instead.
        const QRect first = found.value(lookups[1]);
        ASSERT_FALSE(first.isEmpty()) << qPrintable(output);
        input->warpPointer(first.center() - QPoint(60, 0));
        const bool shown = waitUntil([&] {
            input->client().fakeKey(XCB_BUTTON_PRESS, 5);
            input->client().fakeKey(XCB_BUTTON_RELEASE, 5);
            const QRect button = bus.locate(QStringLiteral("Tessarune"), {add}, output).value(add);
            return !button.isEmpty() && button.bottom() < window.bottom();
        }, 30000);
        EXPECT_TRUE(shown) << qPrintable(output);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            faultShot(QStringLiteral("macro-three-steps-%1x%2").arg(size.width()).arg(size.height())));
    }

    // The last step's delay takes a click and typed digits.
    const QString last = lookups.last();
    const QMap<QString, QRect> field = bus.locate(QStringLiteral("Tessarune"), {last}, output);
    ASSERT_EQ(field.size(), 1) << qPrintable(output);
    EXPECT_TRUE(window.contains(field.first())) << "the field shows";
    ASSERT_TRUE(focusAndSelectAll(bus, *input, QStringLiteral("Tessarune"), last, field.first().center(), output))
        << qPrintable(output);
    input->chord({key(macFour)});
    input->chord({key(macTwo)});
    input->chord({key(macTab)});
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Action> action = storedMainMenuAction(started.menus(), QStringLiteral("全選択してコピー"));
        const auto* macro = action ? action->as<Action::Macro>() : nullptr;
        return macro && macro->steps.size() == 3 && macro->steps[2].delayMS == 42;
    })) << qPrintable(program->log());

    EXPECT_EQ(bus.run(unnamedButtonsScript, {QStringLiteral("Tessarune")}, output), 0) << qPrintable(output);
    EXPECT_FALSE(output.contains(QStringLiteral("UNNAMED"))) << qPrintable(output);
}

// A screen reader user types a delay into a macro step and presses that step's delete button (the
// press action, which leaves the focus in the field): the step goes, the typed delay with it, and
// the program goes on with the other step as it was.
TEST_F(EditorFaultsEndToEnd, AStepDeletedByAScreenReaderWhileItsDelayHoldsTypedText) {
    ASSERT_NO_FATAL_FAILURE(clickFound(QStringLiteral("全選択してコピー")));
    const QString firstDelay = QStringLiteral("text=ステップ 1 のディレイ (ms)");
    const QMap<QString, QRect> delay = bus.locate(QStringLiteral("Tessarune"), {firstDelay}, output);
    ASSERT_EQ(delay.size(), 1) << qPrintable(output);
    ASSERT_TRUE(focusAndSelectAll(bus, *input, QStringLiteral("Tessarune"), firstDelay, delay.first().center(), output))
        << qPrintable(output);
    input->chord({key(macFive)});
    QGuiApplication::primaryScreen()->grabWindow(0).save(faultShot(QStringLiteral("macro-typed")));

    ASSERT_EQ(bus.press(QStringLiteral("Tessarune"), QStringLiteral("「ステップ 1」を削除"), {}, output), 0) << qPrintable(output);

    // What the store holds: the second step alone, its delay untouched.
    MenuStore store(MenusController::makeLiveContainer());
    const auto macroSteps = [&]() -> std::optional<std::vector<MacroStep>> {
        for (const Menu& menu : test::awaitTask(store.allMenus())) {
            for (const MenuItem& item : menu.items) {
                if (item.title == QStringLiteral("全選択してコピー")) {
                    if (const auto* steps = item.action.as<Action::Macro>()) {
                        return steps->steps;
                    }
                }
            }
        }
        return std::nullopt;
    };
    const std::vector<MacroStep> expected{MacroStep{Action::keystroke(KeyCombo(macC, EventFlags::maskCommand)), 80}};
    EXPECT_TRUE(waitUntil([&] { return macroSteps() == expected; })) << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(faultShot(QStringLiteral("macro-deleted")));
    // The program goes on, its one card numbered 1.
    EXPECT_TRUE(shows(firstDelay)) << "the program is gone or shows no step\n" << qPrintable(output) << qPrintable(program->log());
}

// The default middle-button trigger held while a key recorder records opens no ring (a ring would
// take the keyboard from the recorder); the combination typed next is what the recorder records.
TEST_F(EditorFaultsEndToEnd, AMiddleButtonHeldWhileAKeyIsRecordedOpensNoRingAndTheKeyIsRecorded) {
    ASSERT_NO_FATAL_FAILURE(clickFound(QStringLiteral("コピー")));
    ASSERT_NO_FATAL_FAILURE(clickFound(QStringLiteral("Ctrl+C クリックで変更")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("keyboard grab installed"))) << qPrintable(program->log());

    input->client().fakeKey(XCB_BUTTON_PRESS, 2);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("mouse trigger held back"))) << qPrintable(program->log());
    input->client().fakeKey(XCB_BUTTON_RELEASE, 2);
    EXPECT_FALSE(ringWindowShown(input->client().xcb(), input->client().root()));

    input->chord({key(macCommand), key(macShift), key(macK)});
    EXPECT_TRUE(shows(QStringLiteral("Ctrl+Shift+K クリックで変更"))) << qPrintable(output) << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(faultShot(QStringLiteral("recorded")));
    EXPECT_FALSE(ringWindowShown(input->client().xcb(), input->client().root()));
}
