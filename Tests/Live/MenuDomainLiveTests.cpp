/*
 * A site typed with real keys into a browser menu's domain field is followed from the keyboard to
 * the store and back to the preview below the field. A commit passes through the menu's operations
 * to the controller, whose change signal makes the host create, update or remove the preview. The
 * seeded profile already has a second menu on the same site, so the one test can go from no domain
 * to a conflict and, by clearing the field, back to none.
 */
#include "LiveSupport.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Features/Settings/MenuEditor/MenuItemOperations.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/PlainMenuClipboard.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace menu_domain_live_tests {

QUuid did(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0027-%1").arg(n, 12, 10, QLatin1Char('0'))); }

QString shot(const char* name) {
    return test::artifactsDir() + QStringLiteral("/menu-domain-live-") + QString::fromLatin1(name) + QStringLiteral(".png");
}

// Mac key codes of what the test types: "www.youtube.com/x".
using namespace test::macKeys;

// The site block of one menu of a browser profile, as the detail column shows it: the field commits
// through the menu's operations, and the preview follows the stored domain.
struct LiveHost {
    std::shared_ptr<MenuStore> store = MenuStore::inMemory();
    MenusController menus;
    MenuSelection selection;
    test::PlainMenuClipboard clipboard;
    std::unique_ptr<MenuItemOperations> operations;
    // Declared after the controller and the operations, so it is destroyed first; the field inside
    // it holds a callback that uses the operations.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    MenuDomainField* field = nullptr;
    MenuSiteRoutingPreview* preview = nullptr;

    LiveHost() {
        menus.setup(store);
        const Profile browser(did(1), QStringLiteral("Chrome"), QStringLiteral("google-chrome"), std::nullopt,
                              {did(10), did(11), did(12)}, did(12));
        // The profile and menus are written straight to the store, so the controller knows nothing
        // of them until load runs. The operations and the field are built only after that.
        test::awaitTask(store->addProfiles({browser}));
        // Menu 10 starts without a domain and is the one edited; menu 11 already holds the site
        // that the test will type.
        test::awaitTask(store->addMenus({Menu(did(10), did(1), QStringLiteral("動画")),
                                         Menu(did(11), did(1), QStringLiteral("動画の別案"), MenuType::pie, std::nullopt, {},
                                              {}, QStringLiteral("https://www.youtube.com/")),
                                         Menu(did(12), did(1), QStringLiteral("メイン"))}));
        test::awaitTask(menus.load());
        operations = std::make_unique<MenuItemOperations>(menus, did(10), selection, clipboard);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        field = new MenuDomainField(stored().urlDomain, QStringLiteral("google-chrome"),
                                    [this](std::optional<QString> domain) { operations->setDomain(std::move(domain)); });
        layout->addWidget(field);
        layout->addStretch(1);
        // With the window as context object, the connection ends when the window is destroyed, and
        // a late change cannot reach a deleted layout.
        QObject::connect(&menus, &MenusController::menusChanged, window.get(), [this] { showPreview(); });
        window->setFixedWidth(560);
        window->resize(560, 360);
        window->show();
    }
    void showPreview() {
        // The controller must still hold menu 10, as the result is dereferenced unchecked.
        const std::optional<DomainRouting::Preview> now = MenuSiteRoutingPreview::previewFor(menus, *menus.menu(did(10)));
        if (!now) {
            // exchange clears the member along with the delete, so no dangling pointer remains. If
            // there was no preview, deleting null does nothing.
            delete std::exchange(preview, nullptr);
            return;
        }
        if (!preview) {
            preview = new MenuSiteRoutingPreview(*now);
            // Index 1 lies between the field at 0 and the stretch, which is pushed down and keeps
            // both at the top.
            static_cast<QVBoxLayout*>(window->layout())->insertWidget(1, preview);
        }
        preview->setPreview(*now);
    }
    Menu stored() const { return *test::awaitTask(store->menu(did(10))); }
    // Finds a widget by object name and type, and gives null if none matches.
    template <class W>
    W* child(const char* name) const {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
};

void type(LiveInput& input, std::initializer_list<std::uint16_t> macKeys) {
    for (const std::uint16_t key : macKeys) {
        // Each key is a chord of its own with no modifier, so only unshifted characters can be
        // typed. The code must exist in the key map, since its result is dereferenced directly.
        input.chord({*KeyCodeMap::xKeycode(key)});
    }
}

// The tests stay inside the namespace: a using-directive would leak its names into the other
// files of a unity batch.
TEST(MenuDomainLiveTest, TypedSiteIsStoredThePreviewWarnsAndNoReadIsOffered) {
    LiveHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    auto* edit = host.child<QLineEdit>("settings.menuDomain.field");
    input.click(edit);
    type(input, {macW, macW, macW, macPeriod, macY, macO, macU, macT, macU, macB, macE, macPeriod, macC, macO, macM,
                 macSlash, macX});
    ASSERT_EQ(edit->text(), QStringLiteral("www.youtube.com/x"));
    EXPECT_FALSE(host.stored().urlDomain) << "typing stores nothing";
    type(input, {macReturn});
    ASSERT_TRUE(waitUntil([&] { return host.stored().urlDomain == QStringLiteral("youtube.com"); }));
    EXPECT_EQ(edit->text(), QStringLiteral("youtube.com"));
    ASSERT_TRUE(host.preview);
    // A widget added to the layout of a visible window is shown only when later events are
    // handled, so it may exist before it is visible.
    ASSERT_TRUE(waitUntil([&] { return host.preview->isVisible(); }));
    EXPECT_TRUE(host.preview->preview().conflict);
    EXPECT_EQ(host.preview->preview().siteMenuName, QStringLiteral("動画")) << "the first of the profile's menus";
    EXPECT_TRUE(screenshotTo(*host.window, menu_domain_live_tests::shot("conflict")));

    // No browser can be read on this desktop: no read is offered, the block and the preview say so.
    EXPECT_FALSE(host.child<QAbstractButton>("settings.menuDomain.read")->isVisible());
    EXPECT_TRUE(host.child<QLabel>("settings.menuDomain.explanation")->text().contains(QStringLiteral("読めません")));
    EXPECT_TRUE(host.child<QLabel>("settings.menuDomain.preview.manual")->isVisible());
    EXPECT_TRUE(screenshotTo(*host.window, menu_domain_live_tests::shot("no-reader")));
    EXPECT_EQ(host.stored().urlDomain, QStringLiteral("youtube.com"));

    input.click(host.child<QAbstractButton>("settings.menuDomain.clear"));
    ASSERT_TRUE(waitUntil([&] { return !host.stored().urlDomain.has_value(); }));
    EXPECT_EQ(edit->text(), QString());
    // Without a domain there is nothing to preview, so the host has deleted the widget and reset
    // its pointer.
    EXPECT_EQ(host.preview, nullptr);
}

} // namespace menu_domain_live_tests
