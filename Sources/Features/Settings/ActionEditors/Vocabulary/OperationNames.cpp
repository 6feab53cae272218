/*
 * Turns window, system and device operations into display texts and symbol names by using the
 * operation's enum position as an index into a constant table. Names pass through L at each call,
 * while symbol names are returned as they stand. The tables must keep enum order, and the
 * assertions below them check only their sizes. Operation modes have no symbol and are named by a
 * switch instead.
 */
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"

#include "Utilities/Localization.hpp"

#include <array>

namespace tessarune::OperationNames {

namespace {

// Only displayName tells the window operations apart. Rows 0 and 8, the left half and the left
// third, share both "左" and their glyph, so neither of those can serve as a key.
struct WindowOpText {
    const char* displayName;
    const char* shortName;
    const char* glyph;
};

// In WindowOp order.
constexpr std::array<WindowOpText, 14> windowOpTexts{{
    {QT_TRID_NOOP("左半分"), QT_TRID_NOOP("左"), "rectangle.lefthalf.inset.filled"},
    {QT_TRID_NOOP("右半分"), QT_TRID_NOOP("右"), "rectangle.righthalf.inset.filled"},
    {QT_TRID_NOOP("上半分"), QT_TRID_NOOP("上"), "rectangle.tophalf.inset.filled"},
    {QT_TRID_NOOP("下半分"), QT_TRID_NOOP("下"), "rectangle.bottomhalf.inset.filled"},
    {QT_TRID_NOOP("左上 (四分の一)"), QT_TRID_NOOP("左上"), "rectangle.inset.topleft.filled"},
    {QT_TRID_NOOP("右上 (四分の一)"), QT_TRID_NOOP("右上"), "rectangle.inset.topright.filled"},
    {QT_TRID_NOOP("左下 (四分の一)"), QT_TRID_NOOP("左下"), "rectangle.inset.bottomleft.filled"},
    {QT_TRID_NOOP("右下 (四分の一)"), QT_TRID_NOOP("右下"), "rectangle.inset.bottomright.filled"},
    {QT_TRID_NOOP("左 (三分割)"), QT_TRID_NOOP("左"), "rectangle.lefthalf.inset.filled"},
    {QT_TRID_NOOP("中央 (三分割)"), QT_TRID_NOOP("中央"), "rectangle.center.inset.filled"},
    {QT_TRID_NOOP("右 (三分割)"), QT_TRID_NOOP("右"), "rectangle.righthalf.inset.filled"},
    {QT_TRID_NOOP("最大化"), QT_TRID_NOOP("最大化"), "arrow.up.left.and.arrow.down.right"},
    {QT_TRID_NOOP("中央"), QT_TRID_NOOP("中央"), "rectangle.center.inset.filled"},
    {QT_TRID_NOOP("次のディスプレイ"), QT_TRID_NOOP("次の画面"), "rectangle.on.rectangle"},
}};

// Shared by the system and device tables, whose operations have no short name.
struct OpText {
    const char* displayName;
    const char* glyph;
};

// In SystemOp order.
constexpr std::array<OpText, 8> systemOpTexts{{
    {QT_TRID_NOOP("スリープ"), "moon.fill"},
    {QT_TRID_NOOP("画面ロック"), "lock.fill"},
    {QT_TRID_NOOP("スクリーンセーバー"), "display"},
    {QT_TRID_NOOP("ゴミ箱を空に"), "trash.fill"},
    {QT_TRID_NOOP("ログアウト"), "rectangle.portrait.and.arrow.right"},
    {QT_TRID_NOOP("消音 ⇄ 解除"), "speaker.slash.fill"},
    {QT_TRID_NOOP("ダークモード切替"), "circle.lefthalf.filled"},
    {QT_TRID_NOOP("スリープさせない ⇄ 解除"), "cup.and.saucer.fill"},
}};

// In DeviceOp order. The two-way names hold U+21C4; the combined one a full-width plus.
constexpr std::array<OpText, 6> deviceOpTexts{{
    {QT_TRID_NOOP("つなぐ"), "personalhotspot"},
    {QT_TRID_NOOP("切る"), "personalhotspot.slash"},
    {QT_TRID_NOOP("つなぐ ⇄ 切る"), "arrow.triangle.2.circlepath"},
    {QT_TRID_NOOP("つなぐ＋音の出口にする"), "headphones"},
    {QT_TRID_NOOP("音の出口にする"), "hifispeaker"},
    {QT_TRID_NOOP("マイクにする"), "mic"},
}};

// An operation added to the enum's own table stops the build here until the array's declared size
// follows; otherwise its index would run past the end. The row must be added together with the
// size, since an array declared larger than its list of rows is filled up with null pointers. Two
// swapped rows keep the size and pass, so the order has to be checked by eye.
static_assert(windowOpTexts.size() == EnumText<WindowOp>::table.size());
static_assert(systemOpTexts.size() == EnumText<SystemOp>::table.size());
static_assert(deviceOpTexts.size() == EnumText<DeviceOp>::table.size());

} // namespace

QString displayName(WindowOp op) {
    // The operation at index 8 gives "左 (三分割)" here, where shortName() gives just "左".
    return L(windowOpTexts[caseIndex(op)].displayName);
}
QString shortName(WindowOp op) {
    return L(windowOpTexts[caseIndex(op)].shortName);
}
QString glyph(WindowOp op) {
    // Symbol names are plain ASCII identifiers, so Latin-1 decoding is exact and L is left out.
    return QString::fromLatin1(windowOpTexts[caseIndex(op)].glyph);
}

QString displayName(SystemOp op) {
    return L(systemOpTexts[caseIndex(op)].displayName);
}
QString glyph(SystemOp op) {
    return QString::fromLatin1(systemOpTexts[caseIndex(op)].glyph);
}

QString displayName(DeviceOp op) {
    return L(deviceOpTexts[caseIndex(op)].displayName);
}
QString glyph(DeviceOp op) {
    return QString::fromLatin1(deviceOpTexts[caseIndex(op)].glyph);
}

QString displayName(OperationMode mode) {
    // With no default label, a compiler that checks enum switches can point out a mode added
    // later.
    switch (mode) {
    case OperationMode::releaseOrClick:
        return L("リリースまたはクリック");
    case OperationMode::click:
        return L("クリック");
    case OperationMode::toggle:
        return L("トグル");
    }
    // Reached only by a value outside the three modes, such as one cast from a number; it gives an
    // empty name.
    return {};
}

} // namespace tessarune::OperationNames
