#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Live/WindowResize.hpp"

#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace empty_slot_keys_e2e {

using namespace test::macKeys;

// The stored main menu's items as "order:title", in slot order.
QStringList storedSlots(MenuStore& store) {
    QStringList placed;
    if (const std::optional<Menu> menu = storedMainMenu(store)) {
        for (const MenuItem& item : MenuItem::slotOrdered(menu->items)) {
            placed << QString::number(item.order) + u':' + item.title;
        }
    }
    return placed;
}

// The real program with the global profile's main menu a ring of two items, in slots 0 and 2, a
// reader listening, and Settings opened on it by a second launch, made as small as it goes.
class EmptySlotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        ASSERT_TRUE(waitUntil([&] { return storedMainMenu(started.menus()).has_value(); }));
        started.program->process().terminate();
        ASSERT_TRUE(waitUntil([&] { return !started.running(); }));
        Menu main = *storedMainMenu(started.menus());
        std::erase_if(main.items, [](const MenuItem& item) { return item.order != 0 && item.order != 2; });
        ASSERT_EQ(main.items.size(), 2u);
        test::awaitTask(started.menus().updateMenu(main));
        started.program.emplace(started.bus.environment());
        ASSERT_TRUE(started.program->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(started.log());
        heard.emplace(started.bus);
        ASSERT_TRUE(heard->ready()) << qPrintable(heard->output());
        ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored([](MenuStore& store) { return storedSlots(store).size() == 2; }));
        ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "Settings is active";
        ASSERT_FALSE(resizeActiveWindow(QSize(920, 600)).isEmpty()) << "Settings is 920 x 600";
    }

    // Presses `pressed` and waits until the reader hears `element` ("[role] name") take the focus.
    bool pressAndHear(std::uint16_t pressed, const QString& element) {
        const qsizetype before = heard->heard().size();
        input.chord({key(pressed)});
        return waitUntil([&] { return heard->heard().mid(before).contains(element); }, 60000);
    }
    void saveScreen(const QString& name) {
        const auto grab = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
        waitUntilStill(grab, 100, 10000);
        grab().save(test::artifactsDir() + u"/empty-slot-keys-"_s + name + u".png"_s);
    }

    const QString app = u"Tessarune"_s;
    StartedProgram started;
    std::optional<FocusListener> heard;
    LiveInput input;
};

} // namespace empty_slot_keys_e2e

using namespace empty_slot_keys_e2e;

// By real keys in the smallest window: Tab reaches the main menu's rows, and Down walks them free
// slot included, which a reader hears as the focused row named for its slot; Delete there deletes
// nothing, and Return adds an item in that slot, stored with order 1 and heard as the row the keys
// are on.
TEST_F(EmptySlotKeys, TheArrowsReachAFreeSlotAndReturnAddsAnItemThere) {
    const QStringList before = storedSlots(started.menus());
    ASSERT_EQ(before.size(), 2);
    // Settings opens with the keys on the rail's button; Tab goes on from there.
    QString states;
    ASSERT_TRUE(started.bus.waitForStates(app, u"push button=サイドバーを表示"_s, {u"focused"_s}, states)) << qPrintable(states);
    ASSERT_TRUE(tabUntilHeard(*heard, input, u"[list] アクション"_s, 40)) << qPrintable(heard->heard().join(u'\n'));
    const QString first = u"[push button] "_s + before[0].section(u':', 1), last = u"[push button] "_s + before[1].section(u':', 1);
    const QString slot = u"[push button] スロット 2 にアクションを追加"_s;
    EXPECT_TRUE(pressAndHear(macDown, first)) << qPrintable(heard->heard().join(u'\n'));
    EXPECT_TRUE(pressAndHear(macDown, slot)) << qPrintable(heard->heard().join(u'\n'));
    EXPECT_TRUE(pressAndHear(macDown, last)) << qPrintable(heard->heard().join(u'\n'));
    ASSERT_TRUE(pressAndHear(macUp, slot)) << qPrintable(heard->heard().join(u'\n'));
    EXPECT_TRUE(started.bus.waitForStates(app, u"push button=スロット 2 にアクションを追加"_s, {u"focused"_s, u"showing"_s}, states))
        << qPrintable(states);
    saveScreen(u"on-free-slot"_s);

    input.chord({key(macForwardDelete)});
    EXPECT_TRUE(pressAndHear(macReturn, u"[push button] 新規アクション"_s)) << "the new row has the keys\n"
                                                                        << qPrintable(heard->heard().join(u'\n'));
    EXPECT_TRUE(waitUntil([&] { return storedSlots(started.menus()).size() == 3; })) << qPrintable(started.log());
    EXPECT_EQ(storedSlots(started.menus()), (QStringList{before[0], u"1:新規アクション"_s, before[1]}));
    saveScreen(u"added-in-slot"_s);
    EXPECT_TRUE(started.running()) << qPrintable(started.log());
}
