/*
 * Drives the menu item list section through synthesized mouse, drag and accessibility events and
 * checks what it shows, reports and animates. The fixture keeps a live section, and each test
 * publishes content through show() or setContent() and then reads rows back from the painted view.
 * What the section asks of its host is written as strings into one shared list, so tests compare
 * both the requests and their order. The fixture never answers a request by publishing new
 * content, so rows stay as last published unless a test does that itself. Geometry has to be read
 * after a publish, and after the rows have settled if the exact place matters.
 */
#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "MenuEditorList/ItemListSamples.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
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

// Delivers press and release synchronously, so whatever the click triggers has already run on
// return. The default point stands for the widget's centre; a given point is in the widget's own
// coordinates.
void clickIn(QWidget* widget, QPoint at = {-1, -1}) {
    // Only x is looked at: a negative x picks the centre whatever y says, so a point left of the
    // widget can't be clicked through this helper.
    const QPointF point = at.x() < 0 ? QPointF(widget->rect().center()) : QPointF(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The button state follows Qt's convention: a press reports the left button as already
        // held, a release reports it as no longer held.
        QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// A drag of `text` entering `widget` at `at` and, unless `dropIt` is false, dropped there: whether
// each was accepted.
struct DropResult {
    bool entered;
    bool dropped;
};
// Plays the start and the end of a drag without a real drag loop. The enter has to come first
// because QApplication hands a drop to the widget that took the enter. No move is sent between
// them, so both happen at the same point. The enter's answer doesn't stop the drop from being
// sent; callers read the two results separately.
DropResult dragText(QWidget* widget, const QString& text, QPoint at, bool dropIt = true) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // Stopping here leaves the drag hanging over the widget with its highlight on. The caller has
    // to send a QDragLeaveEvent to end it.
    if (!dropIt) {
        return {enter.isAccepted(), false};
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first so that an accepted drop afterwards means a receiver took it.
    drop.setAccepted(false);
    QApplication::sendEvent(widget, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}
// Shorthand for a drag at the widget's centre. A bool as third argument picks this overload, a
// QPoint the other one.
DropResult dragText(QWidget* widget, const QString& text, bool dropIt = true) {
    return dragText(widget, text, widget->rect().center(), dropIt);
}

// The darkest red component in the widget's pixels: text drawn in the palette's black reads 0.
int darkestRed(QWidget* widget) {
    // grab() renders the widget into a pixmap, so the colours are read from what it paints, not
    // from its palette.
    const QImage image = widget->grab().toImage();
    // Starts at the lightest value, so an empty image reads 255 and passes any "not too dark"
    // check.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            darkest = std::min(darkest, qRed(image.pixel(x, y)));
        }
    }
    return darkest;
}

// Turns an id built by itemID() back into its number: the last 12 characters are the zero-padded
// decimal, so 000000000050 becomes "50". A tail with hex letters, or one too large for an int,
// comes out as "0", so this suits sample ids and not random ones.
QString shortNumber(const QUuid& id) { return QString::number(id.toString(QUuid::WithoutBraces).right(12).toInt()); }

class SectionFixture : public ::testing::Test {
protected:
    // The two fakes are declared before the section that is built from them, so they are destroyed
    // after it. Keep that order when adding members.
    FakeDesktopAppIndex apps;
    FakeDesktopMotionSettings motion;
    std::unique_ptr<MenuItemListSection> section;
    // One entry per request in the order they arrive. It grows across several show() calls in a
    // test, so a test that checks a second round clears it first.
    QStringList calls;
    // Handed to the section with each show(), so a test that needs menus has to fill it before
    // publishing.
    std::vector<Menu> allMenus;
    bool insertsMenus = true; // what the host answers to a dropped menu

    void SetUp() override {
        section = std::make_unique<MenuItemListSection>(apps, &motion);
        section->resize(420, 700);
        // The section is also the context object of the connections below, so they end with it,
        // even in the test that gives the section away.
        MenuItemListSection* s = section.get();
        QObject::connect(s, &MenuItemListSection::addItemRequested, s, [this] { calls << u"add"_s; });
        QObject::connect(s, &MenuItemListSection::deleteItemRequested, s,
                         [this](const MenuItem& item) { calls << u"delete "_s + item.title; });
        // The ids arrive as the whole new sequence, recorded as for example "reorder 2,3,1".
        QObject::connect(s, &MenuItemListSection::reorderRequested, s, [this](const std::vector<QUuid>& ids) {
            QStringList numbers;
            for (const QUuid& id : ids) {
                numbers << shortNumber(id);
            }
            calls << u"reorder "_s + numbers.join(u',');
        });
        // Unlike the signals around it, this is a function whose answer matters: false makes the
        // section refuse the drop. The call is recorded before answering, so a refused menu still
        // leaves an entry in the list.
        s->setMenuInserter([this](const QUuid& id, int64_t at) {
            calls << u"insertMenu %1 at %2"_s.arg(shortNumber(id)).arg(at);
            return insertsMenus;
        });
        // Slots are recorded zero-based, as the section reports them, while the texts a user sees
        // count from one.
        QObject::connect(s, &MenuItemListSection::moveToSlotRequested, s, [this](const QUuid& id, int64_t slot) {
            calls << u"move %1 to %2"_s.arg(shortNumber(id)).arg(slot);
        });
        QObject::connect(s, &MenuItemListSection::addItemAtSlotRequested, s,
                         [this](int64_t slot) { calls << u"addAt %1"_s.arg(slot); });
        QObject::connect(s, &MenuItemListSection::compactRequested, s, [this] { calls << u"compact"_s; });
        QObject::connect(s, &MenuItemListSection::itemSelected, s,
                         [this](const QUuid& id) { calls << u"select "_s + shortNumber(id); });
    }

    // Publishes content and lets the event loop settle the layout. It doesn't wait for animations:
    // rows may still be gliding or fading on return, so tests that need final places spin until
    // rowsAnimating() is false. Items are passed on in the given sequence; a ring whose items
    // aren't stored by slot needs MenuItem::slotOrdered first.
    void show(MenuType type, std::vector<MenuItem> items, std::optional<QString> error = std::nullopt,
              std::optional<QUuid> selected = std::nullopt) {
        // Worked out before the items are moved away on the next line. A ring of 11 is not full,
        // one of 12 is, and a list never is.
        const bool full = type == MenuType::pie && items.size() >= 12;
        section->setContent({u"Menu"_s, type, std::move(items), full, std::move(error), selected}, allMenus);
        section->show();
        test::drainEvents();
    }
    // Leaves a picture among the test artifacts for a person to look at. It isn't compared with
    // anything; the test fails only if the file can't be written.
    void save(const char* name) {
        EXPECT_TRUE(section->grab().save(test::artifactsDir() + u"/menu-item-list-"_s + QString::fromLatin1(name) + u".png"_s));
    }
    MenuItemListView* view() const { return section->rows(); }
    // Row frames are in the viewport's coordinates, so mouse and drag events for rows are sent to
    // it and not to the view or the section.
    QWidget* surface() const { return view()->viewport(); }
    // Gives -1 once no row shows the item, and the first row if two items share the id.
    int row(int item) const { return section->rowOf(itemID(item)); }
    // Dereferences without a check, so the item has to be on show: rows of free slots have no
    // state to give.
    ItemRow::State state(int item) const { return *view()->rowState(row(item)); }
    // The centre of the row where it stands now. During a glide that is a passing position, and
    // another row may be drawn over it.
    QPoint centre(int shownRow) const { return view()->rowFrame(shownRow).center(); }
    void pointAt(int shownRow) { test::moveTo(surface(), centre(shownRow)); }
    // Sends the leave event by hand, since moving no real pointer would otherwise leave the hover
    // on.
    void pointAway() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(surface(), &leave);
    }
    void clickRow(int shownRow) { clickIn(surface(), centre(shownRow)); }
    // "item 1", "empty 4" for the rows as shown.
    QStringList shownRows() const {
        // Reads the model behind the painted rows. mid(5) cuts the "Item " of sample titles, so
        // "Item 1b" reads "item 1b"; other titles would lose their first five characters.
        QStringList text;
        const MenuItemListModel& model = view()->listModel();
        for (int r = 0; r < model.rowCount(); ++r) {
            if (const MenuItem* item = model.item(r)) {
                text << u"item "_s + item->title.mid(5);
            } else {
                text << u"empty %1"_s.arg(model.index(r).data(MenuItemListModel::SlotRole).toLongLong());
            }
        }
        return text;
    }
};

