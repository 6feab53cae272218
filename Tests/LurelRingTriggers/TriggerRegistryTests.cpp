#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Platform/Fake/FakeGlobalMouseMonitor.hpp"
#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Support/FakeBrowserSiteReader.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/RecordingLurelPanel.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace tessarune;
using Call = test::RecordingLurelPanel::Call;

namespace {

using namespace test::macKeys;
constexpr std::uint64_t commandShift = 0x120000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t capsLock = 0x10000;

Trigger hotkeyTrigger(std::uint16_t key, std::uint64_t modifiers, OperationMode mode) {
    return Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(key, modifiers)), mode);
}
Trigger mouseTrigger(std::int64_t button, std::uint64_t modifiers, OperationMode mode = OperationMode::releaseOrClick) {
    return Trigger(QUuid::createUuid(), TriggerKind::mouse(button, modifiers), mode);
}

GlobalMouseEvent mouseDown(std::int64_t button, std::uint64_t modifiers) {
    return GlobalMouseEvent{GlobalMouseEvent::Kind::down, button, QPoint(10, 10), modifiers};
}

// A registry over fakes: three menus of the global profile and an editor application's menu.
struct RegistryRig {
    test::RecordingLurelPanel panel;
    FakeKeyGrabs grabs;
    FakeGlobalMouseMonitor mouse;
    std::optional<QString> frontmost = QStringLiteral("org.example.Editor");
    QUuid globalProfile = QUuid::createUuid();
    QUuid editorProfile = QUuid::createUuid();
    Menu a{QUuid::createUuid(), globalProfile, QStringLiteral("A")};
    Menu b{QUuid::createUuid(), globalProfile, QStringLiteral("B")};
    Menu appMenu{QUuid::createUuid(), editorProfile, QStringLiteral("Editor menu")};
    // The profiles the registry's resolver reads (none until a test gives some); the navigator reads
    // `controller`, which each binding makes anew.
    std::unique_ptr<MenusController> profiles = MenusController::preview({}, {});
    test::FakeBrowserSiteReader sites;
    std::unique_ptr<MenusController> controller;
    std::unique_ptr<TriggerRegistry> registry;

    explicit RegistryRig(OperationMode aMode = OperationMode::click, OperationMode bMode = OperationMode::releaseOrClick) {
        a.triggers = {hotkeyTrigger(macSpace, commandShift, aMode)};
        b.triggers = {hotkeyTrigger(macK, commandShift, bMode), mouseTrigger(2, option)};
        registry = std::make_unique<TriggerRegistry>(panel, sources(), resolver());
        bind({a, b, appMenu});
    }

    TriggerSources sources() {
        return TriggerSources{&grabs, &mouse, nullptr, [this] { return FrontmostApp{frontmost, std::nullopt}; }};
    }
    FrontmostMenuResolver resolver() const { return FrontmostMenuResolver(*profiles, sites); }
    // The registry made anew over these profiles, and bound to the rig's menus.
    void useProfiles(std::vector<Profile> given) {
        registry.reset();
        profiles = MenusController::preview(std::move(given), {a, b, appMenu});
        registry = std::make_unique<TriggerRegistry>(panel, sources(), resolver());
        bind({a, b, appMenu});
    }
    // The editor's own profile over `appMenu`.
    Profile editorOwn(RingEntryMode entry, std::optional<QString> coreLabel = std::nullopt) const {
        return Profile(editorProfile, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), std::nullopt,
                       {appMenu.id()}, std::nullopt, entry, std::move(coreLabel));
    }
    void bind(const std::vector<Menu>& menus) {
        controller = MenusController::preview({}, menus);
        registry->menuNavigator = std::make_shared<MenuNavigator>(*controller);
        registry->rebind(menus);
    }
    // Whether a grab took the key.
    bool key(std::uint16_t keyCode, std::uint64_t modifiers, KeyGrabEvent event) {
        const bool taken = grabs.fire(keyCode, modifiers, event);
        test::drainEvents();
        return taken;
    }
    // Whether a grab took the click.
    bool click(std::int64_t button, std::uint64_t modifiers) {
        const bool taken = grabs.fireButton(button, modifiers, KeyGrabEvent::press);
        grabs.fireButton(button, modifiers, KeyGrabEvent::release);
        test::drainEvents();
        return taken;
    }
    // Another application comes forward.
    void bringForward(const std::optional<QString>& appKey) {
        frontmost = appKey;
        registry->frontmostChanged();
    }
    QUuid shownRoot() const { return panel.shownMenus.back().root->id(); }
};

} // namespace

