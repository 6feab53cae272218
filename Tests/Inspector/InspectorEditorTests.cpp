/*
 * Exercises the editing logic behind the item inspector without creating a widget. A Harness puts
 * one item into a menu, gives the editor a clock that moves only when told, and records what the
 * editor hands to its commit callback. The tests then call setters and compare the editing state,
 * the actions built from it and the recorded commits. Typed titles wait 0.3 s and a further
 * keystroke restarts that wait, while picks such as a kind or a label display commit at once and
 * take a waiting title with them. Nothing is committed while the title is blank or the fields form
 * no action.
 */
#include "Features/Settings/Inspector/InspectorEditor.hpp"

#include "Data/Models/SavedAction.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace inspector_editor_tests {

// Pads n with zeros to twelve decimal digits, so uuid(10) ends in 000000000010. Different numbers
// give different ids, which lets the tests tell menus and items apart by number and compare ids
// across helpers.
QUuid uuid(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

const QUuid profileA = uuid(1);
const QUuid profileB = uuid(2);
const QUuid menuID = uuid(10);
const QUuid itemID = uuid(100);

// The default title and icon are the ones a newly made item carries, and the editor treats both as
// automatic. A test that needs a manual title or icon must therefore pass its own. Items built
// without an explicit id all share itemID, so siblings have to be given another one.
MenuItem item(Action action, QString title = QStringLiteral("新規アクション"),
              LurelIcon icon = LurelIcon::sfSymbol(QStringLiteral("command")), int64_t order = 0,
              std::optional<QString> key = std::nullopt, const QUuid& id = itemID) {
    return MenuItem(id, std::move(title), std::move(icon), std::move(action), order, std::move(key));
}

// One call of the commit callback together with the clock reading at that moment. The time lets a
// test tell an immediate commit from one made after the pause.
struct Commit {
    QUuid menuID;
    MenuItemEdit edit;
    std::chrono::nanoseconds at;
};

// An editor of one item on a manual clock, recording every commit with the clock's time.
struct Harness {
    std::shared_ptr<test::ManualAppClock> clock = std::make_shared<test::ManualAppClock>();
    std::vector<Commit> commits;
    // Shared with the editor's menu callback, which returns a reference into this vector. A test
    // can assign a new list through the pointer and the editor sees it on its next read, with the
    // vector kept alive by both owners.
    std::shared_ptr<std::vector<Menu>> menus = std::make_shared<std::vector<Menu>>();
    // Declared last so that it is destroyed first. Destroying an editor can still make a waiting
    // commit, and the callback then writes to commits and reads clock, which must both exist at
    // that point.
    std::unique_ptr<InspectorEditor> editor;

    // Builds the menu from the siblings with the edited item appended last, whatever its order
    // says, so list position and slot can differ on purpose. The commit callback captures this, so
    // a Harness has to stay where it was constructed and must not be copied or moved.
    explicit Harness(MenuItem edited, std::vector<Menu> others = {}, std::vector<MenuItem> siblings = {}) {
        Menu menu(menuID, profileA, QStringLiteral("編集中"));
        menu.items = std::move(siblings);
        // Copied rather than moved, because the same item is passed to the editor below.
        menu.items.push_back(edited);
        *menus = {menu};
        // The edited menu comes first in the list and the other menus follow in the order given,
        // which is the order the candidate tests expect back.
        menus->insert(menus->end(), others.begin(), others.end());
        editor = std::make_unique<InspectorEditor>(
            menu, [menus = menus]() -> const std::vector<Menu>& { return *menus; }, edited,
            [this](const QUuid& id, const MenuItemEdit& e) { commits.push_back({id, e, clock->monotonicNow()}); },
            clock, [](const QString& id) -> std::optional<QString> {
                // The only app with a display name. For another id the lookup gives nothing, which
                // stands for an app that is not installed, and the automatic title is then the id
                // itself.
                if (id == QStringLiteral("org.gnome.Calculator")) {
                    return QStringLiteral("電卓");
                }
                return std::nullopt;
            });
    }
    // Moves the clock and then runs the waiting events, so that work released by the new time is
    // finished before the next expectation reads the state.
    void advance(double seconds) {
        clock->advance(seconds);
        test::drainEvents();
    }
    const InspectorEditor::State& state() const { return editor->state(); }
};

// A complete combination for tests that need the keystroke kind to form an action. They compare it
// only for equality.
KeyCombo ctrlK() { return KeyCombo(40, 0x100000); }

} // namespace inspector_editor_tests

using namespace inspector_editor_tests;