// A ring counts against its 12 slots ("0 / 12"), a list has no limit and shows the bare count
// ("0"). The second publish goes to the same section, so it also checks that an error banner
// appears next to the prompt without replacing it.
TEST_F(SectionFixture, AMenuWithoutItemsShowsOnlyTheHeaderAndTheAddPrompt) {
    show(MenuType::pie, {});
    EXPECT_EQ(section->countText(), u"0 / 12"_s);
    EXPECT_TRUE(section->emptyPrompt()->isVisible());
    EXPECT_FALSE(section->addPill()->isVisible());
    EXPECT_FALSE(section->compactButton()->isVisible());
    EXPECT_FALSE(section->showsBanner());
    EXPECT_EQ(section->emptyPrompt()->objectName(), u"settings.menuList.add"_s);
    // Text drawn in the palette's black would pull the darkest pixel down to 0. The 1 leaves room
    // for a rounding step in the rendering.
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

// Orders 0 and 3 give four rows: item, free 1, free 2, item. Slots 4 to 11 are free as well but
// get no row, because the rows end at the last used slot.
TEST_F(SectionFixture, RingSlotsShowFreeSlotsUpToTheLastUsedOneAndOfferCompacting) {
    show(MenuType::pie, itemsWithOrders({0, 3}));
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"empty 1"_s, u"empty 2"_s, u"item 2"_s}));
    EXPECT_TRUE(section->compactButton()->isVisible());
    EXPECT_EQ(section->compactButton()->objectName(), u"settings.menuList.compact"_s);
    EXPECT_GE(darkestRed(section->compactButton()), LurelColors::textOnLight.red() - 1);
    EXPECT_EQ(ItemRow::identifier(state(2).item.order), u"settings.menuList.row.3"_s) << "the order, not order + 1";
    // The number beside the row counts from one, so order 3 reads "4", while the identifier above
    // keeps the raw order.
    EXPECT_EQ(state(2).number, u"4"_s);
    EXPECT_EQ(view()->accessibleRow(section->rowOfSlot(1))->text(QAccessible::Name), u"スロット 2 にアクションを追加"_s);
    EXPECT_TRUE(section->addPill()->isEnabled());
    EXPECT_EQ(section->addPill()->toolTip(), u"アクションを追加"_s);
    save("ring-gaps");

    // The label for this slot says 3, but the request carries the zero-based 2.
    clickRow(section->rowOfSlot(2));
    clickIn(section->compactButton());
    clickIn(section->addPill());
    EXPECT_EQ(calls, (QStringList{u"addAt 2"_s, u"compact"_s, u"add"_s}));

    show(MenuType::pie, itemsWithOrders({0, 1, 2}));
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 2"_s, u"item 3"_s}));
    EXPECT_FALSE(section->compactButton()->isVisible());
    // rowOfSlot() finds rows of free slots only: slot 1 now holds item 2, which is found through
    // rowOf() instead.
    EXPECT_EQ(section->rowOfSlot(1), -1) << "rows of slots now filled are gone";

    // At 12 items the pill is still there but disabled, and its tooltip gives the reason.
    show(MenuType::pie, itemsWithOrders({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(section->countText(), u"12 / 12"_s);
    EXPECT_FALSE(section->addPill()->isEnabled());
    EXPECT_EQ(section->addPill()->toolTip(), u"12 枠すべて埋まっています"_s);
}

// Orders 0, 0, 2: item 1 takes slot 0, slot 1 is free, item 3 sits in slot 2, and item 2, which
// found its slot taken, follows as a loose row at the end. The count covers loose items too, so it
// reads 3.
TEST_F(SectionFixture, ItemsSharingASlotOrOutsideTheRingStayReachable) {
    show(MenuType::pie, itemsWithOrders({0, 0, 2}));
    EXPECT_EQ(section->countText(), u"3 / 12"_s);
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"empty 1"_s, u"item 3"_s, u"item 2"_s}));
    EXPECT_TRUE(section->compactButton()->isVisible()) << "compacting gives the hidden item a slot";
    clickRow(row(2));
    EXPECT_EQ(calls, QStringList{u"select 2"_s});
    // The section marks the clicked row itself; the fixture recorded the request and published
    // nothing back.
    EXPECT_TRUE(state(2).isSelected);
    // A loose row names no slot to drop onto: a menu dropped on it goes to the section's end.
    calls.clear();
    EXPECT_TRUE(dragText(surface(), MenuDragPayload::menu(itemID(50)), centre(row(2))).dropped);
    EXPECT_EQ(calls, QStringList{u"insertMenu 50 at 3"_s});

    // Both orders lie outside 0 to 11, so both items are loose, no free slots are drawn and the
    // number is a dash. The identifier still carries the raw order, here -4.
    show(MenuType::pie, itemsWithOrders({-4, 40}));
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 2"_s}));
    EXPECT_EQ(state(1).number, u"–"_s);
    EXPECT_EQ(ItemRow::identifier(state(1).item.order), u"settings.menuList.row.-4"_s);
    EXPECT_TRUE(section->compactButton()->isVisible());
    save("ring-loose");

    // Two items with one id: each has its row, and the first is the one the id finds.
    std::vector<MenuItem> twins{sampleItem(1, 0), sampleItem(1, 1, u"Item 1b"_s)};
    show(MenuType::list, twins);
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 1b"_s}));
}

