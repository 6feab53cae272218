/*
 * Drives the real inspector widgets on the manual clock and checks what they show and what they
 * commit. A Host owns an ItemInspector and records its commits. The tests open an item, then type,
 * click or call the editor directly, and run the waiting events so that the widgets catch up
 * before they are read. Further tests cover the dropdowns, the save sheet, the button, keyboard
 * order and card layout. Screenshots are written along the way but are not compared with anything.
 */
#include "Data/Models/SavedAction.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/InspectorButton.hpp"
#include "DesignSystem/Components/LabelDisplayDropdown.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/ActionEditors/Pickers/OpenMenuPicker.hpp"
#include "Features/Settings/Inspector/SaveActionToLibrarySheet.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tessarune;

namespace inspector_panel_tests {

// Pads n to twelve decimal digits, so pid(100) ends in 000000000100. The helpers below use
// pid(100) as the edited item.
QUuid pid(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0001-%1").arg(n, 12, 10, QLatin1Char('0'))); }

const QUuid menuID = pid(10);

// Types text into a field as a keyboard would, one key event per character.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    test::drainEvents();
}

// Clicks the middle of the widget and then runs the events this queued, so popovers and new cards
// exist when it returns.
void click(QWidget* widget) {
    test::clickAt(widget, QRectF(widget->rect()).center());
    test::drainEvents();
}

// An inspector in a shown window with its clock and recorded commits. The clock and the commits
// are declared before the inspector and so outlive it, which matters because destroying the
// inspector can still commit a title that was waiting.
struct Host {
    std::shared_ptr<test::ManualAppClock> clock = std::make_shared<test::ManualAppClock>();
    std::vector<MenuItemEdit> commits;
    std::unique_ptr<ItemInspector> inspector;
    Menu menu{menuID, pid(1), QStringLiteral("作業メニュー")};

    // Takes the services by value and always replaces their clock with the manual one, so a test
    // sets only the services it is about. Objects those services point to must be created before
    // the Host so that they outlive it.
    explicit Host(InspectorServices services = {}) {
        services.clock = clock;
        inspector = std::make_unique<ItemInspector>(services);
        inspector->resize(ItemInspector::columnWidth, 900);
        // The column has to be shown, because isVisible() is false for a child of a hidden window
        // whatever its own setting.
        inspector->show();
    }
    // Makes the item the menu's only one and selects it. Calling it again with another item is how
    // the tests switch the selection, and that first commits what the previous item had waiting.
    // Tests that need several items in the menu call setItem() themselves.
    void open(const MenuItem& item, std::vector<Menu> others = {}) {
        menu.items = {item};
        std::vector<Menu> all{menu};
        all.insert(all.end(), others.begin(), others.end());
        inspector->setItem(menu, InspectorEditor::fixedMenus(all), item, [this](const QUuid&, const MenuItemEdit& e) { commits.push_back(e); });
        test::drainEvents();
    }
    // Valid only while an item is open. Without one the inspector has no panel and this would
    // dereference null.
    InspectorPanel& panel() const { return *inspector->panel(); }
    InspectorEditor& editor() const { return *inspector->editor(); }
    // Runs the waiting events after moving the clock, so a commit that falls due is recorded
    // before the test goes on.
    void advance(double seconds) {
        clock->advance(seconds);
        test::drainEvents();
    }
    void screenshot(const QString& name) const {
        inspector->grab().save(test::artifactsDir() + QStringLiteral("/inspector-") + name + QStringLiteral(".png"));
    }
};

// The id is the same on each call, so two results with different titles or orders stand for one
// item in two states.
MenuItem textItem(QString title = QStringLiteral("挨拶"), int64_t order = 0) {
    return MenuItem(pid(100), std::move(title), LurelIcon::emoji(QStringLiteral("👋")), Action::text(QStringLiteral("こんにちは")),
                    order);
}

MacroStep keyStep(std::uint16_t code, std::int64_t delay) {
    return MacroStep{Action::keystroke(KeyCombo(code, EventFlags::maskCommand)), delay};
}

// A macro of Ctrl+S after 10 ms, then Ctrl+D after 20 ms.
MenuItem twoStepMacro() {
    return MenuItem(pid(100), QStringLiteral("手順"), QStringLiteral("command"), Action::macro({keyStep(1, 10), keyStep(2, 20)}), 0);
}

} // namespace inspector_panel_tests

using namespace inspector_panel_tests;

