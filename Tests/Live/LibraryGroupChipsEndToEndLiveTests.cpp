#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace library_group_chips_e2e {

constexpr xcb_keycode_t chipsReturn = 36, chipsDown = 116;
constexpr std::uint16_t chipsMacCommand = 55, chipsMacComma = 43;
// The wheel turned one notch towards the user.
constexpr xcb_button_t wheelDown = 5;

xcb_keycode_t chipsKey(std::uint16_t macKeyCode) { return KeyCodeMap::xKeycode(macKeyCode).value_or(0); }

QUuid chipsID(int n) { return QUuid(u"00000000-0000-0000-0003-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

QString groupName(int n) { return u"作業グループ %1"_s.arg(n, 2, 10, QLatin1Char('0')); }

GlobalLibraryStore chipsStore() { return GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))); }

} // namespace library_group_chips_e2e

using namespace library_group_chips_e2e;

// Twelve groups in the real program: the saved-action sheet's chip row is wider than the sheet, the
// wheel brings the last chip into view, and a click on it is what the library file then holds.
TEST(LibraryGroupChipsEndToEnd, TheWheelBringsTheLastGroupChipIntoViewAndItsClickIsSaved) {
    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    GlobalLibrary library;
    for (int n = 1; n <= 12; ++n) {
        library.savedActions.push_back(SavedAction(chipsID(n), u"文例 %1"_s.arg(n), Action::text(u"text %1"_s.arg(n)), groupName(n)));
    }
    test::awaitTask(chipsStore().save(library));
    ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(program.waitForLog(u"Onboarding window shown"_s)) << qPrintable(program.log());
    pump(500);
    LiveInput input;
    input.chord({chipsKey(chipsMacCommand), chipsKey(chipsMacComma)}); // Settings

    QString output;
    const auto find = [&](const QString& lookup) -> std::optional<QRect> {
        const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {lookup}, output);
        return found.isEmpty() ? std::nullopt : std::optional(found.first());
    };
    const auto pane = find(u"list item=ライブラリ 12"_s);
    ASSERT_TRUE(pane) << qPrintable(output);
    input.click(pane->center());
    const auto header = find(u"list item=グループ %1、1件"_s.arg(groupName(1)));
    ASSERT_TRUE(header) << qPrintable(output);
    input.click(header->center());
    pump(300);
    input.chord({chipsDown});
    input.chord({chipsReturn});
    const auto sheet = find(u"dialog=アクションを編集"_s);
    ASSERT_TRUE(sheet) << qPrintable(output);

    const QString lastChip = u"push button="_s + groupName(12);
    const auto firstChip = find(u"push button="_s + groupName(1));
    auto last = find(lastChip);
    ASSERT_TRUE(firstChip && last) << qPrintable(output);
    ASSERT_GT(last->right(), sheet->right()) << "twelve chips are wider than the sheet";
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/library-chips-e2e-before.png"_s);

    input.warpPointer(firstChip->center());
    OtherClient& client = input.client();
    ASSERT_TRUE(waitUntil([&] {
        xcb_test_fake_input(client.xcb(), XCB_BUTTON_PRESS, wheelDown, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(client.xcb(), XCB_BUTTON_RELEASE, wheelDown, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        client.sync();
        pump(60);
        last = find(lastChip);
        return last && last->right() <= sheet->right();
    }, 20000)) << qPrintable(output);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/library-chips-e2e-scrolled.png"_s);

    input.click(last->center());
    const auto save = find(u"push button=保存"_s);
    ASSERT_TRUE(save) << qPrintable(output);
    input.click(save->center());
    ASSERT_TRUE(waitUntil([&] {
        const GlobalLibrary stored = test::awaitTask(chipsStore().load());
        return !stored.savedActions.empty() && stored.savedActions[0].group() == groupName(12);
    }, 10000)) << qPrintable(program.log());
}
