/*
 * Checks what a screen reader can learn from the ring panel through Qt's accessibility interfaces,
 * without a real window system or input devices. A controller built over fake devices is given a
 * menu, fake key presses drive it, and the tests then read names, descriptions, key bindings and
 * focus from the panel and its views. The first test follows one open panel from a ring into a
 * list menu and on to hiding. The second starts a warm-up before opening the ring and checks that
 * the item chosen by key outlasts it.
 */
#include "Features/LurelRing/Panel/FloatingLurelPanelController.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "Platform/Fake/FakeFloatingWindowSupport.hpp"
#include "Platform/Fake/FakeGlobalMouseMonitor.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Each call creates a new id, so two items with the same title are still distinct. The URL action
// is a default for items whose effect doesn't matter to the test; the item that leads to a submenu
// passes its own action.
MenuItem announcedItem(int order, const QString& title, Action action = Action::urlOpen(QStringLiteral("https://x.test"))) {
    return MenuItem(QUuid::createUuid(), title, LurelIcon::sfSymbol(QStringLiteral("star")), std::move(action), order);
}

// What a screen reader reads of a painted view: each element's name, key binding and focus.
struct ReaderElement {
    QString name;
    // Empty when the element offers no actions or has no key for its press action.
    QString keyBinding;
    bool focused = false;
};

// Takes a snapshot of the view's direct children, in child order. The result is a copy, so it has
// to be taken again after a key press to see the new focus. The view must have an accessible
// interface.
std::vector<ReaderElement> readerElements(QWidget* view) {
    std::vector<ReaderElement> found;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    for (int index = 0; index < accessible->childCount(); ++index) {
        QAccessibleInterface* child = accessible->child(index);
        QAccessibleActionInterface* actions = child->actionInterface();
        const QStringList keys =
            actions != nullptr ? actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()) : QStringList();
        // value(0) gives an empty string for an empty list, so an element without keys needs no
        // separate case.
        found.push_back({child->text(QAccessible::Name), keys.value(0), child->state().focused != 0});
    }
    return found;
}

// A panel controller over fake devices.
struct AnnouncingPanel {
    FakeKeyboardCapture keyboard;
    FakeScreenLayout screens;
    FakeGlobalMouseMonitor mouse;
    FakeFloatingWindowSupport window;
    // Declared last because members are built in order and destroyed in reverse: the fakes exist
    // before the controller receives them and outlive it.
    FloatingLurelPanelController controller{FloatingLurelPanelServices::over(keyboard, screens, mouse, &window)};
};

} // namespace

