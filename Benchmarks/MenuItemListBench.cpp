// The menu editor's item list: a drag moving over a ring's 12 slot rows, each move handled and the
// section repainted; and a drop on a free slot, handed to the host, which configures the section
// again with 1,000 menus in allMenus, to the repainted section. A list menu of 20, 1,000 and 10,000
// items in the editor's scroll area: the widgets and the first frame, and one edit (a renamed item,
// configured again) to the repainted frame.
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"

#include "BenchSamples.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPixmap>
#include <QScrollArea>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

using bench::Samples;

// Layout requests raised by a content change are posted events, and the benchmark loops run no
// event loop, so they are delivered here; without that the frame would be painted with the old
// geometry. The pixmap is created on the first call and reused, which keeps its allocation out of
// later timings.
void renderSection(QWidget& widget) {
    static QPixmap target(460, 900);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.render(&target, {}, {}, QWidget::DrawChildren);
}

// 1,000 menus of 12 items each; the shown ring's items open some of them.
struct ListWorld {
    FakeDesktopAppIndex apps;
    std::vector<Menu> menus;
    std::vector<MenuItem> items;
    // Takes a reference to apps in its initializer, so apps has to stay declared above it: members
    // are built in declaration order and destroyed in reverse.
    MenuItemListSection section{apps};

    ListWorld() {
        const QUuid profile = QUuid::createUuid();
        for (int m = 0; m < 1000; ++m) {
            std::vector<MenuItem> menuItems;
            for (int i = 0; i < 12; ++i) {
                menuItems.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(i), QStringLiteral("command"),
                                       Action::keystroke(KeyCombo(0, 0)), i);
            }
            menus.emplace_back(QUuid::createUuid(), profile, QStringLiteral("Menu %1").arg(m), MenuType::pie,
                               std::nullopt, std::move(menuItems));
        }
        // Six items in every other slot, half of them opening menus near the end of the list.
        for (int i = 0; i < 6; ++i) {
            // Even i opens a menu and odd i holds text: i = 0, 2 and 4 pick menus 990, 992 and
            // 994, which a lookup running from the front of the list reaches late.
            const Action action = i % 2 == 0 ? Action::openMenu(menus[size_t(990 + i)].id())
                                             : Action::text(QStringLiteral("text %1").arg(i));
            // The slot 2 * i + 1 gives 1, 3, 5, 7, 9 and 11, leaving the even slots free for the
            // drop benchmark.
            items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(i), QStringLiteral("star"), action,
                               2 * i + 1);
        }
        // Lets show() make the section visible to Qt, with its layout active, without putting a
        // window on the screen. It has to be set before show().
        section.setAttribute(Qt::WA_DontShowOnScreen);
        section.resize(440, 860);
        // Plays the host's part for a drop: the request changes the items and publishes them back
        // to the section at once, so the handling of a drop includes the reconfiguration.
        QObject::connect(&section, &MenuItemListSection::moveToSlotRequested, &section, [this](const QUuid& id, int64_t slot) {
            items = MenuItem::slotOrdered(MenuItem::itemsMovingToSlot(items, id, slot));
            publish();
        });
        publish();
        section.show();
        renderSection(section);
    }
    void publish() { section.setContent({QStringLiteral("Ring"), MenuType::pie, items, false, std::nullopt, std::nullopt}, menus); }
};

// Built on the first call, because widgets need a running QApplication, and never deleted, so no
// widget is destroyed during static destruction. Both ring benchmarks share it, so items moved by
// one stay moved for whatever runs next.
ListWorld& world() {
    static auto* w = new ListWorld;
    return *w;
}

