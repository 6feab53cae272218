#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Features/Settings/ActionEditors/ActionKind.hpp"
#include "Features/Settings/ActionEditors/OperationNames.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Settings/ChooserTestSupport.hpp"

#include <QCoreApplication>
#include <QSet>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

constexpr uint64_t cmd = EventFlags::maskCommand;
constexpr uint64_t shift = EventFlags::maskShift;
constexpr uint64_t opt = EventFlags::maskAlternate;
constexpr uint64_t ctrl = EventFlags::maskControl;

QString repeated(const QString& unit, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

} // namespace

TEST(ActionKind, ListsThirteenKindsInEditorOrderAndMapsEachActionCaseBothWays) {
    const std::vector<ActionKind> kinds = allCases<ActionKind>();
    ASSERT_EQ(kinds.size(), 13u);
    EXPECT_EQ(kinds[8], ActionKind::openRing);
    EXPECT_EQ(ActionKinds::label(ActionKind::openRing), u"Tessa Rune"_s);

    // Round trip: every stored case has exactly one kind and back.
    QSet<ActionKind> seen;
    for (const Action::Kind actionCase : allCases<Action::Kind>()) {
        const ActionKind kind = ActionKinds::of(actionCase);
        EXPECT_EQ(ActionKinds::actionCase(kind), actionCase) << rawText(actionCase);
        seen.insert(kind);
    }
    EXPECT_EQ(seen.size(), 13);
    EXPECT_EQ(ActionKinds::of(Action::urlOpen(u"https://a.example"_s)), ActionKind::url);
    EXPECT_EQ(ActionKinds::of(Action::openRing()), ActionKind::openRing);

    // Raw values are exact, untranslated identities; labels and captions never empty.
    EXPECT_EQ(ActionKinds::fromRawValue(u"URL"_s), ActionKind::url);
    EXPECT_EQ(ActionKinds::fromRawValue(u"url"_s), std::nullopt);
    EXPECT_EQ(ActionKinds::fromRawValue(u"keystroke"_s), std::nullopt);
    EXPECT_EQ(ActionKinds::fromRawValue(u"ショートカット実行"_s), ActionKind::runShortcut);
    for (const ActionKind kind : kinds) {
        EXPECT_EQ(ActionKinds::fromRawValue(toText(kind)), kind);
        EXPECT_FALSE(ActionKinds::valueLabel(kind).isEmpty());
        EXPECT_FALSE(ActionKinds::symbol(kind).isEmpty());
    }
}

TEST(OperationNames, NamesAreDistinctWhileTheThirdsShareShortNamesAndGlyphs) {
    QSet<QString> windowNames;
    for (const WindowOp op : allCases<WindowOp>()) {
        windowNames.insert(OperationNames::displayName(op));
    }
    EXPECT_EQ(windowNames.size(), 14) << "the tooltip tells tiles with one short name apart";
    EXPECT_EQ(OperationNames::shortName(WindowOp::leftThird), OperationNames::shortName(WindowOp::leftHalf));
    EXPECT_EQ(OperationNames::glyph(WindowOp::rightThird), OperationNames::glyph(WindowOp::rightHalf));
    EXPECT_EQ(OperationNames::glyph(WindowOp::centerThird), OperationNames::glyph(WindowOp::center));
    EXPECT_EQ(OperationNames::displayName(WindowOp::topLeft), u"左上 (四分の一)"_s);
    EXPECT_EQ(OperationNames::displayName(SystemOp::muteToggle), u"消音 \u21C4 解除"_s);
    EXPECT_EQ(OperationNames::displayName(DeviceOp::connectAndRouteOutput), u"つなぐ\uFF0B音の出口にする"_s);
    EXPECT_EQ(OperationNames::glyph(DeviceOp::routeInput), u"mic"_s);
    EXPECT_EQ(OperationNames::glyph(SystemOp::sleep), u"moon.fill"_s);
}

