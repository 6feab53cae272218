/*
 * Exercises the saved-action sheet through its own widgets: the icon row, file import, the device,
 * shortcut and Wi-Fi choosers, the kind picker and the sheet's height. Helpers build services from
 * fixed lists, open a sheet with them, and click through a chooser once its list has loaded. Tests
 * then compare the sheet's state with what its widgets show, and several capture the action
 * emitted on saving. Listings and file reads finish asynchronously, so events are drained or a
 * condition awaited before results are checked.
 */
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Pickers/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/RecipeChooserDropdown.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Library/LibraryIconRow.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Settings/SettingsWindowFixture.hpp"
#include "Support/FakeIconFileChooser.hpp"
#include "Support/KindPicks.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace library_editor_form_tests {

// Takes the list by value so that the coroutine frame owns its copy and does not depend on the
// caller's temporary staying alive.
QCoro::Task<QStringList> listNames(QStringList names) {
    co_return names;
}

// By value for the same reason as the name listing: the devices live in the coroutine frame.
QCoro::Task<std::vector<SelectableDevice>> listDevices(std::vector<SelectableDevice> devices) {
    co_return devices;
}

// The order matters, since tests pick by row: row 0 has a Bluetooth address and row 1 has none,
// which decides whether a connecting action can be saved.
const std::vector<SelectableDevice> someDevices{
    {QStringLiteral("Headphones"), QStringLiteral("AA:BB:CC:DD:EE:FF"), true, true},
    {QStringLiteral("Built-in Speakers"), std::nullopt, true, false},
};

// Editor services over fixed lists and the world's catalogs.
ChooserServices servicesOver(SettingsWorld& world, QStringList recipes, QStringList networks) {
    // The catalogs are passed as pointers into the world, so the world must outlive every editor
    // built from these services. Tests declare it first for that reason. The name lists are
    // captured by copy and need no such care.
    ChooserServices services;
    services.devices = [] { return listDevices(someDevices); };
    services.recipes = [recipes] { return listNames(recipes); };
    services.wifiNetworks = [networks] { return listNames(networks); };
    services.appCatalog = &world.installed;
    services.appIcons = &world.icons;
    services.apps = &world.index;
    return services;
}

// Without an initial action the sheet starts a new one. It has no parent, so the returned pointer
// is its sole owner and resetting it destroys the sheet. It is made non-modal so that it does not
// block input to other windows, and events are drained so that the first layout is done before a
// test measures or clicks.
std::unique_ptr<SavedActionEditor> openEditor(ChooserServices services,
                                              const std::optional<SavedAction>& initial = std::nullopt) {
    auto editor = std::make_unique<SavedActionEditor>(initial, std::vector<QString>{}, std::move(services), nullptr);
    editor->setWindowModality(Qt::NonModal);
    editor->show();
    drainEvents();
    return editor;
}

void chooseKind(SavedActionEditor& editor, Action::Kind kind) {
    pickKind(*editor.kindPicker(), kind);
}

// Opens the chooser and waits for its list (or its empty text).
void openChooser(ChooserDropdown& chooser) {
    clickAt(chooser.face(), QRectF(chooser.face()->rect()).center());
    // Waits for both the popover and the end of loading, since the popover can be open while its
    // listing is still running. A failed assertion here returns from this helper only; the calling
    // test goes on, which is why the row picker checks for the list again.
    ASSERT_TRUE(spinUntil([&] {
        return chooser.popover() && chooser.state().content() != ChooserListState::Content::loading;
    }));
}

// Rows count from 0 in list order. The row is scrolled into view first, because its rectangle is
// used as a click position within the viewport and a row outside it could not be hit.
void pickRow(ChooserDropdown& chooser, int row) {
    openChooser(chooser);
    ASSERT_TRUE(chooser.list());
    chooser.list()->scrollTo(chooser.list()->model()->index(row, 0));
    clickAt(chooser.list()->viewport(), QRectF(chooser.list()->rowRect(row)).center());
    drainEvents();
}

} // namespace library_editor_form_tests

using namespace library_editor_form_tests;