void BM_ItemListDragAcrossSlots(benchmark::State& state) {
    ListWorld& w = world();
    QMimeData data;
    data.setText(MenuDragPayload::action(w.items.front().id()));
    Samples samples;
    QWidget* surface = w.section.rows()->viewport();
    // A drag begins with one enter event and goes on with moves. The first iteration therefore
    // times the enter, and the later ones time moves.
    bool entered = false;
    size_t next = 0;
    for (auto _ : state) {
        const int rows = w.section.rows()->listModel().rowCount();
        // Steps down one row per iteration and wraps at the end: with 12 rows, iteration 12 is
        // back at row 0. The position is worked out before the timer starts.
        const QPoint at = w.section.rows()->rowFrame(int(next++ % size_t(rows))).center();
        QElapsedTimer timer;
        timer.start();
        if (entered) {
            QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &move);
        } else {
            QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &enter);
            entered = true;
        }
        renderSection(w.section);
        samples.add(timer.nsecsElapsed(), state);
    }
    // Ends the drag, so that the shared section is not handed on with a drag still in progress.
    QDragLeaveEvent leave;
    QApplication::sendEvent(surface, &leave);
    samples.report(state);
}
// Manual time reports what the samples measured instead of the whole loop body. 600 iterations
// make 50 passes over 12 rows.
BENCHMARK(BM_ItemListDragAcrossSlots)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_ItemListDropReconfigures(benchmark::State& state) {
    ListWorld& w = world();
    Samples samples;
    for (auto _ : state) {
        // The last item moves into the first free slot; the next drop moves it on.
        const MenuItemListModel& model = w.section.rows()->listModel();
        // A null item marks a free slot. With the items as first set up, slot 0 is free and the
        // search stops there at once. It relies on some slot being free, which six items in 12
        // slots leave.
        int target = 0;
        while (model.item(target) != nullptr) {
            ++target;
        }
        QWidget* surface = w.section.rows()->viewport();
        const QPoint at = w.section.rows()->rowFrame(target).center();
        QMimeData data;
        // Read again in each iteration, because the previous drop replaced w.items and another
        // item may now be last.
        data.setText(MenuDragPayload::action(w.items.back().id()));
        QElapsedTimer timer;
        timer.start();
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the drop has been handled, so the render that follows paints the
        // result within the same timing.
        QApplication::sendEvent(surface, &drop);
        renderSection(w.section);
        samples.add(timer.nsecsElapsed(), state);
        // Objects given to deleteLater() wait for an event loop that does not run here. Clearing
        // them after the sample keeps them from piling up without charging their destruction to
        // the drop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
}
BENCHMARK(BM_ItemListDropReconfigures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Odd items carry text and even ones a keystroke, so rows of both kinds alternate; item i takes
// position i.
std::vector<MenuItem> listItems(int count) {
    std::vector<MenuItem> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        items.emplace_back(QUuid::createUuid(), QStringLiteral("アクション %1").arg(i), QStringLiteral("star"),
                           i % 2 ? Action::text(QStringLiteral("定型文 %1").arg(i)) : Action::keystroke(KeyCombo(0, 0)),
                           i);
    }
    return items;
}

// The section as the editor holds it: inside a scroll area the size of the column.
struct ListMenuView {
    FakeDesktopAppIndex apps;
    QScrollArea scroll;
    // The scroll area owns the section once setWidget() has run, so it is never deleted by hand.
    // As apps is declared first, it outlives the scroll area and the section inside it.
    MenuItemListSection* section = new MenuItemListSection(apps);

    ListMenuView() {
        scroll.setAttribute(Qt::WA_DontShowOnScreen);
        // Makes the scroll area size the section to its viewport instead of leaving it at its own
        // size.
        scroll.setWidgetResizable(true);
        scroll.setWidget(section);
        scroll.resize(440, 860);
    }
    void publish(std::vector<MenuItem> items) {
        // The list of all menus is empty here, as no item from listItems() opens a menu.
        section->setContent({QStringLiteral("List"), MenuType::list, std::move(items), false, std::nullopt, std::nullopt}, {});
    }
    void render() {
        static QPixmap target(440, 860);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scroll.render(&target, {}, {}, QWidget::DrawChildren);
    }
};

// Construction, content, show and first paint are timed together on a new view in each iteration,
// so nothing is reused except the static pixmap in render().
void BM_ListMenuFirstFrame(benchmark::State& state) {
    const std::vector<MenuItem> items = listItems(int(state.range(0)));
    Samples samples;
    qsizetype widgets = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<ListMenuView>();
        view->publish(items);
        view->scroll.show();
        view->render();
        samples.add(timer.nsecsElapsed(), state);
        // findChildren() searches the whole tree below the section but leaves out the section
        // itself, hence the + 1.
        widgets = view->section->findChildren<QWidget*>().size() + 1;
        // The view is torn down after the sample is taken, and its deferred deletions are flushed
        // so that the next iteration does not pay for them.
        view.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
    state.counters["widgets"] = double(widgets);
}
BENCHMARK(BM_ListMenuFirstFrame)->Arg(20)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListMenuEditToFrame(benchmark::State& state) {
    const int size = int(state.range(0));
    std::vector<MenuItem> items = listItems(size);
    ListMenuView view;
    view.publish(items);
    view.scroll.show();
    // Draws the first frame before the loop, so that the samples hold the cost of an edit and not
    // of the initial build.
    view.render();
    Samples samples;
    int n = 0;
    for (auto _ : state) {
        // With at least 12 items the row is n * 7 % 12, giving 0, 7, 2, 9, 4 and so on; 7 and 12
        // share no factor, so 12 edits touch 12 different rows. The number in the title makes each
        // edit a real change.
        items[size_t(n * 7 % std::min(size, 12))].title = QStringLiteral("編集 %1").arg(n); // a row in sight
        ++n;
        QElapsedTimer timer;
        timer.start();
        // publish() takes the vector by value, so copying the whole list is part of the measured
        // time.
        view.publish(items);
        view.render();
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_ListMenuEditToFrame)->Arg(20)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