// Covers the inspector without an item and then the fixed parts around the value editor. The same
// column must change from the empty state to a panel once an item is opened.
TEST(InspectorPanel, EmptyStateHeaderTitleAndFooter) {
    Host host;
    // With no item there is nothing to commit, so the callback can be left empty.
    host.inspector->setItem(host.menu, InspectorEditor::fixedMenus({host.menu}), std::nullopt, {});
    ASSERT_NE(host.inspector->emptyState(), nullptr);
    EXPECT_EQ(host.inspector->panel(), nullptr);
    EXPECT_EQ(host.inspector->objectName(), QStringLiteral("settings.itemEditor"));
    host.screenshot(QStringLiteral("empty"));

    host.open(textItem(QStringLiteral("挨拶"), 14));
    InspectorPanel& panel = host.panel();
    // The label counts from 1, so order 14 shows as 15. It is not limited to the twelve slots
    // named in the message under the title.
    EXPECT_EQ(panel.slotLabel()->text(), QStringLiteral("#15"));
    EXPECT_EQ(panel.titleField()->text(), QStringLiteral("挨拶"));
    EXPECT_EQ(panel.titleMessage()->text(), QStringLiteral("#n と入れると、配置スロットの番号 (1〜12) に変わります。"));
    EXPECT_FALSE(panel.titleBacking()->error());
    // Only the start is compared, so a menu name cut short to fit the footer would still match.
    EXPECT_TRUE(panel.footerMenuName()->text().startsWith(QStringLiteral("メニュー: 作業")));
    EXPECT_TRUE(panel.savedNote()->isVisible());
    EXPECT_EQ(panel.valueCaption()->text(), QStringLiteral("送るテキスト"));
    host.screenshot(QStringLiteral("text"));

    // Selecting everything makes the next character replace the title. The ideographic space
    // leaves a title that is not empty but still counts as blank.
    panel.titleField()->selectAll();
    typeInto(panel.titleField(), QStringLiteral("\u3000"));
    EXPECT_EQ(panel.titleMessage()->text(), QStringLiteral("タイトルは必須です"));
    EXPECT_TRUE(panel.titleBacking()->error());
    EXPECT_FALSE(panel.savedNote()->isVisible()) << "a held-back commit is not claimed as saved";
    host.screenshot(QStringLiteral("blank-title"));
}

// Checks the pause through real key events and the two ways of leaving early: choosing another
// item and removing the column.
TEST(InspectorPanel, TypedTitleIsCommittedAfterThePauseOrWhenTheEditorGoesAway) {
    Host host;
    host.open(textItem(QStringLiteral("A")));
    // Puts the cursor after "A" without selecting, so the typed letters are appended.
    host.panel().titleField()->end(false);
    typeInto(host.panel().titleField(), QStringLiteral("BC"));
    // The letters were typed without moving the clock, so the 0.3 s wait has 0.1 s left here. The
    // next advance completes it and gives a single commit for both letters.
    host.advance(0.2);
    EXPECT_TRUE(host.commits.empty());
    host.advance(0.1);
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].title, QStringLiteral("ABC"));

    typeInto(host.panel().titleField(), QStringLiteral("D"));
    host.advance(0.1);
    // Another item is selected 0.1 s after the keystroke: the pending commit is made, not dropped.
    host.open(MenuItem(pid(101), QStringLiteral("other"), QStringLiteral("command"), Action::openRing(), 1));
    ASSERT_EQ(host.commits.size(), 2u);
    // The commit has to name the item that was typed into, not the one being opened.
    EXPECT_EQ(host.commits[1].itemID, pid(100));
    EXPECT_EQ(host.commits[1].title, QStringLiteral("ABCD"));

    // The clock is not moved after this keystroke, so only the removal of the inspector can be the
    // cause of the third commit.
    typeInto(host.panel().titleField(), QStringLiteral("!"));
    host.inspector.reset(); // the column goes away
    ASSERT_EQ(host.commits.size(), 3u);
    EXPECT_EQ(host.commits[2].title, QStringLiteral("other!"));
}

// Shows the key rules in the widgets: the caption, the warning and the error frame follow the
// field, and a screen reader gets the same texts.
TEST(InspectorPanel, SelectionKeyFieldKeepsTheLastCharacterAndShowsTheClash) {
    Host host;
    MenuItem earlier(pid(102), QStringLiteral("先"), QStringLiteral("command"), Action::openRing(), 0, QStringLiteral("b"));
    MenuItem edited = textItem(QStringLiteral("後"), 2);
    host.menu.items = {earlier, edited};
    // Called directly because Host::open() would reduce the menu to one item, and a clash needs an
    // earlier one beside it.
    host.inspector->setItem(host.menu, InspectorEditor::fixedMenus({host.menu}), edited, [&](const QUuid&, const MenuItemEdit& e) { host.commits.push_back(e); });
    InspectorPanel& panel = host.panel();
    // Order 2 is the third slot. Its automatic key "3" appears only as a placeholder, since the
    // item stores no key.
    EXPECT_EQ(panel.selectionKeyField()->placeholderText(), QStringLiteral("3"));
    EXPECT_EQ(panel.selectionKeyCaption()->text(), QStringLiteral("自動で「3」。好きな 1 文字に変えられます。"));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(panel.selectionKeyField());
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("選択キー"));
    EXPECT_EQ(field->text(QAccessible::Description), panel.selectionKeyCaption()->text()) << "not the placeholder alone";

    typeInto(panel.selectionKeyField(), QStringLiteral("a"));
    EXPECT_EQ(host.commits.back().selectionKey, QStringLiteral("a"));
    // Typed into a field that already holds "a", so the field has to be cut to its last character.
    // The capital collides with the stored "b" of the item in the first slot.
    typeInto(panel.selectionKeyField(), QStringLiteral("B"));
    EXPECT_EQ(panel.selectionKeyField()->text(), QStringLiteral("B"));
    EXPECT_EQ(host.commits.back().selectionKey, QStringLiteral("B"));
    EXPECT_TRUE(panel.selectionKeyWarning()->isVisible());
    EXPECT_EQ(panel.selectionKeyWarning()->text(),
              QStringLiteral("「B」は「先」が先に使っています。この Lurel には自動で別のキーが配られます。"));
    EXPECT_TRUE(panel.selectionKeyBacking()->error());
    EXPECT_EQ(panel.selectionKeyCaption()->text(), QStringLiteral("Tessa Rune 表示中に「B」でこの Lurel を選びます。"));
    // The warning is added to the description after the caption, so the clash is also announced
    // and not only drawn.
    EXPECT_EQ(field->text(QAccessible::Description),
              panel.selectionKeyCaption()->text() + u' ' + panel.selectionKeyWarning()->text());
    host.screenshot(QStringLiteral("key-clash"));
}

