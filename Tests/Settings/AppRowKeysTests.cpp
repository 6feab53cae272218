/*
 * Tests keyboard handling in the two application row lists: the profile picker, where a key picks
 * a row, and the excluded applications pane, where it flips the row's switch. Key events are sent
 * straight to a list or search field, so no test depends on which widget has the focus. In the
 * picker, keys sent to the search field also steer the list, apart from Space, which is typed. A
 * pane toggle runs from the list's request through the settings model to the store, so the tests
 * wait for the switch and the stored value instead of reading them at once.
 */
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Settings/PaneTestSupport.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace app_row_keys_tests {

// Two running applications with desktop entries and one without.
struct AppRowWorld {
    // The catalogs and icons are built from the members above them, so the fakes and the cache
    // have to stay first.
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, u"tessarune"_s, std::nullopt};

    // Starts no load itself; the tests spin until their view shows rows before they send keys.
    AppRowWorld() {
        index.scriptedEntries = {test::appEntry(u"mail"_s, u"Mail"_s), test::appEntry(u"editor"_s, u"Editor"_s)};
        windows.windows = {{1, 10, {}, {}}, {2, 11, {}, {}}, {3, 12, {}, {}}};
        index.applications = {{1, {u"mail"_s, std::nullopt}},
                              {2, {u"editor"_s, std::nullopt}},
                              {3, {std::nullopt, u"/opt/zeta/zeta"_s}}};
    }
};

// Space carries the text " " because a line edit inserts an event's text, not its key code. The
// other keys carry none. No release is sent, so the lists must act on the press.
void pressAppRowKey(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : QString());
    QApplication::sendEvent(target, &event);
}

} // namespace app_row_keys_tests

using namespace app_row_keys_tests;

TEST(AppRowKeys, ThePickersArrowsReachARowAndReturnPicksIt) {
    AppRowWorld world;
    RunningAppProfilePicker picker(world.running, world.installed, world.icons, {});
    picker.show();
    ASSERT_TRUE(test::spinUntil([&] { return picker.runningRows().size() == 3; }));
    QLineEdit* field = picker.searchField()->lineEdit();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker.list())->text(QAccessible::Name), u"プロファイルを作るアプリ"_s)
        << "a reader in the list knows what it lists";
    std::vector<QString> picks;
    // The signal also carries the name; Qt lets a receiver take fewer arguments.
    QObject::connect(&picker, &RunningAppProfilePicker::picked, [&](const QString& key) { picks.push_back(key); });

    pressAppRowKey(field, Qt::Key_Return);
    EXPECT_TRUE(picks.empty()) << "no row is current yet";
    // With no current row, the first Down lands on index 0 and the second on 1.
    pressAppRowKey(field, Qt::Key_Down);
    pressAppRowKey(field, Qt::Key_Down);
    EXPECT_EQ(picker.list()->currentKey(), picker.runningRows()[1].key);
    pressAppRowKey(field, Qt::Key_Space); // typed into the search, not a pick
    EXPECT_TRUE(picks.empty());
    // Clears the typed space, which rebuilds the rows. The current row must be kept by its key for
    // the Return below to pick the same application.
    picker.searchField()->setText(QString());
    pressAppRowKey(field, Qt::Key_Return);
    EXPECT_EQ(picks, std::vector<QString>{picker.runningRows()[1].key}) << "the current row survives the rebuild";
    picker.grab().save(test::artifactsDir() + u"/focus-ring-app-picker.png"_s);
}