// Opening has to work out from the stored item alone whether its title and icon were chosen by the
// user, since the item holds no such flags. The table gives one stored item per rule and the flags
// expected for it.
TEST(InspectorEditor, OpeningUnpacksTheActionAndDecidesTheAutomaticFlags) {
    struct Case {
        const char* name;
        MenuItem item;
        Action::Kind kind;
        bool iconIsAuto;
        bool titleIsAuto;
    };
    // Lies in the edited menu's profile and is handed to every case, so that the open-menu case
    // can find a name for its target. The other cases do not refer to it.
    const Menu target(uuid(11), profileA, QStringLiteral("子メニュー"));
    // A title is automatic when it is blank or equals exactly what the kind would produce: "home "
    // with a trailing space is manual for the network "home", while an ideographic space counts as
    // blank. An icon is automatic when it is the kind's own or the app's own, a plus sign or an
    // empty symbol. The "command" symbol passes for a keystroke but not for a window operation,
    // whose own symbol is "macwindow".
    const std::vector<Case> cases{
        {"new item", item(Action::emptyKeystroke()), Action::Kind::keystroke, true, true},
        {"plus icon", item(Action::text(QStringLiteral("x")), QStringLiteral("mine"), LurelIcon::sfSymbol(QStringLiteral("plus"))),
         Action::Kind::text, true, false},
        {"empty symbol", item(Action::text(QString()), QStringLiteral("mine"), LurelIcon::sfSymbol(QString())), Action::Kind::text, true,
         false},
        {"kind symbol", item(Action::text(QString()), QStringLiteral("mine"), LurelIcon::sfSymbol(QStringLiteral("text.cursor"))),
         Action::Kind::text, true, false},
        {"app named after itself",
         item(Action::appLaunch(QStringLiteral("org.gnome.Calculator")), QStringLiteral("電卓"),
              LurelIcon::appIcon(QStringLiteral("org.gnome.Calculator"))),
         Action::Kind::appLaunch, true, true},
        {"app titled by the user",
         item(Action::appLaunch(QStringLiteral("org.gnome.Calculator")), QStringLiteral("計算"), LurelIcon::emoji(QStringLiteral("🧮"))),
         Action::Kind::appLaunch, false, false},
        {"app not installed",
         item(Action::appLaunch(QStringLiteral("org.example.Gone")), QStringLiteral("org.example.Gone"), LurelIcon::emoji(QStringLiteral("x"))),
         Action::Kind::appLaunch, false, true},
        {"window op", item(Action::windowManagement(WindowOp::leftHalf), QStringLiteral("左半分")), Action::Kind::windowManagement, false,
         true},
        {"open ring", item(Action::openRing(), QStringLiteral("Tessa Rune")), Action::Kind::openRing, false, true},
        {"device", item(Action::deviceControl({QStringLiteral("Buds"), std::nullopt, DeviceOp::routeOutput}), QStringLiteral("Buds")),
         Action::Kind::deviceControl, false, true},
        {"wifi", item(Action::wifiConnect(QStringLiteral("home")), QStringLiteral("home ")), Action::Kind::wifiConnect, false, false},
        {"menu", item(Action::openMenu(target.id()), QStringLiteral("子メニュー"), LurelIcon::sfSymbol(QStringLiteral("circle.grid.cross"))),
         Action::Kind::openMenu, true, true},
        {"ideographic blank title", item(Action::macro({}), QStringLiteral("\u3000 ")), Action::Kind::macro, false, true},
    };
    for (const Case& c : cases) {
        Harness h(c.item, {target});
        EXPECT_EQ(h.state().kind, c.kind) << c.name;
        EXPECT_EQ(h.state().iconIsAuto, c.iconIsAuto) << c.name;
        EXPECT_EQ(h.state().titleIsAuto, c.titleIsAuto) << c.name;
        // Unpacking the action into the kind's fields and packing it again must give an equal
        // action, or merely opening an item would change it at the next commit. The empty
        // keystroke has to survive this too, although clearing the combination later forms no
        // action.
        EXPECT_EQ(h.editor->currentAction(), c.item.action) << c.name;
        EXPECT_TRUE(h.commits.empty()) << c.name << ": opening commits nothing";
    }
    // The name comes from the lookup callback, as the stored action holds only the app's id.
    Harness app(item(Action::appLaunch(QStringLiteral("org.gnome.Calculator"))));
    EXPECT_EQ(app.state().appDisplayName, QStringLiteral("電卓"));
}