// Goes through the thirteen kinds in one panel and checks that caption, messages, kind picker and
// save button all follow the kind.
TEST(InspectorPanel, EachKindShowsItsEditorAndMessages) {
    struct Case {
        Action::Kind kind;
        QString caption;
        QStringList messages; // with the kind's fields empty
    };
    // Kinds that start with a usable choice, such as a window operation, ask for nothing. The URL
    // kind also stays silent while its field is empty and complains only once something unusable
    // has been entered, as the part after the loop shows.
    const std::vector<Case> cases{
        {Action::Kind::keystroke, QStringLiteral("送るショートカット"), {QStringLiteral("クリックして、割り当てたいキーを実際に押す（例: Ctrl+Shift+V）")}},
        {Action::Kind::text, QStringLiteral("送るテキスト"), {}},
        {Action::Kind::urlOpen, QStringLiteral("開く URL"), {}},
        {Action::Kind::appLaunch, QStringLiteral("起動するアプリ"), {QStringLiteral("「選択…」で起動するアプリを選んでください")}},
        {Action::Kind::openMenu, QStringLiteral("開くメニュー"), {QStringLiteral("開く子メニューを選んでください")}},
        {Action::Kind::windowManagement, QStringLiteral("ウィンドウ操作"), {}},
        {Action::Kind::systemAction, QStringLiteral("システム操作"), {}},
        {Action::Kind::macro, QStringLiteral("マクロの手順"), {}},
        {Action::Kind::openRing, QStringLiteral("動作"), {}},
        {Action::Kind::deviceControl, QStringLiteral("デバイスと動作"), {QStringLiteral("相手のデバイスを選んでください")}},
        {Action::Kind::runShortcut, QStringLiteral("実行するショートカット"), {QStringLiteral("実行するショートカットを選んでください")}},
        {Action::Kind::wifiConnect, QStringLiteral("つなぐ WI-FI"), {QStringLiteral("つなぐ Wi-Fi を選んでください")}},
        {Action::Kind::openShortcutFolder, QStringLiteral("開くフォルダ"), {QStringLiteral("開くフォルダを選んでください")}},
    };
    // The same panel is used throughout, so something left over from the previous kind would show
    // up in the comparison.
    Host host;
    host.open(textItem());
    for (const Case& c : cases) {
        host.editor().setActionKind(c.kind);
        // The panel is read only after the events have run, and the value editor is fetched again
        // from the panel for each kind instead of being held over from the one before.
        test::drainEvents();
        const std::string name = ActionKinds::label(c.kind).toStdString();
        ASSERT_EQ(host.panel().valueEditor()->kind(), c.kind) << name;
        EXPECT_EQ(host.panel().valueCaption()->text(), c.caption) << name;
        EXPECT_EQ(host.panel().valueEditor()->shownMessages(), c.messages) << name;
        EXPECT_EQ(host.panel().kindPicker()->face()->title(), ActionKinds::label(c.kind)) << name;
        // The button is offered exactly when the editor has an action the library accepts. With
        // the fields still empty that rules out some kinds that could be saved later.
        EXPECT_EQ(host.panel().saveButton()->isVisibleTo(&host.panel()), host.editor().savableAction().has_value()) << name;
        host.screenshot(QStringLiteral("kind-%1").arg(int(c.kind)));
    }

    // Messages that follow the fields.
    host.editor().setActionKind(Action::Kind::urlOpen);
    // Spaces alone are not a valid URL, yet they are more than an untouched field, so the message
    // appears.
    host.editor().setUrlValue(QStringLiteral("   "));
    test::drainEvents();
    EXPECT_EQ(host.panel().valueEditor()->shownMessages(), QStringList{QStringLiteral("URL の形式が正しくありません")});
    host.editor().setActionKind(Action::Kind::deviceControl);
    // A device known by name only does not fit the operation set at first. Changing to routeOutput
    // below makes the same device acceptable and removes the message without a new choice of
    // device.
    host.editor().setDevice(QStringLiteral("Speaker"), std::nullopt);
    test::drainEvents();
    EXPECT_EQ(host.panel().valueEditor()->shownMessages(),
              QStringList{QStringLiteral(
                  "この動作は Bluetooth デバイスでだけ使えます。相手を選び直すか、動作を「音の出口/マイク」にしてください。")});
    host.screenshot(QStringLiteral("device-bluetooth"));
    host.editor().setDeviceOp(DeviceOp::routeOutput);
    test::drainEvents();
    EXPECT_TRUE(host.panel().valueEditor()->shownMessages().isEmpty());
    host.editor().setActionKind(Action::Kind::wifiConnect);
    // This text is a note and not a complaint. It takes the place of the request to choose a
    // network once one is set.
    host.editor().setWifiSSID(QStringLiteral("cafe"));
    test::drainEvents();
    EXPECT_EQ(host.panel().valueEditor()->shownMessages(),
              QStringList{QStringLiteral("接続したことのある Wi-Fi に切り替えます (新規の接続は ネットワーク設定 から)")});
}

