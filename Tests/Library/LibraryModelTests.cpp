/*
 * Checks the plain rules of the library on values alone, with no widget, controller or store: how
 * saved actions fall into groups, where a dragged group lands, what a dropped text means and how a
 * row describes an action. Most tests walk a table of cases and name the running case with
 * SCOPED_TRACE, so a failure points at its entry. Order is part of what is compared, since
 * buckets, group names and menu entries are shown in the sequence these functions return.
 */
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Library/LibraryFixtures.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace {

// Each bucket as "name:ids", the ungrouped one as "-:ids".
std::vector<QString> shape(const std::vector<ActionBucket>& buckets) {
    // Ids are joined without a separator, so "A:24" means actions 2 and 4, in that order. This
    // stays readable only while the ids of a case are single digits.
    std::vector<QString> out;
    for (const ActionBucket& bucket : buckets) {
        QString text = bucket.name.value_or(QStringLiteral("-")) + u':';
        for (const SavedAction& action : bucket.items) {
            // The id's last two characters are read as a decimal number, which drops the leading
            // zero: "04" becomes "4".
            text += QString::number(action.id().toString(QUuid::WithoutBraces).right(2).toInt());
        }
        out.push_back(text);
    }
    return out;
}

} // namespace

// In the worked example the order puts B first, once, although it is listed twice. Gone has no
// bucket because no action uses it. " A" does not match group A, so C and A follow by first
// appearance, and the ungrouped action 5 comes last.
TEST(LibraryGroups, BucketsFollowTheUsersOrderThenFirstAppearanceWithTheUngroupedLast) {
    struct Case {
        const char* what;
        std::vector<SavedAction> actions;
        std::vector<QString> order;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases{
        // The worked example: Gone has no actions, the second B repeats, " A" is no key.
        {"worked example", actionsIn({"C", "A", "B", "A", nullptr}), names({"B", "B", "Gone", " A"}),
         names({"B:3", "C:1", "A:24", "-:5"})},
        {"blanks at the ends are one group, case is another", actionsIn({"Work", " Work", "Work\t", "work"}), {},
         names({"Work:123", "work:4"})},
        {"a trailing line break is another group", actionsIn({"Work", "Work\n"}), {}, names({"Work:1", "Work\n:2"})},
        {"absent, empty and blank are ungrouped", actionsIn({nullptr, "", " \u3000\t", "G"}), {}, names({"G:4", "-:123"})},
        {"NFD and NFC forms are one group", actionsIn({"Caf\u00e9", "Cafe\u0301"}), names({"Cafe\u0301"}),
         names({"Caf\u00e9:12"})},
        {"a group named like the ungrouped bucket stays apart", actionsIn({"__ungrouped__", nullptr}), {},
         names({"__ungrouped__:1", "-:2"})},
    };
    // Spaces, tabs and the ideographic space are trimmed when groups are compared, but a line
    // break is not, and case counts. Composed and decomposed accents meet in one bucket, shown
    // here in the composed form although the order entry is decomposed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlobalLibrary library{{}, c.actions, c.order};
        EXPECT_EQ(shape(LibraryGroups::actionBuckets(library)), c.expected);
    }
}

// The names come in order of first appearance, C then A, although the user's order says A then C.
// " A" and "A" count once, and the action without a group adds no name.
TEST(LibraryGroups, GroupListsIgnoreTheOrderAndBlankGroups) {
    const GlobalLibrary library{{}, actionsIn({"C", " A", nullptr, "C", "A"}), names({"A", "C"})};
    EXPECT_EQ(LibraryGroups::existingActionGroups(library), names({"C", "A"}));
    EXPECT_TRUE(LibraryGroups::hasActionGroups(library));
    EXPECT_FALSE(LibraryGroups::hasActionGroups(GlobalLibrary{{}, actionsIn({nullptr, " ", "\u3000"}), {}}));
    // A very long name has to come back whole, neither cut nor dropped.
    const QString long10k(10000, u'x');
    EXPECT_EQ(LibraryGroups::existingActionGroups(GlobalLibrary{{}, {textAction(1, long10k)}, {}}),
              std::vector<QString>{long10k});
}