// The gaps between orders 0, 5 and 9 mean nothing in a list: no free rows, nothing to compact and
// no limit in the count.
TEST_F(SectionFixture, AListShowsItsItemsInTheGivenSequence) {
    show(MenuType::list, itemsWithOrders({0, 5, 9}), std::nullopt, itemID(2));
    EXPECT_EQ(section->countText(), u"3"_s);
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 2"_s, u"item 3"_s}));
    EXPECT_FALSE(section->compactButton()->isVisible());
    EXPECT_TRUE(state(2).isSelected);
    EXPECT_FALSE(state(1).isSelected);
    save("list");
}

TEST_F(SectionFixture, HoverSurvivesAPublishOfTheSameMenuAndTheNewTitleIsDrawn) {
    show(MenuType::pie, itemsWithOrders({0, 2}));
    pointAt(row(1));
    ASSERT_TRUE(view()->showsDelete(row(1)));
    // The hover fill has to finish easing in before the picture is taken. Otherwise the two
    // pictures could differ by the fill alone, and the last check would pass without the new title
    // being drawn.
    ASSERT_TRUE(test::spinUntil([&] { return view()->shownFill(row(1)).rgba() == LurelColors::glassRowHover.rgba(); }, 1000));
    const QImage before = surface()->grab(view()->rowFrame(row(1))).toImage();
    std::vector<MenuItem> renamed = itemsWithOrders({0, 2});
    renamed[0].title = u"Renamed"_s;
    show(MenuType::pie, renamed);
    EXPECT_TRUE(view()->showsDelete(row(1))) << "its hover survives";
    EXPECT_EQ(state(1).item.title, u"Renamed"_s);
    EXPECT_NE(surface()->grab(view()->rowFrame(row(1))).toImage(), before) << "the new title is drawn";
}