// Typing in a value field waits like typing in the title. The action is committed once, after the
// pause, with the whole new text.
TEST(InspectorPanel, TypingInTheTextEditorCommitsAfterThePause) {
    Host host;
    host.open(textItem());
    // Found by object name, because the field belongs to the editor of the current kind and the
    // panel gives no direct access to it.
    auto* field = host.panel().valueEditor()->findChild<QLineEdit*>(QStringLiteral("settings.inspector.text"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("こんにちは"));
    field->end(false);
    typeInto(field, QStringLiteral("!"));
    EXPECT_TRUE(host.commits.empty());
    host.advance(0.3);
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].action, Action::text(QStringLiteral("こんにちは!")));
}

// The note claims that changes are saved, so it must not be shown while the last write of the
// menus failed, and it has to return by itself after a write that succeeds.
TEST(InspectorPanel, SavedNoteIsHiddenWhileTheMenusLastWriteFailed) {
    auto store = std::make_shared<test::ScriptableMenuStore>();
    // The services hold only a pointer to this object. It is declared before the host so that the
    // inspector is destroyed first.
    MenusController menus;
    menus.setup(store);
    InspectorServices services;
    services.menus = &menus;
    Host host(services);
    host.open(textItem());
    EXPECT_TRUE(host.panel().savedNote()->isVisible());
    // Makes the store refuse the following write. The menu itself is unchanged, so the failure
    // alone causes the note to go.
    store->failMenuWrites = true;
    test::awaitTask(menus.updateMenu(host.menu));
    ASSERT_TRUE(menus.lastWriteError());
    EXPECT_FALSE(host.panel().savedNote()->isVisible());
    store->failMenuWrites = false;
    test::awaitTask(menus.updateMenu(host.menu));
    EXPECT_TRUE(host.panel().savedNote()->isVisible());
}

// Follows one choice from the closed field through the popover to the commit. The first row stands
// for following the general setting and names in brackets what that setting currently is.
TEST(InspectorPanel, LabelDisplayFieldAndDropdown) {
    Host host;
    host.open(textItem());
    InspectorPanel& panel = host.panel();
    LabelDisplayDropdown* dropdown = panel.labelDisplay();
    EXPECT_EQ(dropdown->objectName(), QStringLiteral("settings.item.labelDisplay"));
    EXPECT_EQ(dropdown->face()->title(), QStringLiteral("全体に合わせる"));
    EXPECT_EQ(dropdown->face()->systemImage(), QStringLiteral("link"));
    // Names the value in force as well as the fact that it is inherited, so the user sees the
    // effect without opening the general settings.
    EXPECT_EQ(panel.labelDisplayCaption()->text(), QStringLiteral("Lurel の見た目の設定に合わせます（いま: アイコンのみ）"));

    click(dropdown->face());
    ASSERT_TRUE(dropdown->showing());
    DropdownOptionList* list = dropdown->list();
    const auto& rows = list->options();
    // Stops the test unless there are four rows: the inherited choice and three displays of the
    // item's own. The lines below index up to row 3.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].title, QStringLiteral("全体に合わせる（アイコンのみ）"));
    EXPECT_TRUE(rows[0].isSelected);
    EXPECT_EQ(rows[3].title, QStringLiteral("タイトルのみ"));
    EXPECT_FALSE(rows[3].isSelected);
    dropdown->popover()->grab().save(test::artifactsDir() + QStringLiteral("/inspector-label-display-popover.png"));
    click(dropdown->face()); // opens, never toggles
    EXPECT_TRUE(dropdown->showing());
    // Row rectangles are relative to the list's viewport, so that is where the click is sent. The
    // popover must be closed and the choice committed straight away, without running events or
    // moving the clock.
    test::clickAt(list->viewport(), QRectF(list->rowRect(3)).center());
    EXPECT_FALSE(dropdown->showing());
    ASSERT_EQ(host.commits.size(), 1u) << "stored at once, without the pause";
    EXPECT_EQ(host.commits[0].labelDisplay, RingAppearance::LabelDisplay::textOnly);
    EXPECT_EQ(panel.labelDisplayCaption()->text(), QStringLiteral("この Lurel は タイトルのみ で表示します"));
    EXPECT_EQ(dropdown->face()->title(), QStringLiteral("タイトルのみ"));
}

// Settings opened on a profile: the inherited label display named is the stored one, though no pane
// of the global settings has been shown.
TEST(InspectorPanel, TheInheritedLabelDisplayIsTheStoredOne) {
    // Makes a new store over the same settings name and the same files on each call. Writing
    // through one store and reading through another shows that the value really goes through
    // storage.
    const auto store = [] {
        const QString folder = test::TemporaryXdgFolders::root();
        return std::make_shared<GlobalSettingsStore>(UserDefaults(QStringLiteral("inspector-tests")),
                                                     folder + QStringLiteral("/excluded.json"),
                                                     folder + QStringLiteral("/hotkey.json"));
    };
    // Waits for the write to finish, so that the view model created next cannot read the older
    // value.
    test::awaitTask(store()->update([](GlobalSettings& s) {
        s.ringAppearance = RingAppearance(RingAppearance::Fields{.labelDisplay = RingAppearance::LabelDisplay::textOnly});
    }));
    GlobalSettingsViewModel settings(store()); // as the program makes it: nobody asks it to read
    InspectorServices services;
    services.settings = &settings;
    Host host(services);
    host.open(textItem());
    const QLabel* caption = host.panel().labelDisplayCaption();
    // Nothing announces when the stored value has been read, so the test runs events until the
    // caption names it.
    EXPECT_TRUE(test::spinUntil(
        [&] { return caption->text() == QStringLiteral("Lurel の見た目の設定に合わせます（いま: タイトルのみ）"); }))
        << caption->text().toStdString();
}