// The dragged name is taken out first and then put in front of the target: A on C turns A, B, C
// into B, C and then B, A, C. A target that is not in the order sends it to the end.
TEST(LibraryGroups, ReorderPutsTheDraggedGroupBeforeTheTarget) {
    struct Case {
        std::vector<QString> order;
        const char* dragged;
        const char* target;
        std::optional<std::vector<QString>> expected;
    };
    // No value means there is nothing to reorder: a group on itself, an unknown group or an empty
    // name. A on B does return a value even though the order stays the same. If the dragged name
    // is listed twice, both copies go and one is put back.
    const std::vector<Case> cases{
        {names({"A", "B", "C"}), "A", "B", names({"A", "B", "C"})},
        {names({"A", "B", "C"}), "A", "C", names({"B", "A", "C"})},
        {names({"A", "B", "C"}), "C", "A", names({"C", "A", "B"})},
        {names({"A", "B", "C"}), "A", "Z", names({"B", "C", "A"})},
        {names({"A", "B", "C"}), "A", "A", std::nullopt},
        {names({"A", "B", "C"}), "Z", "A", std::nullopt},
        {names({"A", "B", "C"}), "", "A", std::nullopt},
        {names({"A", "B", "A", "C"}), "A", "C", names({"B", "A", "C"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " on " + c.target);
        EXPECT_EQ(LibraryGroups::reorderedGroups(c.order, QString::fromUtf8(c.dragged), QString::fromUtf8(c.target)),
                  c.expected);
    }
}

// The menu lists the groups in the given order, then the ungrouped entry, a divider and the entry
// for a new group. The checkmark takes the place of the usual symbol on the entry where the action
// is now.
TEST(LibraryGroups, MoveMenuMarksTheCurrentGroup) {
    using Kind = LibraryGroups::MenuEntry::Kind;
    const auto entries = LibraryGroups::moveMenu(names({"C", "A", "B"}), QStringLiteral("B"));
    std::vector<std::pair<QString, QString>> shown;
    for (const auto& entry : entries) {
        shown.emplace_back(entry.title, entry.symbol);
    }
    const std::vector<std::pair<const char*, const char*>> expected{
        {"C", "folder"}, {"A", "folder"}, {"B", "checkmark"}, {"未分類", "tray"}, {"", ""}, {"新しいグループ…", "plus"}};
    // Stops here on a different length, because the loop and the fixed positions below index into
    // the entries.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].first, QString::fromUtf8(expected[i].first));
        EXPECT_EQ(shown[i].second, QString::fromUtf8(expected[i].second));
    }
    EXPECT_EQ(entries[3].kind, Kind::ungrouped);
    EXPECT_EQ(entries[4].kind, Kind::divider);
    // Without a current group the checkmark moves to the ungrouped entry, which is at position 1
    // after the single group.
    const auto ungrouped = LibraryGroups::moveMenu(names({"A"}), std::nullopt);
    EXPECT_EQ(ungrouped[0].symbol, QStringLiteral("folder"));
    EXPECT_EQ(ungrouped[1].symbol, QStringLiteral("checkmark"));
}

// The prefix decides what a dropped text is, and its case matters: the same id after "TNACTION:"
// is ignored. A group name is kept exactly as sent, with its blanks and line break, and an empty
// one still parses as a group.
TEST(LibraryDnD, PayloadsAndWhatAHeaderMakesOfDroppedText) {
    const QUuid id(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000abcd}"));
    EXPECT_EQ(LibraryDnD::actionPayload(id), QStringLiteral("tnaction:0A1B2C3D-0000-4000-8000-00000000ABCD"));
    // Nine characters of prefix and 36 of UUID without braces.
    EXPECT_EQ(LibraryDnD::actionPayload(id).size(), 45);
    EXPECT_EQ(LibraryDnD::groupPayload(QStringLiteral("仕事")), QStringLiteral("tngroup:仕事"));

    using Kind = LibraryDnD::Drop::Kind;
    struct Case {
        QString text;
        bool ungrouped;
        Kind kind;
        QString group;
    };
    const std::vector<Case> cases{
        {LibraryDnD::actionPayload(id), false, Kind::action, {}},
        {LibraryDnD::actionPayload(id), true, Kind::action, {}},
        {QStringLiteral("tnaction:not-a-uuid"), false, Kind::ignored, {}},
        {QStringLiteral("TNACTION:0A1B2C3D-0000-4000-8000-00000000ABCD"), false, Kind::ignored, {}},
        {QStringLiteral("tngroup: Work\n"), false, Kind::group, QStringLiteral(" Work\n")},
        {QStringLiteral("tngroup:"), false, Kind::group, QString()},
        {QStringLiteral("tngroup:Work"), true, Kind::ignored, {}},
        {QStringLiteral("https://example.com"), false, Kind::ignored, {}},
        {QString(), false, Kind::ignored, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The flag says that the drop is on the ungrouped header, which accepts an action but
        // ignores a group.
        const auto drop = LibraryDnD::parse(c.text, c.ungrouped);
        EXPECT_EQ(drop.kind, c.kind);
        // The id is compared only for action drops; the other kinds carry none worth checking.
        if (c.kind == Kind::action) {
            EXPECT_EQ(drop.action, id);
        }
        EXPECT_EQ(drop.group, c.group);
    }
}

// A row describes its value as the menu's item list does: operations and applications by their names.
TEST(LibrarySummary, EveryKindHasItsSymbolLabelAndValue) {
    // The index knows a single application, so the three launch cases take different paths: gedit
    // shows the name from its entry, Safari's identifier shows a general word for a browser, and
    // an unknown identifier is shown as it is.
    FakeDesktopAppIndex apps;
    DesktopEntry gedit;
    gedit.id = QStringLiteral("org.gnome.gedit");
    gedit.name = QStringLiteral("テキストエディター");
    apps.scriptedEntries = {gedit};
    struct Case {
        Action action;
        const char* symbol;
        const char* label;
        QString value;
        bool mono;
    };
    const std::vector<Case> cases{
        {Action::keystroke(KeyCombo(40, 0x100000 | 0x20000)), "keyboard", "ショートカット", KeyCombo(40, 0x100000 | 0x20000).displayString(), true},
        {Action::text(QStringLiteral(" hi ")), "text.cursor", "テキスト", QStringLiteral(" hi "), false},
        {Action::urlOpen(QStringLiteral("https://example.com/a")), "link", "URL を開く", QStringLiteral("https://example.com/a"), true},
        {Action::appLaunch(QStringLiteral("org.gnome.gedit")), "app.dashed", "アプリ起動", QStringLiteral("テキストエディター"), false},
        {Action::appLaunch(QStringLiteral("com.apple.Safari")), "app.dashed", "アプリ起動", QStringLiteral("ブラウザ"), false},
        {Action::appLaunch(QStringLiteral("org.example.Gone")), "app.dashed", "アプリ起動", QStringLiteral("org.example.Gone"), false},
        {Action::openMenu(libraryID(9)), "circle.grid.cross", "メニューを開く", QString(), false},
        {Action::windowManagement(WindowOp::rightHalf), "macwindow", "ウィンドウ操作", QStringLiteral("右半分"), false},
        {Action::systemAction(SystemOp::lockScreen), "gearshape", "システム操作", QStringLiteral("画面ロック"), false},
        {Action::macro({}), "square.stack.3d.down.right", "マクロ", QStringLiteral("0 ステップ"), false},
        {Action::deviceControl(DeviceControlSpec{QString(), QStringLiteral("AA"), DeviceOp::connect}), "headphones", "デバイス",
         QStringLiteral(" — つなぐ"), false},
        {Action::runShortcut(QStringLiteral("Backup"), true), "wand.and.stars", "ショートカット実行", QStringLiteral("Backup"), false},
        {Action::wifiConnect(QStringLiteral("Home")), "wifi", "Wi-Fi", QStringLiteral("Home"), false},
        {Action::openShortcutFolder(QStringLiteral("Work")), "folder", "ショートカットフォルダ", QStringLiteral("Work"), false},
        {Action::openRing(), "circle.hexagongrid.fill", "Tessa Rune", QString(), false},
    };
    // The value is shown untrimmed, an empty macro counts zero steps, and opening a menu or the
    // ring has no value. In this table only key combinations and URLs ask for the monospaced font.
    for (const Case& c : cases) {
        // The launch cases share one label, so this trace does not tell them apart; the compared
        // value does.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LibrarySummary::symbol(c.action), QString::fromUtf8(c.symbol));
        EXPECT_EQ(LibrarySummary::typeLabel(c.action), QString::fromUtf8(c.label));
        EXPECT_EQ(LibrarySummary::valueText(c.action, &apps), c.value);
        EXPECT_EQ(LibrarySummary::valueIsMono(c.action), c.mono);
    }
}

// The id is written in upper case without braces, and "new" can never be mistaken for one. The
// pane's sheet tests compare against the same two forms.
TEST(LibrarySheets, KeyIsNewOrTheUpperCaseID) {
    EXPECT_EQ(sheetKey(std::nullopt), QStringLiteral("new"));
    EXPECT_EQ(sheetKey(QUuid(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000abcd}"))),
              QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD"));
}
