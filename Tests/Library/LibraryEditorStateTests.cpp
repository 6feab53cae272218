/*
 * Exercises the plain state behind the library's action and trigger sheets, and the rules of its
 * group dialogs, without creating a widget. A state comes from make(), given a stored entry or
 * nothing; the tests then write its fields as a user's input would and read the outcome through
 * canSave(), builtAction() and save(). Edited entries must keep their id, while new ones receive
 * one on saving. The group dialog functions return a change to write, or nothing when the input
 * changes nothing.
 */
#include "Features/Settings/Library/LibraryEditorState.hpp"
#include "Library/LibraryFixtures.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace {

// The fixed id 7 lets a test tell whether saving kept the entry's identity. The name is never
// blank, so a refused save in these tests comes from the action.
SavedAction saved(Action value, std::optional<QString> group = std::nullopt,
                  std::optional<LurelIcon> icon = std::nullopt) {
    return SavedAction(libraryID(7), QStringLiteral("名前"), std::move(value), std::move(group), std::move(icon));
}

} // namespace

TEST(SavedActionEditorState, EditingAndSavingGivesTheSameEntryForTheNineKinds) {
    // The samples avoid what a new state starts with, so a field that make() fails to copy shows
    // up: toggle is not the initial device operation, nextDisplay not the initial window one. The
    // text's outer spaces must survive too, unlike those of a name or group.
    const std::vector<Action> editable{
        Action::keystroke(KeyCombo(40, 0x100000)),
        Action::text(QStringLiteral("  spaces  ")),
        Action::urlOpen(QStringLiteral("https://example.com")),
        Action::appLaunch(QStringLiteral("org.gnome.gedit")),
        Action::windowManagement(WindowOp::nextDisplay),
        Action::systemAction(SystemOp::keepAwakeToggle),
        Action::deviceControl(DeviceControlSpec{QStringLiteral("Buds"), QStringLiteral("AA:BB"), DeviceOp::toggle}),
        Action::runShortcut(QStringLiteral("Backup"), true),
        Action::wifiConnect(QStringLiteral("Home")),
    };
    for (const Action& value : editable) {
        SCOPED_TRACE(ActionKinds::libraryLabel(ActionKinds::stepKindOf(value)).toStdString());
        const SavedAction entry = saved(value, QStringLiteral("G"), LurelIcon::emoji(QStringLiteral("🙂")));
        const auto state = SavedActionEditorState::make(entry);
        EXPECT_TRUE(state.canSave());
        // Compares the whole entry, so id, name, group and icon must come through along with the
        // action.
        EXPECT_EQ(state.save(), entry);
    }
}

TEST(SavedActionEditorState, TheFourOtherKindsOpenAsAnEmptyKeystroke) {
    for (const Action& value : {Action::openMenu(libraryID(3)), Action::macro({}), Action::openShortcutFolder(QStringLiteral("F")),
                                Action::openRing()}) {
        auto state = SavedActionEditorState::make(saved(value));
        EXPECT_EQ(state.kind, Action::Kind::keystroke);
        // The stored action leaves nothing behind in the state. The entry's name is still filled
        // in, so the missing combination alone blocks saving until one is set below.
        EXPECT_EQ(state.combo, std::nullopt);
        EXPECT_FALSE(state.canSave());
        state.combo = KeyCombo(1, 0);
        EXPECT_EQ(state.save()->value(), Action::keystroke(KeyCombo(1, 0))) << "saving replaces the stored value";
        EXPECT_EQ(state.save()->id(), libraryID(7));
    }
    // The action is made from a single string, so that string is also what appears as the
    // application's name.
    const auto app = SavedActionEditorState::make(saved(Action::appLaunch(QStringLiteral("org.x"))));
    EXPECT_EQ(app.appName, QStringLiteral("org.x"));
}

