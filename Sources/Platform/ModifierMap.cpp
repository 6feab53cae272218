/*
 * Translates modifier flags to and from X masks and Qt modifiers, and links them to key codes, all
 * from one table. The mask conversions go through collect(), which joins the matching rows; the
 * key look-ups stop at the first match. Bits without a row are dropped.
 */
#include "Platform/ModifierMap.hpp"

#include "Data/Models/KeyboardEvent.hpp"

#include <array>

namespace tessarune {

namespace {

struct Row {
    std::uint64_t flag;
    std::uint16_t xMask;
    Qt::KeyboardModifier qt;
    ModifierMap::Keys keys;
};

// Command goes with Control in X and Qt, and Control with Mod4 and Meta, so maskCommand |
// maskShift becomes xControlMask | xShiftMask. Both directions read the same row and cannot drift
// apart.
constexpr std::array rows{
    Row{EventFlags::maskShift, ModifierMap::xShiftMask, Qt::ShiftModifier, {56, 60}},
    Row{EventFlags::maskControl, ModifierMap::xMod4Mask, Qt::MetaModifier, {59, 62}},
    Row{EventFlags::maskAlternate, ModifierMap::xMod1Mask, Qt::AltModifier, {58, 61}},
    Row{EventFlags::maskCommand, ModifierMap::xControlMask, Qt::ControlModifier, {55, 54}},
};

// Ors together the chosen column of every row that the test selects.
template <class Out, class Test, class Pick>
Out collect(Test selects, Pick column) {
    Out out{};
    for (const Row& row : rows) {
        if (selects(row)) {
            out |= column(row);
        }
    }
    return out;
}

} // namespace

std::uint16_t ModifierMap::xMask(std::uint64_t flags) {
    return collect<std::uint16_t>([flags](const Row& row) { return (flags & row.flag) != 0; },
                                  [](const Row& row) { return row.xMask; });
}

std::uint64_t ModifierMap::flagsFromXMask(std::uint32_t state) {
    return collect<std::uint64_t>([state](const Row& row) { return (state & row.xMask) != 0; },
                                  [](const Row& row) { return row.flag; });
}

Qt::KeyboardModifiers ModifierMap::qtModifiers(std::uint64_t flags) {
    return collect<Qt::KeyboardModifiers>([flags](const Row& row) { return (flags & row.flag) != 0; },
                                          [](const Row& row) { return row.qt; });
}

std::uint64_t ModifierMap::flagsFromQt(Qt::KeyboardModifiers modifiers) {
    return collect<std::uint64_t>([modifiers](const Row& row) { return modifiers.testFlag(row.qt); },
                                  [](const Row& row) { return row.flag; });
}

// Either key of a pair gives the same flag: 56 and 60 both give maskShift. Zero means the key is
// no modifier of the table.
std::uint64_t ModifierMap::flagOfKey(std::uint16_t macKeyCode) {
    for (const Row& row : rows) {
        if (row.keys.left == macKeyCode || row.keys.right == macKeyCode) {
            return row.flag;
        }
    }
    return 0;
}

// Compares the whole value, so a combination of flags gives no keys, unlike the bit tests above.
std::optional<ModifierMap::Keys> ModifierMap::keysOf(std::uint64_t flag) {
    for (const Row& row : rows) {
        if (row.flag == flag) {
            return row.keys;
        }
    }
    return std::nullopt;
}

} // namespace tessarune
