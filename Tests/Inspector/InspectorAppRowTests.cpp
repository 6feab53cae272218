/*
 * Checks what the inspector shows for stored applications, shortcut actions and key combinations,
 * using a fake application index and a fake keyboard. Each test builds an AppRowHost, scripts
 * index entries if it needs them, and calls open, which wraps the action in a one-item menu and
 * hands it to the inspector. The tests then read child widgets, and some go on to change the
 * application through the editor or to open a popover. Events are drained after each such step,
 * before the widgets are read again.
 */
#include "Data/Stores/GlobalLibraryController.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppBundleIcon.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Pickers/ActionLibraryButton.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace tessarune;

namespace inspector_app_row_tests {

// Pads the number with zeros to the twelve digits of the last group, so 100 gives
// 00000000-0000-0000-0002-000000000100. Different small numbers give different, repeatable ids.
QUuid rowTestID(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0002-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// One inspector over an application index without entries (nothing is installed unless a test
// scripts entries before opening).
struct AppRowHost {
    // Keep the order of these members: the catalog is built from the index, the icon loader from
    // the cache and the hub from the keyboard, so each must come after what it uses.
    FakeDesktopAppIndex apps;
    AppCatalog catalog{apps};
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    FakeKeyboardCapture keyboard;
    KeyRecordingHub hub{&keyboard, nullptr};
    std::unique_ptr<ItemInspector> inspector;
    Menu menu{rowTestID(10), rowTestID(1), QStringLiteral("作業メニュー")};

    std::unique_ptr<GlobalLibraryController> library;

    // The services carry plain pointers to the host's own members, so the host must stay in place
    // while its inspector lives. Without an argument the library is empty.
    explicit AppRowHost(const GlobalLibrary& saved = {}) {
        InspectorServices services;
        library = GlobalLibraryController::preview(saved);
        services.library = library.get();
        services.clock = std::make_shared<test::ManualAppClock>();
        services.apps = &apps;
        services.appIcons = &icons;
        services.appCatalog = &catalog;
        services.recording = &hub;
        inspector = std::make_unique<ItemInspector>(services);
        inspector->resize(ItemInspector::columnWidth, 700);
        // Needed by the tests that ask isVisible(), which is false for the children of a window
        // that was never shown.
        inspector->show();
    }
    // Replaces the menu's items with this single one, and its callback drops commits. Tests that
    // need to see a change read the widgets or the editor's draft instead.
    void open(Action action) {
        const MenuItem item(rowTestID(100), QStringLiteral("項目"), QStringLiteral("star"), std::move(action), 0);
        menu.items = {item};
        inspector->setItem(menu, InspectorEditor::fixedMenus({menu}), item, [](const QUuid&, const MenuItemEdit&) {});
        test::drainEvents();
    }
    // Dereferences the panel and its editor unchecked, so call it after open.
    ActionValueEditor& value() const { return *inspector->panel()->valueEditor(); }
    // The texts the application field shows.
    QStringList shownTexts() const {
        // Collects accessible names, not the labels' own text, and skips labels that are hidden or
        // have no such name. Order and repeats are kept, because callers compare the whole list.
        QStringList texts;
        for (const QLabel* label : value().findChildren<QLabel*>()) {
            if (label->isVisible() && !label->accessibleName().isEmpty()) {
                texts << label->accessibleName();
            }
        }
        return texts;
    }
};

} // namespace inspector_app_row_tests

using namespace inspector_app_row_tests;

// An application that is not installed keeps a recognisable face: its initials tile, drawn opaque,
// not a stand-in symbol.
TEST(InspectorAppRow, AnAppThatIsNotInstalledShowsItsInitialsTile) {
    AppRowHost host;
    host.open(Action::appLaunch(QStringLiteral("org.example.Gone")));
    auto* icon = host.value().findChild<AppBundleIcon*>(A11y::inspector::appLaunchIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->bundleID(), QStringLiteral("org.example.Gone"));
    EXPECT_EQ(icon->size(), QSize(22, 22));
    const QImage tile = icon->grab().toImage();
    // Samples the middle of the top edge, two pixels down. A symbol drawn on a clear ground would
    // most likely leave this spot transparent, while a filled tile covers it.
    EXPECT_EQ(qAlpha(tile.pixel(tile.width() / 2, 2)), 255) << "the tile fills its square";
    host.inspector->grab().save(test::artifactsDir() + QStringLiteral("/inspector-app-not-installed.png"));

    // Another application picked in the same editor: the tile follows it; none while nothing is chosen.
    host.inspector->editor()->setApp(QStringLiteral("org.example.Other"), QStringLiteral("Other"));
    test::drainEvents();
    // The pointer found before the change is used again, so the editor must update the same icon
    // widget instead of building a new one.
    EXPECT_EQ(icon->bundleID(), QStringLiteral("org.example.Other"));
    host.inspector->editor()->setApp(QString(), QString());
    test::drainEvents();
    // With an empty id the icon is hidden, not deleted, so the pointer can still be asked.
    EXPECT_FALSE(icon->isVisible());
}

// The other platform's ids that starter items store show the application that stands in for them
// here: its name, icon and desktop id; the chooser opens on it. Where nothing stands in, what the
// id is, without the id.
TEST(InspectorAppRow, AStoredIdOfTheOtherPlatformShowsTheDesktopsApplication) {
    struct Case {
        QString stored;
        QStringList texts; // name, then id
        QString iconID;
        // Set where the chooser should open with an application selected. The loop reads only
        // whether it holds a value.
        std::optional<QString> highlighted;
    };
    const Case cases[] = {
        {QStringLiteral("com.apple.Safari"), {QStringLiteral("Firefox ESR"), QStringLiteral("firefox-esr")},
         QStringLiteral("firefox-esr"), QStringLiteral("firefox-esr")},
        {QStringLiteral("firefox-esr"), {QStringLiteral("Firefox ESR"), QStringLiteral("firefox-esr")},
         QStringLiteral("firefox-esr"), QStringLiteral("firefox-esr")},
        {QStringLiteral("com.apple.finder"), {QStringLiteral("ファイル")}, QStringLiteral("com.apple.finder"), std::nullopt},
        {QStringLiteral("org.example.Gone"), {QStringLiteral("org.example.Gone"), QStringLiteral("org.example.Gone")},
         QStringLiteral("org.example.Gone"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // A new host for each row lets the index be scripted before open and leaves no popover
        // from the row before.
        AppRowHost host;
        DesktopEntry firefox;
        firefox.id = QStringLiteral("firefox-esr");
        firefox.name = QStringLiteral("Firefox ESR");
        firefox.icon = QStringLiteral("firefox-esr");
        host.apps.scriptedEntries = {firefox};
        host.apps.standIns = {{QStringLiteral("com.apple.Safari"), QStringLiteral("firefox-esr")}};
        host.open(Action::appLaunch(c.stored));
        EXPECT_EQ(host.shownTexts(), c.texts);
        auto* icon = host.value().findChild<AppBundleIcon*>(A11y::inspector::appLaunchIcon);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->bundleID(), c.iconID);

        qobject_cast<QAbstractButton*>(host.value().appButton())->click();
        test::drainEvents();
        ASSERT_NE(host.value().appPopover(), nullptr);
        auto* grid = host.value().appPopover()->findChild<AppPickerGrid*>();
        ASSERT_NE(grid, nullptr);
        // Waits until the grid lists the one scripted application; only then is there an element 0
        // to look at.
        ASSERT_TRUE(test::spinUntil([&] { return grid->visibleApps().size() == 1; }));
        // Element 0 is Firefox, so it must be selected for the first two rows and unselected for
        // the last two.
        EXPECT_EQ(grid->grid()->paintedElement(0).selected, c.highlighted.has_value());
        EXPECT_EQ(host.value().draft().appBundleID, c.stored) << "the stored id stays until another is picked";
        if (c.stored == QStringLiteral("com.apple.Safari")) {
            host.inspector->grab().save(test::artifactsDir() + QStringLiteral("/inspector-app-stand-in.png"));
        }
    }
}

// The Shortcut kinds cannot run here: a stored one says so instead of promising a run.
TEST(InspectorAppRow, StoredShortcutKindsSayTheyCannotRunHere) {
    const struct {
        Action action;
        QString hint;
    } cases[] = {
        {Action::runShortcut(QStringLiteral("Backup"), false), QStringLiteral("この環境ではショートカットを実行できません")},
        {Action::openShortcutFolder(QStringLiteral("仕事")), QStringLiteral("この環境ではショートカットのフォルダを開けません")},
    };
    for (const auto& c : cases) {
        AppRowHost host;
        host.open(c.action);
        // Compares the whole list, so the hint must be the only message shown.
        EXPECT_EQ(host.value().shownMessages(), QStringList{c.hint});
    }
}

// The inspector's recorder keeps its own large combination; only the library sheet's differs.
TEST(InspectorAppRow, TheInspectorsRecorderKeepsItsCombinationFont) {
    AppRowHost host;
    host.open(Action::keystroke(KeyCombo(8, 0x100000)));
    auto* recorder = host.value().findChild<KeyRecorderView*>();
    ASSERT_NE(recorder, nullptr);
    // Compares complete fonts, so a change of size, weight or design in the recorder fails here.
    EXPECT_EQ(recorder->comboFont(), Typography::font(15, QFont::DemiBold, Typography::Design::monospaced));
}

// The application a reader meets in the inspector is named, not identified: the chooser button, which
// reads "選択…" before and after a pick, says which application it chose, and the library list names
// a saved application as the library pane does.
TEST(InspectorAppRow, AReaderHearsTheApplicationsNameOnTheChooserAndInTheLibraryList) {
    GlobalLibrary saved;
    // The saved action holds only the desktop id, so a name read out later must come from the
    // application index.
    saved.savedActions = {SavedAction(rowTestID(50), QStringLiteral("画像"), Action::appLaunch(QStringLiteral("display-im6.q16")))};
    AppRowHost host(saved);
    DesktopEntry viewer;
    viewer.id = QStringLiteral("display-im6.q16");
    viewer.name = QStringLiteral("ImageMagick");
    // Scripted after the host is built but before open, which is early enough for the inspector to
    // find the name.
    host.apps.scriptedEntries = {viewer};
    // An empty id means that nothing is chosen yet, so the button's accessible name is its visible
    // text alone.
    host.open(Action::appLaunch(QString()));
    auto* pick = host.value().findChild<QAbstractButton*>(A11y::inspector::appLaunchPick);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->accessibleName(), QStringLiteral("選択…"));
    host.inspector->editor()->setApp(QStringLiteral("display-im6.q16"), QStringLiteral("ImageMagick"));
    test::drainEvents();
    EXPECT_EQ(pick->text(), QStringLiteral("選択…"));
    // The pick adds the name after the button's text for a reader, while the visible text stays as
    // it was.
    EXPECT_EQ(pick->accessibleName(), QStringLiteral("選択…、ImageMagick"));

    host.inspector->panel()->libraryButton()->click();
    test::drainEvents();
    ASSERT_NE(host.inspector->panel()->libraryPopover(), nullptr);
    auto* list = host.inspector->panel()->libraryPopover()->findChild<SavedPickList*>();
    ASSERT_NE(list, nullptr);
    // The only saved action is in row 0. Its accessible text joins the action's name, its kind and
    // the application's name; ImageMagick in last place shows that the id was looked up.
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("画像、アプリ起動、ImageMagick"));
}
