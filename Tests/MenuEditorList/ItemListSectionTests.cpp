#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "MenuEditorList/ItemListSamples.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMimeData>
#include <QLineF>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::itemID;
using test::itemsWithOrders;
using test::sampleItem;

namespace {

void clickIn(QWidget* widget, QPoint at = {-1, -1}) {
    const QPointF point = at.x() < 0 ? QPointF(widget->rect().center()) : QPointF(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}


// A drag of `text` entering `widget` and, unless `dropIt` is false, dropped on it: whether each was accepted.
struct DropResult {
    bool entered;
    bool dropped;
};
DropResult dragText(QWidget* widget, const QString& text, bool dropIt = true) {
    QMimeData data;
    data.setText(text);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!dropIt) {
        return {enter.isAccepted(), false};
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(widget, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

// The darkest red component in the widget's pixels: text drawn in the palette's black reads 0.
int darkestRed(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            darkest = std::min(darkest, qRed(image.pixel(x, y)));
        }
    }
    return darkest;
}

class SectionFixture : public ::testing::Test {
protected:
    FakeDesktopAppIndex apps;
    FakeDesktopMotionSettings motion;
    std::unique_ptr<MenuItemListSection> section;
    QStringList calls;
    std::vector<Menu> allMenus;

    void SetUp() override {
        section = std::make_unique<MenuItemListSection>(apps, &motion);
        section->resize(420, 700);
        section->onAddItem = [this] { calls << u"add"_s; };
        section->onDeleteItem = [this](const MenuItem& item) { calls << u"delete "_s + item.title; };
        section->onReorder = [this](const std::vector<QUuid>& ids) {
            QStringList numbers;
            for (const QUuid& id : ids) {
                numbers << QString::number(id.toString(QUuid::WithoutBraces).right(12).toInt());
            }
            calls << u"reorder "_s + numbers.join(u',');
        };
        section->onInsertMenu = [this](const QUuid& id, int64_t at) {
            calls << u"insertMenu %1 at %2"_s.arg(id.toString(QUuid::WithoutBraces).right(12).toInt()).arg(at);
        };
        section->onMoveToSlot = [this](const QUuid& id, int64_t slot) {
            calls << u"move %1 to %2"_s.arg(id.toString(QUuid::WithoutBraces).right(12).toInt()).arg(slot);
        };
        section->onAddItemAtSlot = [this](int64_t slot) { calls << u"addAt %1"_s.arg(slot); };
        section->onCompact = [this] { calls << u"compact"_s; };
        section->onSelectItem = [this](const QUuid& id) {
            calls << u"select %1"_s.arg(id.toString(QUuid::WithoutBraces).right(12).toInt());
        };
    }

    void show(MenuType type, std::vector<MenuItem> items, std::optional<QString> error = std::nullopt,
              std::optional<QUuid> selected = std::nullopt) {
        const bool full = type == MenuType::pie && items.size() >= 12;
        section->setContent({u"Menu"_s, type, std::move(items), full, std::move(error), selected}, allMenus);
        section->show();
        test::drainEvents();
    }
    void save(const char* name) {
        EXPECT_TRUE(section->grab().save(test::artifactsDir() + u"/menu-item-list-"_s + QString::fromLatin1(name) + u".png"_s));
    }
    // "item 1", "empty 4" for the rows as shown.
    QStringList shownRows() const {
        QStringList text;
        for (QWidget* row : section->rows()) {
            if (auto* item = qobject_cast<ItemRow*>(row)) {
                text << u"item "_s + item->state().item.title.mid(5);
            } else if (auto* slot = qobject_cast<EmptySlotRow*>(row)) {
                text << u"empty %1"_s.arg(slot->slot());
            }
        }
        return text;
    }
};

TEST_F(SectionFixture, AMenuWithoutItemsShowsOnlyTheHeaderAndTheAddPrompt) {
    show(MenuType::pie, {});
    EXPECT_EQ(section->countText(), u"0 / 12"_s);
    EXPECT_TRUE(section->emptyPrompt()->isVisible());
    EXPECT_FALSE(section->addPill()->isVisible());
    EXPECT_FALSE(section->compactButton()->isVisible());
    EXPECT_FALSE(section->showsBanner());
    EXPECT_EQ(section->emptyPrompt()->objectName(), u"settings.menuList.add"_s);
    EXPECT_GE(darkestRed(section->emptyPrompt()), LurelColors::textOnLight.red() - 1) << "texts in the design's colour";
    clickIn(section->emptyPrompt(), QPoint(3, 3)); // the corner counts too
    EXPECT_EQ(calls, QStringList{u"add"_s});
    save("empty");

    show(MenuType::list, {}, u"保存に失敗しました（メニュー更新）"_s);
    EXPECT_EQ(section->countText(), u"0"_s);
    EXPECT_TRUE(section->showsBanner());
    EXPECT_EQ(section->bannerText(), u"保存に失敗しました（メニュー更新）"_s);
    EXPECT_TRUE(section->emptyPrompt()->isVisible());
    save("empty-with-error");
}

TEST_F(SectionFixture, RingSlotsShowFreeSlotsUpToTheLastUsedOneAndOfferCompacting) {
    show(MenuType::pie, itemsWithOrders({0, 3}));
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"empty 1"_s, u"empty 2"_s, u"item 2"_s}));
    EXPECT_TRUE(section->compactButton()->isVisible());
    EXPECT_EQ(section->compactButton()->objectName(), u"settings.menuList.compact"_s);
    EXPECT_GE(darkestRed(section->compactButton()), LurelColors::textOnLight.red() - 1);
    EXPECT_EQ(section->itemRow(itemID(2))->objectName(), u"settings.menuList.row.3"_s) << "the order, not order + 1";
    EXPECT_EQ(section->itemRow(itemID(2))->state().number, u"4"_s);
    EXPECT_EQ(section->emptySlotRow(1)->toolTip(), u"スロット 2 にアクションを追加"_s);
    EXPECT_TRUE(section->addPill()->isEnabled());
    EXPECT_EQ(section->addPill()->toolTip(), u"アクションを追加"_s);
    save("ring-gaps");

    clickIn(section->emptySlotRow(2));
    clickIn(section->compactButton());
    clickIn(section->addPill());
    EXPECT_EQ(calls, (QStringList{u"addAt 2"_s, u"compact"_s, u"add"_s}));

    show(MenuType::pie, itemsWithOrders({0, 1, 2}));
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 2"_s, u"item 3"_s}));
    EXPECT_FALSE(section->compactButton()->isVisible());
    EXPECT_FALSE(section->emptySlotRow(1)) << "rows of slots now filled are gone";

    show(MenuType::pie, itemsWithOrders({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(section->countText(), u"12 / 12"_s);
    EXPECT_FALSE(section->addPill()->isEnabled());
    EXPECT_EQ(section->addPill()->toolTip(), u"12 枠すべて埋まっています"_s);
}

TEST_F(SectionFixture, ItemsSharingASlotOrOutsideTheRingStayReachable) {
    show(MenuType::pie, itemsWithOrders({0, 0, 2}));
    EXPECT_EQ(section->countText(), u"3 / 12"_s);
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"empty 1"_s, u"item 3"_s, u"item 2"_s}));
    EXPECT_TRUE(section->compactButton()->isVisible()) << "compacting gives the hidden item a slot";
    clickIn(section->itemRow(itemID(2)));
    EXPECT_EQ(calls, QStringList{u"select 2"_s});
    EXPECT_TRUE(section->itemRow(itemID(2))->state().isSelected);
    EXPECT_FALSE(section->itemRow(itemID(2))->acceptDrops()) << "a loose row names no slot to drop onto";

    show(MenuType::pie, itemsWithOrders({-4, 40}));
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 2"_s}));
    EXPECT_EQ(section->itemRow(itemID(1))->state().number, u"–"_s);
    EXPECT_EQ(section->itemRow(itemID(1))->objectName(), u"settings.menuList.row.-4"_s);
    EXPECT_TRUE(section->compactButton()->isVisible());
    save("ring-loose");

    // Two items with one id: each has its row, and the first is the one the id finds.
    std::vector<MenuItem> twins{sampleItem(1, 0), sampleItem(1, 1, u"Item 1b"_s)};
    show(MenuType::list, twins);
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 1b"_s}));
}