// Tests the picker alone with fixed candidates: the symbol of a menu, an empty candidate list, a
// target that is not among the candidates, and an ordinary pick.
TEST(InspectorPanel, OpenMenuPickerShowsItsCandidatesInOrder) {
    Menu pie(pid(20), pid(1), QStringLiteral("円"), MenuType::pie, LurelIcon::emoji(QStringLiteral("🍕")));
    Menu list(pid(21), pid(1), QStringLiteral("一覧"), MenuType::list, LurelIcon::emoji(QStringLiteral("📋")));
    Menu symbol(pid(22), pid(1), QStringLiteral("星"), MenuType::list, LurelIcon::sfSymbol(QStringLiteral("star")));
    // The first two menus have an emoji, which cannot serve as a symbol name, so their type
    // supplies one. The third has a symbol of its own, and that is used instead of the one for
    // lists.
    EXPECT_EQ(OpenMenuPicker::symbolFor(pie), QStringLiteral("circle.grid.cross"));
    EXPECT_EQ(OpenMenuPicker::symbolFor(list), QStringLiteral("list.bullet"));
    EXPECT_EQ(OpenMenuPicker::symbolFor(symbol), QStringLiteral("star"));

    OpenMenuPicker empty(std::nullopt, {});
    empty.show();
    EXPECT_EQ(empty.face()->title(), QStringLiteral("メニューを選択…"));
    EXPECT_TRUE(empty.face()->isPlaceholder());
    // Opens the popover even though there is nothing to choose, because the explanation is shown
    // inside it.
    click(empty.face());
    ASSERT_NE(empty.message(), nullptr);
    EXPECT_TRUE(empty.message()->isVisibleTo(empty.popover()));
    EXPECT_EQ(empty.message()->text(), QStringLiteral("選べる子メニューがありません"));

    // The text is the same as with no choice made, but it is not styled as a placeholder. This is
    // how a deleted target looks different from one never set.
    OpenMenuPicker gone(pid(99), {symbol, pie});
    EXPECT_EQ(gone.face()->title(), QStringLiteral("メニューを選択…"));
    EXPECT_FALSE(gone.face()->isPlaceholder()) << "an id is set, even if it names no candidate";

    // The candidates are deliberately neither in alphabetical nor in id order. The rows have to
    // appear as handed in, so row 1 is the pie menu that is selected.
    OpenMenuPicker picker(pid(20), {symbol, pie, list});
    picker.show();
    std::vector<QUuid> picked;
    QObject::connect(&picker, &OpenMenuPicker::menuPicked, [&](const QUuid& id) { picked.push_back(id); });
    click(picker.face());
    const auto& options = picker.list()->options();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].title, QStringLiteral("星"));
    EXPECT_TRUE(options[1].isSelected);
    picker.popover()->grab().save(test::artifactsDir() + QStringLiteral("/inspector-open-menu-popover.png"));
    // Row 2 is the list menu, so the signal must carry pid(21), once.
    test::clickAt(picker.list()->viewport(), QRectF(picker.list()->rowRect(2)).center());
    test::drainEvents();
    EXPECT_EQ(picked, std::vector<QUuid>{pid(21)});
    EXPECT_FALSE(picker.showing());
}

// The sheet passes on a trimmed name and refuses a blank one, both through its button and through
// the Return key.
TEST(InspectorPanel, SaveSheetTrimsTheNameAndNeedsOne) {
    std::vector<QString> saved;
    int cancelled = 0;
    SaveActionToLibrarySheet sheet(QStringLiteral("挨拶"), LurelIcon::emoji(QStringLiteral("👋")),
                                   [&](const QString& name) { saved.push_back(name); }, [&] { ++cancelled; });
    sheet.resize(SaveActionToLibrarySheet::width, sheet.sizeHint().height());
    sheet.show();
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("挨拶"));
    sheet.grab().save(test::artifactsDir() + QStringLiteral("/inspector-save-sheet.png"));
    sheet.nameField()->selectAll();
    // Replaces the suggested name by blanks. The field is not simply empty, so the sheet has to
    // judge the trimmed text.
    typeInto(sheet.nameField(), QStringLiteral("\u3000\t"));
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return is a second way to save and does not go through the button, so a disabled button
    // alone would not prove that it is refused.
    QApplication::sendEvent(sheet.nameField(), &ret);
    EXPECT_TRUE(saved.empty()) << "Return saves nothing";
    sheet.nameField()->selectAll();
    typeInto(sheet.nameField(), QStringLiteral(" 朝の挨拶\u3000"));
    ASSERT_TRUE(sheet.saveButton()->isEnabled());
    click(sheet.saveButton());
    // The ordinary space in front and the ideographic one behind are both gone, and comparing the
    // whole list shows that one click saved once.
    EXPECT_EQ(saved, std::vector<QString>{QStringLiteral("朝の挨拶")});
    click(sheet.cancelButton());
    EXPECT_EQ(cancelled, 1);
}

