// The selected menu's detail column in the profile editor, with 1,000 menus stored: from the input
// (a drop of an item onto another slot, Ctrl+V, the delete cross, an icon or kind chosen in the
// inspector) to the column drawn again with the change. The controller publishes before it writes;
// the write is not timed. Also the pane over one list menu of 10,000 items.
#include "BenchSamples.hpp"
#include "LargeMenuStore.hpp"
#include "PumpUntil.hpp"

#include "Features/Settings/Shared/MenuSelection.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

constexpr QSize paneSize(1180, 760);

struct ColumnWorld {
    std::shared_ptr<MenuStore> store = MenuStore::inMemory();
    MenusController menus;
    GlobalLibraryController library;
    LiveAppClock clock;
    KeyRecordingHub hub{nullptr, nullptr};
    FakeDesktopAppIndex apps;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog catalog{apps};
    MenuSelection selection;
    std::unique_ptr<ProfileEditorPane> pane;

    explicit ColumnWorld(void (*fill)(MenuStore&) = bench::fillLargeMenuStore) {
        fill(*store);
        menus.setup(store);
        QCoro::waitFor(menus.load());
        // The global profile: its first menu (of the large store, a ring of eight items) is shown.
        pane = makePane();
        pane->show();
        render();
    }
    std::unique_ptr<ProfileEditorPane> makePane() {
        MenuDetailColumn::Services services;
        services.clock = std::shared_ptr<AppClock>(std::shared_ptr<AppClock>(), &clock);
        services.library = &library;
        services.menus = &menus;
        services.apps = &apps;
        services.appCatalog = &catalog;
        services.appIcons = &icons;
        services.recording = &hub;
        auto made = std::make_unique<ProfileEditorPane>(
            ProfileEditorPane::Services{menus, clock, &hub, nullptr, services}, std::nullopt, selection);
        made->setAttribute(Qt::WA_DontShowOnScreen);
        made->resize(paneSize);
        return made;
    }
    MenuDetailColumn& column() const { return *pane->detailColumn(); }
    MenuItemListSection& list() const { return *column().itemList(); }
    Menu shown() const { return *menus.menu(column().menuID()); }
    void render() { render(*pane); }
    static void render(QWidget& widget) {
        static QPixmap target(paneSize);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        widget.render(&target, {}, {}, QWidget::DrawChildren);
    }
    void select(const QUuid& itemID) {
        selection.setSelectedItemID(itemID);
        bench::pumpUntil([] { return false; }, 5);
    }
};

ColumnWorld& world() {
    static auto* w = new ColumnWorld;
    return *w;
}

// Lets the previous write finish, so that the timed input never waits for its turn.
void settleWrites() {
    bench::pumpUntil([] { return false; }, 60);
}

