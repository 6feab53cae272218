/*
 * Drives the painted ring and list views through Qt's accessibility interfaces and checks that
 * what a reader is told matches what is drawn and what the mouse would do. The ring tests share a
 * fixture whose callbacks append to one log: show() loads content, ringInterface() fetches the
 * tree, press() runs a child's action, and the log then tells which callback ran. Children are
 * read by position, with items first, then empty slots, then the core. The list test builds its
 * own view and log, and there the back row comes first.
 */
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include "DesignSystem/PaintedElements.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;
namespace Geo = LurelRingGeometry;

namespace {

// What a screen reader finds, and what its press action ran.
class RingAccessibilityTest : public ::testing::Test {
protected:
    // The three callbacks write to one log, so a test sees both which of them ran and in what
    // order. The view has a fixed size and is shown before content arrives, so screen rectangles
    // and hit tests share one geometry.
    void SetUp() override {
        view.resize(624, 624);
        // Logs the item's order, not its place in the list: the second of twoItems() logs "item
        // 4".
        view.onActivate = [this](const MenuItem& item) { pressed.push_back(QStringLiteral("item %1").arg(item.order)); };
        view.onModeSwitch = [this] { pressed.push_back(QStringLiteral("mode")); };
        view.onRequestSettings = [this] { pressed.push_back(QStringLiteral("settings")); };
        view.show();
    }
    // Replaces the whole content, and may be called again on the same view to see the children
    // change. The core's name, "Global モード", comes from the mode set here.
    void show(std::vector<MenuItem> items, double scale = 1.0) {
        LurelRingContent content;
        content.items = std::move(items);
        content.currentMode = QStringLiteral("Global");
        content.scale = scale;
        view.setContent(std::move(content));
    }
    // Qt's cache owns the interface, so callers never delete it.
    QAccessibleInterface* ringInterface() { return QAccessible::queryAccessibleInterface(&view); }
    // The element must have an action interface. Events are drained before returning, so a
    // callback that runs from the event loop is in the log too.
    void press(QAccessibleInterface* element) {
        element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        drainEvents();
    }

    LurelRingView view;
    std::vector<QString> pressed;
};

// Orders 0 and 4 leave a gap, so the second item has index 1 but order 4 and a mix-up of the two
// shows. Only the first has a keystroke, so only it gets an accessible value.
std::vector<MenuItem> twoItems() {
    return {ringItem(0, QStringLiteral("貼り付け"), std::nullopt, std::nullopt,
                     Action::keystroke(KeyCombo(9, EventFlags::maskCommand | EventFlags::maskShift))),
            ringItem(4, QStringLiteral("メモ #n"))};
}

} // namespace

TEST_F(RingAccessibilityTest, ItemsAreMenuItemsAndSlotsAndTheCoreButtonsWhereTheyAreDrawn) {
    // The scale differs from 1 so that rectangles reported without it would fail the width check
    // below.
    show(twoItems(), 1.1);
    QAccessibleInterface* ring = ringInterface();
    // Two items, ten empty slots and the core make 13. A wrong count ends the test here, before
    // the loop pairs children with expectations by index.
    ASSERT_EQ(ring->childCount(), 2 + 10 + 1);
    EXPECT_EQ(ring->object()->objectName(), QStringLiteral("lurelRing.root"));
    struct Expected {
        QString name;
        QString value;
        QString identifier;
        // The number in a hit depends on its kind: an item's index in the content, a placeholder's
        // slot order, or -1 for the core.
        LurelRingHit hit;
    };
    // "#n" is read as the order plus one, so order 4 turns "メモ #n" into "メモ 5". The identifier
    // keeps the raw order, 4, while the hit holds index 1.
    std::vector<Expected> expected{
        {QStringLiteral("貼り付け"), QStringLiteral("Ctrl+Shift+V"), QStringLiteral("lurelRing.item.0"),
         {LurelRingHit::Kind::item, 0}},
        {QStringLiteral("メモ 5"), QString(), QStringLiteral("lurelRing.item.4"), {LurelRingHit::Kind::item, 1}},
    };
    // Empty slots share one name and have no identifier, so only the hit tells one from another.
    for (int slot : view.emptyOrders()) {
        expected.push_back({QStringLiteral("空きスロット"), QString(), QString(), {LurelRingHit::Kind::placeholder, slot}});
    }
    expected.push_back({QStringLiteral("Global モード"), QString(), QStringLiteral("lurelRing.core"),
                        {LurelRingHit::Kind::core, -1}});
    for (int index = 0; index < ring->childCount(); ++index) {
        SCOPED_TRACE(index);
        QAccessibleInterface* element = ring->child(index);
        const Expected& e = expected[static_cast<size_t>(index)];
        EXPECT_EQ(element->text(QAccessible::Name), e.name);
        EXPECT_EQ(element->text(QAccessible::Value), e.value);
        EXPECT_EQ(element->text(PaintedElements::identifierText), e.identifier);
        EXPECT_EQ(element->role(), e.hit.kind == LurelRingHit::Kind::item ? QAccessible::MenuItem : QAccessible::Button);
        // Where a reader says the element is, a click reaches that element.
        const QPoint centre = view.mapFromGlobal(element->rect().center());
        EXPECT_EQ(view.hitTest(centre), e.hit);
        // For the core this is 76 * 1.1 = 83.6. The tolerance is needed because accessible
        // rectangles hold whole pixels.
        EXPECT_NEAR(element->rect().width(),
                    (e.hit.kind == LurelRingHit::Kind::core ? 76.0 : view.metrics().itemDiameter) * 1.1, 2.0);
    }
}

