#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace editor_faults_e2e {

using namespace test::macKeys;

xcb_keycode_t key(std::uint16_t macKeyCode) { return KeyCodeMap::xKeycode(macKeyCode).value_or(0); }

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

} // namespace editor_faults_e2e

using namespace editor_faults_e2e;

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

    ASSERT_EQ(bus.press(QStringLiteral("Tessarune"), QStringLiteral("このステップを削除"), {}, output), 0) << qPrintable(output);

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
