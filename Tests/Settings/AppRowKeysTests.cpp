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
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, u"tessarune"_s, std::nullopt};

    AppRowWorld() {
        index.scriptedEntries = {test::appEntry(u"mail"_s, u"Mail"_s), test::appEntry(u"editor"_s, u"Editor"_s)};
        windows.windows = {{1, 10, {}, {}}, {2, 11, {}, {}}, {3, 12, {}, {}}};
        index.applications = {{1, {u"mail"_s, std::nullopt}},
                              {2, {u"editor"_s, std::nullopt}},
                              {3, {std::nullopt, u"/opt/zeta/zeta"_s}}};
    }
};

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
    QObject::connect(&picker, &RunningAppProfilePicker::picked, [&](const QString& key) { picks.push_back(key); });

    pressAppRowKey(field, Qt::Key_Return);
    EXPECT_TRUE(picks.empty()) << "no row is current yet";
    pressAppRowKey(field, Qt::Key_Down);
    pressAppRowKey(field, Qt::Key_Down);
    EXPECT_EQ(picker.list()->currentKey(), picker.runningRows()[1].key);
    pressAppRowKey(field, Qt::Key_Space); // typed into the search, not a pick
    EXPECT_TRUE(picks.empty());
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
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->isEnabled() && !pane.shownSections().running.empty(); }));
    AppRowListView* list = pane.list();
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus) << "the list is a Tab stop";
    const QString zeta = u"exec:/opt/zeta/zeta"_s;
    pressAppRowKey(list, Qt::Key_Home);
    pressAppRowKey(list, Qt::Key_End);
    ASSERT_EQ(pane.shownSections().running.back().key, zeta);
    ASSERT_EQ(list->currentKey(), zeta);
    pressAppRowKey(list, Qt::Key_Space);
    ASSERT_TRUE(test::spinUntil([&] { return test::listShowsOn(*list, zeta); }));
    EXPECT_EQ(settings.excludedBundleIDs(), std::vector<QString>{zeta});
    ASSERT_TRUE(test::spinUntil([&] { return test::awaitTask(test::paneSettingsStore()->current()).excludedBundleIDs ==
                                              std::vector<QString>{zeta}; }));
    pane.grab().save(test::artifactsDir() + u"/focus-ring-excluded-apps.png"_s);
    pressAppRowKey(list, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return !test::listShowsOn(*list, zeta); }));
    EXPECT_TRUE(test::spinUntil([&] { return test::awaitTask(test::paneSettingsStore()->current()).excludedBundleIDs.empty(); }));
}