TEST_F(SectionFixture, RowsShowTheActionTheTargetMenuAndTheDeleteCrossOnHover) {
    // Menu 50 exists and 51 doesn't, so the first item shows its target's name and the second
    // shows it as deleted. The thousand menus added below must not disturb finding the right one
    // by id.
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
    EXPECT_EQ(state(1).subtitle, u"メニュー: Tools"_s);
    EXPECT_EQ(state(2).subtitle, u"メニュー: (削除済み)"_s);
    EXPECT_EQ(state(3).subtitle, ActionDescription::subtitle(items[2].action, apps));
    EXPECT_FALSE(section->submenuName(items[2]));
    // The item's order is 2, so the placeholder in its title is read out as 3.
    EXPECT_EQ(view()->accessibleRow(row(3))->text(QAccessible::Name), u"Slot 3"_s) << "#n shows the slot number";

    // Chevron and cross take turns: the chevron marks a row that opens a menu until the pointer is
    // on it, then the cross stands in. A row with another action has no chevron.
    EXPECT_TRUE(view()->showsChevron(row(1)));
    EXPECT_FALSE(view()->showsDelete(row(1)));
    EXPECT_FALSE(view()->showsChevron(row(3)));
    EXPECT_TRUE(view()->deleteButton()->isHidden());
    pointAt(row(1));
    EXPECT_FALSE(view()->showsChevron(row(1)));
    // One button serves the view and is placed on the hovered row, so its name, tooltip and spoken
    // label have to follow the item under the pointer.
    GlyphButton* cross = view()->deleteButton();
    EXPECT_TRUE(cross->isVisible());
    EXPECT_TRUE(view()->rowFrame(row(1)).contains(cross->geometry())) << "on the hovered row";
    EXPECT_EQ(cross->objectName(), u"settings.menuList.delete.00000000-0000-0000-0000-000000000001"_s);
    EXPECT_EQ(cross->toolTip(), u"このアクションを削除"_s);
    EXPECT_EQ(cross->accessibleName(), u"「Open tools」を削除"_s) << "readers hear which item it deletes";
    save("row-hovered");
    cross->click();
    EXPECT_EQ(calls, QStringList{u"delete Open tools"_s});
    pointAway();
    EXPECT_TRUE(view()->showsChevron(row(1)));
    EXPECT_FALSE(cross->isVisible());

    EXPECT_EQ(ItemRow::fill(true, true), LurelColors::glassSelectionFill) << "selection wins over hover";
    EXPECT_EQ(ItemRow::fill(false, true), LurelColors::glassRowHover);
    // An invalid colour stands for no fill, which is what a row that is neither hovered nor
    // selected gets.
    EXPECT_FALSE(ItemRow::fill(false, false).isValid());
}