// Separates two questions for each kind: whether the fields form an action at all, and whether
// that action may go into the library. One editor goes through the whole table, so fields set for
// one kind are still there when the next is chosen.
TEST(InspectorEditor, CurrentAndSavableActionOverTheThirteenKinds) {
    Harness h(item(Action::emptyKeystroke()));
    InspectorEditor& e = *h.editor;
    // A title that is neither blank nor automatic. With it in place, commitHeldBack() in the loop
    // can only be true because the action is missing.
    e.setTitle(QStringLiteral("t"));
    struct Case {
        Action::Kind kind;
        std::function<void()> incomplete; // makes the state form no action (null: never incomplete)
        std::function<void()> complete;
        std::optional<Action> expected;
        // False for the kinds whose action is valid in an item but is refused by savableAction():
        // opening a menu, a macro, opening the ring and opening a shortcut folder.
        bool savable;
    };
    // What counts as incomplete differs by kind. An empty text is a valid action, a URL of spaces
    // is not, and a URL with spaces around it is trimmed in the action. A shortcut named by a
    // single space is accepted as it is. The device row depends on the order of its two steps: the
    // name set by the incomplete step is kept, and changing the operation to routeInput is what
    // completes it.
    const std::vector<Case> cases{
        {Action::Kind::keystroke, [&] { e.setCombo(std::nullopt); }, [&] { e.setCombo(ctrlK()); }, Action::keystroke(ctrlK()), true},
        {Action::Kind::text, nullptr, [&] { e.setTextValue(QString()); }, Action::text(QString()), true},
        {Action::Kind::urlOpen, [&] { e.setUrlValue(QStringLiteral("  ")); }, [&] { e.setUrlValue(QStringLiteral(" https://a.example/x\t")); },
         Action::urlOpen(QStringLiteral("https://a.example/x")), true},
        {Action::Kind::appLaunch, [&] { e.setApp(QString(), QString()); }, [&] { e.setApp(QStringLiteral("org.x"), QStringLiteral("X")); },
         Action::appLaunch(QStringLiteral("org.x")), true},
        {Action::Kind::openMenu, [&] { e.setOpenMenuID(std::nullopt); }, [&] { e.setOpenMenuID(uuid(77)); }, Action::openMenu(uuid(77)),
         false},
        {Action::Kind::windowManagement, nullptr, [&] { e.setWindowOp(WindowOp::maximize); }, Action::windowManagement(WindowOp::maximize),
         true},
        {Action::Kind::systemAction, nullptr, [&] { e.setSystemOp(SystemOp::sleep); }, Action::systemAction(SystemOp::sleep), true},
        {Action::Kind::macro, nullptr, [&] { e.setMacroSteps({}); }, Action::macro({}), false},
        {Action::Kind::openRing, nullptr, [] {}, Action::openRing(), false},
        {Action::Kind::deviceControl, [&] { e.setDevice(QStringLiteral("Speaker"), std::nullopt); },
         [&] { e.setDeviceOp(DeviceOp::routeInput); }, Action::deviceControl({QStringLiteral("Speaker"), std::nullopt, DeviceOp::routeInput}),
         true},
        {Action::Kind::runShortcut, [&] { e.setRecipeName(QString()); }, [&] { e.setRecipeName(QStringLiteral(" ")); },
         Action::runShortcut(QStringLiteral(" "), false), true},
        {Action::Kind::wifiConnect, [&] { e.setWifiSSID(QString()); }, [&] { e.setWifiSSID(QStringLiteral("cafe")); },
         Action::wifiConnect(QStringLiteral("cafe")), true},
        {Action::Kind::openShortcutFolder, [&] { e.setShortcutFolder(QString()); }, [&] { e.setShortcutFolder(QStringLiteral("Work")); },
         Action::openShortcutFolder(QStringLiteral("Work")), false},
    };
    // Stops the test if a row is lost from the table, since the loop would otherwise pass with a
    // kind unchecked.
    ASSERT_EQ(cases.size(), 13u);
    for (const Case& c : cases) {
        e.setActionKind(c.kind);
        // Runs before the completing step so that the change from no action to an action is seen
        // on the same editor. A missing function means the kind has no incomplete state to check.
        if (c.incomplete) {
            c.incomplete();
            EXPECT_EQ(e.currentAction(), std::nullopt) << ActionKinds::label(c.kind).toStdString();
            EXPECT_EQ(e.savableAction(), std::nullopt);
            EXPECT_TRUE(e.commitHeldBack());
        }
        c.complete();
        EXPECT_EQ(e.currentAction(), c.expected) << ActionKinds::label(c.kind).toStdString();
        // A kind that cannot be saved must give nothing here even though currentAction() has just
        // returned its action.
        EXPECT_EQ(e.savableAction(), c.savable ? c.expected : std::nullopt) << ActionKinds::label(c.kind).toStdString();
    }
    // Each kind kept its own fields: back to the URL kind shows the URL typed before, spaces kept.
    e.setActionKind(Action::Kind::urlOpen);
    // The field keeps the text exactly as typed, while the action built from it earlier was
    // trimmed. Trimming the field itself would move text under the user's cursor.
    EXPECT_EQ(h.state().urlValue, QStringLiteral(" https://a.example/x\t"));
    EXPECT_FALSE(e.urlIsInvalid());
    e.setUrlValue(QStringLiteral("http://a b"));
    // Compared with the model's own rule rather than with a fixed answer, so that the message in
    // the editor and the validity of the stored action cannot drift apart.
    EXPECT_EQ(e.urlIsInvalid(), !Action::isValidUrl(QStringLiteral("http://a b")));
}

// Choosing a kind sets the title and icon as a consequence. These follow-up changes must be part
// of the single commit made for the choice and must not start a wait of their own.
TEST(InspectorEditor, ChoosingAKindGivesANewItemItsAutomaticTitleAndIconAndCommitsAtOnce) {
    Harness h(item(Action::emptyKeystroke()));
    h.editor->setActionKind(Action::Kind::windowManagement);
    ASSERT_EQ(h.commits.size(), 1u);
    EXPECT_EQ(h.commits[0].menuID, menuID);
    EXPECT_EQ(h.commits[0].edit.itemID, itemID);
    // The window kind starts with leftHalf, so its automatic title is that operation's name,
    // although no operation was picked.
    EXPECT_EQ(h.commits[0].edit.title, QStringLiteral("左半分"));
    EXPECT_EQ(h.commits[0].edit.icon, LurelIcon::sfSymbol(QStringLiteral("macwindow")));
    EXPECT_EQ(h.commits[0].edit.action, Action::windowManagement(WindowOp::leftHalf));
    EXPECT_TRUE(h.state().titleIsAuto);
    EXPECT_FALSE(h.editor->hasPendingCommit()) << "the immediate commit covers the title it set";

    // The title is still automatic, so a new operation renames the item. The clock has not moved,
    // so the commit read next was made at once.
    h.editor->setWindowOp(WindowOp::maximize);
    EXPECT_EQ(h.commits.back().edit.title, QStringLiteral("最大化"));

    // "Say" is a manual title, and the text kind already forms an action. Changing to a kind with
    // no combination yet leaves nothing to commit until one is set.
    Harness text(item(Action::text(QStringLiteral("x")), QStringLiteral("Say")));
    text.editor->setActionKind(Action::Kind::keystroke);
    EXPECT_TRUE(text.commits.empty()) << "no combination recorded yet: the item keeps its text action";
    text.editor->setCombo(ctrlK());
    ASSERT_EQ(text.commits.size(), 1u);
    EXPECT_EQ(text.commits[0].edit.action, Action::keystroke(ctrlK()));
    EXPECT_EQ(text.commits[0].edit.title, QStringLiteral("Say")) << "the keystroke kind has no automatic title";
}

