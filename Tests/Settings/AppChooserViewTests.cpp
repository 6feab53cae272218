/*
 * Checks the picker that lists running applications, adding installed ones during a search, and
 * its reload button, against fake windows and a fake application index. A shared world scripts
 * both fakes and waits for the installed catalog before a test body goes on. The tests then click,
 * type or change the fakes, and read back row keys, picks and the viewer count. That count ties
 * the picker to the running catalog: showing the picker raises it, and hiding or destroying the
 * picker brings it back to zero.
 */
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// A negative x, as in the default point, selects the widget's centre, so a caller's own point
// needs an x of 0 or more.
void click(QWidget* widget, QPointF at = QPointF(-1, -1)) {
    test::clickAt(widget, at.x() < 0 ? QRectF(widget->rect()).center() : at);
}


using test::rowKeys;

// Three running applications (one without a desktop entry) and four installed ones.
struct PickerWorld {
    // Declaration order matters: icons is built from cache, and the catalogs from windows and
    // index, so those come first and, as members are destroyed in reverse, go last.
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, u"tessarune"_s, std::nullopt};

    PickerWorld() {
        index.scriptedEntries = {test::appEntry(u"mail"_s, u"Mail"_s), test::appEntry(u"editor"_s, u"Editor"_s),
                                 test::appEntry(u"notes"_s, u"Notes"_s), test::appEntry(u"tessarune"_s, u"Tessarune"_s)};
        // A window's first number is its key in applications. Window 3 maps to a path instead of a
        // desktop id, so its row key becomes exec:/opt/zeta/zeta.
        windows.windows = {{1, 10, {}, {}}, {2, 11, {}, {}}, {3, 12, {}, {}}};
        index.applications = {{1, {u"mail"_s, std::nullopt}},
                              {2, {u"editor"_s, std::nullopt}},
                              {3, {std::nullopt, u"/opt/zeta/zeta"_s}}};
        installed.loadIfNeeded();
        // The load may finish later than the call that starts it, and the search test needs the
        // installed names.
        test::spinUntil([this] { return installed.didLoad(); });
    }
};

} // namespace

TEST(AppChooserControls, ReloadTurnsOnEveryClick) {
    AppChooserReloadButton reload;
    int reloads = 0;
    QObject::connect(&reload, &AppChooserReloadButton::reloadRequested, [&reloads] { ++reloads; });
    click(&reload);
    click(&reload);
    EXPECT_EQ(reloads, 2);
    // The turns add up, 2 * 360 = 720, rather than wrapping back to 0.
    EXPECT_EQ(reload.spin(), 720);
    EXPECT_EQ(reload.objectName(), u"settings.appChooser.reload"_s);
    EXPECT_EQ(reload.toolTip(), u"一覧を更新"_s);
}

TEST(RunningAppProfilePicker, ListsRunningApplicationsAndInstalledOnesForASearch) {
    PickerWorld world;
    // Held by pointer so that reset() can destroy the picker further down while it is still shown.
    auto picker = std::make_unique<RunningAppProfilePicker>(world.running, world.installed, world.icons,
                                                            QStringList{u"editor"_s});
    picker->show();
    EXPECT_EQ(world.running.viewers(), 1);
    // Rows are ordered by name; the windows were scripted as mail, editor, zeta.
    EXPECT_EQ(rowKeys(picker->runningRows()), (QStringList{u"editor"_s, u"mail"_s, u"exec:/opt/zeta/zeta"_s}));
    EXPECT_TRUE(picker->installedRows().empty());
    EXPECT_LT(picker->list()->rowModel()->headerRow(u"すべてのアプリ"_s), 0);
    ASSERT_GE(picker->list()->rowModel()->rowOf(u"editor"_s), 0);
    EXPECT_TRUE(test::listShowsOn(*picker->list(), u"editor"_s)); // "追加済み"
    EXPECT_FALSE(test::listShowsOn(*picker->list(), u"mail"_s));

    std::vector<std::pair<QString, QString>> picks;
    QObject::connect(picker.get(), &RunningAppProfilePicker::picked,
                     [&picks](const QString& key, const QString& name) { picks.emplace_back(key, name); });
    // The row marked as added still reports a pick; the mark does not disable it.
    click(picker->list()->viewport(), test::listClickPoint(*picker->list(), u"editor"_s));
    click(picker->list()->viewport(), test::listClickPoint(*picker->list(), u"exec:/opt/zeta/zeta"_s));
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0], std::make_pair(u"editor"_s, u"Editor"_s));
    // Without a desktop entry, the name is the last part of the path.
    EXPECT_EQ(picks[1], std::make_pair(u"exec:/opt/zeta/zeta"_s, u"zeta"_s));

    // A search: running matches first, then installed ones that are not running (this program too).
    picker->searchField()->setText(u"e"_s);
    // Mail has no "e" and drops out. Editor matches in both catalogs but is running, so the
    // installed rows leave it out.
    EXPECT_EQ(rowKeys(picker->runningRows()), (QStringList{u"editor"_s, u"exec:/opt/zeta/zeta"_s}));
    EXPECT_EQ(rowKeys(picker->installedRows()), (QStringList{u"notes"_s, u"tessarune"_s}));
    EXPECT_GE(picker->list()->rowModel()->headerRow(u"すべてのアプリ"_s), 0);

    picker->searchField()->setText(u" qq "_s);
    EXPECT_FALSE(picker->emptyLabel()->isHidden());
    // The message quotes the text as typed, with its spaces.
    EXPECT_EQ(picker->emptyLabel()->text(), u"「 qq 」に一致するアプリがありません"_s);

    // A quit shows at once; hiding stops following, closing for good too.
    picker->searchField()->setText(QString());
    // Removes window 3, the one behind zeta. The rows are compared without spinning, so the
    // announcement has to update them synchronously.
    world.windows.windows.pop_back();
    world.windows.announceClientListChange();
    EXPECT_EQ(rowKeys(picker->runningRows()), (QStringList{u"editor"_s, u"mail"_s}));
    picker->hide();
    EXPECT_EQ(world.running.viewers(), 0);
    EXPECT_FALSE(static_cast<bool>(world.windows.clientListObserver));
    picker->show();
    picker.reset();
    EXPECT_EQ(world.running.viewers(), 0);

    // With no viewer left the catalog follows nothing, so the cleared windows are read by an
    // explicit refresh.
    world.windows.windows.clear();
    world.running.refresh();
    RunningAppProfilePicker empty(world.running, world.installed, world.icons, {});
    empty.show();
    EXPECT_EQ(empty.emptyLabel()->text(), u"開いているアプリがありません"_s);
}

TEST(RunningAppProfilePicker, ReloadEnumeratesAgainAndRescans) {
    PickerWorld world;
    RunningAppProfilePicker picker(world.running, world.installed, world.icons, {});
    picker.show();
    // Taken after show(), so that readings made while opening do not count towards the click.
    const int readings = world.index.freshReadings;
    // Changed without an announcement, so the shorter list can be put down to the reload.
    world.windows.windows.pop_back();
    click(picker.reloadButton());
    EXPECT_EQ(rowKeys(picker.runningRows()), (QStringList{u"editor"_s, u"mail"_s}));
    EXPECT_EQ(world.index.freshReadings, readings + 1);
}
