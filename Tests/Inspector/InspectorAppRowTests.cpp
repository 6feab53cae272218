#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppBundleIcon.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace tessarune;

namespace inspector_app_row_tests {

QUuid rowTestID(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0002-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// One inspector over an application index without entries (nothing is installed).
struct AppRowHost {
    FakeDesktopAppIndex apps;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    FakeKeyboardCapture keyboard;
    KeyRecordingHub hub{&keyboard, nullptr};
    std::unique_ptr<ItemInspector> inspector;
    Menu menu{rowTestID(10), rowTestID(1), QStringLiteral("作業メニュー")};

    AppRowHost() {
        InspectorServices services;
        services.clock = std::make_shared<test::ManualAppClock>();
        services.apps = &apps;
        services.appIcons = &icons;
        services.recording = &hub;
        inspector = std::make_unique<ItemInspector>(services);
        inspector->resize(ItemInspector::columnWidth, 700);
        inspector->show();
    }
    void open(Action action) {
        const MenuItem item(rowTestID(100), QStringLiteral("項目"), QStringLiteral("star"), std::move(action), 0);
        menu.items = {item};
        inspector->setItem(menu, InspectorEditor::fixedMenus({menu}), item, [](const QUuid&, const MenuItemEdit&) {});
        test::drainEvents();
    }
    ActionValueEditor& value() const { return *inspector->panel()->valueEditor(); }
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
    EXPECT_EQ(qAlpha(tile.pixel(tile.width() / 2, 2)), 255) << "the tile fills its square";
    host.inspector->grab().save(test::artifactsDir() + QStringLiteral("/inspector-app-not-installed.png"));

    // Another application picked in the same editor: the tile follows it; none while nothing is chosen.
    host.inspector->editor()->setApp(QStringLiteral("org.example.Other"), QStringLiteral("Other"));
    test::drainEvents();
    EXPECT_EQ(icon->bundleID(), QStringLiteral("org.example.Other"));
    host.inspector->editor()->setApp(QString(), QString());
    test::drainEvents();
    EXPECT_FALSE(icon->isVisible());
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
        EXPECT_EQ(host.value().shownMessages(), QStringList{c.hint});
    }
}

// The inspector's recorder keeps its own large combination; only the library sheet's differs.
TEST(InspectorAppRow, TheInspectorsRecorderKeepsItsCombinationFont) {
    AppRowHost host;
    host.open(Action::keystroke(KeyCombo(8, 0x100000)));
    auto* recorder = host.value().findChild<KeyRecorderView*>();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->comboFont(), Typography::font(15, QFont::DemiBold, Typography::Design::monospaced));
}