TEST_F(SectionFixture, TheCrossClickedUnderThePointerDeletesItsItemWhileTheListIsRebuiltInsideTheClick) {
    // As in the Settings window: the pointer comes through the window (so Qt knows what is under it
    // and sends enter and leave as a row goes), and the host publishes the change within the click.
    QObject::connect(section.get(), &MenuItemListSection::deleteItemRequested, section.get(), [this](const MenuItem& gone) {
        // Works on a copy of the items, because setContent() replaces the content while the click
        // that led here is still on the stack. The removed item is read only before that call.
        // SetUp() connected its recorder earlier, and Qt runs slots in connection order, so the
        // deletion is noted before the list is rebuilt.
        std::vector<MenuItem> rest = section->content().items;
        std::erase_if(rest, [&](const MenuItem& item) { return item.id() == gone.id(); });
        section->setContent({u"Menu"_s, MenuType::list, std::move(rest), false, std::nullopt, std::nullopt}, allMenus);
    });
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    // There is no window handle until the section has been shown, so this has to follow show().
    QWindow* window = section->windowHandle();
    ASSERT_NE(window, nullptr);
    // The section is itself the window, so a point in it serves as both local and window position.
    // The cursor is moved along with the event so that Qt's idea of what lies under the pointer
    // matches it.
    const auto pointer = [&](QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
        const QPointF global = section->mapToGlobal(QPointF(at));
        QCursor::setPos(global.toPoint());
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
        QMouseEvent event(type, QPointF(at), QPointF(at), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    pointer(QEvent::MouseMove, surface()->mapTo(section.get(), centre(row(2))));
    ASSERT_TRUE(view()->showsDelete(row(2)));
    QWidget* cross = view()->deleteButton();
    // Taken once and used for both clicks: the point stays fixed while the rows move beneath it.
    const QPoint onCross = cross->mapTo(section.get(), cross->rect().center());
    const auto clickCross = [&] {
        pointer(QEvent::MouseMove, onCross);
        pointer(QEvent::MouseButtonPress, onCross, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, onCross, Qt::LeftButton);
        test::drainEvents();
    };
    clickCross();
    EXPECT_EQ(calls, QStringList{u"delete Item 2"_s});
    EXPECT_EQ(shownRows(), (QStringList{u"item 1"_s, u"item 3"_s}));
    EXPECT_EQ(row(2), -1);
    // The row that came under the still pointer is the one its cross deletes now.
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating() && view()->showsDelete(row(3)); }, 5000));
    // Item 3 has slid up into the place of item 2, so a click at the very same point now deletes
    // item 3. The wait above lets the glide end and the hover reach the new row first.
    clickCross();
    EXPECT_EQ(calls, (QStringList{u"delete Item 2"_s, u"delete Item 3"_s}));
    EXPECT_EQ(shownRows(), QStringList{u"item 1"_s});
}

// Each fill is read straight after the event, when it must not have arrived yet, and again once it
// has had time to. With reduced motion the same reads must find the final colour without waiting.
TEST_F(SectionFixture, HoverAndSelectionFillsEaseInUnlessMotionIsReduced) {
    show(MenuType::list, itemsWithOrders({0, 1}));
    pointAt(row(1));
    EXPECT_NE(view()->shownFill(row(1)).rgba(), LurelColors::glassRowHover.rgba()) << "on its way";
    ASSERT_TRUE(test::spinUntil([&] { return view()->shownFill(row(1)).rgba() == LurelColors::glassRowHover.rgba(); }, 1000));
    clickRow(row(1));
    EXPECT_NE(view()->shownFill(row(1)).rgba(), LurelColors::glassSelectionFill.rgba()) << "the selection springs in";
    ASSERT_TRUE(test::spinUntil([&] { return view()->shownFill(row(1)).rgba() == LurelColors::glassSelectionFill.rgba(); }, 2000));

    motion.setReduceMotion(true);
    // Published again with item 1 selected so that the click on item 2 has a selection to take
    // away; the last check then sees that row drop to fully transparent.
    show(MenuType::list, itemsWithOrders({0, 1}), std::nullopt, itemID(1));
    pointAt(row(2));
    EXPECT_EQ(view()->shownFill(row(2)).rgba(), LurelColors::glassRowHover.rgba()) << "at once";
    clickRow(row(2));
    EXPECT_EQ(view()->shownFill(row(2)).rgba(), LurelColors::glassSelectionFill.rgba());
    EXPECT_EQ(view()->shownFill(row(1)).alpha(), 0) << "the row that lost the selection clears at once";
}

// Covers a title wider than the row, 10,000 characters in both title and action text, and a title
// with an emoji and a line break. The rows must share one height, and the section's width hint
// must not follow the text.
TEST_F(SectionFixture, LongJapaneseTitlesAndHugeTextsStayOnOneLine) {
    const QString japanese = u"とても長い日本語のアクション名がここに入りますが行からはみ出してはいけません"_s;
    std::vector<MenuItem> items{sampleItem(1, 0, japanese),
                                MenuItem(itemID(2), QString(10000, u'長'), u"command"_s, Action::text(QString(10000, u'字')), 1),
                                sampleItem(3, 2, u"絵文字 🎉 と\n改行"_s)};
    show(MenuType::list, items, u"保存に失敗しました（メニュー更新）"_s);
    const int rowHeight = view()->rowFrame(row(1)).height();
    EXPECT_EQ(view()->rowFrame(row(2)).height(), rowHeight);
    EXPECT_EQ(view()->rowFrame(row(3)).height(), rowHeight);
    EXPECT_LE(section->sizeHint().width(), 600) << "a huge title does not widen the section";
    save("long-japanese");
}