TEST_F(SectionFixture, AListShowsItsItemsInTheGivenSequence) {
    show(MenuType::list, itemsWithOrders({0, 5, 9}), std::nullopt, itemID(2));
    EXPECT_EQ(section->countText(), u"3"_s);
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 2"_s, u"item 3"_s}));
    EXPECT_FALSE(section->compactButton()->isVisible());
    EXPECT_TRUE(section->itemRow(itemID(2))->state().isSelected);
    EXPECT_FALSE(section->itemRow(itemID(1))->state().isSelected);
    save("list");
}

TEST_F(SectionFixture, RowsAreKeptAcrossAPublishOfTheSameMenu) {
    show(MenuType::pie, itemsWithOrders({0, 2}));
    ItemRow* first = section->itemRow(itemID(1));
    test::hover(first, true);
    ASSERT_TRUE(first->showsDelete());
    ASSERT_TRUE(test::spinUntil([&] { return first->shownFill().rgba() == LurelColors::glassRowHover.rgba(); }, 1000));
    const QImage before = first->grab().toImage();
    std::vector<MenuItem> renamed = itemsWithOrders({0, 2});
    renamed[0].title = u"Renamed"_s;
    show(MenuType::pie, renamed);
    EXPECT_EQ(section->itemRow(itemID(1)), first) << "the same row, configured in place";
    EXPECT_TRUE(first->showsDelete()) << "its hover survives";
    EXPECT_EQ(first->state().item.title, u"Renamed"_s);
    EXPECT_NE(first->grab().toImage(), before) << "the new title is drawn, not the old one kept for its width";
}