// Walks one sheet through automatic icon, picked icon and reset, checking the tile, caption and
// reset button at each stage. The state's icon is empty while the icon is automatic, so the tile
// must then be derived from the kind.
TEST(SavedActionEditorForm, IconRowFollowsTheKindUntilAnIconIsPickedAndResetGoesBack) {
    SettingsWorld world;
    auto editor = openEditor(servicesOver(world, {}, {}));
    editor->nameField()->setText(QStringLiteral("Mail"));
    LibraryIconRow* row = editor->iconRow();
    EXPECT_EQ(row->caption(), QStringLiteral("自動（種類のアイコン）"));
    EXPECT_EQ(row->tile()->icon(), LurelIcon::sfSymbol(QStringLiteral("keyboard")));
    EXPECT_FALSE(row->resetButton()->isVisible());

    chooseKind(*editor, Action::Kind::text);
    EXPECT_EQ(row->tile()->icon(), LurelIcon::sfSymbol(ActionKinds::symbol(Action::Kind::text)))
        << "the automatic icon follows the kind";

    row->mainButton()->click();
    ASSERT_TRUE(editor->iconPopover());
    auto* picker = editor->iconPopover()->findChild<IconPickerView*>();
    ASSERT_TRUE(picker);
    const LurelIcon star = LurelIcon::emoji(QStringLiteral("⭐"));
    // Emits the picker's signal directly, so the test depends on how the sheet handles a pick and
    // not on where the emoji sits in the picker.
    emit picker->selected(star);
    drainEvents();
    EXPECT_FALSE(editor->iconPopover()) << "a pick closes the picker";
    EXPECT_EQ(row->tile()->icon(), star);
    EXPECT_EQ(row->caption(), QStringLiteral("アイコンを変更…"));
    EXPECT_TRUE(row->resetButton()->isVisible());

    chooseKind(*editor, Action::Kind::urlOpen);
    EXPECT_EQ(row->tile()->icon(), star) << "a chosen icon stays through a kind switch";

    // The kind is urlOpen by now, so the reset must give that kind's symbol, not the text symbol
    // that was showing before the star was picked.
    row->resetButton()->click();
    EXPECT_EQ(row->tile()->icon(), LurelIcon::sfSymbol(ActionKinds::symbol(Action::Kind::urlOpen)));
    EXPECT_EQ(row->caption(), QStringLiteral("自動（種類のアイコン）"));
    EXPECT_FALSE(row->resetButton()->isVisible());
    EXPECT_FALSE(editor->state().icon);

    // An edited action opens with its icon, and saving keeps it.
    const SavedAction withIcon(QUuid::createUuid(), QStringLiteral("Sig"), Action::text(QStringLiteral("x")),
                               std::nullopt, star);
    auto edited = openEditor(servicesOver(world, {}, {}), withIcon);
    EXPECT_EQ(edited->iconRow()->tile()->icon(), star);
    std::optional<SavedAction> saved;
    QObject::connect(edited.get(), &SavedActionEditor::saved, [&](const SavedAction& action) { saved = action; });
    edited->saveButton()->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->icon(), star);
}