// Times from `input` until `shown` holds and the pane is drawn again.
void timeToRepaint(benchmark::State& state, bench::Samples* samples, const std::function<void()>& input,
                   const std::function<bool()>& shown) {
    ColumnWorld& w = world();
    settleWrites();
    QElapsedTimer timer;
    timer.start();
    input();
    bench::pumpUntil(shown);
    w.render();
    if (samples) {
        samples->add(timer.nsecsElapsed(), state);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int64_t orderOf(const std::vector<MenuItem>& items, const QUuid& id) {
    for (const MenuItem& item : items) {
        if (item.id() == id) {
            return item.order;
        }
    }
    return -1;
}

// An item dropped onto the row of another slot (they swap), back and forth.
void BM_ColumnDropOnSlot(benchmark::State& state) {
    ColumnWorld& w = world();
    bench::Samples samples;
    const std::vector<MenuItem> items = MenuItem::slotOrdered(w.shown().items);
    const QUuid moving = items.front().id();
    const QUuid other = items[5].id();
    const auto drop = [&](bench::Samples* timed) {
        const int64_t target = orderOf(w.shown().items, other);
        QWidget* surface = w.list().rows()->viewport();
        const QPoint at = w.list().rows()->rowFrame(w.list().rowOf(other)).center();
        timeToRepaint(state, timed, [&] {
            QMimeData data;
            data.setText(MenuDragPayload::action(moving));
            QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &enter);
            QDropEvent dropped(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &dropped);
        }, [&] { return orderOf(w.list().content().items, moving) == target; });
    };
    drop(nullptr); // the first drop of a run warms what a drag under way has warmed already
    for (auto _ : state) {
        drop(&samples);
    }
    samples.report(state);
}
BENCHMARK(BM_ColumnDropOnSlot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Ctrl+V on the list column after the first item, then the pasted row's delete cross; range 0
// times the paste, 1 the delete.
void BM_ColumnPasteDelete(benchmark::State& state) {
    ColumnWorld& w = world();
    bench::Samples samples;
    const bool timingPaste = state.range(0) == 0;
    const MenuItem copied = MenuItem::slotOrdered(w.shown().items).front();
    QWidget* list = w.column().listColumn();
    for (auto _ : state) {
        w.select(copied.id());
        w.pane->model().setCopied(MenuClipboard::action(copied), copied.title);
        const size_t before = w.shown().items.size();
        timeToRepaint(state, timingPaste ? &samples : nullptr, [&] {
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QApplication::sendEvent(list, &paste);
        }, [&] { return w.list().content().items.size() == before + 1 && w.list().rowOf(*w.selection.selectedItemID()) >= 0; });
        const QUuid pasted = *w.selection.selectedItemID();
        MenuItemListView* rows = w.list().rows();
        // The pointer over the pasted row brings its cross.
        QMouseEvent over(QEvent::MouseMove, QPointF(rows->rowFrame(w.list().rowOf(pasted)).center()), QPointF(),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(rows->viewport(), &over);
        timeToRepaint(state, timingPaste ? nullptr : &samples, [&] { rows->deleteButton()->click(); },
                      [&] { return w.list().content().items.size() == before; });
    }
    samples.report(state);
}
BENCHMARK(BM_ColumnPasteDelete)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The inspector of the selected item: range 0 picks another icon, 1 another kind of action; timed
// to the item's row drawn again with it.
void BM_ColumnInspectorToRow(benchmark::State& state) {
    ColumnWorld& w = world();
    bench::Samples samples;
    const QUuid itemID = MenuItem::slotOrdered(w.shown().items)[2].id();
    w.select(itemID);
    const auto rowItem = [&]() -> std::optional<MenuItem> {
        for (const MenuItem& item : w.list().content().items) {
            if (item.id() == itemID) {
                return item;
            }
        }
        return std::nullopt;
    };
    int round = 0;
    for (auto _ : state) {
        InspectorEditor* editor = w.column().inspector().editor();
        if (state.range(0) == 0) {
            const LurelIcon icon = LurelIcon::emoji(round++ % 2 ? QStringLiteral("🍣") : QStringLiteral("🍵"));
            timeToRepaint(state, &samples, [&] { editor->chooseIcon(icon); },
                          [&] { return rowItem() && rowItem()->icon == icon; });
        } else {
            const Action::Kind kind = round++ % 2 ? Action::Kind::text : Action::Kind::urlOpen;
            timeToRepaint(state, &samples, [&] { editor->setActionKind(kind); },
                          [&] { return rowItem() && rowItem()->action.kind() == kind; });
        }
    }
    samples.report(state);
}
BENCHMARK(BM_ColumnInspectorToRow)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The global profile's one list menu of 10,000 items: from making the pane to its first frame, and
// from a rename of the menu (a publish) to the pane drawn again.
ColumnWorld& longListWorld() {
    static auto* w = new ColumnWorld([](MenuStore& store) { bench::fillLongListMenu(store); });
    return *w;
}

void BM_LongListPaneFirstFrame(benchmark::State& state) {
    ColumnWorld& w = longListWorld();
    bench::Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto pane = w.makePane();
        pane->show();
        ColumnWorld::render(*pane);
        samples.add(timer.nsecsElapsed(), state);
        pane.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
}
BENCHMARK(BM_LongListPaneFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LongListPaneRename(benchmark::State& state) {
    ColumnWorld& w = longListWorld();
    const QUuid menuID = w.column().menuID();
    bench::Samples samples;
    int round = 0;
    for (auto _ : state) {
        bench::pumpUntil([] { return false; }, 100); // the previous write lands first
        const QString name = QStringLiteral("Long %1").arg(++round);
        QElapsedTimer timer;
        timer.start();
        startDetached(&w.menus, w.menus.changeMenu(menuID, [name](Menu& menu) {
            menu.name = name;
            return true;
        }), QStringLiteral("bench rename"));
        bench::pumpUntil([&] { return w.column().menu().name == name; });
        w.render();
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_LongListPaneRename)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