TEST_F(SectionFixture, RowsShowTheActionTheTargetMenuAndTheDeleteCrossOnHover) {
    allMenus = {Menu(itemID(50), itemID(90), u"Tools"_s)};
    std::vector<MenuItem> items{
        MenuItem(itemID(1), u"Open tools"_s, u"folder"_s, Action::openMenu(itemID(50)), 0),
        MenuItem(itemID(2), u"Gone"_s, u"folder"_s, Action::openMenu(itemID(51)), 1),
        sampleItem(3, 2, u"Slot #n"_s),
    };
    for (int m = 0; m < 1000; ++m) {
        allMenus.emplace_back(QUuid::createUuid(), itemID(90), u"Other %1"_s.arg(m));
    }
    show(MenuType::pie, items);
    ItemRow* opens = section->itemRow(itemID(1));
    EXPECT_EQ(opens->state().subtitle, u"メニュー: Tools"_s);
    EXPECT_EQ(section->itemRow(itemID(2))->state().subtitle, u"メニュー: (削除済み)"_s);
    ItemRow* plain = section->itemRow(itemID(3));
    EXPECT_EQ(plain->state().subtitle, ActionDescription::subtitle(items[2].action, apps));
    EXPECT_FALSE(section->submenuName(items[2]));
    EXPECT_EQ(plain->accessibleName(), u"Slot 3"_s) << "#n shows the slot number";

    EXPECT_TRUE(opens->showsChevron());
    EXPECT_FALSE(opens->showsDelete());
    EXPECT_FALSE(plain->showsChevron());
    test::hover(opens, true);
    EXPECT_FALSE(opens->showsChevron());
    EXPECT_TRUE(opens->deleteButton()->isVisible());
    EXPECT_EQ(opens->deleteButton()->objectName(), u"settings.menuList.delete.00000000-0000-0000-0000-000000000001"_s);
    EXPECT_EQ(opens->deleteButton()->toolTip(), u"このアクションを削除"_s);
    save("row-hovered");
    opens->deleteButton()->click();
    EXPECT_EQ(calls, QStringList{u"delete Open tools"_s});
    test::hover(opens, false);
    EXPECT_TRUE(opens->showsChevron());
    EXPECT_FALSE(opens->deleteButton()->isVisible());

    EXPECT_EQ(ItemRow::fill(true, true), LurelColors::glassSelectionFill) << "selection wins over hover";
    EXPECT_EQ(ItemRow::fill(false, true), LurelColors::glassRowHover);
    EXPECT_FALSE(ItemRow::fill(false, false).isValid());
}

