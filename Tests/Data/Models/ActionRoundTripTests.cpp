/*
 * Writes actions to JSON bytes, reads them back and checks that nothing changed. A generator
 * supplies thousands of random actions, and fixed cases add very large texts, empty texts and the
 * deepest macro allowed. The bytes are compared as well as the actions, because action equality
 * treats canonically equivalent texts as the same and could hide a changed code point. The
 * remaining tests check that actions the reader would refuse can't be built, and how equality and
 * hashing treat equivalent texts in actions and in related types.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Models/Action.hpp"
#include "Data/Models/CapturedTarget.hpp"
#include "Data/Models/PostTarget.hpp"
#include "Data/Models/SelectableDevice.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace tessarune;

namespace {

// Exact comparison: equality of actions is canonical, a round trip must keep every code point.
QByteArray stored(const Action& action) {
    return encodeJson(action.toJson());
}

// Goes through the encoded bytes, not just the value tree, so escaping and parsing are part of
// what is tested.
Action readBack(const Action& action) {
    const JsonValue doc = parseJson(stored(action));
    return Action::fromJson(JsonReader(doc));
}

// Random actions of every kind, with the texts a user or another program could put in them.
class ActionGenerator {
public:
    // A fixed seed makes the engine's sequence repeatable. The menu ids come from
    // QUuid::createUuid and still differ from run to run.
    explicit ActionGenerator(unsigned seed)
        : m_random(seed) {}

    // Gives 0 to n - 1, both included, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // Whole Unicode scalars from every range that tends to break coders: controls and NUL, quotes and
    // escapes, combining marks, the BMP's top, and characters beyond it; U+FEFF often at the start,
    // where a decoder may take it for a byte-order mark.
    QString text() {
        // One text in four starts with one or two U+FEFF; the second shows whether a reader strips
        // just a leading one.
        if (below(4) == 0) {
            return QString(1 + below(2), QChar(0xFEFF)) + plainText();
        }
        return plainText();
    }
    QString plainText() {
        // Both ends of a range are included. The surrogates U+D800 to U+DFFF are left out, since
        // they are not characters on their own.
        static const std::vector<std::pair<char32_t, char32_t>> ranges = {
            {0x00, 0x1F}, {0x20, 0x7E}, {0x80, 0x24F}, {0x300, 0x36F}, {0x3040, 0x30FF},
            {0xE000, 0xFFFD}, {0x1F300, 0x1FAFF}, {0x10000, 0x10FFFF}};
        QString out;
        // A quarter of the texts are forced to be empty; the others have 0 to 39 code points.
        const int length = below(4) == 0 ? 0 : below(40);
        for (int i = 0; i < length; ++i) {
            const auto& [low, high] = ranges[size_t(below(int(ranges.size())))];
            const char32_t c = std::uniform_int_distribution<char32_t>(low, high)(m_random);
            // A code point above U+FFFF becomes two UTF-16 units, so the string can be longer than
            // the drawn length.
            out += QString::fromUcs4(&c, 1);
        }
        return out;
    }

    QString url() {
        static const QStringList unusual = {
            QStringLiteral("https://example.com/a?b=c#d"),
            QStringLiteral("HTTPS://Example.COM/%7e/%2F"),
            QStringLiteral("docs/index.html"),
            QStringLiteral("mailto:someone@example.com?subject=Hi%20there"),
            QStringLiteral("file:///tmp/a%20b/c.txt"),
            QStringLiteral("http://[::1]:8080/"),
            QStringLiteral("https://例え.テスト/パス?クエリ"),
            QStringLiteral("x-scheme:opaque?pane=Privacy_Accessibility"),
            QStringLiteral("tel:+1-555"),
            QStringLiteral("https://a.example/" ) + QString(2000, u'x'),
            QStringLiteral("?only=query"),
            QStringLiteral("#fragment"),
            QStringLiteral("\uFEFF"),
            QStringLiteral("\uFEFFhttps://example.com/"),
        };
        if (below(2) == 0) {
            return unusual[below(int(unusual.size()))];
        }
        return text(); // anything at all: either refused when built or read back as written
    }

    // depth counts this action too: the outermost is 1 and a macro's steps are one deeper.
    Action action(int depth = 1) {
        // The cast needs the kinds to be numbered from 0 to 12. A kind added later is drawn only
        // once this bound is raised and a case added.
        switch (Action::Kind(below(13))) {
        case Action::Kind::keystroke:
            return Action::keystroke(KeyCombo(uint16_t(below(65536)), std::uniform_int_distribution<uint64_t>()(m_random)));
        case Action::Kind::text:
            return Action::text(text());
        case Action::Kind::urlOpen:
            // Draws again until a URL is accepted, counting the refusals. It comes to an end
            // because about half the draws pick from the fixed list, which holds ordinary
            // addresses.
            for (;;) {
                try {
                    return Action::urlOpen(url());
                } catch (const InvalidActionError&) {
                    ++refusedUrls;
                }
            }
        case Action::Kind::appLaunch:
            return Action::appLaunch(text());
        case Action::Kind::openMenu:
            return Action::openMenu(below(8) == 0 ? QUuid() : QUuid::createUuid());
        case Action::Kind::windowManagement:
            // The bound is written out and must not exceed the number of cases; operations past
            // the first fourteen would never be drawn. The same holds for the 8 and the 6 below.
            return Action::windowManagement(allCases<WindowOp>()[size_t(below(14))]);
        case Action::Kind::systemAction:
            return Action::systemAction(allCases<SystemOp>()[size_t(below(8))]);
        case Action::Kind::macro: {
            std::vector<MacroStep> steps;
            // A macro at the nesting limit stays empty. A step in it would lie one level beyond,
            // and Action::macro would throw.
            const int count = depth >= Action::maximumNesting ? 0 : below(4);
            for (int i = 0; i < count; ++i) {
                // With only the lower bound given, the upper one defaults to the largest int64_t,
                // so negative and extreme delays are drawn too.
                steps.push_back(MacroStep{action(depth + 1), std::uniform_int_distribution<int64_t>(
                                                                 std::numeric_limits<int64_t>::min())(m_random)});
            }
            return Action::macro(std::move(steps));
        }
        case Action::Kind::openRing:
            return Action::openRing();
        case Action::Kind::deviceControl: {
            // An absent address and an empty one are different values, and both can be drawn.
            std::optional<QString> address;
            if (below(2) == 0) {
                address = text();
            }
            return Action::deviceControl(DeviceControlSpec{text(), address, allCases<DeviceOp>()[size_t(below(6))]});
        }
        case Action::Kind::runShortcut:
            return Action::runShortcut(text(), below(2) == 0);
        case Action::Kind::wifiConnect:
            return Action::wifiConnect(text());
        case Action::Kind::openShortcutFolder:
            return Action::openShortcutFolder(text());
        }
        return Action();
    }

    int refusedUrls = 0;

private:
    std::mt19937 m_random;
};

// Macros nested exactly `depth` actions deep, each level with a sibling text step.
Action nestedMacro(int depth) {
    Action action = Action::text(QStringLiteral("innermost"));
    // Starts at 1 because the innermost text already counts as one level: a depth of 3 gives two
    // macros around it, and a depth of 1 the text alone.
    for (int level = 1; level < depth; ++level) {
        action = Action::macro({MacroStep{Action::text(QString::number(level)), level}, MacroStep{action, 0}});
    }
    return action;
}

} // namespace

TEST(ActionRoundTrip, EveryActionThatCanBeBuiltReadsBackExactly) {
    LogCapture log;
    ActionGenerator generate(20240611);
    for (int i = 0; i < 3000; ++i) {
        const Action action = generate.action();
        const Action back = readBack(action);
        // Bytes come first as the stricter check. The message is cut to 400 bytes, since a nested
        // macro can be very long.
        ASSERT_EQ(stored(back), stored(action)) << stored(action).left(400).toStdString();
        ASSERT_EQ(back, action);
        ASSERT_EQ(qHash(back, 3), qHash(action, 3));
    }
    // Without a refusal the run would no longer show that the URL check turns anything away.
    EXPECT_GT(generate.refusedUrls, 0) << "the generator offers texts that are no URLs";
    EXPECT_TRUE(log.entries().empty()) << "no written action needs a fallback";
}

TEST(ActionRoundTrip, LargeTextsAndTheDeepestMacroReadBack) {
    // The 524288 units of two bytes make one mebibyte in memory, and each character takes three
    // bytes in UTF-8. The NUL, quote, backslash and slash come last, so a reader that cuts the
    // text short or mishandles escapes after a long run is noticed.
    const QString megabyte = QString(512 * 1024, QChar(0x3042)) + QString(1, QChar(0)) + QStringLiteral("\"\\/");
    for (const Action& action :
         {Action::text(megabyte), Action::runShortcut(megabyte, true), Action::urlOpen(QStringLiteral("https://a/") + QString(1 << 20, u'p')),
          Action::text(QString()), Action::appLaunch(QString()), Action::wifiConnect(QString()),
          Action::openShortcutFolder(QString()),
          Action::deviceControl(DeviceControlSpec{QString(), QString(), DeviceOp::toggle}),
          nestedMacro(Action::maximumNesting)}) {
        const Action back = readBack(action);
        // Names only the kind on failure, as the texts themselves are too large to print.
        EXPECT_EQ(stored(back), stored(action)) << toText(action.kind()).toStdString();
    }
    // Confirms that the macro above really reached the limit.
    EXPECT_EQ(nestedMacro(Action::maximumNesting).nestingDepth(), Action::maximumNesting);
}

TEST(ActionRoundTrip, WhatTheReaderWouldRefuseCannotBeBuilt) {
    for (const QString& text : {QString(), QStringLiteral("http://exa mple.com"), QStringLiteral("http://[::1")}) {
        EXPECT_FALSE(Action::isValidUrl(text)) << text.toStdString();
        EXPECT_THROW(Action::urlOpen(text), InvalidActionError) << text.toStdString();
        // Building from the payload struct must check the text too, or it would be a way around
        // the factory.
        EXPECT_THROW(Action(Action::UrlOpen{text}), InvalidActionError);
    }
    // One macro around an action already at the limit makes it one level too deep.
    EXPECT_THROW(Action::macro({MacroStep{nestedMacro(Action::maximumNesting), 0}}), InvalidActionError);
    // A refused step leaves the caller's values as they were.
    MacroStep step{nestedMacro(Action::maximumNesting), 0};
    // The same step is passed twice as a named value, so the list holds copies and the refusal
    // must not empty the original.
    EXPECT_THROW(Action::macro({step, step}), InvalidActionError);
    EXPECT_EQ(step.action.nestingDepth(), Action::maximumNesting);
}

TEST(ActionRoundTrip, TextsCompareByCanonicalEquivalenceButURLsByTheirText) {
    const QString composed = QStringLiteral("Caf\u00E9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    const DeviceControlSpec spec{composed, composed, DeviceOp::connect};
    const DeviceControlSpec specDecomposed{decomposed, decomposed, DeviceOp::connect};
    const std::vector<std::pair<Action, Action>> equivalent = {
        {Action::text(composed), Action::text(decomposed)},
        {Action::appLaunch(composed), Action::appLaunch(decomposed)},
        {Action::runShortcut(composed, true), Action::runShortcut(decomposed, true)},
        {Action::wifiConnect(composed), Action::wifiConnect(decomposed)},
        {Action::openShortcutFolder(composed), Action::openShortcutFolder(decomposed)},
        {Action::deviceControl(spec), Action::deviceControl(specDecomposed)},
        {Action::macro({MacroStep{Action::text(composed), 1}}), Action::macro({MacroStep{Action::text(decomposed), 1}})},
    };
    for (const auto& [a, b] : equivalent) {
        SCOPED_TRACE(toText(a.kind()).toStdString());
        EXPECT_EQ(a, b);
        // Equal values must hash alike under the same seed, or a QHash would miss a key typed in
        // the other form.
        EXPECT_EQ(qHash(a, 11), qHash(b, 11));
        // Equivalence applies to comparing only: the decomposed text is written back as "e" plus
        // U+0301, not composed.
        EXPECT_EQ(stored(readBack(b)), stored(b)) << "the stored text stays as typed";
    }
    // The flag still counts when the texts are equivalent.
    EXPECT_NE(Action::runShortcut(composed, true), Action::runShortcut(decomposed, false));
    EXPECT_EQ(spec, specDecomposed);
    EXPECT_EQ(qHash(spec), qHash(specDecomposed));
    // An absent address differs from a present one. The extra parentheses keep the preprocessor
    // from splitting the braces at their commas.
    EXPECT_NE(spec, (DeviceControlSpec{decomposed, std::nullopt, DeviceOp::connect}));

    EXPECT_EQ(PostTarget::bundleID(composed), PostTarget::bundleID(decomposed));
    EXPECT_EQ(qHash(PostTarget::bundleID(composed)), qHash(PostTarget::bundleID(decomposed)));
    EXPECT_EQ((CapturedTarget{7, composed}), (CapturedTarget{7, decomposed}));
    EXPECT_EQ(qHash(CapturedTarget{7, composed}), qHash(CapturedTarget{7, decomposed}));
    EXPECT_NE((CapturedTarget{7, composed}), (CapturedTarget{8, decomposed}));
    const SelectableDevice device{composed, composed, true, false};
    const SelectableDevice deviceDecomposed{decomposed, decomposed, true, false};
    EXPECT_EQ(device, deviceDecomposed);
    EXPECT_EQ(qHash(device), qHash(deviceDecomposed));
    EXPECT_NE(device, (SelectableDevice{decomposed, decomposed, true, true}));
    // The same two spellings that are equal everywhere above make different URLs.
    EXPECT_NE(Action::urlOpen(QStringLiteral("https://a/") + composed), Action::urlOpen(QStringLiteral("https://a/") + decomposed));
}