TEST(AppRowKeys, TheExcludedPanesListFlipsTheCurrentRowsSwitch) {
    AppRowWorld world;
    GlobalSettingsViewModel settings(test::paneSettingsStore());
    ExcludedAppsPane pane(settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    // Keys sent while the list is disabled or still without rows would be lost, so both conditions
    // are awaited.
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->isEnabled() && !pane.shownSections().running.empty(); }));
    AppRowListView* list = pane.list();
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus) << "the list is a Tab stop";
    const QString zeta = u"exec:/opt/zeta/zeta"_s;
    pressAppRowKey(list, Qt::Key_Home);
    // Both installed applications are also running, so no further rows follow the running ones and
    // End stops on zeta.
    pressAppRowKey(list, Qt::Key_End);
    ASSERT_EQ(pane.shownSections().running.back().key, zeta);
    ASSERT_EQ(list->currentKey(), zeta);
    pressAppRowKey(list, Qt::Key_Space);
    // The switch is redrawn from the changed setting, not directly by the key press, hence the
    // wait.
    ASSERT_TRUE(test::spinUntil([&] { return test::listShowsOn(*list, zeta); }));
    EXPECT_EQ(settings.excludedBundleIDs(), std::vector<QString>{zeta});
    // The store is read afresh on each turn, because the write may land after the model has
    // already changed.
    ASSERT_TRUE(test::spinUntil([&] { return test::awaitTask(test::paneSettingsStore()->current()).excludedBundleIDs ==
                                              std::vector<QString>{zeta}; }));
    pane.grab().save(test::artifactsDir() + u"/focus-ring-excluded-apps.png"_s);
    // Return flips the same switch back. Waiting for the empty stored list also lets that write
    // finish before the test ends.
    pressAppRowKey(list, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return !test::listShowsOn(*list, zeta); }));
    EXPECT_TRUE(test::spinUntil([&] { return test::awaitTask(test::paneSettingsStore()->current()).excludedBundleIDs.empty(); }));
}

namespace app_row_keys_tests {

// repeat sets the event's auto-repeat flag, which is how the lists can tell a held key from
// separate presses.
void sendAppRowKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? u" "_s : QString(), repeat);
    QApplication::sendEvent(target, &event);
}

// A key held down: its press, then four of the server's repeats.
void holdAppRowKey(QWidget* target, int key) {
    // Five presses in total, the first without the repeat flag; no release follows.
    sendAppRowKey(target, key);
    for (int i = 0; i < 4; ++i) {
        sendAppRowKey(target, key, Qt::NoModifier, true);
    }
}

} // namespace app_row_keys_tests

