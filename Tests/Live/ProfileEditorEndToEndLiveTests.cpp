#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace profile_e2e {

xcb_keycode_t key(std::uint16_t macKeyCode) { return KeyCodeMap::xKeycode(macKeyCode).value_or(0); }

} // namespace profile_e2e

using namespace profile_e2e;

// The menu, its place in the profile and its trigger are stored together: the store read back once
// the program has ended holds all three.
TEST(ProfileEditorEndToEnd, AMenuCreatedWithARecordedTriggerOpensItsRingAtOnce) {
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    std::optional<live::ProgramUnderTest> running(std::in_place, bus.environment());
    live::ProgramUnderTest& program = *running;
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(program.waitForLog(u"Onboarding window shown"_s)) << qPrintable(program.log());

    live::OtherClient input;
    const xcb_keycode_t ctrl = key(55), alt = key(58), comma = key(43), m = key(46), e = key(14);
    const auto chord = [&](std::initializer_list<xcb_keycode_t> keys) {
        for (const xcb_keycode_t k : keys) {
            input.fakeKey(XCB_KEY_PRESS, k);
        }
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) {
            input.fakeKey(XCB_KEY_RELEASE, *k);
        }
        live::pump(80);
    };
    live::pump(500);
    chord({ctrl, comma}); // Settings, on the global profile's pane
    QString output;
    ASSERT_EQ(bus.press(u"Tessarune"_s, u"メニューを追加"_s, {}, output), 0) << qPrintable(output);
    live::pump(500);
    chord({e});
    chord({e});
    ASSERT_EQ(bus.press(u"Tessarune"_s, u"ショートカット / マウスボタンを録る"_s, {}, output), 0) << qPrintable(output);
    ASSERT_EQ(bus.press(u"Tessarune"_s, u"トリガーを録音"_s, {}, output), 0) << qPrintable(output);
    live::pump(300);
    chord({ctrl, alt, m});
    live::pump(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/profile-e2e-sheet.png"_s);
    ASSERT_EQ(bus.press(u"Tessarune"_s, u"作成"_s, {}, output), 0) << qPrintable(output);
    live::pump(800);

    // The new trigger is bound at once: holding it opens the new menu's ring.
    xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), 960, 540, 0);
    input.sync();
    input.fakeKey(XCB_KEY_PRESS, ctrl);
    input.fakeKey(XCB_KEY_PRESS, alt);
    input.fakeKey(XCB_KEY_PRESS, m);
    const bool shown = live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }, 5000);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/profile-e2e-ring.png"_s);
    input.fakeKey(XCB_KEY_RELEASE, m);
    input.fakeKey(XCB_KEY_RELEASE, alt);
    input.fakeKey(XCB_KEY_RELEASE, ctrl);
    EXPECT_TRUE(shown) << qPrintable(program.log());

    running.reset();
    MenuStore store(MenusController::makeLiveContainer());
    const MenuSnapshot stored = test::awaitTask(store.snapshot());
    ASSERT_TRUE(stored.profiles && stored.menus);
    const TriggerKind recorded = TriggerKind::hotkey(KeyCombo(46, EventFlags::maskCommand | EventFlags::maskAlternate));
    const auto made = std::find_if(stored.menus->begin(), stored.menus->end(), [&](const Menu& menu) {
        return std::any_of(menu.triggers.begin(), menu.triggers.end(), [&](const Trigger& t) { return t.kind() == recorded; });
    });
    ASSERT_NE(made, stored.menus->end()) << "the menu is stored with its trigger";
    const auto owner = std::find_if(stored.profiles->begin(), stored.profiles->end(),
                                    [&](const Profile& p) { return p.id() == made->profileID; });
    ASSERT_NE(owner, stored.profiles->end());
    EXPECT_FALSE(owner->appBundleID.has_value()) << "made on the global profile's pane";
    EXPECT_EQ(std::count(owner->menuIDs.begin(), owner->menuIDs.end(), made->id()), 1) << "and listed in its profile";
}