TEST_F(SectionFixture, DropsOnRowsSlotsAndTheSectionCallTheirCallbacks) {
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    const QString dragA = MenuDragPayload::action(itemID(1));
    const QString dragMenu = MenuDragPayload::menu(itemID(50));

    // Item 1 dropped on item 3 takes its place, giving 2, 3, 1. The fixture publishes nothing
    // back, so the rows still stand as 1, 2, 3 for the drops that follow.
    EXPECT_TRUE(dragText(surface(), dragA, centre(row(3))).dropped);
    // A menu dropped on a list row goes in at that row's index, 1 for item 2; dropped on the
    // section itself it goes to the end, 3.
    EXPECT_TRUE(dragText(surface(), dragMenu, centre(row(2))).dropped);
    EXPECT_TRUE(dragText(section.get(), dragMenu).dropped);
    const DropResult refused = dragText(section.get(), dragA);
    EXPECT_TRUE(refused.entered) << "any text is welcome over the section";
    EXPECT_FALSE(refused.dropped) << "an item is not dropped onto the section";
    // A payload with its first seven characters replaced and a text of over ten million characters
    // are both turned down, and neither leaves an entry in the calls checked below.
    EXPECT_FALSE(dragText(surface(), u"tnaction:"_s + dragA.mid(7), centre(row(1))).dropped);
    EXPECT_FALSE(dragText(surface(), QString(10 * 1024 * 1024, u'x'), centre(row(1))).dropped);
    EXPECT_EQ(calls, (QStringList{u"reorder 2,3,1"_s, u"insertMenu 50 at 1"_s, u"insertMenu 50 at 3"_s}));
    EXPECT_FALSE(section->dragState().menuDropActive);

    calls.clear();
    // In a ring, orders 2 and 5 give six rows, four of them free. Here an item drop asks for a
    // move to one slot, where the list asked for a whole new sequence.
    show(MenuType::pie, itemsWithOrders({2, 5}));
    // Dropped where the rows rest: while they glide from the list's places a centre can lie over another.
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    // Item 2 sits in slot 5, and the request names that slot even though it is taken; what becomes
    // of the two items is left to the host.
    EXPECT_TRUE(dragText(surface(), dragA, centre(row(2))).dropped);
    EXPECT_TRUE(dragText(surface(), dragA, centre(section->rowOfSlot(4))).dropped);
    EXPECT_TRUE(dragText(surface(), dragMenu, centre(section->rowOfSlot(4))).dropped);
    EXPECT_TRUE(dragText(surface(), dragMenu, centre(row(2))).dropped);
    EXPECT_FALSE(dragText(surface(), u"hello"_s, centre(section->rowOfSlot(0))).dropped);
    EXPECT_EQ(calls, (QStringList{u"move 1 to 5"_s, u"move 1 to 4"_s, u"insertMenu 50 at 4"_s, u"insertMenu 50 at 5"_s}));

    // A menu the host inserts nothing for (one this menu may not open) is refused, wherever it lands.
    calls.clear();
    insertsMenus = false;
    EXPECT_FALSE(dragText(surface(), dragMenu, centre(section->rowOfSlot(4))).dropped);
    // With no row under the drop, the position is the number of items: 2 here, although the last
    // used slot is 5. The host is still asked before the drop is refused.
    EXPECT_FALSE(dragText(section.get(), dragMenu).dropped);
    EXPECT_EQ(calls, (QStringList{u"insertMenu 50 at 4"_s, u"insertMenu 50 at 2"_s}));
}