// Plays timed edits and checks both when commits happen and which title they carry. The times come
// from the manual clock, so the test takes no real waiting and gives the same result on a slow
// machine.
TEST(InspectorEditor, ReactionScriptsOnTheClock) {
    struct Step {
        // Measured from the start of the case, not from the step before. The loop turns it into
        // the distance to advance.
        double at; // seconds since the start
        std::function<void(InspectorEditor&)> edit;
    };
    struct Case {
        const char* name;
        MenuItem item;
        std::vector<Step> steps;
        double until;
        std::vector<std::pair<double, QString>> expected; // commit times and titles
    };
    // Captures the text by value because the returned function runs long after this call has
    // ended.
    const auto title = [](QString t) { return [t](InspectorEditor& e) { e.setTitle(t); }; };
    // In the first case the wait from 0.0 would end at 0.3, but the keystroke at 0.2 restarts it
    // and the only commit comes at 0.5. In the second, neither the new kind nor the URL gets past
    // the blank title, so "Site" at 1.0 commits at 1.3. In the third, a cleared title counts as
    // automatic and takes the name of the system operation at 0.5. In the last, the pick at 0.1
    // carries "AB", and nothing follows at 0.3.
    const std::vector<Case> cases{
        {"two keystrokes 0.2 s apart commit once, 0.3 s after the second",
         item(Action::text(QStringLiteral("x")), QStringLiteral("A")),
         {{0.0, title(QStringLiteral("AB"))}, {0.2, title(QStringLiteral("ABC"))}},
         1.0,
         {{0.5, QStringLiteral("ABC")}}},
        {"a blank title holds every commit until it is filled in",
         item(Action::text(QStringLiteral("x")), QStringLiteral("mine")),
         {{0.0, title(QStringLiteral("\u3000"))},
          {0.1, [](InspectorEditor& e) { e.setActionKind(Action::Kind::urlOpen); }},
          {0.2, [](InspectorEditor& e) { e.setUrlValue(QStringLiteral("https://example.org")); }},
          {1.0, title(QStringLiteral("Site"))}},
         2.0,
         {{1.3, QStringLiteral("Site")}}},
        {"a blank title is filled by the next automatic title",
         item(Action::text(QStringLiteral("x")), QStringLiteral("mine")),
         {{0.0, title(QString())}, {0.5, [](InspectorEditor& e) { e.setActionKind(Action::Kind::systemAction); }}},
         2.0,
         {{0.5, QStringLiteral("スリープ")}}},
        {"an immediate edit between keystrokes hands on the typed title at once",
         item(Action::text(QStringLiteral("x")), QStringLiteral("A")),
         {{0.0, title(QStringLiteral("AB"))}, {0.1, [](InspectorEditor& e) { e.setLabelDisplay(RingAppearance::LabelDisplay::textOnly); }}},
         1.0,
         {{0.1, QStringLiteral("AB")}}},
    };
    for (const Case& c : cases) {
        Harness h(c.item);
        double now = 0;
        for (const Step& step : c.steps) {
            h.advance(step.at - now);
            now = step.at;
            step.edit(*h.editor);
        }
        // Goes on in steps of 0.05 s past the last expected commit, so that a superfluous later
        // one is also recorded and makes the count wrong.
        for (; now < c.until; now += 0.05) {
            h.advance(0.05);
        }
        // Must stop the test on a mismatch, as the loop below indexes commits by the expected
        // count.
        ASSERT_EQ(h.commits.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // The tolerance is one clock step of 0.05 s plus a little for rounding, since a commit
            // can be noticed up to a step after it fell due.
            EXPECT_NEAR(h.commits[i].at.count() / 1e9, c.expected[i].first, 0.051) << c.name;
            EXPECT_EQ(h.commits[i].edit.title, c.expected[i].second) << c.name;
        }
    }
}