TEST(SavedActionEditorForm, ImportsAnIconThroughTheSharedRoutineAndRefusalsChangeNothing) {
    SettingsWorld world;
    QTemporaryDir source;
    // Shared with the services so that the test can still answer a file request after the sheet
    // that made it is gone.
    auto chooser = std::make_shared<FakeIconFileChooser>();
    ChooserServices services = servicesOver(world, {}, {});
    services.iconFiles = chooser;
    auto editor = openEditor(services);

    // Through the picker's import button: the picker closes and the dialog is asked for an SVG.
    editor->iconRow()->mainButton()->click();
    ASSERT_TRUE(editor->iconPopover());
    auto* picker = editor->iconPopover()->findChild<IconPickerView*>();
    picker->setTab(IconPickerView::Tab::custom);
    ASSERT_TRUE(picker->importSVGButton());
    picker->importSVGButton()->click();
    drainEvents();
    EXPECT_FALSE(editor->iconPopover());
    // Compares the whole list, so a second request or one for another kind of file would fail too.
    ASSERT_EQ(chooser->kinds, std::vector<IconFileKind>{IconFileKind::svg});

    // Capture starts before the answer and ends after the pool work, because the refusal is
    // reported while the file is being handled.
    testing::internal::CaptureStdout();
    chooser->answer(writeFile(source, QStringLiteral("bad.svg"), "not svg"));
    ASSERT_TRUE(awaitPoolWork()) << "the file is read";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("SVG import failed: not a readable SVG file"), std::string::npos) << out;
    EXPECT_FALSE(editor->state().icon) << "a refused file leaves the icon as it was";

    editor->importIcon(false);
    // An empty answer stands for a dialog closed without choosing a file.
    chooser->answer(std::nullopt);
    drainEvents();
    EXPECT_FALSE(editor->state().icon) << "cancelling changes nothing";

    editor->importIcon(false);
    chooser->answer(writeFile(source, QStringLiteral("ok.png"), gradientPng()));
    // Waits on the state itself, since the icon arrives some time after the answer. The tile must
    // then show that same stored icon, not the automatic one.
    ASSERT_TRUE(spinUntil([&] { return editor->state().icon.has_value(); }));
    EXPECT_EQ(editor->state().icon->kind(), LurelIcon::Kind::image);
    EXPECT_EQ(editor->iconRow()->tile()->icon(), *editor->state().icon);
    EXPECT_EQ(editor->iconRow()->caption(), QStringLiteral("アイコンを変更…"));

    // The sheet goes before the file is read, or while it is being copied: nothing is applied and
    // nothing crashes.
    editor->importIcon(true);
    // Here the sheet is destroyed while the dialog is still unanswered, so the answer arrives for
    // a sheet that no longer exists.
    editor.reset();
    chooser->answer(writeFile(source, QStringLiteral("late.svg"), goodIconSvg));
    ASSERT_TRUE(awaitPoolWork()) << "the file is read";
    editor = openEditor(services);
    editor->importIcon(true);
    chooser->answer(writeFile(source, QStringLiteral("copying.svg"), goodIconSvg));
    // No events are drained between the answer and the reset, so the sheet goes while the import
    // is under way and its result has nowhere to be applied.
    editor.reset();
    ASSERT_TRUE(awaitPoolWork()) << "the file is copied";
}