TEST_F(SectionFixture, TheCrossClickedUnderThePointerLetsItsRowGoWhileTheListIsRebuiltInsideTheClick) {
    // As in the Settings window: the pointer comes through the window (so Qt knows what is under it
    // and sends enter and leave as a row goes), and the host publishes the change within the click.
    section->onDeleteItem = [this](const MenuItem& gone) {
        calls << u"delete "_s + gone.title;
        std::vector<MenuItem> rest = section->content().items;
        std::erase_if(rest, [&](const MenuItem& item) { return item.id() == gone.id(); });
        section->setContent({u"Menu"_s, MenuType::list, std::move(rest), false, std::nullopt, std::nullopt}, allMenus);
    };
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    QWindow* window = section->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto pointer = [&](QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
        const QPointF global = section->mapToGlobal(QPointF(at));
        QCursor::setPos(global.toPoint());
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
        QMouseEvent event(type, QPointF(at), QPointF(at), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    ItemRow* second = section->itemRow(itemID(2));
    pointer(QEvent::MouseMove, second->mapTo(section.get(), second->rect().center()));
    ASSERT_TRUE(second->showsDelete());
    QWidget* cross = second->deleteButton();
    const QPoint onCross = cross->mapTo(section.get(), cross->rect().center());
    pointer(QEvent::MouseMove, onCross);
    pointer(QEvent::MouseButtonPress, onCross, Qt::LeftButton);
    pointer(QEvent::MouseButtonRelease, onCross, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{u"delete Item 2"_s});
    test::drainEvents();
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 3"_s}));
    EXPECT_EQ(section->itemRow(itemID(2)), nullptr);
}

TEST_F(SectionFixture, HoverAndSelectionFillsEaseInUnlessMotionIsReduced) {
    show(MenuType::list, itemsWithOrders({0, 1}));
    ItemRow* row = section->itemRow(itemID(1));
    test::hover(row, true);
    EXPECT_NE(row->shownFill().rgba(), LurelColors::glassRowHover.rgba()) << "on its way";
    ASSERT_TRUE(test::spinUntil([&] { return row->shownFill().rgba() == LurelColors::glassRowHover.rgba(); }, 1000));
    clickIn(row);
    EXPECT_NE(row->shownFill().rgba(), LurelColors::glassSelectionFill.rgba()) << "the selection springs in";
    ASSERT_TRUE(test::spinUntil([&] { return row->shownFill().rgba() == LurelColors::glassSelectionFill.rgba(); }, 2000));

    motion.setReduceMotion(true);
    show(MenuType::list, itemsWithOrders({0, 1}), std::nullopt, itemID(1));
    test::hover(row, false);
    ItemRow* other = section->itemRow(itemID(2));
    test::hover(other, true);
    EXPECT_EQ(other->shownFill().rgba(), LurelColors::glassRowHover.rgba()) << "at once";
    clickIn(other);
    EXPECT_EQ(other->shownFill().rgba(), LurelColors::glassSelectionFill.rgba());
    EXPECT_EQ(row->shownFill().alpha(), 0) << "the row that lost the selection clears at once";
}

TEST_F(SectionFixture, LongJapaneseTitlesAndHugeTextsStayOnOneLine) {
    const QString japanese = u"とても長い日本語のアクション名がここに入りますが行からはみ出してはいけません"_s;
    std::vector<MenuItem> items{sampleItem(1, 0, japanese),
                                MenuItem(itemID(2), QString(10000, u'長'), u"command"_s, Action::text(QString(10000, u'字')), 1),
                                sampleItem(3, 2, u"絵文字 🎉 と\n改行"_s)};
    show(MenuType::list, items, u"保存に失敗しました（メニュー更新）"_s);
    const int rowHeight = section->itemRow(itemID(1))->height();
    EXPECT_EQ(section->itemRow(itemID(2))->height(), rowHeight);
    EXPECT_EQ(section->itemRow(itemID(3))->height(), rowHeight);
    EXPECT_LE(section->sizeHint().width(), 600) << "a huge title does not widen the section";
    save("long-japanese");
}

TEST_F(SectionFixture, DropsOnRowsSlotsAndTheSectionCallTheirCallbacks) {
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    const QString dragA = MenuDragPayload::action(itemID(1));
    const QString dragMenu = MenuDragPayload::menu(itemID(50));

    EXPECT_TRUE(dragText(section->itemRow(itemID(3)), dragA).dropped);
    EXPECT_TRUE(dragText(section->itemRow(itemID(2)), dragMenu).dropped);
    EXPECT_TRUE(dragText(section.get(), dragMenu).dropped);
    const DropResult refused = dragText(section.get(), dragA);
    EXPECT_TRUE(refused.entered) << "any text is welcome over the section";
    EXPECT_FALSE(refused.dropped) << "an item is not dropped onto the section";
    EXPECT_FALSE(dragText(section->itemRow(itemID(1)), u"tnaction:"_s + dragA.mid(7)).dropped);
    EXPECT_FALSE(dragText(section->itemRow(itemID(1)), QString(10 * 1024 * 1024, u'x')).dropped);
    EXPECT_EQ(calls, (QStringList{u"reorder 2,3,1"_s, u"insertMenu 50 at 1"_s, u"insertMenu 50 at 3"_s}));
    EXPECT_FALSE(section->dragState().menuDropActive);

    calls.clear();
    show(MenuType::pie, itemsWithOrders({2, 5}));
    EXPECT_TRUE(dragText(section->itemRow(itemID(2)), dragA).dropped);
    EXPECT_TRUE(dragText(section->emptySlotRow(4), dragA).dropped);
    EXPECT_TRUE(dragText(section->emptySlotRow(4), dragMenu).dropped);
    EXPECT_TRUE(dragText(section->itemRow(itemID(2)), dragMenu).dropped);
    EXPECT_FALSE(dragText(section->emptySlotRow(0), u"hello"_s).dropped);
    EXPECT_EQ(calls, (QStringList{u"move 1 to 5"_s, u"move 1 to 4"_s, u"insertMenu 50 at 4"_s, u"insertMenu 50 at 5"_s}));
}

TEST_F(SectionFixture, ADragOverASlotOrRowShowsWhereItWouldLand) {
    show(MenuType::pie, itemsWithOrders({0, 3}));
    EmptySlotRow* slot = section->emptySlotRow(1);
    EXPECT_TRUE(dragText(slot, MenuDragPayload::menu(itemID(50)), false).entered);
    EXPECT_TRUE(slot->isDropTarget());
    EXPECT_EQ(EmptySlotRow::borderColour(true, false), EmptySlotRow::borderColour(true, true))
        << "a drag darkens the border whether or not the pointer hovers";
    save("ring-drag-over-slot");
    QDragLeaveEvent leave;
    QApplication::sendEvent(slot, &leave);
    EXPECT_FALSE(slot->isDropTarget());

    ItemRow* filled = section->itemRow(itemID(2));
    dragText(filled, MenuDragPayload::action(itemID(1)), false);
    EXPECT_TRUE(filled->state().highlighted);
    QApplication::sendEvent(filled, &leave);
    EXPECT_FALSE(filled->state().highlighted);

    QMimeData none;
    QDragEnterEvent noText(QPoint(5, 5), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(filled, &noText);
    EXPECT_FALSE(noText.isAccepted()) << "a drag without text is not taken";
}

TEST_F(SectionFixture, ReorderingAnimatesWithTheSpringOrTheShortEaseButNeverJumps) {
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    std::vector<MenuItem> swapped = itemsWithOrders({0, 1, 2});
    std::swap(swapped[0], swapped[2]);
    show(MenuType::list, swapped);
    EXPECT_TRUE(section->rowsAnimating());
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    EXPECT_LT(section->itemRow(itemID(3))->y(), section->itemRow(itemID(1))->y());

    // A new item fades in where a free slot was; the fade is taken off once it is in.
    std::vector<MenuItem> ring = itemsWithOrders({0, 3});
    show(MenuType::pie, ring);
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    ring.push_back(sampleItem(3, 1));
    show(MenuType::pie, MenuItem::slotOrdered(ring));
    ItemRow* added = section->itemRow(itemID(3));
    EXPECT_EQ(added->objectName(), u"settings.menuList.row.1"_s);
    EXPECT_TRUE(section->rowsAnimating());
    EXPECT_TRUE(section->rowFading(added));
    EXPECT_FALSE(section->rowFading(section->itemRow(itemID(1))));
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    EXPECT_FALSE(section->rowFading(added));
    EXPECT_EQ(added->graphicsEffect(), nullptr);

    motion.setReduceMotion(true);
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    EXPECT_TRUE(section->rowsAnimating()) << "reduced motion still eases the rows";
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }, 1000));
    EXPECT_LT(section->itemRow(itemID(1))->y(), section->itemRow(itemID(3))->y());
}

} // namespace