// The title takes part in three things here: the width, the drawing and the name given to a screen
// reader.
TEST(InspectorPanel, InspectorButtonDrawsItsTitleAndReportsClicks) {
    InspectorButton button(QStringLiteral("選択…"));
    button.resize(button.sizeHint());
    button.show();
    int clicks = 0;
    QObject::connect(&button, &InspectorButton::clicked, [&] { ++clicks; });
    click(&button);
    EXPECT_EQ(clicks, 1);
    // A lower limit only, because the width of the text itself depends on the font of the machine.
    EXPECT_GE(button.sizeHint().width(), int(2 * InspectorButton::paddingX));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("選択…"));
}

// A store sends items back after a change made elsewhere. Rebuilding the panel then would throw
// away typed text and the cursor, so the inspector has to recognise the item by its id and refresh
// only what came from outside.
TEST(InspectorPanel, TheSameItemHandedInAgainKeepsTheEditingState) {
    Host host;
    host.open(textItem(QStringLiteral("A")));
    InspectorPanel* panel = host.inspector->panel();
    panel->titleField()->end(false);
    typeInto(panel->titleField(), QStringLiteral("B"));
    // The store sends the item back, moved to slot 8, while the title is still being typed.
    MenuItem moved = textItem(QStringLiteral("A"), 7);
    host.menu.items = {moved};
    host.inspector->setItem(host.menu, InspectorEditor::fixedMenus({host.menu}), moved, [&](const QUuid&, const MenuItemEdit& e) { host.commits.push_back(e); });
    test::drainEvents();
    // The same pointer means that the panel was kept and not replaced by an equal one, which the
    // calls through panel below also rely on.
    EXPECT_EQ(host.inspector->panel(), panel);
    EXPECT_EQ(panel->titleField()->text(), QStringLiteral("AB"));
    // The new order does reach the panel: 7 shows as slot 8, while the incoming title "A" is
    // ignored in favour of the one being typed.
    EXPECT_EQ(panel->slotLabel()->text(), QStringLiteral("#8"));
    // The wait started by the keystroke has outlived the update and ends in one commit.
    host.advance(0.3);
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].title, QStringLiteral("AB"));
}

// The recorder displays a combination that can also change without any recording. A pick from the
// library must reach the widget already on screen, both in its text and in its accessible name.
TEST(InspectorPanel, AKeystrokePickedFromTheLibraryIsWhatTheRecorderShowsAndAnnounces) {
    FakeKeyboardCapture keyboard;
    // Takes the fake keyboard by pointer, and the host in turn points to the hub, so the three are
    // declared in this order and destroyed in the reverse one.
    KeyRecordingHub hub{&keyboard, nullptr};
    InspectorServices services;
    services.recording = &hub;
    Host host(services);
    using namespace test::macKeys;
    host.open(MenuItem(pid(100), QStringLiteral("コピー"), QStringLiteral("doc.on.doc"),
                       Action::keystroke(KeyCombo(macC, EventFlags::maskCommand)), 0));
    auto* recorder = host.panel().valueEditor()->findChild<KeyRecorderView*>();
    ASSERT_NE(recorder, nullptr);
    // The trailing space in the prefix ensures that the combination ends there. Without it a
    // longer key name starting with C would pass as well.
    EXPECT_TRUE(recorder->accessibleName().startsWith(QStringLiteral("Ctrl+C ")));

    host.editor().pickSavedAction(SavedAction(QUuid::createUuid(), QStringLiteral("署名を挿入"),
                                              Action::keystroke(KeyCombo(macK, EventFlags::maskCommand | EventFlags::maskShift))));
    test::drainEvents();
    // The kind has not changed, so the recorder must be the same object. The two lines below then
    // prove that it was updated, which a newly built one would pass without any update.
    ASSERT_EQ(host.panel().valueEditor()->findChild<KeyRecorderView*>(), recorder);
    // value(0) gives an empty string when the list has no entries, so a recorder showing nothing
    // fails the comparison instead of reading out of range.
    EXPECT_EQ(recorder->texts().value(0), QStringLiteral("Ctrl+Shift+K"));
    EXPECT_TRUE(recorder->accessibleName().startsWith(QStringLiteral("Ctrl+Shift+K ")));
}

// A macro picked from the library while the item is a macro already: the cards show the picked steps
// and the next step edit builds on them, not on the steps the item had before.
TEST(InspectorPanel, AMacroPickedFromTheLibraryIsWhatTheNextStepEditBuildsOn) {
    Host host;
    host.open(twoStepMacro());
    auto* steps = host.panel().valueEditor()->findChild<MacroStepEditor*>();
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->cardCount(), 2);

    // Differs from the opening macro in length, keys and delays, so steps left over from it cannot
    // be mistaken for picked ones.
    const std::vector<MacroStep> picked{keyStep(7, 70), keyStep(8, 80), keyStep(9, 90)};
    host.editor().pickSavedAction(SavedAction(QUuid::createUuid(), QStringLiteral("三手"), Action::macro(picked)));
    test::drainEvents();
    // The step editor is kept for the same kind, which is the case where it could go on holding
    // the old steps.
    ASSERT_EQ(host.panel().valueEditor()->findChild<MacroStepEditor*>(), steps);
    EXPECT_EQ(steps->cardCount(), 3);

    // With the toggle off the new step gets a delay of 0, which is the delay expected of it below.
    steps->delayToggle()->setChecked(false);
    click(steps->addButton());
    std::vector<MacroStep> expected = picked;
    // A new step starts as an empty keystroke. Built on the steps from before the pick, the result
    // would have three entries and not four.
    expected.push_back(MacroStep{Action::keystroke(KeyCombo(0, 0)), 0});
    EXPECT_EQ(host.editor().state().macroSteps, expected);
    EXPECT_EQ(steps->cardCount(), 4);
}

