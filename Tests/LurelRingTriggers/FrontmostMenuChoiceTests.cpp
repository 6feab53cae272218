/*
 * Fires one hotkey through a TriggerRegistry for each row of a table and checks which root menu
 * the panel is asked to show. The press goes from the fake grab table to the registry, whose
 * resolver weighs the frontmost application and, for a browser, its site against the profiles; the
 * recording panel keeps the outcome. Each row builds its own panel, grabs, controller and
 * registry, so every count starts at zero. The menus must be bound with rebind() before the press.
 */
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/FrontmostMenuResolver.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Support/FakeBrowserSiteReader.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/RecordingLurelPanel.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

// The registry chooses the menu for the application in front by itself, from the resolver it was
// made with: the menus controller the navigator also reads, and the browser's site. Nothing is
// installed in it afterwards.
TEST(FrontmostMenuChoice, TheRegistryOpensTheSitesMenuInABrowserAndTheApplicationsMenuElsewhere) {
    using namespace test::macKeys;
    constexpr std::uint64_t commandShift = 0x120000;
    const QString browser = QStringLiteral("org.example.Browser");
    const QString editor = QStringLiteral("org.example.Editor");
    const QUuid globalID = QUuid::createUuid(), browserID = QUuid::createUuid(), editorID = QUuid::createUuid();
    Menu main(QUuid::createUuid(), globalID, QStringLiteral("Main"));
    // Only the global menu carries a trigger. The other menus can open solely because the resolver
    // swaps them in for the same press.
    main.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(macSpace, commandShift)), OperationMode::click)};
    const Menu browserMain(QUuid::createUuid(), browserID, QStringLiteral("Browser menu"));
    // Shares the browser's profile with browserMain, so the application alone cannot tell the two
    // apart; the site in the last argument does.
    const Menu videoSite(QUuid::createUuid(), browserID, QStringLiteral("Video"), MenuType::pie, std::nullopt, {}, {},
                         QStringLiteral("video.example"));
    const Menu editorMenu(QUuid::createUuid(), editorID, QStringLiteral("Editor menu"));
    // The browser profile carries its own centre text, "Web", which wins over its name; the editor
    // profile has none, so its name "Editor" is expected instead.
    const std::vector<Profile> profiles{
        Profile(globalID, QStringLiteral("Global"), std::nullopt, std::nullopt, {main.id()}),
        Profile(browserID, QStringLiteral("Browser"), browser, std::nullopt, {browserMain.id(), videoSite.id()},
                std::nullopt, RingEntryMode::direct, QStringLiteral("Web")),
        Profile(editorID, QStringLiteral("Editor"), editor, std::nullopt, {editorMenu.id()}, std::nullopt,
                RingEntryMode::direct),
    };
    const std::vector<Menu> menus{main, browserMain, videoSite, editorMenu};

    struct Case {
        const char* name;
        std::optional<QString> front;
        std::optional<QString> site; // absent: the site cannot be read
        QUuid shown;
        std::optional<QString> coreText;
        // Also guards the cost: an application that is no browser must never cause a site read.
        size_t siteReads;
    };
    const std::vector<Case> cases{
        {"a browser on a site with a menu", browser, QStringLiteral("video.example"), videoSite.id(),
         QStringLiteral("Web"), 1},
        {"a browser on another site", browser, QStringLiteral("other.example"), browserMain.id(), QStringLiteral("Web"),
         1},
        {"a browser whose site cannot be read", browser, std::nullopt, browserMain.id(), QStringLiteral("Web"), 1},
        {"an application with its own profile", editor, std::nullopt, editorMenu.id(), QStringLiteral("Editor"), 0},
        {"an application without one", QStringLiteral("org.example.Other"), std::nullopt, main.id(), std::nullopt, 0},
        {"no application in front", std::nullopt, std::nullopt, main.id(), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingLurelPanel panel;
        FakeKeyGrabs grabs;
        const std::unique_ptr<MenusController> controller = MenusController::preview(profiles, menus);
        test::FakeBrowserSiteReader sites;
        sites.browsers = {browser};
        if (c.site) {
            sites.domains[browser] = *c.site;
        }
        const std::optional<QString> front = c.front;
        // Built last, so it is destroyed before the panel, grabs, controller and site reader it
        // was handed.
        TriggerRegistry registry(panel, TriggerSources{&grabs, nullptr, nullptr, [front] { return FrontmostApp{front, {}}; }},
                                 FrontmostMenuResolver(*controller, sites));
        registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
        registry.rebind(controller->menus());

        grabs.fire(macSpace, commandShift, KeyGrabEvent::press);
        test::drainEvents();
        // An ASSERT, because back() below is undefined on an empty vector.
        ASSERT_EQ(panel.shownMenus.size(), 1u);
        EXPECT_EQ(panel.shownMenus.back().root->id(), c.shown);
        EXPECT_EQ(panel.shownMenus.back().coreText, c.coreText);
        // The root and the centre's label are decided on one reading of the site.
        EXPECT_EQ(sites.siteReads.size(), c.siteReads);
    }
}
