// Encoding and decoding the stored JSON of menu items: the blobs the menu store reads on every load.
#include "Data/Models/Action.hpp"
#include "Data/Models/MacroStep.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Utilities/JsonReader.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tessarune;

namespace {

// Picks one of eight action kinds by i % 8, so consecutive numbers give an even mix: 8 gives a
// keystroke again and 15 a macro. The menu id in case 5 is random, so the encoded bytes differ
// between runs while the kinds do not.
Action mixedAction(int i) {
    switch (i % 8) {
    case 0:
        return Action::keystroke(KeyCombo(uint16_t(i % 50), 0x120000));
    case 1:
        return Action::text(QStringLiteral("こんにちは %1").arg(i));
    case 2:
        return Action::urlOpen(QStringLiteral("https://example.org/page/%1").arg(i));
    case 3:
        return Action::appLaunch(QStringLiteral("org.example.app%1").arg(i));
    case 4:
        return Action::windowManagement(WindowOp::leftHalf);
    case 5:
        return Action::openMenu(QUuid::createUuid());
    case 6:
        return Action::deviceControl(DeviceControlSpec{QStringLiteral("Headphones"),
                                                       QStringLiteral("AA:BB:CC:DD:EE:FF"), DeviceOp::toggle});
    default:
        return Action::macro({MacroStep{Action::keystroke(KeyCombo(8, 0x100000)), 0},
                              MacroStep{Action::text(QStringLiteral("pasted")), 200},
                              MacroStep{Action::systemAction(SystemOp::muteToggle), 50}});
    }
}

// Numbers the items on across menus: menu 1 starts at 12, and 12 % 8 = 4, so it begins with a
// window action where menu 0 began with a keystroke. Two menus in a row hold each kind three
// times.
std::vector<MenuItem> menuItems(int menu) {
    std::vector<MenuItem> items;
    items.reserve(12);
    for (int slot = 0; slot < 12; ++slot) {
        // The last argument is set for slots 0, 3, 6 and 9 and absent for the others, so both
        // forms of the optional value are coded.
        items.emplace_back(QUuid::createUuid(), QStringLiteral("Item #n"), QStringLiteral("star.fill"),
                           mixedAction(menu * 12 + slot), slot,
                           slot % 3 == 0 ? std::optional<QString>(QString::number(slot)) : std::nullopt);
    }
    return items;
}

JsonValue itemsJson(const std::vector<MenuItem>& items) {
    JsonValue array = JsonValue::array();
    for (const auto& item : items) {
        array.push_back(item.toJson());
    }
    return array;
}

std::vector<MenuItem> readItems(const QByteArray& blob) {
    // The parsed document is kept in a named variable so that it lives until the reader has built
    // the items from it.
    const JsonValue doc = parseJson(blob);
    return JsonReader(doc).array([](const JsonReader& r) { return MenuItem::fromJson(r); });
}

constexpr int menuCount = 1000;

// The items are built before the loop. Each iteration then times both steps of encoding, from
// items to JsonValue and from that to bytes.
void BM_EncodeMenuSet(benchmark::State& state) {
    std::vector<std::vector<MenuItem>> menus;
    for (int m = 0; m < menuCount; ++m) {
        menus.push_back(menuItems(m));
    }
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& items : menus) {
            bytes += size_t(encodeJson(itemsJson(items)).size());
        }
        // Uses the sum, so that the compiler cannot drop the encoding as having no effect.
        benchmark::DoNotOptimize(bytes);
    }
    // Counts 1,000 * 12 = 12,000 items per iteration, which gives a rate in items per second that
    // can be set beside the decoding one.
    state.SetItemsProcessed(state.iterations() * menuCount * 12);
}
BENCHMARK(BM_EncodeMenuSet)->Unit(benchmark::kMillisecond);

// The blobs are encoded up front, so the loop times parsing and the building of items, one blob
// per menu.
void BM_DecodeMenuSet(benchmark::State& state) {
    std::vector<QByteArray> blobs;
    for (int m = 0; m < menuCount; ++m) {
        blobs.push_back(encodeJson(itemsJson(menuItems(m))));
    }
    for (auto _ : state) {
        size_t count = 0;
        for (const auto& blob : blobs) {
            count += readItems(blob).size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * menuCount * 12);
}
BENCHMARK(BM_DecodeMenuSet)->Unit(benchmark::kMillisecond);

void BM_EncodeOneItem(benchmark::State& state) {
    // Index 7 of menu 0 has the number 0 * 12 + 7 = 7, which falls to the default case of
    // mixedAction(). Changing the order of the cases there would change what both single-item
    // benchmarks measure.
    const MenuItem item = menuItems(0)[7]; // the macro item
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeJson(item.toJson()));
    }
}
BENCHMARK(BM_EncodeOneItem);

void BM_DecodeOneItem(benchmark::State& state) {
    const QByteArray blob = encodeJson(menuItems(0)[7].toJson());
    for (auto _ : state) {
        // Parsing is inside the loop, so the figure covers the way from bytes to a finished item.
        const JsonValue doc = parseJson(blob);
        benchmark::DoNotOptimize(MenuItem::fromJson(JsonReader(doc)));
    }
}
BENCHMARK(BM_DecodeOneItem);

} // namespace