TEST_F(SectionFixture, ADragStartsOnceThePressedPointerHasMovedFarEnoughEvenOffTheRow) {
    show(MenuType::pie, {sampleItem(1, 0)});
    ItemRow* row = section->itemRow(itemID(1));
    ASSERT_NE(row, nullptr);
    int starts = 0;
    row->onDragStart = [&starts] { ++starts; };
    const qreal far = QApplication::startDragDistance() + 2;
    const qreal x = row->width() / 2.0, bottom = row->height() - 2;
    struct Case {
        const char* what;
        Qt::MouseButton button;
        QPointF press, move;
        bool releaseFirst;
        int expected;
    };
    const std::vector<Case> cases{
        {"down from near the bottom edge, leaving the row", Qt::LeftButton, {x, bottom}, {x, bottom + far}, false, 1},
        {"along the row from its middle", Qt::LeftButton, {x, 20}, {x + far, 20}, false, 1},
        {"less than the drag distance", Qt::LeftButton, {x, 20}, {x, 20 + far - 4}, false, 0},
        {"with the right button", Qt::RightButton, {x, 20}, {x, 20 + far}, false, 0},
        {"after the button came up", Qt::LeftButton, {x, 20}, {x, 20 + far}, true, 0},
    };
    for (const Case& c : cases) {
        starts = 0;
        test::sendMouse(row, QEvent::MouseButtonPress, c.press, c.button);
        if (c.releaseFirst) {
            test::sendMouse(row, QEvent::MouseButtonRelease, c.press, c.button);
        }
        // A slow hand: one pixel at a time, the left button reported held all the way (even after it
        // came up, as a stray move can).
        const QPointF step = (c.move - c.press) / std::max(std::abs(c.move.x() - c.press.x()), std::abs(c.move.y() - c.press.y()));
        for (QPointF at = c.press + step; QLineF(c.press, at).length() <= QLineF(c.press, c.move).length() + 0.01; at += step) {
            QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(row, &move);
        }
        if (!c.releaseFirst) {
            test::sendMouse(row, QEvent::MouseButtonRelease, c.move, c.button);
        }
        EXPECT_EQ(starts, c.expected) << c.what;
    }
}