// Follows one item through changes that switch the automatic flags back and forth. The title and
// icon flags are independent: at first the title is manual while the icon is the app's own.
TEST(InspectorEditor, TypedTitlesAndParametersDecideTheAutomaticTitle) {
    Harness h(item(Action::appLaunch(QStringLiteral("org.gnome.Calculator")), QStringLiteral("計算"),
                   LurelIcon::appIcon(QStringLiteral("org.gnome.Calculator"))));
    EXPECT_FALSE(h.state().titleIsAuto);
    EXPECT_TRUE(h.state().iconIsAuto);
    // Only the part still automatic follows the new app, so the icon changes and the title does
    // not.
    h.editor->setApp(QStringLiteral("org.example.Other"), QStringLiteral("Other"));
    EXPECT_EQ(h.state().title, QStringLiteral("計算")) << "a manual title stays";
    EXPECT_EQ(h.state().icon, LurelIcon::appIcon(QStringLiteral("org.example.Other")));

    // Typing exactly what the editor would have produced makes the title automatic again. It is
    // the text that decides, not the fact that it was typed.
    h.editor->setTitle(QStringLiteral("org.example.Other")); // the automatic title of an app not installed
    EXPECT_TRUE(h.state().titleIsAuto);
    // Shows the effect of the flag just regained: the title now follows the app, where "計算" stayed
    // put before.
    h.editor->setApp(QStringLiteral("org.gnome.Calculator"), QStringLiteral("電卓"));
    EXPECT_EQ(h.state().title, QStringLiteral("電卓"));

    h.editor->chooseIcon(LurelIcon::emoji(QStringLiteral("🔢")));
    EXPECT_FALSE(h.state().iconIsAuto);
    // The title "電卓" was automatic and becomes that of the new kind, while the emoji picked above
    // was a choice and remains.
    h.editor->setActionKind(Action::Kind::openRing);
    EXPECT_EQ(h.state().icon, LurelIcon::emoji(QStringLiteral("🔢"))) << "a chosen icon stays";
    EXPECT_EQ(h.state().title, QStringLiteral("Tessa Rune"));
}

// Picking from the library writes kind, value, title and icon together. Reacting after each single
// write would let the new kind's automatic title or icon overwrite the saved one, or make several
// commits, so the cases look at the final state and the number of commits.
TEST(InspectorEditor, LibraryPicksReactOnceAllTheirFieldsAreWritten) {
    const SavedAction textWithIcon(uuid(500), QStringLiteral("挨拶"), Action::text(QStringLiteral("こんにちは")), std::nullopt,
                                   LurelIcon::emoji(QStringLiteral("👋")));
    // Carries no icon of its own, so after picking it the item's icon has to come from the kind.
    const SavedAction window(uuid(501), QStringLiteral("左に寄せる"), Action::windowManagement(WindowOp::leftHalf));
    const SavedAction noName(uuid(502), QString(), Action::wifiConnect(QStringLiteral("cafe")));

    {
        SCOPED_TRACE("same kind, automatic title and icon: the saved name and icon, the icon still automatic");
        Harness h(item(Action::text(QString()), QStringLiteral("新規アクション"), LurelIcon::sfSymbol(QStringLiteral("text.cursor"))));
        h.editor->pickSavedAction(textWithIcon);
        EXPECT_EQ(h.state().textValue, QStringLiteral("こんにちは"));
        EXPECT_EQ(h.state().icon, LurelIcon::emoji(QStringLiteral("👋")));
        // The flag stays true although the emoji is not the default icon of any kind. The next
        // kind change may therefore replace it, as the last lines of this block show with "link".
        EXPECT_TRUE(h.state().iconIsAuto);
        EXPECT_EQ(h.state().title, QStringLiteral("挨拶"));
        EXPECT_FALSE(h.state().titleIsAuto);
        ASSERT_EQ(h.commits.size(), 1u) << "one user action, one commit";
        EXPECT_EQ(h.commits[0].edit.title, QStringLiteral("挨拶"));
        h.editor->setActionKind(Action::Kind::urlOpen);
        EXPECT_EQ(h.state().icon, LurelIcon::sfSymbol(QStringLiteral("link")));
    }
    {
        SCOPED_TRACE("a kind change with an automatic title: the saved name wins, the icon follows the kind");
        Harness h(item(Action::emptyKeystroke()));
        h.editor->pickSavedAction(window);
        EXPECT_EQ(h.state().kind, Action::Kind::windowManagement);
        // The automatic title for this action would be "左半分", and it must not replace the saved
        // name.
        EXPECT_EQ(h.state().title, QStringLiteral("左に寄せる"));
        EXPECT_EQ(h.state().icon, LurelIcon::sfSymbol(QStringLiteral("macwindow")));
        ASSERT_EQ(h.commits.size(), 1u);
    }
    // The second action launches an app, which has an icon of its own and so a second source that
    // could displace the saved one.
    for (const SavedAction& saved :
         {textWithIcon, SavedAction(uuid(503), QStringLiteral("電卓"), Action::appLaunch(QStringLiteral("org.gnome.Calculator")),
                                    std::nullopt, LurelIcon::emoji(QStringLiteral("🧮")))}) {
        SCOPED_TRACE("a kind change with an automatic icon: the saved icon is stored, not the new kind's or the app's own");
        Harness h(item(Action::emptyKeystroke()));
        h.editor->pickSavedAction(saved);
        EXPECT_EQ(h.state().kind, saved.value().kind());
        EXPECT_EQ(h.state().icon, *saved.icon());
        EXPECT_TRUE(h.state().iconIsAuto);
        ASSERT_EQ(h.commits.size(), 1u);
        EXPECT_EQ(h.commits[0].edit.icon, *saved.icon());
        EXPECT_EQ(h.commits[0].edit.action, saved.value());
        // Moves on to a further kind to show that the saved icon was stored without being marked
        // as the user's choice.
        h.editor->setActionKind(Action::Kind::systemAction);
        EXPECT_EQ(h.state().icon, h.editor->defaultIcon(Action::Kind::systemAction)) << "a later kind change still follows";
    }
    {
        SCOPED_TRACE("a manual title stays; a nameless action keeps the title");
        // Both title and icon are manual here, unlike in the blocks above, so picking may change
        // the action but not the title.
        Harness h(item(Action::text(QStringLiteral("x")), QStringLiteral("mine"), LurelIcon::emoji(QStringLiteral("x"))));
        h.editor->pickSavedAction(noName);
        EXPECT_EQ(h.state().title, QStringLiteral("mine"));
        EXPECT_EQ(h.state().wifiSSID, QStringLiteral("cafe"));
        EXPECT_EQ(h.state().textValue, QStringLiteral("x")) << "other kinds' fields stay";
        // This action does have a name, so now the manual title alone is what keeps "mine" in
        // place.
        h.editor->pickSavedAction(window);
        EXPECT_EQ(h.state().title, QStringLiteral("mine"));
    }
}

