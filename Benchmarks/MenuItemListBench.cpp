// The menu editor's item list: a drag moving over a ring's 12 slot rows, each move handled and the
// section repainted; and a drop on a free slot, handed to the host, which configures the section
// again with 1,000 menus in allMenus, to the repainted section.
#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"

#include "BenchSamples.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

using bench::Samples;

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
            const Action action = i % 2 == 0 ? Action::openMenu(menus[size_t(990 + i)].id())
                                             : Action::text(QStringLiteral("text %1").arg(i));
            items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(i), QStringLiteral("star"), action,
                               2 * i + 1);
        }
        section.setAttribute(Qt::WA_DontShowOnScreen);
        section.resize(440, 860);
        section.onMoveToSlot = [this](const QUuid& id, int64_t slot) {
            items = MenuItem::slotOrdered(MenuItem::itemsMovingToSlot(items, id, slot));
            publish();
        };
        publish();
        section.show();
        renderSection(section);
    }
    void publish() { section.setContent({QStringLiteral("Ring"), MenuType::pie, items, false, std::nullopt, std::nullopt}, menus); }
};

ListWorld& world() {
    static auto* w = new ListWorld;
    return *w;
}

void BM_ItemListDragAcrossSlots(benchmark::State& state) {
    ListWorld& w = world();
    QMimeData data;
    data.setText(MenuDragPayload::action(w.items.front().id()));
    Samples samples;
    QWidget* previous = nullptr;
    size_t next = 0;
    for (auto _ : state) {
        const std::vector<QWidget*> rows = w.section.rows();
        QWidget* row = rows[next++ % rows.size()];
        QElapsedTimer timer;
        timer.start();
        if (previous != nullptr) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(previous, &leave);
        }
        QDragEnterEvent enter(row->rect().center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &enter);
        renderSection(w.section);
        samples.add(timer.nsecsElapsed(), state);
        previous = row;
    }
    if (previous != nullptr) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(previous, &leave);
    }
    samples.report(state);
}
BENCHMARK(BM_ItemListDragAcrossSlots)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_ItemListDropReconfigures(benchmark::State& state) {
    ListWorld& w = world();
    Samples samples;
    for (auto _ : state) {
        // The first item moves into the first free slot; the next drop moves it on.
        EmptySlotRow* target = nullptr;
        for (QWidget* row : w.section.rows()) {
            if ((target = qobject_cast<EmptySlotRow*>(row)) != nullptr) {
                break;
            }
        }
        QMimeData data;
        data.setText(MenuDragPayload::action(w.items.back().id()));
        QElapsedTimer timer;
        timer.start();
        QDropEvent drop(QPointF(target->rect().center()), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        renderSection(w.section);
        samples.add(timer.nsecsElapsed(), state);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
}
BENCHMARK(BM_ItemListDropReconfigures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