TEST_F(SectionFixture, ADragOverASlotOrRowShowsWhereItWouldLand) {
    show(MenuType::pie, itemsWithOrders({0, 3}));
    // Slots 1 and 2 are free between the two items, so the test can move from a filled row to a
    // free one and see each kind of highlight.
    const int slot = section->rowOfSlot(1);
    EXPECT_TRUE(dragText(surface(), MenuDragPayload::menu(itemID(50)), centre(slot), false).entered);
    EXPECT_TRUE(view()->slotIsDropTarget(slot));
    EXPECT_EQ(EmptySlotRow::borderColour(true, false), EmptySlotRow::borderColour(true, true))
        << "a drag darkens the border whether or not the pointer hovers";
    save("ring-drag-over-slot");
    QDragLeaveEvent leave;
    // Ends the drag that dragText() left open above; without it the slot would go on showing as a
    // target.
    QApplication::sendEvent(surface(), &leave);
    EXPECT_FALSE(view()->slotIsDropTarget(slot));

    // Over a filled slot, then on to the next row: the first lets go of its highlight.
    QMimeData data;
    data.setText(MenuDragPayload::action(itemID(1)));
    QDragEnterEvent enter(centre(row(2)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface(), &enter);
    EXPECT_TRUE(state(2).highlighted);
    // No leave comes between the two rows, since both belong to one viewport: the move alone has
    // to clear the old highlight and set the new one.
    QDragMoveEvent move(centre(section->rowOfSlot(2)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface(), &move);
    EXPECT_FALSE(state(2).highlighted);
    EXPECT_TRUE(view()->slotIsDropTarget(section->rowOfSlot(2)));
    QApplication::sendEvent(surface(), &leave);
    EXPECT_FALSE(view()->slotIsDropTarget(section->rowOfSlot(2)));

    QMimeData none;
    QDragEnterEvent noText(centre(row(2)), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface(), &noText);
    EXPECT_FALSE(noText.isAccepted()) << "a drag without text is not taken";
}

TEST_F(SectionFixture, ReorderingAnimatesWithTheSpringOrTheShortEaseButNeverJumps) {
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    std::vector<MenuItem> swapped = itemsWithOrders({0, 1, 2});
    std::swap(swapped[0], swapped[2]);
    // Read before the publish, as the place the glide must start from.
    const int firstTop = view()->rowFrame(row(1)).top();
    // Looked at before the event loop runs again: under load its first turn can already hold a step.
    section->setContent({u"Menu"_s, MenuType::list, swapped, false, std::nullopt, std::nullopt}, allMenus);
    EXPECT_TRUE(section->rowsAnimating());
    EXPECT_EQ(view()->rowFrame(row(1)).top(), firstTop) << "the moved row starts where it was";
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    EXPECT_LT(view()->rowFrame(row(3)).top(), view()->rowFrame(row(1)).top());

    // A new item fades in where a free slot was; the fade ends once it is in.
    std::vector<MenuItem> ring = itemsWithOrders({0, 3});
    show(MenuType::pie, ring);
    // Lets the previous glide finish, so that the animation seen after the next publish comes from
    // the new item.
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    ring.push_back(sampleItem(3, 1));
    // Item 3 was appended last but has order 1, and show() keeps the sequence it is given, so the
    // items are sorted by slot first. The new row fades in where the free slot 1 was, and item 1
    // stays solid.
    show(MenuType::pie, MenuItem::slotOrdered(ring));
    EXPECT_EQ(ItemRow::identifier(state(3).item.order), u"settings.menuList.row.1"_s);
    EXPECT_TRUE(section->rowsAnimating());
    EXPECT_TRUE(section->rowFading(row(3)));
    EXPECT_FALSE(section->rowFading(row(1)));
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    EXPECT_FALSE(section->rowFading(row(3)));

    motion.setReduceMotion(true);
    // Going from the ring to this list, item 2 rises from row 3 to row 1 and item 3 drops from row
    // 1 to row 2, so there is movement to ease even with motion reduced.
    section->setContent({u"Menu"_s, MenuType::list, itemsWithOrders({0, 1, 2}), false, std::nullopt, std::nullopt}, allMenus);
    EXPECT_TRUE(section->rowsAnimating()) << "reduced motion still eases the rows";
    ASSERT_TRUE(test::spinUntil([&] { return !section->rowsAnimating(); }));
    EXPECT_LT(view()->rowFrame(row(1)).top(), view()->rowFrame(row(3)).top());
}

// A list of any length is one painted view: the widgets stay few, and what readers see and what a
// click does follow the rows.
TEST_F(SectionFixture, AThousandItemListHoldsAFewWidgetsAndReadersSeeEveryRowAsAButton) {
    std::vector<MenuItem> items;
    for (int n = 1; n <= 1000; ++n) {
        // Item n sits at row n - 1: item 500 is row 499 and item 1000 is row 999 in the checks
        // below.
        items.push_back(sampleItem(n, n - 1));
    }
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    section->setParent(nullptr);
    // The scroll area takes ownership and deletes the section at the end of the test. The
    // fixture's pointer is null from here on, so helpers such as view() and row() can't be used;
    // the test goes through `shown` instead.
    scroll.setWidget(section.release());
    section.reset();
    auto* shown = static_cast<MenuItemListSection*>(scroll.widget());
    shown->setContent({u"List"_s, MenuType::list, items, false, std::nullopt, itemID(500)}, {});
    scroll.resize(440, 860);
    scroll.show();
    test::drainEvents();
    EXPECT_LT(shown->findChildren<QWidget*>().size(), 60) << "no widget per row";
    // The view is as tall as its rows, so the surrounding scroll area does the scrolling and not
    // the view.
    EXPECT_EQ(shown->rows()->height(), shown->rows()->contentHeight());

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(shown->rows());
    ASSERT_NE(list, nullptr);
    // Whether the cross shows depends on where the pointer happens to be, so the child count may
    // be 1000 or 1001. The rows keep indices 0 to 999 either way.
    const auto crossShown = [&] { return shown->rows()->deleteButton()->isHidden() ? 0 : 1; };
    EXPECT_EQ(list->childCount(), 1000 + crossShown()) << "the cross counts only while it shows";
    QAccessibleInterface* last = list->child(999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->role(), QAccessible::Button);
    EXPECT_EQ(last->text(QAccessible::Name), u"Item 1000"_s);
    EXPECT_EQ(list->indexOfChild(last), 999);
    EXPECT_TRUE(list->child(499)->state().selected);
    EXPECT_FALSE(last->state().selected);
    EXPECT_TRUE(last->state().offscreen) << "scrolled out of the column";
    EXPECT_FALSE(list->child(0)->state().offscreen);

    // A list that manages its rows, as readers expect of a long one: they ask it for a row or for the
    // selected one instead of walking a thousand children.
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), u"アクション"_s) << "a reader names the list it lands in";
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 1000);
    EXPECT_EQ(table->columnCount(), 1);
    // The table and the list hand out the same object for a row, so a reader that arrives by
    // either way is on one and the same element.
    EXPECT_EQ(table->cellAt(999, 0), last);
    ASSERT_NE(last->tableCellInterface(), nullptr);
    EXPECT_EQ(last->tableCellInterface()->rowIndex(), 999);
    EXPECT_EQ(table->selectedRows(), QList<int>{499});
    ASSERT_EQ(table->selectedCells().size(), 1);
    EXPECT_EQ(table->selectedCells().front()->text(QAccessible::Name), u"Item 500"_s);
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus(); // the rows, the window's one Tab stop, took the keys as it showed
    }
    EXPECT_FALSE(list->child(499)->state().focused) << "the keys are elsewhere";
    // The window has to be active before its widget can hold focus, and activation takes effect
    // through the event loop, hence the wait below.
    scroll.activateWindow();
    shown->setFocus();
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == shown; }, 2000));
    EXPECT_TRUE(list->child(499)->state().focused) << "the keys move the selection";
    EXPECT_EQ(list->focusChild(), list->child(499));
    QStringList pressed;
    QObject::connect(shown, &MenuItemListSection::itemSelected, shown,
                     [&](const QUuid& id) { pressed << shortNumber(id); });
    // Pressing through accessibility goes the way of a click: the request is sent and the
    // selection moves at once, with no publish in between.
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, QStringList{u"1000"_s});
    EXPECT_TRUE(last->state().selected);
    EXPECT_FALSE(list->child(499)->state().selected);
    EXPECT_EQ(table->selectedRows(), QList<int>{999});
    ASSERT_TRUE(table->selectRow(0));
    EXPECT_EQ(pressed.last(), u"1"_s) << "selecting a row does what a click does";

    // A publish that drops a row leaves the others' readers' view on their own items.
    items.erase(items.begin());
    // Item 1 is gone, so items 2 to 1000 now fill rows 0 to 998. The interface obtained earlier
    // for item 1000 must follow its item from 999 to 998 and not stay with its old index.
    shown->setContent({u"List"_s, MenuType::list, items, false, std::nullopt, itemID(1000)}, {});
    EXPECT_EQ(list->childCount(), 999 + crossShown());
    EXPECT_EQ(last->text(QAccessible::Name), u"Item 1000"_s);
    EXPECT_EQ(list->indexOfChild(last), 998);
}

} // namespace