// Builds a library entry from the item being edited. Tabs, spaces and ideographic spaces around
// the name are cut off, and without a remaining name or a savable action there is no entry.
TEST(InspectorEditor, SavedActionNamedTrimsAndNeedsASavableAction) {
    Harness h(item(Action::text(QStringLiteral("x")), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x"))));
    const auto saved = h.editor->savedActionNamed(QStringLiteral("\t 名前\u3000"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name(), QStringLiteral("名前"));
    EXPECT_EQ(saved->value(), Action::text(QStringLiteral("x")));
    EXPECT_EQ(saved->icon(), LurelIcon::emoji(QStringLiteral("x")));
    EXPECT_EQ(saved->group(), std::nullopt);
    // Two calls on an unchanged editor still give different ids, so saving the same action twice
    // makes two entries.
    EXPECT_NE(h.editor->savedActionNamed(QStringLiteral("a"))->id(), saved->id());
    EXPECT_EQ(h.editor->savedActionNamed(QStringLiteral("\u3000")), std::nullopt);
    // A macro forms an action for the item but not for the library, so even a good name yields
    // nothing.
    h.editor->setActionKind(Action::Kind::macro);
    EXPECT_EQ(h.editor->savedActionNamed(QStringLiteral("a")), std::nullopt);
}

// The field holds one character as a reader sees it, which can be several code units long. Typing
// after an existing character replaces it, and text handed in whole is cut to its end.
TEST(InspectorEditor, SelectionKeyKeepsTheLastGraphemeAndCommitsAtOnce) {
    struct Case {
        QString typed;
        QString field;
        std::optional<QString> stored;
    };
    // Cutting to the last code unit would break the family emoji, which is several emoji joined
    // together, the flag, which is a pair of code points, and "e" with its combining accent. A
    // space remains visible in the field but is stored as no key, as is an empty field.
    const std::vector<Case> cases{
        {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("ab"), QStringLiteral("b"), QStringLiteral("b")},
        {QStringLiteral("Hello world."), QStringLiteral("."), QStringLiteral(".")},
        {QStringLiteral(" "), QStringLiteral(" "), std::nullopt},
        {QString(), QString(), std::nullopt},
        {QStringLiteral("x👨‍👩‍👧"), QStringLiteral("👨‍👩‍👧"), QStringLiteral("👨‍👩‍👧")},
        {QStringLiteral("🇯🇵"), QStringLiteral("🇯🇵"), QStringLiteral("🇯🇵")},
        {QStringLiteral("ae\u0301"), QStringLiteral("e\u0301"), QStringLiteral("e\u0301")},
    };
    for (const Case& c : cases) {
        // Starts with the key "z" so that clearing the field is a real change. Without it the
        // blank cases could not show that the stored key is removed.
        Harness h(item(Action::text(QStringLiteral("x")), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x")), 0,
                       QStringLiteral("z")));
        h.editor->setSelectionKeyInput(c.typed);
        EXPECT_EQ(h.state().selectionKeyInput, c.field) << c.typed.toStdString();
        // The clock never moves in this test, so a commit present here did not wait for the pause.
        ASSERT_EQ(h.commits.size(), 1u) << c.typed.toStdString();
        EXPECT_EQ(h.commits[0].edit.selectionKey, c.stored) << c.typed.toStdString();
    }
}

// Looks at the key an item ends up with and at the item it collides with. Both depend on the slots
// and stored keys of the other items in the menu.
TEST(InspectorEditor, AssignedKeyAndClashFollowTheMenusOtherItems) {
    const auto sibling = [](int n, int64_t order, std::optional<QString> key) {
        // The title contains #n, which displayTitle() replaces by the slot number, so a sibling of
        // order 1 reads "2番". This shows which sibling was reported as the clash.
        return item(Action::text(QString()), QStringLiteral("#n番"), LurelIcon::emoji(QStringLiteral("x")), order, key, uuid(200 + n));
    };
    {
        Harness h(item(Action::text(QString()), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x")), 2), {},
                  {sibling(0, 0, std::nullopt), sibling(1, 1, QStringLiteral("a"))});
        // Order 2 is the third slot, so with no key of its own the item gets "3".
        EXPECT_EQ(h.editor->assignedSelectionKey(), QStringLiteral("3"));
        h.editor->setSelectionKeyInput(QStringLiteral("A"));
        // "A" collides with the sibling's "a", so letter case is ignored. The key is committed in
        // its typed form all the same.
        ASSERT_TRUE(h.editor->selectionKeyClash());
        EXPECT_EQ(h.editor->selectionKeyClash()->displayTitle(), QStringLiteral("2番"));
        EXPECT_EQ(h.commits.back().edit.selectionKey, QStringLiteral("A")) << "a clash refuses nothing";
        // No sibling stores this key, so it is used as typed in place of the "3" the slot would
        // give.
        h.editor->setSelectionKeyInput(QStringLiteral("2"));
        EXPECT_EQ(h.editor->selectionKeyClash(), std::nullopt) << "another item's automatic key is no clash";
        EXPECT_EQ(h.editor->assignedSelectionKey(), QStringLiteral("2"));
    }
    {
        // A later item with the same key is no clash for this one.
        Harness h(item(Action::text(QString()), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x")), 0), {},
                  {sibling(0, 5, QStringLiteral("q"))});
        h.editor->setSelectionKeyInput(QStringLiteral("q"));
        // The harness puts the sibling ahead of the edited item in the list, yet the edited item
        // has the lower order, 0 against 5. Order decides who comes first, not the position in the
        // vector.
        EXPECT_EQ(h.editor->selectionKeyClash(), std::nullopt);
    }
    {
        // A list item past the twelve slots while the whole key pool is taken gets no key.
        std::vector<MenuItem> full;
        // Orders 0 to 11 without stored keys fill the twelve slots, and the edited item of order
        // 12 is the first one beyond them.
        for (int i = 0; i < 12; ++i) {
            full.push_back(sibling(i, i, std::nullopt));
        }
        Harness h(item(Action::text(QString()), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x")), 12), {}, full);
        EXPECT_EQ(h.editor->assignedSelectionKey(), QString());
    }
}

// A menu may be offered as a target only if it is in the same profile, is not the edited menu and
// would not leave a loop reachable from it. The list built in one pass is checked against a
// separate search for each menu.
TEST(InspectorEditor, OpenMenuCandidatesLeaveOutOtherProfilesAndCycles) {
    const auto opener = [](int n, const QUuid& target) {
        return item(Action::openMenu(target), QStringLiteral("o"), LurelIcon::emoji(QStringLiteral("x")), 0, std::nullopt, uuid(300 + n));
    };
    const auto menu = [](int n, std::vector<MenuItem> items = {}, QUuid profile = profileA) {
        Menu m(uuid(n), profile, QStringLiteral("M%1").arg(n));
        m.items = std::move(items);
        return m;
    };
    // Joins the names in list order, so the comparison covers the order of the candidates as well
    // as which ones there are.
    const auto names = [](const std::vector<Menu>& menus) {
        QStringList out;
        for (const Menu& m : menus) {
            out << m.name;
        }
        return out.join(QLatin1Char(','));
    };
    struct Case {
        const char* name;
        std::vector<Menu> others;
        std::vector<MenuItem> siblings;
        QString expected;
    };
    // The edited menu is number 10, and a candidate is judged by following the open-menu items
    // from there. In "B opens C opens A", opening 20 leads through 21 back to 10, so only 22
    // remains. If a sibling already leads into the loop of 20 and 21, no choice helps and the list
    // is empty. In the diamond, 23 is reached by two routes but never from itself, so meeting a
    // menu twice must not be taken for a loop.
    const std::vector<Case> cases{
        {"other profile and the edited menu are left out", {menu(20), menu(21, {}, profileB)}, {}, QStringLiteral("M20")},
        {"B opens A", {menu(20, {opener(1, menuID)}), menu(21)}, {}, QStringLiteral("M21")},
        {"B opens C opens A", {menu(20, {opener(1, uuid(21))}), menu(21, {opener(2, menuID)}), menu(22)}, {}, QStringLiteral("M22")},
        {"the edited menu already reaches a loop", {menu(20, {opener(1, uuid(21))}), menu(21, {opener(2, uuid(20))}), menu(22)},
         {opener(3, uuid(20))}, QString()},
        {"a loop elsewhere only rules out what reaches it", {menu(20, {opener(1, uuid(21))}), menu(21, {opener(2, uuid(20))}), menu(22)},
         {}, QStringLiteral("M22")},
        {"an open-menu step inside a macro counts for nothing",
         {menu(20, {item(Action::macro({MacroStep{Action::openMenu(menuID), 0}}), QStringLiteral("m"), LurelIcon::emoji(QStringLiteral("x")),
                         0, std::nullopt, uuid(310))})},
         {}, QStringLiteral("M20")},
        {"a target that names no menu ends its branch", {menu(20, {opener(1, uuid(99))})}, {}, QStringLiteral("M20")},
        {"a menu that opens itself, and one leading to it", {menu(20, {opener(1, uuid(20))}), menu(21, {opener(2, uuid(20))}), menu(22, {opener(3, uuid(23))}), menu(23)},
         {}, QStringLiteral("M22,M23")},
        {"a diamond is no cycle", {menu(20, {opener(1, uuid(21)), opener(2, uuid(22))}), menu(21, {opener(3, uuid(23))}), menu(22, {opener(4, uuid(23))}), menu(23)},
         {opener(5, uuid(21))}, QStringLiteral("M20,M21,M22,M23")},
    };
    for (const Case& c : cases) {
        // The item currently opens menu 20 in every case, including those where that already makes
        // a loop. The current target must not count against the other candidates.
        Harness h(item(Action::openMenu(uuid(20)), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x"))), c.others, c.siblings);
        EXPECT_EQ(names(h.editor->openMenuCandidates()), c.expected) << c.name;
        // Rebuilds the candidate list by asking wouldCycle() about one menu at a time, with the
        // profile and self tests added by hand. A change to one of the two ways of judging shows
        // up as a difference.
        std::vector<Menu> bySearch;
        for (const Menu& m : h.editor->allMenus()) {
            if (m.profileID == profileA && m.id() != menuID && !h.editor->wouldCycle(m.id())) {
                bySearch.push_back(m);
            }
        }
        EXPECT_EQ(names(bySearch), c.expected) << c.name << ": the one-pass rule agrees with the search";
    }
    {
        // The edited item's own target is replaced, not added to: it opens B, and C is judged alone.
        Harness h(item(Action::openMenu(uuid(20)), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x"))),
                  {menu(20, {opener(1, menuID)}), menu(21)});
        // Menu 20 opens the edited menu, so the present target closes a loop. Opening 21 instead
        // would remove it, which is why 21 is accepted.
        EXPECT_FALSE(h.editor->wouldCycle(uuid(21)));
        EXPECT_TRUE(h.editor->wouldCycle(uuid(20)));
    }
    {
        // An item the menu does not hold is judged as if appended.
        Harness h(item(Action::text(QString()), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x"))), {menu(20, {opener(1, menuID)})});
        *h.menus = {menu(10), menu(20, {opener(1, menuID)}), menu(21)};
        h.editor->setInputs(menu(10), h.editor->initialItem());
        // With the item treated as appended, 10 opens 20 and 20 opens 10. Judging the stored menu
        // alone would find no loop, as it holds no items.
        EXPECT_TRUE(h.editor->wouldCycle(uuid(20)));
        EXPECT_FALSE(h.editor->wouldCycle(uuid(21)));
    }
}

// The target id matches no menu in the list. The action must keep it, and with no menu to name
// there is no automatic title, while the general menu symbol still counts as an automatic icon.
TEST(InspectorEditor, ADeletedTargetKeepsItsIdWithTheFallbackIcon) {
    Harness h(item(Action::openMenu(uuid(99)), QStringLiteral("gone"), LurelIcon::sfSymbol(QStringLiteral("circle.grid.cross"))));
    EXPECT_TRUE(h.state().iconIsAuto);
    EXPECT_EQ(h.editor->currentAction(), Action::openMenu(uuid(99)));
    EXPECT_EQ(h.editor->defaultTitle(Action::Kind::openMenu), std::nullopt);
}

// Closing the editor within the pause must not lose what was typed. The destructor makes the
// waiting commit itself, under the same rule about blank titles as an ordinary one.
TEST(InspectorEditor, APendingCommitIsMadeWhenTheEditorGoesAway) {
    Harness h(item(Action::text(QStringLiteral("x")), QStringLiteral("Tit")));
    h.advance(0.0);
    h.editor->setTitle(QStringLiteral("Title"));
    h.advance(0.1);
    EXPECT_TRUE(h.commits.empty());
    ASSERT_TRUE(h.editor->hasPendingCommit());
    // The commit has to be recorded by the time reset() returns, because afterwards there is no
    // editor left to make it.
    h.editor.reset();
    ASSERT_EQ(h.commits.size(), 1u);
    EXPECT_EQ(h.commits[0].menuID, menuID);
    EXPECT_EQ(h.commits[0].edit.itemID, itemID);
    EXPECT_EQ(h.commits[0].edit.title, QStringLiteral("Title"));
    // Goes well past the 0.3 s at which the original wait would have ended, to catch a second
    // commit of the same title.
    h.advance(1.0);
    EXPECT_EQ(h.commits.size(), 1u) << "the cancelled wait commits nothing more";

    Harness blank(item(Action::text(QStringLiteral("x")), QStringLiteral("T")));
    blank.editor->setTitle(QStringLiteral(" "));
    blank.editor.reset();
    EXPECT_TRUE(blank.commits.empty()) << "a blank title is still held back";
}

// An edit describes only what the inspector changes. An item moved by someone else during the
// pause must keep its new slot when the edit is applied.
TEST(InspectorEditor, CommitsCarryNoSlotAndFollowTheLatestInputs) {
    Harness h(item(Action::text(QStringLiteral("x")), QStringLiteral("T"), LurelIcon::emoji(QStringLiteral("x")), 3));
    h.editor->setTitle(QStringLiteral("Tx"));
    MenuItem moved = h.editor->initialItem();
    moved.order = 7;
    // Passes an item with the same id and the old title "T". The id tells the editor that this is
    // the item being edited, so neither the typed title nor its running wait is dropped.
    h.editor->setInputs(h.editor->menu(), moved);
    EXPECT_EQ(h.state().title, QStringLiteral("Tx")) << "a rebuild with the same item keeps the editing state";
    h.advance(0.3);
    ASSERT_EQ(h.commits.size(), 1u);
    MenuItem stored = moved;
    // Applies the edit to the moved item, as a store would. Had the edit carried the order from
    // when the editor opened, the 7 would turn back into 3.
    ASSERT_TRUE(h.commits[0].edit.applyTo(stored));
    EXPECT_EQ(stored.order, 7);
    EXPECT_EQ(stored.title, QStringLiteral("Tx"));
}