// The next Tab stop after a widget, or null.
QWidget* nextStop(QWidget* from) {
    // The focus chain is a ring, so coming back to the starting widget means there is no other
    // stop. Widgets that take focus only by click are passed over, as are hidden ones, which still
    // belong to the chain.
    for (QWidget* next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isVisibleTo(next->window())) {
            return next;
        }
    }
    return nullptr;
}

// After a kind is picked, Tab from the kind reaches the new kind's first field, named by its caption
// (the placeholder is only an example), and then the library row; a macro's cards are reached in the
// order they are drawn, a card added later before "ステップを追加".
TEST(InspectorPanel, TheNewKindsFieldsFollowTheKindOnTheTabChain) {
    Host host;
    host.open(MenuItem(pid(100), QStringLiteral("コピー"), QStringLiteral("command"), Action::keystroke(KeyCombo(8, EventFlags::maskCommand)), 0));
    // The picker and its face stay in place while the kinds change, so this pointer serves as the
    // starting point for the whole test.
    DropdownChrome* face = host.panel().kindPicker()->face();
    struct Case {
        Action::Kind kind;
        QString firstStop; // accessible name
    };
    // Both kinds replace the value editor while the panel is open. New widgets join the end of the
    // focus chain by default, so without reordering their fields would be reached last.
    for (const Case& c : {Case{Action::Kind::text, QStringLiteral("送るテキスト")}, Case{Action::Kind::urlOpen, QStringLiteral("開く URL")}}) {
        host.editor().setActionKind(c.kind);
        test::drainEvents();
        QWidget* field = nextStop(face);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->accessibleName(), c.firstStop) << ActionKinds::label(c.kind).toStdString();
        // The name alone could belong to another widget, so the field must also lie inside the
        // current value editor.
        EXPECT_TRUE(host.panel().valueEditor()->isAncestorOf(field));
    }
    host.editor().setActionKind(Action::Kind::macro);
    test::drainEvents();
    auto* steps = host.panel().valueEditor()->findChild<MacroStepEditor*>();
    ASSERT_NE(steps, nullptr);
    // A macro chosen for the first time has no steps, so two clicks give exactly two cards, both
    // added after the panel was put in order.
    click(steps->addButton());
    click(steps->addButton());
    ASSERT_EQ(steps->cardCount(), 2);
    // The stops in chain order from the kind until the add button: card by card, each card's
    // delay after its value.
    QStringList order;
    for (QWidget* stop = nextStop(face); stop != nullptr && stop != steps->addButton(); stop = nextStop(stop)) {
        order << stop->objectName();
        // Limits the walk in case the add button is not on the ring, where the loop would
        // otherwise go round without end. A list this long then fails the checks below.
        if (order.size() > 40) {
            break;
        }
    }
    const qsizetype firstDelay = order.indexOf(QStringLiteral("settings.inspector.macro.delay.0"));
    const qsizetype secondDelete = order.indexOf(QStringLiteral("settings.inspector.macro.delete.1"));
    const qsizetype secondDelay = order.indexOf(QStringLiteral("settings.inspector.macro.delay.1"));
    // indexOf() gives -1 for a missing name. Testing the first index against 0 is enough, because
    // the other two must be larger still.
    EXPECT_TRUE(firstDelay >= 0 && firstDelay < secondDelete && secondDelete < secondDelay) << qPrintable(order.join(u' '));
    // The last stop before the add button has to be the second card's delay, so nothing of the
    // cards is reached after the button.
    EXPECT_EQ(order.value(order.size() - 1), QStringLiteral("settings.inspector.macro.delay.1")) << qPrintable(order.join(u' '));
}