TEST_F(RingAccessibilityTest, ThePressActionRunsWhatAClickOrTheSelectionKeyRuns) {
    show(twoItems());
    QAccessibleInterface* ring = ringInterface();
    // Child 1 is the item of order 4, hence "item 4" in the log.
    press(ring->child(1));
    press(ring->child(2));                         // an empty slot
    press(ring->child(ring->childCount() - 1));   // the core
    EXPECT_EQ(pressed, (std::vector<QString>{QStringLiteral("item 4"), QStringLiteral("settings"), QStringLiteral("mode")}));
}

TEST_F(RingAccessibilityTest, TheHoveredItemIsTheFocusedOne) {
    show(twoItems());
    QAccessibleInterface* ring = ringInterface();
    // itemOffset() is given the order, 4, while the child is found by its index, 1.
    moveTo(&view, view.fromRing(Geo::itemOffset(4, view.metrics())));
    EXPECT_TRUE(ring->child(1)->state().focused);
    EXPECT_TRUE(ring->child(1)->state().selected);
    EXPECT_FALSE(ring->child(0)->state().focused);
    // The ring's own origin lies on the core, so the pointer leaves the item without leaving the
    // view.
    moveTo(&view, view.fromRing({0, 0}));
    EXPECT_FALSE(ring->child(1)->state().focused);
}

TEST_F(RingAccessibilityTest, TheEmptyRingOffersItsButtonAndNewContentRenamesTheChildren) {
    show({});
    QAccessibleInterface* ring = ringInterface();
    // With no items there are neither slots nor a core, just a message and a button.
    ASSERT_EQ(ring->childCount(), 2);
    EXPECT_EQ(ring->child(0)->role(), QAccessible::StaticText);
    EXPECT_EQ(ring->child(0)->text(QAccessible::Name), QStringLiteral("Lurel がまだありません"));
    // The message does have an action interface, but one that lists no actions.
    EXPECT_TRUE(ring->child(0)->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(ring->child(1)->text(QAccessible::Name), QStringLiteral("設定で追加"));
    EXPECT_EQ(view.hitTest(view.mapFromGlobal(ring->child(1)->rect().center())).kind, LurelRingHit::Kind::emptyButton);
    press(ring->child(1));
    EXPECT_EQ(pressed, std::vector<QString>{QStringLiteral("settings")});

    // The id is taken before the content changes. Afterwards it must resolve to nothing, so a
    // reader holding it can't take the new item for the old message. The root interface stays
    // valid throughout.
    const QAccessible::Id old = QAccessible::uniqueId(ring->child(0));
    show(twoItems());
    EXPECT_EQ(QAccessible::accessibleInterface(old), nullptr);
    EXPECT_EQ(ring->child(0)->text(QAccessible::Name), QStringLiteral("貼り付け"));
}

TEST(ListAccessibility, RowsAreMenuItemsByTheirWholeTitleThatPressAsAClick) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    view.show();
    std::vector<QString> pressed;
    QObject::connect(&view, &MenuListRuntimeView::itemActivated,
                     [&](const MenuItem& item) { pressed.push_back(item.title); });
    QObject::connect(&view, &MenuListRuntimeView::backRequested, [&] { pressed.push_back(QStringLiteral("back")); });
    // The painted title is cut to fit the card, but the accessible name must keep all of it.
    const QString longTitle = QStringLiteral("とても長いタイトルの項目はカードの幅に収まらず省略されて描かれる");
    // The items are passed with order 3 before order 1, so the names expected below also prove
    // that children follow the sorted rows.
    view.setContent(Menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("リスト"), MenuType::list,
                         std::nullopt, {ringItem(3, longTitle), ringItem(1, QStringLiteral("短い"))}),
                    true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("リスト"));
    ASSERT_EQ(list->childCount(), 3);
    const QString names[] = {QStringLiteral("戻る"), QStringLiteral("短い"), longTitle};
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* element = list->child(row);
        EXPECT_EQ(element->text(QAccessible::Name), names[row]) << row;
        EXPECT_EQ(element->role(), QAccessible::MenuItem) << "heard as the ring's items are";
        EXPECT_EQ(view.rowAt(view.mapFromGlobal(element->rect().center())), row);
    }
    moveTo(&view, view.rowRect(2).center());
    EXPECT_TRUE(list->child(2)->state().focused);
    EXPECT_FALSE(list->child(1)->state().focused);
    // Row 1 is left out, so the log must hold exactly the back row and the long title.
    for (int row : {0, 2}) {
        list->child(row)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    drainEvents();
    EXPECT_EQ(pressed, (std::vector<QString>{QStringLiteral("back"), longTitle}));
}

// Where a tap on the core switches nothing (the look's preview), a reader finds a label there, not a
// button that no key reaches.
TEST_F(RingAccessibilityTest, ACoreThatSwitchesNothingIsALabel) {
    // Cleared before the content is set; the core keeps its name and loses only its button role
    // and action.
    view.onModeSwitch = nullptr;
    show(twoItems());
    QAccessibleInterface* core = ringInterface()->child(ringInterface()->childCount() - 1);
    EXPECT_EQ(core->text(QAccessible::Name), QStringLiteral("Global モード"));
    EXPECT_EQ(core->role(), QAccessible::StaticText);
    // Either form will do: no action interface at all, or one with an empty list.
    EXPECT_TRUE(core->actionInterface() == nullptr || core->actionInterface()->actionNames().isEmpty());
}
