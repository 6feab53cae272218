#include "DesignSystem/Components/SearchField.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Settings/PaneTestSupport.hpp"
#include "Support/ShownAnnouncement.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace excluded_list_focus {

// Four running applications, so that the list has several rows and switches.
struct ExcludedListWorld : test::RunningAppsFixture {
    GlobalSettingsViewModel settings{test::paneSettingsStore()};

    ExcludedListWorld() {
        for (const QString& id : {u"mail"_s, u"editor"_s, u"player"_s, u"notes"_s}) {
            addRunning(id, id.toUpper());
        }
    }
};

void pressExcludedListKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? u" "_s : QString());
    QApplication::sendEvent(target, &event);
}

} // namespace excluded_list_focus

using namespace excluded_list_focus;

// The rows are one Tab stop, a list named for readers: Tab from the search passes the reload button
// and lands on the list (on a row), Space flips that row's switch, Tab leaves, and no switch takes the
// focus on its own.
TEST(ExcludedAppsListFocus, TheRowsAreOneNamedListAndOneTabStop) {
    ExcludedListWorld world;
    ExcludedAppsPane pane(world.settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->isEnabled() && pane.shownSections().running.size() == 4; }));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane.list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), u"除外するアプリ"_s);

    QLineEdit* field = pane.searchField()->lineEdit();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::spinUntil([&] { return field->hasFocus(); }));
    std::vector<QWidget*> stops;
    for (int step = 0; step < 12 && (stops.empty() || stops.back() != field); ++step) {
        QWidget* before = QApplication::focusWidget();
        pressExcludedListKey(Qt::Key_Tab);
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() != before; })) << "step " << step;
        stops.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(stops, (std::vector<QWidget*>{pane.reloadButton(), pane.list(), field}))
        << "the reload button and the list are the pane's other stops";

    pressExcludedListKey(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->hasFocus(); }));
    const QString first = pane.shownSections().running.front().key;
    EXPECT_EQ(pane.list()->currentKey(), first) << "entering the list puts the keys on its first row";
    pressExcludedListKey(Qt::Key_Down);
    const QString second = pane.shownSections().running[1].key;
    ASSERT_EQ(pane.list()->currentKey(), second);
    pressExcludedListKey(Qt::Key_Space);
    ASSERT_TRUE(test::spinUntil([&] { return test::listShowsOn(*pane.list(), second); }));
    EXPECT_EQ(world.settings.excludedBundleIDs(), std::vector<QString>{second});
    EXPECT_TRUE(pane.list()->hasFocus()) << "the focus stays on the list";
}

// Other excluded applications let go of by the keys leave the list: the keys go to the row that took
// its place (the one before it for the last), a reader is told of each, and once no row is left the
// list is heard with its empty text.
TEST(ExcludedAppsListFocus, ARowLetGoOfByTheKeysHandsThemToItsNeighbour) {
    test::awaitTask(test::paneSettingsStore()->update(
        [](GlobalSettings& s) { s.excludedBundleIDs = {u"gone.one"_s, u"gone.two"_s, u"gone.three"_s}; }));
    test::RunningAppsFixture world; // nothing runs
    GlobalSettingsViewModel settings{test::paneSettingsStore()};
    ExcludedAppsPane pane(settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->isEnabled() && pane.shownSections().otherExcluded.size() == 3; }));
    pane.list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->hasFocus(); }));
    const auto nameOf = [&](const QString& key) {
        for (const AppRowItem& item : pane.shownSections().otherExcluded) {
            if (item.key == key) {
                return item.name;
            }
        }
        return QString();
    };
    struct Case {
        const char* what;
        std::vector<int> keys; // to the row
        QString letGo;
        QString keysOn;
    };
    const Case cases[] = {
        {"the next row takes its place", {}, u"gone.one"_s, u"gone.two"_s},
        {"the last one: the one before it", {Qt::Key_End}, u"gone.three"_s, u"gone.two"_s},
        {"none left", {}, u"gone.two"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int key : c.keys) {
            pressExcludedListKey(key);
        }
        ASSERT_EQ(pane.list()->currentKey(), c.letGo);
        const QString name = nameOf(c.letGo);
        pressExcludedListKey(Qt::Key_Space);
        ASSERT_TRUE(test::spinUntil([&] { return pane.list()->rowModel()->rowOf(c.letGo) < 0; }));
        EXPECT_EQ(pane.list()->currentKey(), c.keysOn);
        EXPECT_TRUE(test::announcedSoon(&pane, u"「%1」は除外しません"_s.arg(name)));
    }
    EXPECT_TRUE(pane.list()->hasFocus());
    EXPECT_EQ(pane.list()->accessibleDescription(), u"開いているアプリがありません"_s);
    EXPECT_TRUE(settings.excludedBundleIDs().empty());
}
