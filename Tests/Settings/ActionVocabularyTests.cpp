/*
 * Pins down the words and symbols shown for actions: the table of kinds, the names and glyphs of
 * operations, and the one-line subtitle that describes a whole action. Expected strings are
 * written out as the user reads them, so a change of wording fails here. Subtitles take
 * application names from a fake index, which keeps the result independent of what is installed.
 * The last test installs a translator for the whole application and removes it again, so that
 * other tests keep seeing the source texts.
 */
#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Settings/ChooserTestSupport.hpp"

#include <QCoreApplication>
#include <QSet>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// Modifier bits to be or-ed into a KeyCombo. The Command mask is the one a subtitle shows as Ctrl:
// KeyCombo(9, cmd | shift) reads Ctrl+Shift+V.
constexpr uint64_t cmd = EventFlags::maskCommand;
constexpr uint64_t shift = EventFlags::maskShift;
constexpr uint64_t opt = EventFlags::maskAlternate;
constexpr uint64_t ctrl = EventFlags::maskControl;

// Repeats a whole string instead of one QChar, so the unit may be an emoji made of several code
// units. Zero times gives an empty string.
QString repeated(const QString& unit, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// An action of every kind, in Action::Kind order.
std::vector<Action> vocabOneActionOfEachKind() {
    // Kept by hand: the loop that uses this list visits only the kinds it holds, so a new kind has
    // to be added here too.
    return {Action::keystroke(KeyCombo(0, 0)), Action::text(u"t"_s), Action::urlOpen(u"u:"_s),
            Action::appLaunch(u"a"_s), Action::openMenu(QUuid::createUuid()),
            Action::windowManagement(WindowOp::center), Action::systemAction(SystemOp::sleep), Action::macro({}),
            Action::openRing(), Action::deviceControl(DeviceControlSpec{u"d"_s, std::nullopt, DeviceOp::toggle}),
            Action::runShortcut(u"s"_s, true), Action::wifiConnect(u"w"_s), Action::openShortcutFolder(u"f"_s)};
}

} // namespace

TEST(ActionKinds, OneTableOfTitlesSymbolsAndCaptionsForEveryKind) {
    const std::vector<Action::Kind> kinds = ActionKinds::all();
    ASSERT_EQ(kinds.size(), 13u);
    EXPECT_EQ(kinds[8], Action::Kind::openRing);

    // step says whether a macro may hold the kind. The two labels can differ, as for urlOpen,
    // which is shorter in label than in libraryLabel. The rows are a sample; the loop after them
    // goes through one action of each kind.
    struct Row {
        Action::Kind kind;
        QString label;
        QString libraryLabel;
        QString symbol;
        bool step;
    };
    const Row rows[] = {
        {Action::Kind::keystroke, u"ショートカット"_s, u"ショートカット"_s, u"keyboard"_s, true},
        {Action::Kind::urlOpen, u"URL"_s, u"URL を開く"_s, u"link"_s, true},
        {Action::Kind::appLaunch, u"アプリ"_s, u"アプリ起動"_s, u"app.dashed"_s, true},
        {Action::Kind::openMenu, u"メニュー"_s, u"メニュー"_s, u"circle.grid.cross"_s, false},
        {Action::Kind::macro, u"マクロ"_s, u"マクロ"_s, u"square.stack.3d.down.right"_s, false},
        {Action::Kind::openRing, u"Tessa Rune"_s, u"Tessa Rune"_s, u"circle.hexagongrid.fill"_s, false},
        {Action::Kind::runShortcut, u"ショートカット実行"_s, u"ショートカット実行"_s, u"wand.and.stars"_s, true},
        {Action::Kind::openShortcutFolder, u"ショートカットフォルダ"_s, u"ショートカットフォルダ"_s, u"folder"_s, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawText(row.kind).data());
        EXPECT_EQ(ActionKinds::label(row.kind), row.label);
        EXPECT_EQ(ActionKinds::libraryLabel(row.kind), row.libraryLabel);
        EXPECT_EQ(ActionKinds::symbol(row.kind), row.symbol);
        EXPECT_EQ(ActionKinds::isStepKind(row.kind), row.step);
    }
    // The kinds a step and a saved action offer are exactly those a macro may hold.
    for (const Action& action : vocabOneActionOfEachKind()) {
        EXPECT_FALSE(ActionKinds::valueLabel(action.kind()).isEmpty());
        EXPECT_EQ(ActionKinds::isStepKind(action.kind()), MacroStep::isAllowed(action)) << rawText(action.kind());
        // A kind that a macro may not hold falls back to keystroke: an openMenu action gives
        // keystroke, while a urlOpen action gives urlOpen.
        EXPECT_EQ(ActionKinds::stepKindOf(action),
                  MacroStep::isAllowed(action) ? action.kind() : Action::Kind::keystroke);
    }
}