TEST(ActionDescription, SubtitleOfEveryActionAndItsBounds) {
    FakeDesktopAppIndex apps;
    apps.scriptedEntries = {test::appEntry(u"org.example.Mail"_s, u"Mail"_s),
                            test::appEntry(u"nameless"_s, QString())};
    const QString eighteen = repeated(u"👨‍👩‍👧"_s, 17) + u"e\u0301"_s; // families and a combining mark
    const QString nineteen = repeated(u"あ"_s, 19);
    const MacroStep step{Action::text(u"x"_s), 0};

    const std::pair<Action, QString> rows[] = {
        {Action::keystroke(KeyCombo(9, cmd | shift)), u"ショートカット: Ctrl+Shift+V"_s},
        {Action::emptyKeystroke(), u"ショートカット: 未設定"_s},
        {Action::keystroke(KeyCombo(0, cmd)), u"ショートカット: Ctrl+A"_s},
        {Action::text(u"  abc \n"_s), u"テキスト: abc"_s},
        {Action::text(u" \n\t\u3000"_s), u"テキスト: 未設定"_s},
        {Action::text(QString()), u"テキスト: 未設定"_s},
        {Action::text(u" "_s + eighteen + u"\n"_s), u"テキスト: "_s + eighteen},
        {Action::text(nineteen), u"テキスト: "_s + repeated(u"あ"_s, 18) + u"…"_s},
        {Action::text(eighteen + u"🇯🇵"_s), u"テキスト: "_s + eighteen + u"…"_s},
        {Action::text(u"%1 and %2"_s), u"テキスト: %1 and %2"_s},
        {Action::urlOpen(u"https://example.com:8080/path?q=1#f"_s), u"URL: example.com"_s},
        {Action::urlOpen(u"mailto:someone@example.com"_s), u"URL: mailto:someone@example.com"_s},
        {Action::urlOpen(u"file:///tmp/a%20b"_s), u"URL: file:///tmp/a%20b"_s},
        {Action::appLaunch(u"org.example.Mail"_s), u"アプリ: Mail"_s},
        {Action::appLaunch(u"org.example.Gone"_s), u"アプリ: org.example.Gone"_s},
        {Action::appLaunch(u"nameless"_s), u"アプリ: nameless"_s},
        {Action::appLaunch(u"com.apple.Safari"_s), u"アプリ: ブラウザ"_s}, // a starter item, no browser installed
        {Action::appLaunch(QString()), u"アプリ: 未選択"_s},
        {Action::openMenu(QUuid::createUuid()), u"メニューを開く"_s},
        {Action::windowManagement(WindowOp::leftThird), u"ウィンドウ: 左 (三分割)"_s},
        {Action::systemAction(SystemOp::keepAwakeToggle), u"システム: スリープさせない ⇄ 解除"_s},
        {Action::macro({}), u"マクロ: 0 ステップ"_s},
        {Action::macro({step, step, step}), u"マクロ: 3 ステップ"_s},
        {Action::openRing(), u"Tessa Rune を開く"_s},
        {Action::deviceControl({QString(), u"AA:BB"_s, DeviceOp::routeInput}), u"デバイス: 未選択"_s},
        {Action::deviceControl({u"Buds %2"_s, u"AA:BB"_s, DeviceOp::toggle}), u"デバイス: Buds %2 — つなぐ ⇄ 切る"_s},
        {Action::deviceControl({u" "_s, std::nullopt, DeviceOp::connect}), u"デバイス:   — つなぐ"_s},
        {Action::runShortcut(QString(), true), u"ショートカット実行: 未選択"_s},
        {Action::runShortcut(u"Resize %1"_s, true), u"実行: Resize %1 (クリップボードを渡す)"_s},
        {Action::runShortcut(u"Resize"_s, false), u"実行: Resize"_s},
        {Action::wifiConnect(QString()), u"Wi-Fi: 未選択"_s},
        {Action::wifiConnect(u"Home\nNet"_s), u"Wi-Fi: Home\nNet につなぐ"_s},
        {Action::openShortcutFolder(QString()), u"ショートカットフォルダ: 未選択"_s},
        {Action::openShortcutFolder(u"  "_s), u"フォルダ:    を開く"_s},
    };
    QSet<Action::Kind> covered;
    for (const auto& [action, expected] : rows) {
        EXPECT_EQ(ActionDescription::subtitle(action, apps), expected) << rawText(action.kind());
        covered.insert(action.kind());
    }
    EXPECT_EQ(covered.size(), 13) << "every case of Action has a row";
}

namespace {

// Reorders the device subtitle's two values, as a translation may.
class ReorderingTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* sourceText, const char*, int) const override {
        if (QByteArray(sourceText) == "デバイス: %1 — %2") {
            return u"%2 on %1"_s;
        }
        return {};
    }
};

} // namespace

TEST(ActionDescription, TranslationsFillValuesInOnePass) {
    FakeDesktopAppIndex apps;
    ReorderingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(ActionDescription::subtitle(Action::deviceControl({u"%2 buds"_s, std::nullopt, DeviceOp::connect}), apps),
              u"つなぐ on %2 buds"_s);
    QCoreApplication::removeTranslator(&translator);
}