TEST_F(SectionFixture, ADragStartsOnceThePressedPointerHasMovedFarEnoughEvenOffTheRow) {
    show(MenuType::pie, {sampleItem(1, 0)});
    int starts = 0;
    QObject::connect(view(), &MenuItemListView::dragRequested, view(), [&starts] { ++starts; });
    // Taken from here, a drag would run its own loop: the count alone is kept.
    QObject::disconnect(view(), &MenuItemListView::dragRequested, section.get(), nullptr);
    const QRect frame = view()->rowFrame(0);
    // Two pixels past the drag distance. The "less than" case moves four pixels less, which is two
    // short of it: with a distance of 10, these are 12 and 8.
    const qreal far = QApplication::startDragDistance() + 2;
    // Starts just inside the lower edge, so the pointer has left the row by the time it has moved
    // far enough.
    const qreal x = frame.center().x(), bottom = frame.bottom() - 1;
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
    QWidget* surface = view()->viewport();
    for (const Case& c : cases) {
        // Counted afresh for each case, since the same view and connection serve them in turn.
        starts = 0;
        test::sendMouse(surface, QEvent::MouseButtonPress, c.press, c.button);
        if (c.releaseFirst) {
            test::sendMouse(surface, QEvent::MouseButtonRelease, c.press, c.button);
        }
        // A slow hand: one pixel at a time, the left button reported held all the way (even after it
        // came up, as a stray move can).
        const QPointF step = (c.move - c.press) / std::max(std::abs(c.move.x() - c.press.x()), std::abs(c.move.y() - c.press.y()));
        // The steps add up in floating point, so the 0.01 keeps the last point, the target itself,
        // from being lost to rounding. Each case needs a target apart from its press point, or the
        // step would be a division by zero.
        for (QPointF at = c.press + step; QLineF(c.press, at).length() <= QLineF(c.press, c.move).length() + 0.01; at += step) {
            // Every case reports the left button as held, the right-button one included, so what
            // decides is the press and release that came before. Several moves may lie past the
            // distance, yet one press may ask for one drag at most.
            QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &move);
        }
        // Ends the press so that the next case doesn't begin with a button still down.
        if (!c.releaseFirst) {
            test::sendMouse(surface, QEvent::MouseButtonRelease, c.move, c.button);
        }
        EXPECT_EQ(starts, c.expected) << c.what;
    }
}