TEST(OperationNames, NamesAreDistinctWhileTheThirdsShareShortNamesAndGlyphs) {
    // The set drops repeats, so two operations sharing a display name would leave 13 entries.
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
    // The plus is the full-width U+FF0B, which an ASCII + would not match; the escape makes the
    // difference visible.
    EXPECT_EQ(OperationNames::displayName(DeviceOp::connectAndRouteOutput), u"つなぐ\uFF0B音の出口にする"_s);
    EXPECT_EQ(OperationNames::glyph(DeviceOp::routeInput), u"mic"_s);
    EXPECT_EQ(OperationNames::glyph(SystemOp::sleep), u"moon.fill"_s);
}

TEST(ActionDescription, SubtitleOfEveryActionAndItsBounds) {
    FakeDesktopAppIndex apps;
    // Serves three of the app rows: Mail is shown by its name, the entry without a name by its id,
    // and org.example.Gone, which is not in the index, by its id as well.
    apps.scriptedEntries = {test::appEntry(u"org.example.Mail"_s, u"Mail"_s),
                            test::appEntry(u"nameless"_s, QString())};
    // Eighteen characters as a reader counts them, yet 17 × 8 + 2 = 138 UTF-16 units, so a limit
    // that counted units would cut this text although it must pass whole.
    const QString eighteen = repeated(u"👨‍👩‍👧"_s, 17) + u"e\u0301"_s; // families and a combining mark
    // One character over the limit: the row below expects the first 18 followed by an ellipsis.
    const QString nineteen = repeated(u"あ"_s, 19);
    const MacroStep step{Action::text(u"x"_s), 0};

    // Surrounding white space, the ideographic space included, is removed from a text before its
    // length is judged, and a text with nothing left counts as unset. A URL is reduced to its host
    // when it has one, so port, path and query vanish; otherwise it is shown as given. Names of
    // devices and folders are not trimmed: a single space is still a name, and only an empty one
    // reads as not chosen. Percent signs typed by the user stay as they are.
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
    // Several rows share a kind; the set counts it once, so 13 means that no kind lacks a row.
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
    // A QTranslator without a loaded file reports itself empty, and installTranslator then returns
    // false; the override lets this one be installed.
    bool isEmpty() const override { return false; }
    // A null string means that this translator has no entry, so Qt falls back to the source text.
    // Only the one device text is replaced.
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
    // The device name itself contains %2. Filling the values one after the other would first give
    // "%2 on %2 buds" and then put the operation in both places; a single pass leaves the name's
    // own %2 alone.
    EXPECT_EQ(ActionDescription::subtitle(Action::deviceControl({u"%2 buds"_s, std::nullopt, DeviceOp::connect}), apps),
              u"つなぐ on %2 buds"_s);
    // The checks above this line are not fatal once the translator is installed, so the removal is
    // reached even when the subtitle is wrong.
    QCoreApplication::removeTranslator(&translator);
}