// Follows the address through picking, saving and reopening. Saving is disabled until a device is
// picked, and it depends on the address as well as the name.
TEST(SavedActionEditorForm, ADeviceActionIsSavedFromThePickedDeviceWithItsAddress) {
    SettingsWorld world;
    auto editor = openEditor(servicesOver(world, {}, {}));
    editor->nameField()->setText(QStringLiteral("Headphones on"));
    chooseKind(*editor, Action::Kind::deviceControl);
    DeviceChooserDropdown* devices = editor->deviceChooser();
    ASSERT_TRUE(devices && devices->isVisible());
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    pickRow(*devices, 0);
    EXPECT_EQ(devices->deviceName(), QStringLiteral("Headphones"));
    EXPECT_EQ(editor->state().deviceBTAddress, QStringLiteral("AA:BB:CC:DD:EE:FF"));
    ASSERT_TRUE(editor->saveButton()->isEnabled()) << "connecting a Bluetooth device with its address";

    // A device without an address clears the earlier one: connecting it cannot be saved, routing can.
    pickRow(*devices, 1);
    EXPECT_EQ(editor->state().deviceName, QStringLiteral("Built-in Speakers"));
    EXPECT_FALSE(editor->state().deviceBTAddress);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Going back to row 0 must restore the address that row 1 cleared, otherwise the save below
    // would stay disabled.
    pickRow(*devices, 0);

    std::optional<SavedAction> saved;
    QObject::connect(editor.get(), &SavedActionEditor::saved, [&](const SavedAction& action) { saved = action; });
    editor->saveButton()->click();
    ASSERT_TRUE(saved);
    // The operation menu is not touched in this test, so connectAndRouteOutput is what the sheet
    // uses by default.
    EXPECT_EQ(saved->value(), Action::deviceControl({QStringLiteral("Headphones"), QStringLiteral("AA:BB:CC:DD:EE:FF"),
                                                     DeviceOp::connectAndRouteOutput}));

    // Opened again for editing, the face names the stored device.
    auto again = openEditor(servicesOver(world, {}, {}), saved);
    EXPECT_EQ(again->deviceChooser()->deviceName(), QStringLiteral("Headphones"));
    EXPECT_EQ(again->deviceChooser()->deviceBTAddress(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
}

TEST(SavedActionEditorForm, ShortcutAndWifiArePickedFromTheirChoosers) {
    SettingsWorld world;
    // The Shortcut kind cannot be chosen here, but a stored Shortcut action opens in its editor.
    auto editor = openEditor(servicesOver(world, {QStringLiteral("Backup"), QStringLiteral("Resize")}, {}),
                             SavedAction(QUuid::createUuid(), QStringLiteral("Run"), Action::runShortcut(QStringLiteral("Backup"), false)));
    std::optional<SavedAction> saved;
    QObject::connect(editor.get(), &SavedActionEditor::saved, [&](const SavedAction& action) { saved = action; });

    ASSERT_TRUE(editor->recipeChooser());
    // Row 1 is Resize while the stored action runs Backup, so the saved value shows that the pick
    // replaced the old name.
    pickRow(*editor->recipeChooser(), 1);
    // The checkbox is not inside the chooser but beside it, so it is looked up from the chooser's
    // parent.
    auto* pass = editor->recipeChooser()->parentWidget()->findChild<QCheckBox*>();
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->text(), QStringLiteral("クリップボードの内容を渡して実行する"));
    pass->setChecked(true);
    editor->saveButton()->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(), Action::runShortcut(QStringLiteral("Resize"), true));

    // No known network: the list says so, nothing can be picked and nothing saved.
    chooseKind(*editor, Action::Kind::wifiConnect);
    NameChooserDropdown* wifi = editor->wifiChooser();
    EXPECT_EQ(wifi->objectName(), QStringLiteral("library.editor.wifiChooser"));
    // An empty listing still finishes loading, which lets the helper return and the message be
    // read.
    openChooser(*wifi);
    EXPECT_EQ(wifi->message()->text(), QStringLiteral("既知の Wi-Fi がありません。"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
}

// Default services have no listing functions and no catalogs. The device chooser must settle on
// empty content and not stay loading, or the helper's wait would fail.
TEST(SavedActionEditorForm, ChoosersWithoutListingsListNothing) {
    auto editor = openEditor(ChooserServices{});
    editor->nameField()->setText(QStringLiteral("x"));
    chooseKind(*editor, Action::Kind::deviceControl);
    openChooser(*editor->deviceChooser());
    EXPECT_EQ(editor->deviceChooser()->state().content(), ChooserListState::Content::empty);
    editor->iconRow()->mainButton()->click();
    EXPECT_FALSE(editor->iconPopover()) << "no catalog: no picker";
    editor->importIcon(true); // no file dialog: nothing happens
    EXPECT_FALSE(editor->state().icon);
}

// Goes through the pane's add row instead of building the sheet directly, so it checks that the
// environment's listings are handed on to the sheet the pane opens.
TEST(LibraryPaneEnvironment, TheActionSheetListsWhatTheSettingsEnvironmentProvides) {
    SettingsWorld world;
    SettingsEnvironment environment = world.settingsEnvironment();
    environment.choosers.devices = [] { return listDevices(someDevices); };
    environment.choosers.recipes = [] { return listNames({QStringLiteral("Backup")}); };
    environment.choosers.wifiNetworks = [] { return listNames({QStringLiteral("Home")}); };
    LibraryPane pane(environment);
    pane.resize(800, 600);
    pane.show();
    drainEvents();
    pane.actionSection()->addRow()->click();
    // The cast gives null if the pane opened some other sheet or none, and the assertion stops the
    // test there.
    auto* editor = qobject_cast<SavedActionEditor*>(pane.sheet());
    ASSERT_TRUE(editor);

    // Each chooser is fetched through a plain function pointer once its kind is shown. The lambdas
    // spell out the base return type because a lambda converts only to a pointer with the same
    // return type.
    struct Case {
        Action::Kind kind;
        ChooserDropdown* (*chooser)(SavedActionEditor&);
        QString firstRow;
    };
    const std::vector<Case> cases{
        {Action::Kind::deviceControl, [](SavedActionEditor& e) -> ChooserDropdown* { return e.deviceChooser(); },
         QStringLiteral("Headphones")},
        {Action::Kind::wifiConnect, [](SavedActionEditor& e) -> ChooserDropdown* { return e.wifiChooser(); },
         QStringLiteral("Home")},
    };
    for (const Case& c : cases) {
        chooseKind(*editor, c.kind);
        ChooserDropdown* chooser = c.chooser(*editor);
        openChooser(*chooser);
        ASSERT_TRUE(chooser->list()) << ActionKinds::libraryLabel(c.kind).toStdString();
        ASSERT_FALSE(chooser->list()->options().empty());
        EXPECT_EQ(chooser->list()->options().front().title, c.firstRow);
        // Closed before the next round so that an open popover does not take the clicks meant for
        // the kind picker.
        chooser->popover()->close();
        drainEvents();
    }
    editor->iconRow()->mainButton()->click();
    EXPECT_TRUE(editor->iconPopover()) << "the environment's catalogs serve the icon picker";
}

TEST(SavedActionEditorForm, TheSheetIsAsTallAsTheShownKindNeeds) {
    SettingsWorld world;
    auto editor = openEditor(servicesOver(world, {}, {}));
    // A new sheet starts on the keystroke kind, so this height is the baseline for the comparisons
    // below.
    const int keystrokeHeight = editor->height();
    chooseKind(*editor, Action::Kind::deviceControl);
    EXPECT_GT(editor->height(), keystrokeHeight) << "the device chooser and the operation menu need more room";
    chooseKind(*editor, Action::Kind::keystroke);
    EXPECT_EQ(editor->height(), keystrokeHeight) << "no room kept for a kind no longer shown";
    EXPECT_GE(editor->keystrokeField()->height(), editor->keystrokeField()->sizeHint().height()) << "nothing squeezed";
    // The user's own resize lasts while the content keeps its height: a typed name keeps it.
    editor->resize(editor->width(), keystrokeHeight + 80);
    drainEvents();
    editor->nameField()->setText(QStringLiteral("Mail"));
    drainEvents();
    EXPECT_EQ(editor->height(), keystrokeHeight + 80);
    // Fresh, an application action's sheet is as tall as the switched one.
    auto app = openEditor(servicesOver(world, {}, {}),
                          SavedAction(QUuid::createUuid(), QStringLiteral("Term"), Action::appLaunch(QStringLiteral("term.desktop"))));
    // This sheet was first laid out for an application, yet it must reach the same height as one
    // that started on keystroke: the result depends on the shown kind, not on the path to it.
    chooseKind(*app, Action::Kind::keystroke);
    EXPECT_EQ(app->height(), keystrokeHeight);
}

TEST(SavedActionEditorForm, TheShortcutKindCannotBeChosen) {
    SettingsWorld world;
    auto editor = openEditor(servicesOver(world, {}, {}));
    chooseKind(*editor, Action::Kind::runShortcut);
    // The list is still there after the click, so choosing an unavailable row does not close the
    // picker.
    ASSERT_NE(editor->kindPicker()->list(), nullptr);
    const auto& options = editor->kindPicker()->list()->options();
    const auto& kinds = ActionKinds::stepKinds();
    // Equal sizes are required first, because the loop uses one index for both lists.
    ASSERT_EQ(options.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const bool shortcut = kinds[i] == Action::Kind::runShortcut;
        // Checks both directions at once: the shortcut row must carry this message, and no other
        // row may carry it.
        EXPECT_EQ(options[i].unavailable == std::optional(QStringLiteral("この環境では使えません")), shortcut) << i;
    }
    EXPECT_EQ(editor->state().kind, Action::Kind::keystroke) << "nothing chosen";
    EXPECT_EQ(editor->kindPicker()->face()->title(), ActionKinds::libraryLabel(Action::Kind::keystroke));
}