// The lists' press rule: Space or Return held on a row of the excluded applications asks for one
// change, and with a modifier none; held in the profile picker's search or list, Return picks once,
// and with a modifier it picks nothing.
TEST(AppRowKeys, AHeldKeyActsOnceAndAModifiedOneNotAtAll) {
    AppRowWorld world;
    GlobalSettingsViewModel settings(test::paneSettingsStore());
    ExcludedAppsPane pane(settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->isEnabled() && !pane.shownSections().running.empty(); }));
    AppRowListView* list = pane.list();
    std::vector<std::pair<QString, bool>> asked;
    QObject::connect(list, &AppRowListView::toggleRequested, [&](const QString& key, bool on) { asked.emplace_back(key, on); });
    // Starting on the first row gives the modified Down and End below somewhere to go, so a wrong
    // move would show in currentKey().
    sendAppRowKey(list, Qt::Key_Home);
    const QString first = list->currentKey();
    ASSERT_FALSE(first.isEmpty());
    for (const auto& [key, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Space, Qt::ShiftModifier}, {Qt::Key_Return, Qt::ShiftModifier}, {Qt::Key_Return, Qt::ControlModifier},
             {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_End, Qt::ControlModifier}}) {
        sendAppRowKey(list, key, modifiers);
    }
    EXPECT_TRUE(asked.empty()) << "a modifier asks for nothing";
    EXPECT_EQ(list->currentKey(), first) << "nor moves";
    holdAppRowKey(list, Qt::Key_Space);
    // Five presses, one request. It asks for true because the row's switch was off.
    EXPECT_EQ(asked, (std::vector<std::pair<QString, bool>>{{first, true}}));
    // The next key has to start from a switch that already shows on, so that it asks for off.
    ASSERT_TRUE(test::spinUntil([&] { return test::listShowsOn(*list, first); }));
    holdAppRowKey(list, Qt::Key_Return);
    // Only the count is compared here; the emptied store below shows that the second request was
    // for off.
    EXPECT_EQ(asked.size(), 2U);
    ASSERT_TRUE(test::spinUntil([&] { return test::awaitTask(test::paneSettingsStore()->current()).excludedBundleIDs.empty(); }));

    RunningAppProfilePicker picker(world.running, world.installed, world.icons, {});
    picker.show();
    ASSERT_TRUE(test::spinUntil([&] { return picker.runningRows().size() == 3; }));
    std::vector<QString> picks;
    QObject::connect(&picker, &RunningAppProfilePicker::picked, [&](const QString& key) { picks.push_back(key); });
    QLineEdit* field = picker.searchField()->lineEdit();
    // Makes row 0 current first. Without a current row Return picks nothing anyway, and the
    // modifier checks would prove nothing.
    sendAppRowKey(field, Qt::Key_Down);
    sendAppRowKey(field, Qt::Key_Return, Qt::ShiftModifier);
    sendAppRowKey(picker.list(), Qt::Key_Return, Qt::ShiftModifier);
    sendAppRowKey(picker.list(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_TRUE(picks.empty());
    holdAppRowKey(field, Qt::Key_Return);
    // Sent to the list, since Space in the search field is typed. One pick from each hold gives
    // row 0 twice.
    holdAppRowKey(picker.list(), Qt::Key_Space);
    EXPECT_EQ(picks, (std::vector<QString>{picker.runningRows()[0].key, picker.runningRows()[0].key}));
}

// Page Down and Page Up move the keyboard's row by as many rows as the list shows, over the
// application rows only (never onto a header), to the last and the first at the ends; from the
// search field too.
TEST(AppRowKeys, ThePageKeysMoveTheRowByAPage) {
    test::RunningAppsFixture world;
    std::vector<DesktopEntry> entries;
    // The number is padded to two digits, as in app07 and "App 07", so that name order equals
    // number order; unpadded, "App 10" would sort before "App 2".
    for (int i = 0; i < 40; ++i) {
        entries.push_back(test::appEntry(QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0')),
                                         QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    world.index.scriptedEntries = entries;
    world.installed.refresh();
    RunningAppProfilePicker picker(world.running, world.installed, world.icons, {});
    picker.show();
    picker.searchField()->setText(u"App"_s); // the installed ones, under their header
    ASSERT_TRUE(test::spinUntil([&] { return picker.installedRows().size() == 40; }));
    AppRowListView* list = picker.list();
    // Row 0 is the header, so row 1 supplies the height of an application row. The integer
    // division drops a partly visible row: 400 / 44 would give 9.
    const int shown = list->viewport()->height() / list->rowRect(1).height();
    // A page must be more than a step or two and less than the whole list, or the checks below
    // could not tell paging from other moves.
    ASSERT_GT(shown, 2);
    ASSERT_LT(shown, 40);
    // Index of the current row among the installed rows, without the header. If no row is current,
    // find_if returns the end and the result is 40.
    const auto position = [&] {
        const QString key = list->currentKey();
        const auto& rows = picker.installedRows();
        return int(std::find_if(rows.begin(), rows.end(), [&](const AppRowItem& r) { return r.key == key; }) - rows.begin());
    };
    sendAppRowKey(list, Qt::Key_PageDown);
    EXPECT_EQ(position(), 0) << "from no row, the first";
    sendAppRowKey(list, Qt::Key_PageDown);
    // Two page sizes are accepted: as many rows as are shown, or one fewer. The size found is kept
    // in page for the exact checks that follow.
    EXPECT_GE(position(), shown - 1);
    EXPECT_LE(position(), shown);
    const int page = position();
    sendAppRowKey(picker.searchField()->lineEdit(), Qt::Key_PageDown);
    // The search field continues from the list's row, so two pages add up. This needs 2 * page to
    // be at most 39, the last index.
    EXPECT_EQ(position(), 2 * page);
    EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(list->currentRow()))) << "scrolled into view";
    sendAppRowKey(list, Qt::Key_PageUp);
    EXPECT_EQ(position(), page);
    // Sent as repeats: unlike picks and toggles, paging goes on while the key is held. From index
    // page, twelve pages reach 13 * page, which is 39 or more for pages of at least 3, and the
    // move stops at 39.
    for (int i = 0; i < 12; ++i) {
        sendAppRowKey(list, Qt::Key_PageDown, Qt::NoModifier, true);
    }
    EXPECT_EQ(position(), 39);
    // From 39, twelve pages of 4 rows or more are enough to reach the top.
    for (int i = 0; i < 12; ++i) {
        sendAppRowKey(list, Qt::Key_PageUp);
    }
    EXPECT_EQ(position(), 0) << "the first, not its header";
    // The header sits above the first application, so this rules out that the last Page Up went
    // one row too far.
    EXPECT_TRUE(list->rowModel()->isApp(list->currentRow()));
}
