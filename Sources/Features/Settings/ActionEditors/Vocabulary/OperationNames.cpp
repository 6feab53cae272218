#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"

#include "Utilities/Localization.hpp"

#include <array>

namespace tessarune::OperationNames {

namespace {

struct WindowOpText {
    const char* displayName;
    const char* shortName;
    const char* glyph;
};

// In WindowOp order.
constexpr std::array<WindowOpText, 14> windowOpTexts{{
    {"左半分", "左", "rectangle.lefthalf.inset.filled"},
    {"右半分", "右", "rectangle.righthalf.inset.filled"},
    {"上半分", "上", "rectangle.tophalf.inset.filled"},
    {"下半分", "下", "rectangle.bottomhalf.inset.filled"},
    {"左上 (四分の一)", "左上", "rectangle.inset.topleft.filled"},
    {"右上 (四分の一)", "右上", "rectangle.inset.topright.filled"},
    {"左下 (四分の一)", "左下", "rectangle.inset.bottomleft.filled"},
    {"右下 (四分の一)", "右下", "rectangle.inset.bottomright.filled"},
    {"左 (三分割)", "左", "rectangle.lefthalf.inset.filled"},
    {"中央 (三分割)", "中央", "rectangle.center.inset.filled"},
    {"右 (三分割)", "右", "rectangle.righthalf.inset.filled"},
    {"最大化", "最大化", "arrow.up.left.and.arrow.down.right"},
    {"中央", "中央", "rectangle.center.inset.filled"},
    {"次のディスプレイ", "次の画面", "rectangle.on.rectangle"},
}};

struct OpText {
    const char* displayName;
    const char* glyph;
};

// In SystemOp order.
constexpr std::array<OpText, 8> systemOpTexts{{
    {"スリープ", "moon.fill"},
    {"画面ロック", "lock.fill"},
    {"スクリーンセーバー", "display"},
    {"ゴミ箱を空に", "trash.fill"},
    {"ログアウト", "rectangle.portrait.and.arrow.right"},
    {"消音 ⇄ 解除", "speaker.slash.fill"},
    {"ダークモード切替", "circle.lefthalf.filled"},
    {"スリープさせない ⇄ 解除", "cup.and.saucer.fill"},
}};

// In DeviceOp order. The two-way names hold U+21C4; the combined one a full-width plus.
constexpr std::array<OpText, 6> deviceOpTexts{{
    {"つなぐ", "personalhotspot"},
    {"切る", "personalhotspot.slash"},
    {"つなぐ ⇄ 切る", "arrow.triangle.2.circlepath"},
    {"つなぐ＋音の出口にする", "headphones"},
    {"音の出口にする", "hifispeaker"},
    {"マイクにする", "mic"},
}};

static_assert(windowOpTexts.size() == EnumText<WindowOp>::table.size());
static_assert(systemOpTexts.size() == EnumText<SystemOp>::table.size());
static_assert(deviceOpTexts.size() == EnumText<DeviceOp>::table.size());

} // namespace

QString displayName(WindowOp op) {
    return L(windowOpTexts[caseIndex(op)].displayName);
}
QString shortName(WindowOp op) {
    return L(windowOpTexts[caseIndex(op)].shortName);
}
QString glyph(WindowOp op) {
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
    switch (mode) {
    case OperationMode::releaseOrClick:
        return L("リリースまたはクリック");
    case OperationMode::click:
        return L("クリック");
    case OperationMode::toggle:
        return L("トグル");
    }
    return {};
}

} // namespace tessarune::OperationNames