// Each case fills a new state and compares the action built from it. An expected nullopt means the
// input is incomplete; builtAction() doesn't look at the name, which stays blank throughout.
TEST(SavedActionEditorState, BuiltActionPerKind) {
    struct Case {
        const char* what;
        std::function<void(SavedActionEditorState&)> fill;
        std::optional<Action> expected;
    };
    const std::vector<Case> cases{
        {"keystroke without a combination", [](auto& s) { s.kind = Action::Kind::keystroke; }, std::nullopt},
        {"empty text", [](auto& s) { s.kind = Action::Kind::text; }, std::nullopt},
        {"text of spaces", [](auto& s) { s.kind = Action::Kind::text; s.textValue = QStringLiteral("  "); },
         Action::text(QStringLiteral("  "))},
        {"url with blanks", [](auto& s) { s.kind = Action::Kind::urlOpen; s.urlValue = QStringLiteral("\u3000https://a.example \t"); },
         Action::urlOpen(QStringLiteral("https://a.example"))},
        {"url of spaces", [](auto& s) { s.kind = Action::Kind::urlOpen; s.urlValue = QStringLiteral("   "); }, std::nullopt},
        {"no application", [](auto& s) { s.kind = Action::Kind::appLaunch; s.appName = QStringLiteral("x"); }, std::nullopt},
        {"window", [](auto& s) { s.kind = Action::Kind::windowManagement; }, Action::windowManagement(WindowOp::leftHalf)},
        {"system", [](auto& s) { s.kind = Action::Kind::systemAction; }, Action::systemAction(SystemOp::sleep)},
        {"device needing an address", [](auto& s) { s.kind = Action::Kind::deviceControl; s.deviceName = QStringLiteral("B"); },
         std::nullopt},
        {"device with an empty address",
         [](auto& s) {
             s.kind = Action::Kind::deviceControl;
             s.deviceName = QStringLiteral("B");
             // An address that is present but empty is not the same as no address: the case above
             // leaves the field untouched and builds nothing, while this one builds an action
             // carrying the empty string.
             s.deviceBTAddress = QString();
         },
         Action::deviceControl(DeviceControlSpec{QStringLiteral("B"), QString(), DeviceOp::connectAndRouteOutput})},
        {"device routing input needs no address",
         [](auto& s) {
             s.kind = Action::Kind::deviceControl;
             s.deviceName = QStringLiteral("B");
             // This operation overrides the initial one, which needs an address, so the device
             // name is enough and the built spec holds nullopt.
             s.deviceOp = DeviceOp::routeInput;
         },
         Action::deviceControl(DeviceControlSpec{QStringLiteral("B"), std::nullopt, DeviceOp::routeInput})},
        {"shortcut passing the clipboard",
         [](auto& s) {
             s.kind = Action::Kind::runShortcut;
             s.recipeName = QStringLiteral("R");
             s.recipePassClipboard = true;
         },
         Action::runShortcut(QStringLiteral("R"), true)},
        {"no network", [](auto& s) { s.kind = Action::Kind::wifiConnect; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state per case keeps one case's fields out of the next, and means that every field
        // not filled has its initial value.
        auto state = SavedActionEditorState::make(std::nullopt);
        c.fill(state);
        EXPECT_EQ(state.builtAction(), c.expected);
    }
}

TEST(SavedActionEditorState, CanSaveAndSaveTrimNameAndGroup) {
    auto state = SavedActionEditorState::make(std::nullopt);
    EXPECT_EQ(state.kind, Action::Kind::keystroke);
    EXPECT_EQ(state.deviceOp, DeviceOp::connectAndRouteOutput);
    state.kind = Action::Kind::text;
    state.textValue = QStringLiteral("x");
    // The ideographic space U+3000 counts as blank along with the ordinary space and tab, so this
    // name trims to nothing.
    state.name = QStringLiteral(" \u3000\t");
    EXPECT_FALSE(state.canSave()) << "a blank name";
    // Trimming works inwards from both ends and stops at the first character it doesn't strip.
    // Here U+3000 and a space go from the front and one space from the back, where the line break
    // stops it.
    state.name = QStringLiteral("\u3000 名前\n ");
    state.group = QStringLiteral("  仕事 ");
    ASSERT_TRUE(state.canSave());
    // Copied out because each save() of a new state makes another entry; the id check below needs
    // the first one to compare with.
    const SavedAction first = *state.save();
    EXPECT_EQ(first.name(), QStringLiteral("名前\n")) << "line breaks stay";
    EXPECT_EQ(first.group(), QStringLiteral("仕事"));
    EXPECT_NE(first.id(), state.save()->id()) << "a new entry gets a fresh id each time";
    // A group that trims to nothing is saved as no group at all, not as a group with an empty
    // name.
    state.group = QStringLiteral("   ");
    EXPECT_EQ(state.save()->group(), std::nullopt);

    // Switching kinds keeps what was typed for the others.
    state.kind = Action::Kind::urlOpen;
    // The address field is still empty, so the text typed before must not count for this kind.
    EXPECT_FALSE(state.canSave());
    state.kind = Action::Kind::text;
    EXPECT_EQ(state.builtAction(), Action::text(QStringLiteral("x")));
}

TEST(SavedTriggerEditorState, NewAndEditedTriggers) {
    // A new trigger starts with a mode but no kind, so both a name and a kind have to be supplied
    // before it can be saved.
    auto fresh = SavedTriggerEditorState::make(std::nullopt);
    EXPECT_EQ(fresh.operationMode, OperationMode::releaseOrClick);
    fresh.name = QStringLiteral("  開く\t");
    EXPECT_FALSE(fresh.canSave()) << "no trigger yet";
    fresh.kind = TriggerKind::mouse(2, 0);
    ASSERT_TRUE(fresh.canSave());
    EXPECT_EQ(fresh.save()->name(), QStringLiteral("開く"));

    const SavedTrigger stored(libraryID(4), QStringLiteral("T"), TriggerKind::hotkey(KeyCombo(40, 0x100000)), OperationMode::click);
    auto edit = SavedTriggerEditorState::make(stored);
    edit.operationMode = OperationMode::toggle;
    // Only the mode may differ from the stored trigger; id, name and kind are carried over.
    EXPECT_EQ(edit.save(), SavedTrigger(libraryID(4), QStringLiteral("T"), stored.kind(), OperationMode::toggle));
    edit.name = QStringLiteral("   ");
    EXPECT_FALSE(edit.canSave());
}

TEST(LibraryGroupDialogs, CreateAndRenameWriteOnlyWhatChanges) {
    const SavedAction action = textAction(1, QStringLiteral("A"));
    // The result is an optional change, and the group in it is already trimmed.
    EXPECT_EQ(LibraryGroupDialogs::create(action, QStringLiteral("\u3000 新 ")).value().group, QStringLiteral("新"));
    EXPECT_FALSE(LibraryGroupDialogs::create(action, QStringLiteral(" \u3000")));
    EXPECT_FALSE(LibraryGroupDialogs::create(std::nullopt, QStringLiteral("x")));

    struct Case {
        const char* typed;
        std::optional<QString> to;
    };
    // No target means nothing to write: the typed name equals the current one, equals it after
    // trimming, or is blank. Case counts, so "work" is a real rename of "Work".
    for (const Case& c : std::vector<Case>{{"Work", std::nullopt},
                                           {"  Work ", std::nullopt},
                                           {"Wor\u006b", std::nullopt},
                                           {"work", QStringLiteral("work")},
                                           {"Home", QStringLiteral("Home")},
                                           {"  ", std::nullopt}}) {
        SCOPED_TRACE(c.typed);
        const auto rename = LibraryGroupDialogs::rename(QStringLiteral("Work"), QString::fromUtf8(c.typed));
        EXPECT_EQ(rename ? std::optional(rename->to) : std::nullopt, c.to);
    }
    EXPECT_FALSE(LibraryGroupDialogs::rename(std::nullopt, QStringLiteral("x")));
    // The first spelling has é as one code point, the second as e plus a combining accent. A plain
    // QString comparison calls them different, so the rename has to compare normalized forms.
    EXPECT_FALSE(LibraryGroupDialogs::rename(QStringLiteral("Caf\u00e9"), QStringLiteral("Cafe\u0301"))) << "canonically equal";
}
