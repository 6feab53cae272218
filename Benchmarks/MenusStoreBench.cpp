// The menus store at a large size: opening it with a full snapshot load, and one edit's round trip.
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

using namespace tessarune;

namespace {

constexpr int profileCount = 200;
constexpr int menuCount = 1000;
constexpr int itemsPerMenu = 8;

// 200 profiles with 5 menus each; items of several kinds, two triggers per menu.
void fill(MenuStore& store) {
    std::vector<Profile> profiles;
    std::vector<Menu> menus;
    for (int p = 0; p < profileCount; ++p) {
        const QUuid profileID = QUuid::createUuid();
        std::vector<QUuid> menuIDs;
        for (int m = 0; m < menuCount / profileCount; ++m) {
            std::vector<MenuItem> items;
            for (int i = 0; i < itemsPerMenu; ++i) {
                items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(i), QStringLiteral("star.fill"),
                                   i % 2 ? Action::keystroke(KeyCombo(uint16_t(i), 0x100000))
                                         : Action::urlOpen(QStringLiteral("https://example.org/%1").arg(i)),
                                   i);
            }
            std::vector<Trigger> triggers{Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick),
                                          Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(49, 0x120000)),
                                                  OperationMode::click)};
            menus.emplace_back(QUuid::createUuid(), profileID, QStringLiteral("Menu %1-%2").arg(p).arg(m), MenuType::pie,
                               LurelIcon::sfSymbol(QStringLiteral("circle")), std::move(items), std::move(triggers));
            menuIDs.push_back(menus.back().id());
        }
        profiles.emplace_back(profileID, QStringLiteral("Profile %1").arg(p),
                              p == 0 ? std::nullopt : std::optional(QStringLiteral("org.example.app%1").arg(p)),
                              std::nullopt, menuIDs, menuIDs.front());
    }
    QCoro::waitFor(store.addProfiles(std::move(profiles)));
    QCoro::waitFor(store.addMenus(std::move(menus)));
}

std::shared_ptr<const DatabaseContainer> openFile(const QTemporaryDir& dir) {
    return DatabaseContainer::open(MenuStore::schema(),
                                   DatabaseConfiguration::file(dir.filePath(QStringLiteral("menus.store"))));
}

void BM_MenusOpenAndLoad(benchmark::State& state) {
    QTemporaryDir dir;
    {
        MenuStore store(openFile(dir));
        fill(store);
    }
    for (auto _ : state) {
        auto store = std::make_shared<MenuStore>(openFile(dir));
        MenusController controller;
        controller.setup(store);
        QCoro::waitFor(controller.load());
        if (controller.profiles().size() != size_t(profileCount) || controller.menus().size() != size_t(menuCount)) {
            state.SkipWithError("wrong snapshot");
        }
    }
}

void BM_MenusUpdateMenuRoundTrip(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = std::make_shared<MenuStore>(openFile(dir));
    fill(*store);
    MenusController controller;
    controller.setup(store);
    QCoro::waitFor(controller.load());
    int notified = 0;
    QObject::connect(&controller, &MenusController::menusPublished, &controller,
                     [&](const std::vector<Menu>&) { ++notified; });
    Menu menu = controller.menus()[menuCount / 2];
    int round = 0;
    for (auto _ : state) {
        menu.name = QStringLiteral("Edited %1").arg(++round);
        QCoro::waitFor(controller.updateMenu(menu));
    }
    if (notified != round || controller.lastWriteError()) {
        state.SkipWithError("an update was not stored or not announced");
    }
}

} // namespace

BENCHMARK(BM_MenusOpenAndLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenusUpdateMenuRoundTrip)->Unit(benchmark::kMillisecond);