// In the inspector's column at any height, each step's card keeps its rows: the delay field lies
// inside its card, every card above the next, the last above "ステップを追加" (also after a step is
// added and when the column is made shorter or taller). The cards would rather be wider than the
// column, so their height is the one their width in the column needs.
TEST(InspectorPanel, EveryMacroCardShowsItsDelayRowAboveWhatFollows) {
    Host host;
    host.open(twoStepMacro());
    auto* steps = host.panel().valueEditor()->findChild<MacroStepEditor*>();
    ASSERT_NE(steps, nullptr);
    // Where a card's rows are not where they should be, or nothing.
    const auto misplaced = [&]() -> QString {
        const QRect add = steps->addButton()->geometry();
        for (int i = 0; i < steps->cardCount(); ++i) {
            QWidget* card = steps->card(i);
            auto* delay = card->findChild<QLineEdit*>(QStringLiteral("settings.inspector.macro.delay.%1").arg(i));
            if (delay == nullptr) {
                return QStringLiteral("card %1 has no delay field").arg(i);
            }
            // The field lies inside the card and the card inside the step editor, so both are
            // mapped into the step editor's coordinates before they are compared.
            const QRect field(delay->mapTo(steps, QPoint(0, 0)), delay->size());
            const QRect frame(card->mapTo(steps, QPoint(0, 0)), card->size());
            const int next = i + 1 < steps->cardCount() ? steps->card(i + 1)->mapTo(steps, QPoint(0, 0)).y() : add.top();
            // QRect::bottom() is the last row inside the rectangle. A card at 0 with height 100
            // has the bottom 99, so a neighbour starting at 100 is accepted and one starting at 99
            // overlaps.
            if (!frame.contains(field) || frame.bottom() >= next) {
                return QStringLiteral("card %1 at %2..%3, its delay at %4..%5, next at %6")
                    .arg(i).arg(frame.top()).arg(frame.bottom()).arg(field.top()).arg(field.bottom()).arg(next);
            }
        }
        return {};
    };
    test::drainEvents();
    EXPECT_EQ(misplaced(), QString()) << "opened";
    click(steps->addButton());
    ASSERT_EQ(steps->cardCount(), 3);
    // The layout may need several rounds of events after a card is added, so the test waits for
    // the positions to settle instead of reading them once.
    EXPECT_TRUE(test::spinUntil([&] { return misplaced().isEmpty(); }, 10000)) << qPrintable(misplaced());
    host.screenshot(QStringLiteral("macro-three-steps"));
    // Starts from the height 900 set by the host, then goes shorter, taller and shorter again,
    // because a height kept from the previous size shows only when the direction changes.
    for (const int height : {400, 1400, 700}) {
        host.inspector->resize(ItemInspector::columnWidth, height);
        EXPECT_TRUE(test::spinUntil([&] { return misplaced().isEmpty(); }, 10000)) << height << " " << qPrintable(misplaced());
    }
    // A decorative glyph (the delay row's timer) is no button: every button of a card is named.
    for (QAbstractButton* button : steps->card(2)->findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty())
            << button->metaObject()->className();
    }
}

// No Shortcuts tool here: the kind picker offers the two Shortcut kinds disabled with the reason and
// ignores a click on them, while an item that already has one still shows its kind and editor.
TEST(InspectorPanel, ShortcutKindsAreUnavailableYetAStoredOneStillEdits) {
    Host host;
    host.open(MenuItem(pid(100), QStringLiteral("Backup"), LurelIcon::sfSymbol(QStringLiteral("wand.and.stars")),
                       Action::runShortcut(QStringLiteral("Backup"), false), 0));
    InspectorPanel& panel = host.panel();
    EXPECT_EQ(panel.titleField()->placeholderText(), QStringLiteral("例: Firefox"));
    ASSERT_EQ(panel.valueEditor()->kind(), Action::Kind::runShortcut);
    EXPECT_EQ(panel.valueCaption()->text(), QStringLiteral("実行するショートカット"));
    // The shortcut has a name, so the panel gives the reason it cannot run and does not ask for
    // one to be chosen.
    EXPECT_EQ(panel.valueEditor()->shownMessages(), QStringList{QStringLiteral("この環境ではショートカットを実行できません")});
    host.screenshot(QStringLiteral("stored-shortcut"));

    ActionKindPicker* picker = panel.kindPicker();
    click(picker->face());
    ASSERT_TRUE(picker->showing());
    const auto& options = picker->list()->options();
    const auto kinds = ActionKinds::all();
    // The rows are matched to the kinds by index below, which needs both lists to have the same
    // length and order.
    ASSERT_EQ(options.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const bool shortcut = kinds[i] == Action::Kind::runShortcut || kinds[i] == Action::Kind::openShortcutFolder;
        EXPECT_EQ(options[i].unavailable, shortcut ? std::optional(QStringLiteral("この環境では使えません")) : std::nullopt)
            << i;
        // The reason is also given as the row's tooltip, and rows that can be picked have none.
        EXPECT_EQ(picker->list()->model()->index(int(i), 0).data(Qt::ToolTipRole).toString(),
                  shortcut ? QStringLiteral("この環境では使えません") : QString())
            << i;
    }
    picker->popover()->grab().save(test::artifactsDir() + QStringLiteral("/inspector-kind-picker.png"));

    // Searches for the row instead of fixing its number, so that adding a kind does not redirect
    // the click.
    const int folderRow = int(std::find(kinds.begin(), kinds.end(), Action::Kind::openShortcutFolder) - kinds.begin());
    test::clickAt(picker->list()->viewport(), QRectF(picker->list()->rowRect(folderRow)).center());
    test::drainEvents();
    ASSERT_EQ(host.panel().valueEditor()->kind(), Action::Kind::runShortcut) << "a click on an unavailable kind picks nothing";
    // The popover stays open after the refused click, so the user can go straight on to another
    // row, as the next lines do.
    EXPECT_TRUE(picker->showing());

    // Picks an available kind in the same popover. This shows that the click before had no effect
    // because of its row and not because clicks failed to arrive.
    test::clickAt(picker->list()->viewport(), QRectF(picker->list()->rowRect(1)).center());
    test::drainEvents();
    EXPECT_EQ(host.panel().valueEditor()->kind(), Action::Kind::text);
}