// Whether a grab takes each key event, and what reaches the panel, for sequences of key events.
TEST(TriggerRegistryKeys, TakesEachKeyEventAndDrivesThePanel) {
    using E = KeyGrabEvent;
    struct Step {
        E event;
        std::uint64_t modifiers;
        bool taken;
    };
    struct Row {
        const char* name;
        OperationMode mode;
        bool excluded;
        std::vector<Step> steps;
        int shows;
        int releases;
        int hides;
    };
    const std::vector<Row> rows = {
        {"a hold opens once, its repeats are swallowed, its release reaches the panel", OperationMode::releaseOrClick,
         false,
         {{E::press, commandShift, true}, {E::repeat, commandShift, true}, {E::repeat, commandShift, true},
          {E::release, commandShift, true}},
         1, 1, 0},
        {"Caps Lock held with the combination still matches", OperationMode::click, false,
         {{E::press, commandShift | capsLock, true}}, 1, 0, 0},
        {"a second press in click mode closes the ring", OperationMode::click, false,
         {{E::press, commandShift, true}, {E::release, commandShift, true}, {E::press, commandShift, true}}, 1, 1, 1},
        {"an excluded application in front: nothing is grabbed, it keeps its key", OperationMode::click, true,
         {{E::press, commandShift, false}, {E::repeat, commandShift, false}, {E::release, commandShift, false}}, 0, 0,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegistryRig rig(row.mode);
        if (row.excluded) {
            rig.registry->setExcludedAppKeys({*rig.frontmost});
        }
        for (const Step& step : row.steps) {
            EXPECT_EQ(rig.key(macSpace, step.modifiers, step.event), step.taken);
        }
        EXPECT_EQ(rig.panel.count(Call::showMenu), row.shows);
        EXPECT_EQ(rig.panel.count(Call::handleRelease), row.releases);
        EXPECT_EQ(rig.panel.count(Call::hide), row.hides);
    }
}

// While the first-run window practises the hotkey, its press counts for the practice and opens the
// ring as any press does, so that the card's "開いた！" is true.
TEST(TriggerRegistryKeys, APractisedPressCountsForThePracticeAndOpensTheRing) {
    RegistryRig rig(OperationMode::click);
    HotkeyPracticeGate gate;
    TriggerSources sources = rig.sources();
    sources.practiceGate = &gate;
    rig.registry = std::make_unique<TriggerRegistry>(rig.panel, sources, rig.resolver());
    rig.bind({rig.a, rig.b, rig.appMenu});
    int practised = 0;
    {
        QObject practice;
        gate.open(&practice, macSpace, commandShift, [&](std::uint16_t, std::uint64_t) { ++practised; });
        EXPECT_TRUE(rig.key(macSpace, commandShift, KeyGrabEvent::press));
        EXPECT_TRUE(rig.key(macSpace, commandShift, KeyGrabEvent::repeat));
        rig.key(macSpace, commandShift, KeyGrabEvent::release);
        EXPECT_EQ(practised, 1) << "a repeat is no second press";
        EXPECT_EQ(rig.panel.count(Call::showMenu), 1);
    }
    rig.panel.hideImmediately();
    EXPECT_TRUE(rig.key(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_EQ(rig.panel.count(Call::showMenu), 2);
    EXPECT_EQ(practised, 1) << "the practice has gone";
}

TEST(TriggerRegistryKeys, ModifiersOtherThanTheBoundOnesDoNotMatch) {
    RegistryRig rig;
    EXPECT_FALSE(rig.key(macSpace, commandShift | option, KeyGrabEvent::press));
    EXPECT_FALSE(rig.key(macSpace, 0x100000, KeyGrabEvent::press));
    EXPECT_EQ(rig.panel.count(Call::showMenu), 0);
}

// While an excluded application is in front nothing is grabbed, keys and buttons alike; the grabs
// come back when another application comes forward, and a hold cut by the change is forgotten.
TEST(TriggerRegistryKeys, AnExcludedApplicationInFrontHoldsNoGrab) {
    RegistryRig rig(OperationMode::releaseOrClick);
    const std::optional<QString> editor = rig.frontmost;
    rig.registry->setExcludedAppKeys({QStringLiteral("org.example.Excluded")});
    ASSERT_FALSE(rig.registry->isSuspended());
    EXPECT_TRUE(rig.key(macSpace, commandShift, KeyGrabEvent::press)); // held when the change comes
    rig.panel.close();

    rig.bringForward(QStringLiteral("org.example.Excluded"));
    EXPECT_TRUE(rig.registry->isSuspended());
    EXPECT_TRUE(rig.grabs.grabbed().empty());
    EXPECT_EQ(rig.mouse.monitorCount(), 0u);
    EXPECT_FALSE(rig.click(2, option));
    EXPECT_TRUE(rig.registry->holdTracker().isEmpty());
    // A rebind meanwhile takes nothing either.
    rig.bind({rig.a, rig.b});
    EXPECT_TRUE(rig.grabs.grabbed().empty());

    rig.bringForward(editor);
    EXPECT_FALSE(rig.registry->isSuspended());
    EXPECT_TRUE(rig.grabs.isGrabbed(macSpace, commandShift));
    EXPECT_TRUE(rig.grabs.isButtonGrabbed(2, option));
    EXPECT_TRUE(rig.key(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_EQ(rig.panel.count(Call::showMenu), 2);

    // Changing the list applies to the application already in front.
    rig.panel.close();
    rig.registry->setExcludedAppKeys({*editor});
    EXPECT_TRUE(rig.registry->isSuspended());
    rig.registry->setExcludedAppKeys({});
    EXPECT_FALSE(rig.registry->isSuspended());
}

// A key taken just before the excluded application's change was seen opens nothing.
TEST(TriggerRegistryKeys, AKeyRacingTheChangeToAnExcludedApplicationOpensNothing) {
    RegistryRig rig(OperationMode::click);
    rig.registry->setExcludedAppKeys({QStringLiteral("org.example.Excluded")});
    rig.grabs.fire(macSpace, commandShift, KeyGrabEvent::press);
    rig.frontmost = QStringLiteral("org.example.Excluded"); // not yet announced
    test::drainEvents();
    EXPECT_EQ(rig.panel.count(Call::showMenu), 0);
}

// A hotkey still held when the ring closes stays tracked: its repeats do not reopen the ring and
// its release is not a new hold.
TEST(TriggerRegistryFaults, AKeyHeldAcrossACloseNeitherReopensNorLeaks) {
    for (const bool closedByItself : {false, true}) {
        SCOPED_TRACE(closedByItself ? "closed by Escape" : "closed by the second press");
        RegistryRig rig(OperationMode::click);
        rig.key(macSpace, commandShift, KeyGrabEvent::press);
        rig.key(macSpace, commandShift, KeyGrabEvent::release);
        if (closedByItself) {
            rig.key(macSpace, commandShift, KeyGrabEvent::press);
            ASSERT_EQ(rig.panel.count(Call::hide), 1);
            rig.key(macSpace, commandShift, KeyGrabEvent::release);
            rig.key(macSpace, commandShift, KeyGrabEvent::press);
            ASSERT_TRUE(rig.panel.visible);
            rig.panel.close();
        } else {
            rig.key(macSpace, commandShift, KeyGrabEvent::press);
        }
        ASSERT_FALSE(rig.panel.visible);
        const int shows = rig.panel.count(Call::showMenu);
        rig.key(macSpace, commandShift, KeyGrabEvent::repeat);
        rig.key(macSpace, commandShift, KeyGrabEvent::repeat);
        EXPECT_EQ(rig.panel.count(Call::showMenu), shows);
        // The release ends the hold while hidden (not handed to the panel); the next press opens.
        rig.key(macSpace, commandShift, KeyGrabEvent::release);
        EXPECT_EQ(rig.panel.count(Call::handleRelease), 1);
        EXPECT_TRUE(rig.registry->holdTracker().isEmpty());
        rig.key(macSpace, commandShift, KeyGrabEvent::press);
        EXPECT_EQ(rig.panel.count(Call::showMenu), shows + 1);
    }
}

// A state left from an earlier opening must not decide whether another menu's key closes the ring.
TEST(TriggerRegistryFaults, ACloseByItselfForgetsTheMenusStates) {
    RegistryRig rig(OperationMode::click, OperationMode::releaseOrClick);
    rig.key(macSpace, commandShift, KeyGrabEvent::press); // A opens, waiting for a click
    rig.key(macSpace, commandShift, KeyGrabEvent::release);
    rig.panel.close(); // Escape
    EXPECT_TRUE(rig.registry->modeStates().empty());

    rig.key(macK, commandShift, KeyGrabEvent::press); // B opens
    ASSERT_EQ(rig.shownRoot(), rig.b.id());
    rig.key(macSpace, commandShift, KeyGrabEvent::press); // A's key while B is shown
    EXPECT_TRUE(rig.panel.visible);
    EXPECT_EQ(rig.panel.count(Call::hide), 0);
}

// One firing per row: the panel's state before, the trigger, and what the registry does.
TEST(TriggerRegistryFiring, StepsTheShownMenusStateByModeAndTriggerKind) {
    struct Row {
        const char* name;
        OperationMode mode;
        std::function<void(RegistryRig&)> before;
        std::function<void(RegistryRig&)> trigger;
        int shows;
        int hides;
        int immediateHides;
        std::optional<TriggerPhase> aPhase; // A's stored state afterwards
    };
    const auto pressA = [](RegistryRig& rig) { rig.key(macSpace, commandShift, KeyGrabEvent::press); };
    const auto openA = [](RegistryRig& rig) {
        rig.key(macSpace, commandShift, KeyGrabEvent::press);
        rig.key(macSpace, commandShift, KeyGrabEvent::release);
    };
    const std::vector<Row> rows = {
        {"click: the first press opens waiting for a click", OperationMode::click, {}, pressA, 1, 0, 0,
         TriggerPhase::openReleased},
        {"click: a second press closes with the animation and starts afresh", OperationMode::click, openA, pressA, 1, 1,
         0, std::nullopt},
        {"toggle: a second press closes", OperationMode::toggle, openA, pressA, 1, 1, 0, std::nullopt},
        {"releaseOrClick: the first press opens holding", OperationMode::releaseOrClick, {}, pressA, 1, 0, 0,
         TriggerPhase::openHolding},
        {"releaseOrClick: a tap leaves it waiting for a click, and a second press closes", OperationMode::releaseOrClick,
         openA, pressA, 1, 1, 0, std::nullopt},
        {"releaseOrClick: a release read together with its press counts the same", OperationMode::releaseOrClick,
         [](RegistryRig& rig) {
             rig.grabs.fire(macSpace, commandShift, KeyGrabEvent::press);
             rig.grabs.fire(macSpace, commandShift, KeyGrabEvent::release);
             test::drainEvents();
         },
         pressA, 1, 1, 0, std::nullopt},
        {"releaseOrClick: released, it waits for a click", OperationMode::releaseOrClick, openA, {}, 1, 0, 0,
         TriggerPhase::openReleased},
        {"a mode changed in Settings starts from a fresh state", OperationMode::click,
         [](RegistryRig& rig) {
             rig.key(macSpace, commandShift, KeyGrabEvent::press);
             rig.key(macSpace, commandShift, KeyGrabEvent::release);
             rig.a.triggers = {hotkeyTrigger(macSpace, commandShift, OperationMode::releaseOrClick)};
             rig.bind({rig.a, rig.b});
         },
         pressA, 1, 0, 0, TriggerPhase::idle},
        {"a mouse trigger while shown closes at once and opens again at the pointer", OperationMode::click, openA,
         [](RegistryRig& rig) { rig.click(2, option); }, 2, 0, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegistryRig rig(row.mode);
        if (row.before) {
            row.before(rig);
        }
        if (row.trigger) {
            row.trigger(rig);
        }
        EXPECT_EQ(int(rig.panel.shownMenus.size()), row.shows);
        EXPECT_EQ(rig.panel.count(Call::hide), row.hides);
        EXPECT_EQ(rig.panel.count(Call::hideImmediately), row.immediateHides);
        const auto& states = rig.registry->modeStates();
        const auto stored = states.find(rig.a.id());
        if (row.aPhase) {
            ASSERT_NE(stored, states.end());
            EXPECT_EQ(stored->second.phase, *row.aPhase);
        } else {
            EXPECT_TRUE(stored == states.end() || stored->second.phase == TriggerPhase::idle);
        }
    }
}

TEST(TriggerRegistryFiring, AMouseTriggerOpensWithTheButtonsReleaseAndOnlyWithItsModifiers) {
    RegistryRig rig;
    rig.click(2, 0);
    rig.click(1, option);
    EXPECT_EQ(rig.panel.count(Call::showMenu), 0);
    rig.click(2, option | capsLock);
    ASSERT_EQ(rig.panel.shownMenus.size(), 1u);
    EXPECT_EQ(rig.shownRoot(), rig.b.id());
    EXPECT_TRUE(rig.panel.shownMenus.back().releaseUsesMouseUp);
    EXPECT_EQ(rig.panel.shownMenus.back().operationMode, OperationMode::releaseOrClick);

    // Another menu's mouse trigger closes the shown ring at once and opens its own menu.
    rig.a.triggers.push_back(mouseTrigger(3, 0));
    rig.bind({rig.a, rig.b});
    rig.click(3, 0);
    EXPECT_EQ(rig.panel.count(Call::hideImmediately), 1);
    EXPECT_EQ(rig.shownRoot(), rig.a.id());
}

// Which root opens and what its core shows, for the profile the editor in front has.
TEST(TriggerRegistryFiring, ChoosesTheRootAndTheCoreLabel) {
    struct Row {
        const char* name;
        std::optional<RingEntryMode> entry; // absent: the editor has no profile of its own
        std::optional<QString> coreLabel;
        bool menuGone; // the profile names a menu that no longer exists
        bool expectAppRoot;
        QString currentMode;
        std::optional<QString> coreText;
        std::optional<QString> icon;
    };
    const QString editor = QStringLiteral("org.example.Editor");
    const std::vector<Row> rows = {
        {"direct entry: the application's menu with its name and icon", RingEntryMode::direct, std::nullopt, false,
         true, QStringLiteral("Editor"), QStringLiteral("Editor"), editor},
        {"direct entry with a custom label: the label without icon", RingEntryMode::direct, QStringLiteral(" Hi "),
         false, true, QStringLiteral(" Hi "), QStringLiteral(" Hi "), std::nullopt},
        {"a label of spaces counts as none", RingEntryMode::direct, QStringLiteral(" \t "), false, true,
         QStringLiteral("Editor"), QStringLiteral("Editor"), editor},
        {"global first: the trigger's menu with the default core", RingEntryMode::globalFirst, std::nullopt, false,
         false, QStringLiteral("Global"), std::nullopt, std::nullopt},
        {"no profile of its own: the trigger's menu", std::nullopt, std::nullopt, false, false,
         QStringLiteral("Global"), std::nullopt, std::nullopt},
        {"a profile naming no menu falls back to the trigger's menu", RingEntryMode::direct, std::nullopt, true, false,
         QStringLiteral("Global"), std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegistryRig rig;
        const QUuid appID = rig.appMenu.id();
        if (row.entry) {
            Profile own = rig.editorOwn(*row.entry, row.coreLabel);
            if (row.menuGone) {
                own.menuIDs = {QUuid::createUuid()};
            }
            rig.useProfiles({own});
        }
        rig.key(macSpace, commandShift, KeyGrabEvent::press);
        ASSERT_EQ(rig.panel.shownMenus.size(), 1u);
        const ShowMenuRequest& shown = rig.panel.shownMenus.back();
        EXPECT_EQ(shown.root->id(), row.expectAppRoot ? appID : rig.a.id());
        EXPECT_EQ(shown.currentMode, row.currentMode);
        EXPECT_EQ(shown.coreText, row.coreText);
        EXPECT_EQ(shown.coreIconBundleID, row.icon);
        EXPECT_FALSE(shown.releaseUsesMouseUp);
        // Sub-menus resolve through the navigator.
        EXPECT_EQ(shown.resolveSubmenu(rig.b.id())->name, QStringLiteral("B"));
    }
}

TEST(TriggerRegistryFiring, MissingPiecesEndTheFiringSilently) {
    RegistryRig rig;
    rig.registry->menuNavigator.reset();
    rig.key(macSpace, commandShift, KeyGrabEvent::press);
    rig.key(macSpace, commandShift, KeyGrabEvent::release);
    EXPECT_EQ(rig.panel.count(Call::showMenu), 0);

    // The menu was deleted since the last rebind.
    rig.controller = MenusController::preview({}, {rig.b});
    rig.registry->menuNavigator = std::make_shared<MenuNavigator>(*rig.controller);
    rig.key(macSpace, commandShift, KeyGrabEvent::press);
    EXPECT_EQ(rig.panel.count(Call::showMenu), 0);

    // Two triggers resolving to the same root share one state.
    Profile editorOnA = rig.editorOwn(RingEntryMode::direct);
    editorOnA.menuIDs = {rig.a.id()};
    rig.useProfiles({editorOnA});
    rig.key(macSpace, commandShift, KeyGrabEvent::release);
    rig.key(macK, commandShift, KeyGrabEvent::press);
    EXPECT_EQ(rig.shownRoot(), rig.a.id());
    EXPECT_EQ(rig.registry->modeStates().size(), 1u);
}

TEST(TriggerRegistryCore, SwitchesBetweenTheApplicationsMenuAndTheTriggersMenu) {
    RegistryRig rig;
    const QUuid appID = rig.appMenu.id();
    rig.useProfiles({rig.editorOwn(RingEntryMode::direct)});

    rig.registry->handleCoreSwitch(); // hidden: nothing
    EXPECT_EQ(rig.panel.count(Call::reroot), 0);

    rig.key(macSpace, commandShift, KeyGrabEvent::press);
    ASSERT_EQ(rig.shownRoot(), appID);
    rig.registry->handleCoreSwitch();
    ASSERT_EQ(rig.panel.reroots.size(), 1u);
    EXPECT_EQ(rig.panel.reroots[0].to.id(), rig.a.id());
    EXPECT_EQ(rig.panel.reroots[0].currentMode, QStringLiteral("A"));
    EXPECT_EQ(rig.panel.reroots[0].coreText, std::nullopt);
    rig.registry->handleCoreSwitch();
    ASSERT_EQ(rig.panel.reroots.size(), 2u);
    EXPECT_EQ(rig.panel.reroots[1].to.id(), appID);
    EXPECT_EQ(rig.panel.reroots[1].coreIconBundleID, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(rig.panel.count(Call::hide) + rig.panel.count(Call::hideImmediately), 0);

    // Without an application menu the core switch does nothing.
    rig.panel.close();
    rig.bringForward(QStringLiteral("org.example.Other"));
    rig.key(macSpace, commandShift, KeyGrabEvent::release);
    rig.key(macSpace, commandShift, KeyGrabEvent::press);
    ASSERT_TRUE(rig.panel.visible);
    rig.registry->handleCoreSwitch();
    EXPECT_EQ(rig.panel.reroots.size(), 2u);
}

TEST(TriggerRegistryCore, OpenDefaultRingClosesAtOnceAndOpensTheDefaultMenu) {
    RegistryRig rig;
    rig.registry->openDefaultRing(); // no global profile: nothing
    EXPECT_TRUE(rig.panel.calls.empty());
    Profile global(rig.globalProfile, QStringLiteral("Global"), std::nullopt, std::nullopt, {rig.a.id()},
                   QUuid::createUuid());
    rig.useProfiles({global});
    rig.registry->openDefaultRing(); // names no menu: nothing
    EXPECT_TRUE(rig.panel.calls.empty());

    global.defaultMenuID = rig.b.id();
    rig.useProfiles({global});
    rig.key(macSpace, commandShift, KeyGrabEvent::press); // A shown, click mode
    rig.registry->setExcludedAppKeys({*rig.frontmost}); // not applied here
    rig.registry->openDefaultRing();
    EXPECT_EQ(rig.panel.count(Call::hideImmediately), 1);
    ASSERT_EQ(rig.panel.shownMenus.size(), 2u);
    EXPECT_EQ(rig.shownRoot(), rig.b.id());
    EXPECT_EQ(rig.panel.shownMenus.back().operationMode, OperationMode::releaseOrClick);
    EXPECT_FALSE(rig.panel.shownMenus.back().releaseUsesMouseUp);
}

TEST(TriggerRegistryRebind, BuildsTheSourcesFromThePlan) {
    RegistryRig rig;
    EXPECT_TRUE(rig.registry->isHotkeyTapRunning());
    // Two keys and the middle button with Option; no monitor while the button is grabbed.
    EXPECT_EQ(rig.grabs.grabbed().size(), 3u);
    EXPECT_TRUE(rig.grabs.isButtonGrabbed(2, option));
    EXPECT_EQ(rig.mouse.monitorCount(), 0u);

    // The same combination in two menus: the first in plan order wins. The empty combination
    // (no key chosen) is never grabbed: it would take the A key from every application.
    rig.b.triggers = {hotkeyTrigger(macSpace, commandShift | capsLock, OperationMode::click),
                      hotkeyTrigger(0, 0, OperationMode::click)};
    rig.bind({rig.b, rig.a});
    EXPECT_EQ(rig.grabs.grabbed().size(), 1u);
    EXPECT_FALSE(rig.grabs.isGrabbed(0, 0));
    rig.key(macSpace, commandShift, KeyGrabEvent::press);
    EXPECT_EQ(rig.shownRoot(), rig.b.id());

    // Rebinding while open keeps the ring and its state.
    const auto states = rig.registry->modeStates();
    rig.bind({rig.b, rig.a});
    EXPECT_TRUE(rig.panel.visible);
    EXPECT_EQ(rig.registry->modeStates(), states);

    // No triggers: nothing grabbed, no monitor, the tap stops.
    rig.bind({});
    EXPECT_TRUE(rig.grabs.grabbed().empty());
    EXPECT_EQ(rig.mouse.monitorCount(), 0u);
    EXPECT_FALSE(rig.registry->isHotkeyTapRunning());
}

// A button another application holds is only watched: its clicks still open the ring, and a click
// of a grabbed button seen by the same monitor is not taken twice.
TEST(TriggerRegistryRebind, AButtonAnotherApplicationHoldsIsWatched) {
    RegistryRig rig;
    rig.bind({}); // the button is free for the other application to take
    rig.grabs.takenElsewhere.push_back({2, option, true});
    rig.a.triggers.push_back(mouseTrigger(3, 0));
    rig.bind({rig.a, rig.b});
    EXPECT_FALSE(rig.grabs.isButtonGrabbed(2, option));
    EXPECT_TRUE(rig.grabs.isButtonGrabbed(3, 0));
    ASSERT_EQ(rig.mouse.monitorCount(), 1u);
    // The monitor asks only for the watched button's kind, not for every click.
    EXPECT_EQ(rig.mouse.combinedMask(), unsigned(GlobalMouseMonitor::otherDown));

    rig.mouse.send(mouseDown(2, option));
    test::drainEvents();
    ASSERT_EQ(rig.panel.shownMenus.size(), 1u);
    EXPECT_EQ(rig.shownRoot(), rig.b.id());
    rig.panel.close();
    rig.mouse.send(mouseDown(3, 0));
    test::drainEvents();
    EXPECT_EQ(rig.panel.shownMenus.size(), 1u);
}

// A bound click over one of the program's own windows is taken like any other, and logged as local.
TEST(TriggerRegistryFiring, ABoundClickOnTheProgramsOwnWindowIsTakenAndLoggedAsLocal) {
    RegistryRig rig;
    std::vector<QPoint> asked;
    TriggerSources sources = rig.sources();
    sources.ownWindowAt = [&](QPoint position) {
        asked.push_back(position);
        return position.x() < 100;
    };
    rig.registry = std::make_unique<TriggerRegistry>(rig.panel, sources, rig.resolver());
    rig.bind({rig.a, rig.b});
    LogCapture log;
    EXPECT_TRUE(rig.grabs.fireButton(2, option, KeyGrabEvent::press, QPoint(40, 50)));
    test::drainEvents();
    EXPECT_EQ(log.count(QStringLiteral("[LurelTrigger] LOCAL mouse trigger fired button=2")), 1);
    EXPECT_EQ(rig.panel.shownMenus.size(), 1u);
    rig.panel.close();
    EXPECT_TRUE(rig.grabs.fireButton(2, option, KeyGrabEvent::press, QPoint(400, 50)));
    test::drainEvents();
    EXPECT_EQ(log.count(QStringLiteral("[LurelTrigger] mouse trigger fired button=2")), 1);
    EXPECT_EQ(asked, (std::vector<QPoint>{QPoint(40, 50), QPoint(400, 50)}));
}

TEST(TriggerRegistryRebind, AHoldGoesOnAcrossARebindThatKeepsItsKey) {
    RegistryRig rig(OperationMode::click);
    rig.key(macSpace, commandShift, KeyGrabEvent::press);
    rig.bind({rig.a, rig.b});
    EXPECT_TRUE(rig.key(macSpace, commandShift, KeyGrabEvent::repeat));
    EXPECT_EQ(rig.panel.count(Call::hide), 0);
    EXPECT_EQ(rig.panel.shownMenus.size(), 1u);
}

TEST(TriggerRegistryRebind, FallsBackToPressOnlyHotkeysWhenHoldsCannotBeFollowed) {
    test::RecordingLurelPanel panel;
    FakeKeyGrabs grabs;
    grabs.holds = false;
    Menu a(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("A"));
    a.triggers = {hotkeyTrigger(macSpace, commandShift, OperationMode::click), hotkeyTrigger(0, 0, OperationMode::click)};
    auto controller = MenusController::preview({}, {a});
    test::NoFrontmostMenus noMenus;
    TriggerRegistry registry(panel, TriggerSources{&grabs, nullptr, nullptr, {}}, noMenus.resolver());
    registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
    int denied = 0;
    QObject::connect(&registry, &TriggerRegistry::hotkeyTapDenied, [&] { ++denied; });
    registry.rebind({a});
    registry.rebind({a});
    EXPECT_EQ(denied, 1);
    EXPECT_FALSE(registry.isHotkeyTapRunning());
    EXPECT_EQ(registry.pressOnlyHotkeyCount(), 1u);

    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    test::drainEvents();
    EXPECT_EQ(panel.count(Call::showMenu), 1);
    // Presses only: a repeat does not fire again, a release reaches nobody.
    grabs.fire(macSpace, commandShift, KeyGrabEvent::repeat);
    grabs.fire(macSpace, commandShift, KeyGrabEvent::release);
    test::drainEvents();
    EXPECT_EQ(panel.calls.size(), 1u);
}

// The first-run practice counts its combination on the press-only path as well.
TEST(TriggerRegistryRebind, PressOnlyHotkeysCountThePractisedPressAndOpenTheRing) {
    test::RecordingLurelPanel panel;
    FakeKeyGrabs grabs;
    grabs.holds = false;
    HotkeyPracticeGate gate;
    Menu a(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("A"));
    a.triggers = {hotkeyTrigger(macSpace, commandShift, OperationMode::click)};
    auto controller = MenusController::preview({}, {a});
    TriggerSources sources{&grabs, nullptr, nullptr, {}};
    sources.practiceGate = &gate;
    test::NoFrontmostMenus noMenus;
    TriggerRegistry registry(panel, sources, noMenus.resolver());
    registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
    registry.rebind({a});
    ASSERT_EQ(registry.pressOnlyHotkeyCount(), 1u);
    int practised = 0;
    QObject practice;
    gate.open(&practice, macSpace, commandShift, [&](std::uint16_t, std::uint64_t) { ++practised; });
    grabs.fire(macSpace, commandShift, KeyGrabEvent::press);
    test::drainEvents();
    EXPECT_EQ(practised, 1);
    EXPECT_EQ(panel.count(Call::showMenu), 1);
}

// A key or button another application holds is reported at each binding (full and press-only
// paths alike); once it is free, the next binding takes it and reports nothing.
TEST(TriggerRegistryRebind, TriggersAnotherApplicationHoldsAreReportedAndTakenOnceFree) {
    for (const bool holds : {true, false}) {
        test::RecordingLurelPanel panel;
        FakeKeyGrabs grabs;
        grabs.holds = holds;
        grabs.takenElsewhere = {{macSpace, commandShift}, {2, 0, true}};
        Menu a(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("A"));
        a.triggers = {hotkeyTrigger(macSpace, commandShift, OperationMode::click), hotkeyTrigger(macK, commandShift, OperationMode::click),
                      mouseTrigger(2, 0)};
        auto controller = MenusController::preview({}, {a});
        test::NoFrontmostMenus noMenus;
        TriggerRegistry registry(panel, TriggerSources{&grabs, nullptr, nullptr, {}}, noMenus.resolver());
        registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
        std::vector<TriggerKind> reported;
        QObject::connect(&registry, &TriggerRegistry::triggerHeldElsewhere,
                         [&](const TriggerKind& kind) { reported.push_back(kind); });

        registry.rebind({a});
        EXPECT_EQ(reported, (std::vector<TriggerKind>{TriggerKind::hotkey(KeyCombo(macSpace, commandShift)),
                                                      TriggerKind::mouse(2, 0)}))
            << "holds " << holds;
        EXPECT_FALSE(grabs.isGrabbed(macSpace, commandShift));
        EXPECT_TRUE(grabs.isGrabbed(macK, commandShift)) << "the others are taken";

        grabs.takenElsewhere.clear();
        reported.clear();
        registry.rebind({a});
        EXPECT_TRUE(reported.empty());
        EXPECT_TRUE(grabs.isGrabbed(macSpace, commandShift)) << "tried again at the next binding";
        EXPECT_TRUE(grabs.isButtonGrabbed(2, 0));
    }
}

// A plain left or right click stored as a trigger (old or hand-made data) would open the ring at every
// click: it is neither grabbed nor watched, and said once per binding. With a modifier it binds.
TEST(TriggerRegistryRebind, APlainLeftOrRightClickIsNeitherGrabbedNorWatched) {
    RegistryRig rig;
    rig.a.triggers = {mouseTrigger(0, 0), mouseTrigger(1, capsLock), mouseTrigger(1, option)};
    LogCapture log;
    rig.bind({rig.a, rig.b});
    EXPECT_EQ(log.countContaining(QStringLiteral("is no trigger; left unbound")), 2);
    EXPECT_FALSE(rig.grabs.isButtonGrabbed(0, 0));
    EXPECT_FALSE(rig.grabs.isButtonGrabbed(1, 0));
    EXPECT_TRUE(rig.grabs.isButtonGrabbed(1, option));
    EXPECT_EQ(rig.mouse.monitorCount(), 0u);
    EXPECT_EQ(rig.registry->mouseBindingCount(), 2u);

    EXPECT_FALSE(rig.click(0, 0));
    rig.mouse.send(mouseDown(1, 0));
    test::drainEvents();
    EXPECT_EQ(rig.panel.count(Call::showMenu), 0);
    rig.click(1, option);
    EXPECT_EQ(rig.panel.count(Call::showMenu), 1);
}

// While a key recorder records, bound clicks open nothing, grabbed or watched, as bound keys open
// nothing (the recorder takes them first); the click still reaches no application.
TEST(TriggerRegistryFiring, MouseTriggersOpenNothingWhileHeldBack) {
    RegistryRig rig;
    rig.grabs.takenElsewhere.push_back({3, 0, true});
    rig.a.triggers.push_back(mouseTrigger(3, 0));
    rig.bind({rig.a, rig.b});
    bool recording = true;
    rig.registry->mouseTriggersHeldBack = [&] { return recording; };
    LogCapture log;

    EXPECT_TRUE(rig.click(2, option));
    rig.mouse.send(mouseDown(3, 0));
    test::drainEvents();
    EXPECT_EQ(rig.panel.count(Call::showMenu), 0);
    EXPECT_EQ(log.count(QStringLiteral("[LurelTrigger] mouse trigger held back: a key recorder records")), 2);

    recording = false;
    rig.click(2, option);
    EXPECT_EQ(rig.panel.count(Call::showMenu), 1);
}

namespace {

// Counts the button grabs and ungrabs that reach a fake table.
class CountingKeyGrabs final : public GlobalKeyGrabs {
public:
    FakeKeyGrabs table;
    std::vector<std::int64_t> grabbedButtons;
    int ungrabs = 0;

    KeyGrabResult grabKey(std::uint16_t key, std::uint64_t modifiers, QObject* context, Handler handler,
                          KeyGrabOptions options) override {
        return table.grabKey(key, modifiers, context, std::move(handler), options);
    }
    KeyGrabResult grabButton(std::int64_t button, std::uint64_t modifiers, QObject* context,
                             ButtonHandler handler) override {
        grabbedButtons.push_back(button);
        const KeyGrabResult result = table.grabButton(button, modifiers, context, std::move(handler));
        m_buttonIDs.insert(result.id);
        return result;
    }
    bool replayClick(KeyGrabId id, QPoint pressedAt, QPoint releasedAt) override {
        return table.replayClick(id, pressedAt, releasedAt);
    }
    void takeInPendingEvents() override { table.takeInPendingEvents(); }
    void ungrab(KeyGrabId id) override {
        if (m_buttonIDs.erase(id) > 0) {
            ++ungrabs;
        }
        table.ungrab(id);
    }
    bool isGrabbed(std::uint16_t key, std::uint64_t modifiers) const override { return table.isGrabbed(key, modifiers); }
    bool isButtonGrabbed(std::int64_t button, std::uint64_t modifiers) const override {
        return table.isButtonGrabbed(button, modifiers);
    }
    bool reportsHolds() const override { return table.reportsHolds(); }
    void reset() {
        grabbedButtons.clear();
        ungrabs = 0;
    }

private:
    std::set<KeyGrabId> m_buttonIDs;
};

} // namespace

// A menu edit touches only the buttons whose bindings came or went: a click still bound keeps its
// grab, and a button another application holds is tried again at every binding.
TEST(TriggerRegistryRebind, AnEditGrabsOnlyTheNewButtonsAndUngrabsOnlyTheOnesThatWent) {
    test::RecordingLurelPanel panel;
    CountingKeyGrabs grabs;
    FakeGlobalMouseMonitor mouse;
    const QUuid profile = QUuid::createUuid();
    Menu a(QUuid::createUuid(), profile, QStringLiteral("A"));
    Menu b(QUuid::createUuid(), profile, QStringLiteral("B"));
    a.triggers = {mouseTrigger(2, option), mouseTrigger(3, 0), hotkeyTrigger(macSpace, commandShift, OperationMode::click)};
    b.triggers = {mouseTrigger(2, option)}; // the same click in a second menu: one grab
    std::optional<QString> front;
    std::unique_ptr<MenusController> controller;
    test::NoFrontmostMenus noMenus;
    TriggerRegistry registry(panel, TriggerSources{&grabs, &mouse, nullptr, [&] { return FrontmostApp{front, std::nullopt}; }},
                             noMenus.resolver());
    const auto bind = [&](const std::vector<Menu>& menus) {
        controller = MenusController::preview({}, menus);
        registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
        registry.rebind(menus);
    };
    bind({a, b});
    EXPECT_EQ(grabs.grabbedButtons, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(registry.grabbedButtonCount(), 2u);

    struct Step {
        const char* name;
        std::vector<Trigger> aTriggers;
        std::vector<std::int64_t> grabbed;
        int ungrabs;
        size_t held;
    };
    const std::vector<Step> steps = {
        {"an edit that changes no click", {mouseTrigger(2, option), mouseTrigger(3, 0)}, {}, 0, 2},
        {"a new click", {mouseTrigger(2, option), mouseTrigger(3, 0), mouseTrigger(4, 0)}, {4}, 0, 3},
        {"a click that went", {mouseTrigger(2, option), mouseTrigger(4, 0)}, {}, 1, 2},
        {"one swapped for another", {mouseTrigger(2, option), mouseTrigger(5, 0)}, {5}, 1, 2},
    };
    for (const Step& step : steps) {
        grabs.reset();
        a.triggers = step.aTriggers;
        bind({a, b});
        EXPECT_EQ(grabs.grabbedButtons, step.grabbed) << step.name;
        EXPECT_EQ(grabs.ungrabs, step.ungrabs) << step.name;
        EXPECT_EQ(registry.grabbedButtonCount(), step.held) << step.name;
    }
    EXPECT_FALSE(grabs.isButtonGrabbed(3, 0));
    EXPECT_FALSE(grabs.isButtonGrabbed(4, 0));

    // The grab kept across the edits still fires, for the menu that binds it now.
    b.triggers.clear();
    a.triggers = {mouseTrigger(5, 0)};
    Menu c(QUuid::createUuid(), profile, QStringLiteral("C"), MenuType::pie, std::nullopt, {}, {mouseTrigger(2, option)});
    grabs.reset();
    bind({a, b, c});
    EXPECT_TRUE(grabs.grabbedButtons.empty());
    EXPECT_EQ(grabs.ungrabs, 0);
    EXPECT_TRUE(grabs.table.fireButton(2, option, KeyGrabEvent::press));
    test::drainEvents();
    ASSERT_EQ(panel.shownMenus.size(), 1u);
    EXPECT_EQ(panel.shownMenus.back().root->id(), c.id());

    // An excluded application in front gets every click back; they are taken again after it.
    grabs.reset();
    front = QStringLiteral("org.example.Game");
    registry.setExcludedAppKeys({*front});
    EXPECT_EQ(grabs.ungrabs, 2);
    EXPECT_EQ(registry.grabbedButtonCount(), 0u);
    front = QStringLiteral("org.example.Editor");
    registry.frontmostChanged();
    EXPECT_EQ(grabs.grabbedButtons, (std::vector<std::int64_t>{5, 2}));
    EXPECT_EQ(registry.grabbedButtonCount(), 2u);
}