// The ring never takes the window system's focus; readers hear it as their focus while it is open,
// named and described after its menu, each item tells the key that chooses it, and the item a key
// chose is the one they hear.
TEST(RingAnnouncement, TheOpenMenuIsNamedAndCountedAndItsItemsTellTheirKeys) {
    AnnouncingPanel rig;
    FakeKeyboardCapture& keyboard = rig.keyboard;
    FloatingLurelPanelController& controller = rig.controller;
    Menu root{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Root")};
    Menu list{QUuid::createUuid(), root.profileID, QStringLiteral("Letters"), MenuType::list};
    root.items = {announcedItem(0, QStringLiteral("r0")), announcedItem(1, QStringLiteral("r1")),
                  announcedItem(2, QStringLiteral("to list"), Action::openMenu(list.id()))};
    list.items = {announcedItem(0, QStringLiteral("l0")), announcedItem(1, QStringLiteral("l1"))};
    // A key of its own replaces the number from the item's position: this row is announced with X,
    // where its place in the list would give 2.
    list.items[1].selectionKey = QStringLiteral("x");
    // In toggle mode the ring stays open after a choice, which lets the test press 2, read the
    // focus, and then press 3 in the same ring.
    ShowMenuRequest request{std::make_shared<const Menu>(root), nullptr, OperationMode::toggle, 200, RingAppearance(), QStringLiteral("Global"),
                            std::nullopt, std::nullopt, false, std::nullopt};
    // Captures the list menu by reference, so the menu must live as long as the request can be
    // resolved. An id other than the list's yields null.
    request.resolveSubmenu = [&](const QUuid& id) -> SharedMenu {
        return id == list.id() ? std::make_shared<const Menu>(list) : nullptr;
    };
    controller.showMenu(request);
    FloatingLurelPanel& panel = controller.panel();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QAccessibleInterface* windowAccessible = QAccessible::queryAccessibleInterface(&panel);
    EXPECT_EQ(windowAccessible->role(), QAccessible::PopupMenu) << "readers hear a menu";
    EXPECT_EQ(windowAccessible->text(QAccessible::Name), QStringLiteral("Root"));
    EXPECT_EQ(windowAccessible->text(QAccessible::Description), QStringLiteral("3 項目"));
    EXPECT_TRUE(windowAccessible->state().focused) << "the open ring is the reader's focus";

    std::vector<ReaderElement> ring = readerElements(&panel.ringView());
    // Asserted before the loop so that indexing stays in range. The ring may expose further
    // elements, so only a lower bound is required.
    ASSERT_GE(ring.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        // Keys count from 1 while children count from 0: r0 at index 0 tells 1, and the submenu
        // item at index 2 tells 3.
        EXPECT_EQ(ring[index].keyBinding, QString::number(index + 1)) << ring[index].name.toStdString();
        EXPECT_FALSE(ring[index].focused);
    }

    keyboard.press(19, QStringLiteral("2"));
    ring = readerElements(&panel.ringView());
    EXPECT_EQ(ring[1].name, QStringLiteral("r1"));
    EXPECT_TRUE(ring[1].focused) << "the chosen item is the one readers hear";
    EXPECT_FALSE(ring[0].focused);

    // Into the list menu: announced anew, its rows with their keys.
    keyboard.press(20, QStringLiteral("3"));
    ASSERT_EQ(panel.content(), FloatingLurelPanel::Content::list);
    EXPECT_EQ(windowAccessible->role(), QAccessible::PopupMenu);
    EXPECT_EQ(windowAccessible->text(QAccessible::Name), QStringLiteral("Letters"));
    EXPECT_EQ(windowAccessible->text(QAccessible::Description), QStringLiteral("2 項目"));
    std::vector<ReaderElement> rows = readerElements(&panel.listView());
    ASSERT_EQ(rows.size(), 3u); // the back row, then the items
    // The back row takes index 0 but no number, so the first item, at index 1, still has key 1.
    EXPECT_EQ(rows[1].keyBinding, QStringLiteral("1"));
    EXPECT_EQ(rows[2].keyBinding, QStringLiteral("X"));
    keyboard.press(7, QStringLiteral("x"));
    rows = readerElements(&panel.listView());
    EXPECT_TRUE(rows[2].focused);
    controller.hideImmediately();
    EXPECT_FALSE(windowAccessible->state().focused);
}

// A reader fetches the chosen item's name and key after the event that tells it of the choice. A key
// that chooses while the start-up warm-up still has menus to paint closes the ring; the warm-up does
// not then take the chosen item away from under the reader, and still ends.
TEST(RingAnnouncement, TheItemAKeyChoseStaysReadableWhenTheWarmUpWasGoingOn) {
    AnnouncingPanel rig;
    FakeKeyboardCapture& keyboard = rig.keyboard;
    FloatingLurelPanelController& controller = rig.controller;
    bool warmedUp = false;
    // Set before the warm-up starts, so its end can't be missed.
    controller.onWarmedUp = [&] { warmedUp = true; };
    Menu root{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Root")};
    root.items = {announcedItem(0, QStringLiteral("r0")), announcedItem(1, QStringLiteral("r1"))};
    std::vector<SharedMenu> toWarm;
    // Two menus give the warm-up work that is still pending when the ring opens.
    for (const QString& name : {QStringLiteral("Other"), QStringLiteral("Third")}) {
        Menu other{QUuid::createUuid(), root.profileID, name};
        other.items = {announcedItem(0, name + QStringLiteral(" item"))};
        toWarm.push_back(std::make_shared<const Menu>(other));
    }
    controller.prewarm(toWarm);
    controller.showMenu(ShowMenuRequest{std::make_shared<const Menu>(root), nullptr, OperationMode::click, 200,
                                        RingAppearance(), QStringLiteral("Global"), std::nullopt, std::nullopt, false,
                                        std::nullopt});
    // Without this precondition the test could pass with no warm-up left to disturb the chosen
    // item.
    ASSERT_TRUE(controller.isWarmingMenus()) << "the ring opened before the warm-up was done";
    QAccessibleInterface* ring = QAccessible::queryAccessibleInterface(&controller.panel().ringView());
    ASSERT_GE(ring->childCount(), 2);
    // Keeps the id, not the interface pointer, because the element may be destroyed later. Looking
    // up an id that is gone gives null, which can be tested.
    const QAccessible::Id chosen = QAccessible::uniqueId(ring->child(1));

    keyboard.press(19, QStringLiteral("2")); // chooses and closes
    // Visibility alone doesn't show that the ring is open, since the panel may be visible for
    // warming. This fails only if it is visible and not prewarming.
    ASSERT_FALSE(controller.panel().isVisible() && !controller.panel().isPrewarming());
    // The lookup has to wait for the end of the warm-up; done earlier, it would find the item
    // merely because the remaining menus hadn't been painted yet.
    ASSERT_TRUE(test::spinUntil([&] { return warmedUp; }));
    QAccessibleInterface* heard = QAccessible::accessibleInterface(chosen);
    ASSERT_NE(heard, nullptr) << "the chosen item is gone before a reader could read it";
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("r1"));
    ASSERT_NE(heard->actionInterface(), nullptr);
    EXPECT_EQ(heard->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()).value(0),
              QStringLiteral("2"));
}
