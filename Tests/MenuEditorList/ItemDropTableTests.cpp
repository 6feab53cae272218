/*
 * Checks the drag and drop rules of the item list without building any widget. A drag's plain text
 * is read by textsOf, MenuDragPayload turns it into an item or menu id, and decide combines the
 * target, the texts and the shown ids into an ItemDropCall. A refused drop gives an empty call. An
 * ItemDragState object also tracks what is dragged and hovered, and its drop resets part of that
 * state even when the call is refused.
 */
#include "Features/Settings/MenuEditor/ItemDragState.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "MenuEditorList/ItemListSamples.hpp"

#include <QMimeData>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::itemID;

namespace {

const QString idText = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
// The id is built from the text above, so the two have to stay in this order. The payload tests
// then compare parsed ids with a known value.
const QUuid someID(idText);

// The prefix is matched exactly, while the hex digits of the id may be in either case. Anything
// added before, inside or after the id makes the text foreign.
TEST(ItemDragPayload, ReadsOnlyTheExactFormOfEitherPrefix) {
    struct Case {
        QString text;
        bool item;
        bool menu;
    };
    // The form with braces matters because QUuid itself reads it. The parser therefore has to
    // check the shape of the text before it relies on that class.
    const Case cases[] = {
        {u"action:"_s + idText, true, false},
        {u"action:"_s + idText.toLower(), true, false},
        {u"menu:"_s + idText, false, true},
        {u"menu:"_s + idText.toLower(), false, true},
        {u"Action:"_s + idText, false, false},
        {u"MENU:"_s + idText, false, false},
        {u"action: "_s + idText, false, false},
        {u" action:"_s + idText, false, false},
        {u"action:"_s + idText + u"\n"_s, false, false},
        {u"action:{"_s + idText + u"}"_s, false, false},
        {u"action:"_s + QString(idText).remove(u'-'), false, false},
        {u"tnaction:"_s + idText, false, false},
        {u"tngroup:Tools"_s, false, false},
        {u"action:"_s, false, false},
        {u"menu:"_s + idText + u"X"_s, false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuDragPayload::parseAction(c.text).has_value(), c.item) << c.text.toStdString();
        EXPECT_EQ(MenuDragPayload::parseMenu(c.text).has_value(), c.menu) << c.text.toStdString();
        if (c.item) {
            // Upper and lower case digits must lead to the same id, so that a payload is
            // recognised whichever way it was written.
            EXPECT_EQ(*MenuDragPayload::parseAction(c.text), someID);
        }
        if (c.menu) {
            EXPECT_EQ(*MenuDragPayload::parseMenu(c.text), someID);
        }
    }
    // QUuid writes lower case by itself, so the payload has to convert it. Other readers of the
    // text may depend on this exact form.
    EXPECT_EQ(MenuDragPayload::action(someID), u"action:"_s + idText) << "written in upper case";
    EXPECT_EQ(*MenuDragPayload::parseAction(MenuDragPayload::action(someID)), someID);
}

TEST(ItemDragPayload, TenMegabytesOfTextAreRefusedWithoutParsing) {
    // The text starts with a complete valid payload, so it is only the tail of 10 * 1024 * 1024
    // letters that makes it unacceptable.
    QString huge = u"action:"_s + idText;
    huge.append(QString(10 * 1024 * 1024, u'a'));
    EXPECT_FALSE(MenuDragPayload::parseAction(huge));
    EXPECT_FALSE(MenuDragPayload::parseMenu(u"menu:"_s + huge));
    EXPECT_FALSE(ItemDragState::decide(ItemDropTarget::section(), {huge}, {}).accepted());
}

TEST(ItemDragPayload, OnlyThePlainTextOfADragIsRead) {
    QMimeData data;
    EXPECT_TRUE(ItemDragState::textsOf(&data).isEmpty());
    // The bytes form a valid menu payload but sit under a foreign format, so they must not count
    // as text.
    data.setData(u"application/x-other"_s, "menu:"_ba + idText.toLatin1());
    EXPECT_TRUE(ItemDragState::textsOf(&data).isEmpty());
    data.setText(u"menu:"_s + idText);
    EXPECT_EQ(ItemDragState::textsOf(&data), QStringList{u"menu:"_s + idText});
    // A null pointer gives an empty list, so callers may pass on mime data they did not get.
    EXPECT_TRUE(ItemDragState::textsOf(nullptr).isEmpty());
}

// List A, B, C (items 1, 2, 3); ring slots of those items at orders 2, 5 and 7.
TEST(ItemDropTable, EachTargetAndPayloadLeadsToItsCallback) {
    const QUuid a = itemID(1), b = itemID(2), c = itemID(3);
    // This is the order in which the rows are shown. decide knows positions only from this list,
    // so row B has index 1 and the end is 3.
    const std::vector<QUuid> ids{a, b, c};
    const QUuid menuID = itemID(50);
    const QString dragA = MenuDragPayload::action(a);
    const QString dragC = MenuDragPayload::action(c);
    const QString dragB = MenuDragPayload::action(b);
    const QString dragMenu = MenuDragPayload::menu(menuID);
    using Call = ItemDropCall;
    struct Case {
        const char* name;
        ItemDropTarget target;
        QStringList texts;
        // A default call stands for a refused drop, written as an empty pair of braces in the
        // table.
        Call expected;
    };
    // An item dragged down lands after its target row and one dragged up lands before it: A from
    // index 0 onto C at 2 gives B, C, A, while C onto A gives C, A, B. On slots the call carries
    // the slot number instead. A menu dropped on a row takes that row's index, or the item count 3
    // if the row is unknown. Only the first text counts, even when a later one would be valid.
    const Case cases[] = {
        {"item A onto row C: after it", ItemDropTarget::listRow(c), {dragA}, {Call::Reorder{{b, c, a}}}},
        {"item C onto row A: before it", ItemDropTarget::listRow(a), {dragC}, {Call::Reorder{{c, a, b}}}},
        {"item B onto its own row", ItemDropTarget::listRow(b), {dragB}, {Call::Reorder{{a, b, c}}}},
        {"unknown item onto a row", ItemDropTarget::listRow(b), {MenuDragPayload::action(itemID(77))}, {}},
        {"unknown item onto a filled slot", ItemDropTarget::filledSlot(b, 5), {MenuDragPayload::action(itemID(77))}, {}},
        {"unknown item onto an empty slot", ItemDropTarget::emptySlot(4), {MenuDragPayload::action(itemID(77))}, {}},
        {"menu onto row B", ItemDropTarget::listRow(b), {dragMenu}, {Call::InsertMenu{menuID, 1}}},
        {"menu onto a row not shown", ItemDropTarget::listRow(itemID(9)), {dragMenu}, {Call::InsertMenu{menuID, 3}}},
        {"menu onto the section", ItemDropTarget::section(), {dragMenu}, {Call::InsertMenu{menuID, 3}}},
        {"item onto the section", ItemDropTarget::section(), {dragA}, {}},
        {"item onto filled slot 5", ItemDropTarget::filledSlot(b, 5), {dragA}, {Call::MoveToSlot{a, 5}}},
        {"item onto its own slot", ItemDropTarget::filledSlot(a, 2), {dragA}, {Call::MoveToSlot{a, 2}}},
        {"item onto empty slot 4", ItemDropTarget::emptySlot(4), {dragA}, {Call::MoveToSlot{a, 4}}},
        {"menu onto filled slot 5", ItemDropTarget::filledSlot(b, 5), {dragMenu}, {Call::InsertMenu{menuID, 5}}},
        {"menu onto empty slot 4", ItemDropTarget::emptySlot(4), {dragMenu}, {Call::InsertMenu{menuID, 4}}},
        {"nothing dropped", ItemDropTarget::emptySlot(4), {}, {}},
        {"library payload", ItemDropTarget::listRow(a), {u"tnaction:"_s + idText}, {}},
        {"other text", ItemDropTarget::emptySlot(4), {u"hello"_s}, {}},
        {"first text invalid, second valid", ItemDropTarget::emptySlot(4), {u"hello"_s, dragA}, {}},
        {"first text valid, second ignored", ItemDropTarget::emptySlot(4), {dragA, u"hello"_s},
         {Call::MoveToSlot{a, 4}}},
    };
    for (const Case& c : cases) {
        // The loop's c is the table case and hides the id c declared above; decide needs no drag
        // state and is called without an object.
        EXPECT_EQ(ItemDragState::decide(c.target, c.texts, ids), c.expected) << c.name;
    }
}

TEST(ItemDropTable, AMenuDroppedOnARingSectionGoesToTheItemCount) {
    const std::vector<QUuid> five{itemID(1), itemID(2), itemID(3), itemID(4), itemID(5)};
    // Five items fill indexes 0 to 4, so the menu goes to 5. decide sees only ids and no slot
    // numbers, so it cannot look for a free slot.
    EXPECT_EQ(ItemDragState::decide(ItemDropTarget::section(), {MenuDragPayload::menu(itemID(50))}, five),
              (ItemDropCall{ItemDropCall::InsertMenu{itemID(50), 5}}));
}

// When the pointer crosses from one row to the next, the leave of the old row may arrive after the
// enter of the new one. A leave may clear the mark only if it still belongs to that target.
TEST(ItemDragStateTest, TheRowEnteredLastStaysTargetedWhicheverOrderEnterAndLeaveCome) {
    const ItemDropTarget rowB = ItemDropTarget::listRow(itemID(2));
    const ItemDropTarget rowC = ItemDropTarget::listRow(itemID(3));
    ItemDragState leaveFirst;
    leaveFirst.targeted(rowB, true);
    leaveFirst.targeted(rowB, false);
    leaveFirst.targeted(rowC, true);
    EXPECT_EQ(leaveFirst.dropTargetID, itemID(3));

    ItemDragState enterFirst;
    enterFirst.targeted(rowB, true);
    enterFirst.targeted(rowC, true);
    // This late leave names row B while C is marked, so it has to be ignored.
    enterFirst.targeted(rowB, false);
    EXPECT_EQ(enterFirst.dropTargetID, itemID(3));
    enterFirst.targeted(rowC, false);
    EXPECT_FALSE(enterFirst.dropTargetID);

    // Slots follow the same rule through a field of their own, holding the slot number instead of
    // an item id.
    ItemDragState slotState;
    slotState.targeted(ItemDropTarget::emptySlot(3), true);
    slotState.targeted(ItemDropTarget::emptySlot(4), true);
    slotState.targeted(ItemDropTarget::emptySlot(3), false);
    EXPECT_EQ(slotState.dropTargetSlot, 4);
    // The section's mark is a plain flag, as there is no second section it could be confused with.
    slotState.targeted(ItemDropTarget::section(), true);
    EXPECT_TRUE(slotState.menuDropActive);
    slotState.targeted(ItemDropTarget::section(), false);
    EXPECT_FALSE(slotState.menuDropActive);
}

TEST(ItemDragStateTest, ADropResetsItsTargetsStateWhateverItCarries) {
    ItemDragState state;
    state.dragStarted(itemID(1));
    // The dragged row may be entered like any other, but marks has to leave it out, so it shows no
    // drop mark on itself.
    state.targeted(ItemDropTarget::listRow(itemID(1)), true);
    EXPECT_FALSE(state.marks(itemID(1))) << "the dragged row never marks itself";
    state.targeted(ItemDropTarget::listRow(itemID(2)), true);
    EXPECT_TRUE(state.marks(itemID(2)));
    // The text is refused, yet the drag is over for the state: both the dragged id and the hovered
    // row must be cleared.
    EXPECT_FALSE(state.drop(ItemDropTarget::listRow(itemID(2)), {u"junk"_s}, {itemID(1), itemID(2)}).accepted());
    EXPECT_FALSE(state.draggingID);
    EXPECT_FALSE(state.dropTargetID);

    // The drag has to be started anew, as the drop above cleared the dragged id.
    state.dragStarted(itemID(1));
    state.targeted(ItemDropTarget::emptySlot(6), true);
    state.targeted(ItemDropTarget::section(), true);
    state.drop(ItemDropTarget::emptySlot(6), {}, {});
    EXPECT_FALSE(state.draggingID);
    EXPECT_FALSE(state.dropTargetSlot);
    EXPECT_TRUE(state.menuDropActive) << "a slot's drop leaves the section's flag to the section";

    state.dragStarted(itemID(1));
    // The section flag is still set from the step before, so this drop has something to clear. The
    // item it carries is refused by the section.
    state.drop(ItemDropTarget::section(), {MenuDragPayload::action(itemID(1))}, {itemID(1)});
    EXPECT_FALSE(state.menuDropActive);
    EXPECT_EQ(state.draggingID, itemID(1)) << "the section's drop is no row's";
    // The end of the drag clears the id that the section's drop left behind.
    state.dragEnded();
    EXPECT_FALSE(state.draggingID);
}

} // namespace
