/*
 * Works the controls of ActionValueEditor for each kind of action and compares the reported draft
 * with one made by changing a single field directly. The first test is a table run by one loop: a
 * case holds a starting action, a lambda that operates the control and a lambda that makes the
 * same change on a plain draft. The second test builds the editor for its three hosts and reads
 * the operation group as assistive software would. The services refer to local objects by pointer
 * or captured reference, so those objects are declared before the editors and outlive them.
 */
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceOpPicker.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Pickers/OpenMenuPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/OperationColumn.hpp"
#include "Features/Settings/ActionEditors/Pickers/SystemOpPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/WindowOpPicker.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// The list is taken by value so that the coroutine owns it; a reference to the caller's temporary
// could dangle if the body ran on after the call.
QCoro::Task<QStringList> aveNames(QStringList names) {
    co_return names;
}

// Opens a chooser with a click on its face and clicks the row at `row`.
void avePickInChooser(ChooserDropdown& chooser, int row) {
    // The list is asked for only after the face was clicked and events were drained, when the
    // chooser should be open. A failed ASSERT leaves this helper, not the calling test, so only
    // the row click is skipped.
    test::clickAt(chooser.face(), QRectF(chooser.face()->rect()).center());
    test::drainEvents();
    ASSERT_NE(chooser.list(), nullptr);
    test::clickAt(chooser.list()->viewport(), QRectF(chooser.list()->rowRect(row)).center());
    test::drainEvents();
}

// Finds a child by type alone, which suits an editor that holds a single T; further matches would
// go unnoticed. EXPECT is used because ASSERT needs a function that returns void, so a null result
// is recorded as a failure and still returned.
template <class T>
T* aveOnly(QWidget& editor) {
    T* found = editor.findChild<T*>();
    EXPECT_NE(found, nullptr);
    return found;
}

} // namespace

// Every kind shown from a draft: one edit through its control reports the draft with that one field
// changed, and the editor keeps showing it.
TEST(ActionValueEditor, EveryKindReportsTheDraftWithTheEditedField) {
    // The app case uses the real XdgDesktopAppIndex, so it needs an actual desktop entry under
    // XDG_DATA_HOME. The entry's id is its file name without the .desktop ending, and the case
    // searches for that id.
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile entry(folder + u"/tessarune-value-editor-app.desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Value Editor App\nExec=true\n");
    // Closing writes out buffered text, so the entry is complete on disk before the catalog scans
    // the folder.
    entry.close();
    XdgDesktopAppIndex index;
    AppCatalog catalog(index);
    IconPixmapCache cache;
    AppIconLoader icons(cache);
    FakeKeyboardCapture keyboard;
    // The hub listens to the fake keyboard, which lets the keystroke case type a key without any
    // real capture.
    KeyRecordingHub hub(&keyboard, nullptr);
    const Menu first(QUuid::createUuid(), QUuid::createUuid(), u"一"_s);
    const Menu second(QUuid::createUuid(), first.profileID, u"二"_s);

    ActionEditorServices services;
    services.recording = &hub;
    services.apps = &index;
    services.appCatalog = &catalog;
    services.appIcons = &icons;
    services.wifiNetworks = [] { return aveNames({u"Office"_s, u"Home"_s}); };
    services.shortcutFolders = [] { return aveNames({u"Work"_s, u"Play"_s}); };
    services.openMenuCandidates = [&] { return std::vector<Menu>{first, second}; };

    // Starts from the same action the editor is given and applies one change, so the comparison
    // also fails when an edit disturbs another field.
    const auto edited = [](const Action& action, const std::function<void(ActionDraft&)>& change) {
        ActionDraft draft = ActionDraft::of(action);
        change(draft);
        return draft;
    };
    // edit and change describe one edit twice, once through the control and once on the plain
    // draft, so altering one means altering the other. name only labels failures.
    struct Case {
        const char* name;
        Action start;
        std::function<void(ActionValueEditor&)> edit; // none: the kind has nothing to edit
        std::function<void(ActionDraft&)> change;
    };
    const Case cases[] = {
        {"keystroke", Action::keystroke(KeyCombo(1, 0)),
         [&](ActionValueEditor& e) {
             // Recording has to be running before the key is typed. Key code 9 with the Command
             // mask must then come back as KeyCombo(9, maskCommand) in place of the starting
             // KeyCombo(1, 0).
             e.recorder()->click();
             keyboard.type({true, 9, {}, EventFlags::maskCommand});
         },
         [](ActionDraft& d) { d.combo = KeyCombo(9, EventFlags::maskCommand); }},
        {"text", Action::text(u"前"_s), [](ActionValueEditor& e) { e.lineEdit()->setText(u"後"_s); },
         [](ActionDraft& d) { d.textValue = u"後"_s; }},
        {"url", Action::urlOpen(u"https://a.example"_s),
         [](ActionValueEditor& e) { e.lineEdit()->setText(u"https://a.example b"_s); },
         [](ActionDraft& d) { d.urlValue = u"https://a.example b"_s; }}, // reported as typed, unreadable
        {"app", Action::appLaunch(u"gone.app"_s),
         [&](ActionValueEditor& e) {
             qobject_cast<QAbstractButton*>(e.appButton())->click();
             // An ASSERT in here leaves the lambda only. The loop goes on to its own checks and
             // fails there, since no draft was reported.
             ASSERT_NE(e.appPopover(), nullptr);
             auto* grid = e.appPopover()->findChild<AppPickerGrid*>();
             ASSERT_NE(grid, nullptr);
             std::optional<InstalledApp> app;
             // The catalog fills the grid asynchronously, so the grid is polled while events run
             // until the new entry appears. The match is copied out because it is needed after the
             // loop over visibleApps() has ended.
             ASSERT_TRUE(test::spinUntil([&] {
                 for (const InstalledApp& a : grid->visibleApps()) {
                     if (a.bundleID == u"tessarune-value-editor-app") {
                         app = a;
                     }
                 }
                 return app.has_value();
             }));
             // Emitting the signal replaces a click on an icon: the case tests what the editor
             // does with a pick, not how the grid finds the icon under the pointer.
             emit grid->picked(*app);
             EXPECT_EQ(e.appName(), app->name);
         },
         [](ActionDraft& d) { d.appBundleID = u"tessarune-value-editor-app"_s; }},
        {"open menu", Action::openMenu(first.id()),
         [](ActionValueEditor& e) {
             auto* picker = aveOnly<OpenMenuPicker>(e);
             test::clickAt(picker->face(), QRectF(picker->face()->rect()).center());
             test::drainEvents();
             ASSERT_NE(picker->list(), nullptr);
             // Row 1 is second, as the candidates are offered in the order first, second. Events
             // are drained by the loop once this lambda returns.
             test::clickAt(picker->list()->viewport(), QRectF(picker->list()->rowRect(1)).center());
         },
         [&](ActionDraft& d) { d.openMenuID = second.id(); }},
        {"window", Action::windowManagement(WindowOp::leftHalf),
         [](ActionValueEditor& e) { aveOnly<WindowOpPicker>(e)->tile(WindowOp::rightHalf)->click(); },
         [](ActionDraft& d) { d.windowOp = WindowOp::rightHalf; }},
        {"system", Action::systemAction(SystemOp::sleep),
         [](ActionValueEditor& e) { aveOnly<SystemOpPicker>(e)->row(SystemOp::lockScreen)->click(); },
         [](ActionDraft& d) { d.systemOp = SystemOp::lockScreen; }},
        {"macro", Action::macro({MacroStep{Action::text(u"a"_s), 0}}),
         [](ActionValueEditor& e) {
             // The button is found by the object name that A11y builds for step 0. The macro
             // starts with one step, so deleting it must leave an empty list.
             e.findChild<QAbstractButton*>(A11y::settings::macro::deleteStep(0))->click();
         },
         [](ActionDraft& d) { d.macroSteps.clear(); }},
        {"open ring", Action::openRing(), {}, [](ActionDraft&) {}},
        {"device", Action::deviceControl({u"Buds"_s, u"AA:BB"_s, DeviceOp::connect}),
         [](ActionValueEditor& e) { aveOnly<DeviceOpPicker>(e)->row(DeviceOp::disconnect)->click(); },
         [](ActionDraft& d) { d.deviceOp = DeviceOp::disconnect; }},
        {"shortcut", Action::runShortcut(u"Old"_s, false),
         [](ActionValueEditor& e) { aveOnly<QCheckBox>(e)->click(); },
         [](ActionDraft& d) { d.recipePassClipboard = true; }},
        {"wifi", Action::wifiConnect(u"Home"_s), [](ActionValueEditor& e) { avePickInChooser(*e.chooser(), 0); },
         [](ActionDraft& d) { d.wifiSSID = u"Office"_s; }},
        {"folder", Action::openShortcutFolder(u"Play"_s),
         [](ActionValueEditor& e) { avePickInChooser(*e.chooser(), 0); },
         [](ActionDraft& d) { d.shortcutFolder = u"Work"_s; }},
    };
    // Compares numbers only: a newly added kind fails here until it is given a case, and the cases
    // themselves must be of different kinds for the message to hold.
    ASSERT_EQ(std::size(cases), ActionKinds::all().size()) << "every kind";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionDraft start = ActionDraft::of(c.start);
        // A new editor for each case keeps popovers and edits from leaking into the next one,
        // while the services stay shared.
        ActionValueEditor editor(ActionValueEditor::Host::inspector, services, start);
        editor.resize(320, editor.sizeHint().height());
        editor.show();
        test::drainEvents();
        std::vector<ActionDraft> reported;
        // Connected after the editor was shown and events were drained, so the list counts only
        // what the edit causes.
        QObject::connect(&editor, &ActionValueEditor::draftEdited, [&](const ActionDraft& d) { reported.push_back(d); });
        if (c.edit) {
            c.edit(editor);
        }
        test::drainEvents();
        const ActionDraft expected = edited(c.start, c.change);
        if (c.edit) {
            // Fatal, because back() on an empty vector is undefined. Two reports for one edit are
            // a failure as well.
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_TRUE(reported.back() == expected);
        } else {
            EXPECT_TRUE(reported.empty());
        }
        EXPECT_TRUE(editor.draft() == expected);
        // The hub is shared, so a recorder still capturing after its key is caught here, before
        // the next case starts.
        EXPECT_FALSE(hub.isAnyRecording());
    }
}

// The three hosts choose an operation from the same option group: no combo box or menu, the group
// read as one named by the host's caption, its chosen option a checked radio button and the one Tab
// stop among the options.
TEST(ActionValueEditor, EveryHostChoosesOperationsFromOneNamedOptionGroup) {
    using Host = ActionValueEditor::Host;
    struct Case {
        Host host;
        Action action;
        QString name;
        QString chosen;
    };
    const Case cases[] = {
        {Host::inspector, Action::windowManagement(WindowOp::rightHalf), u"ウィンドウ操作"_s, u"右半分"_s},
        {Host::macroStep, Action::windowManagement(WindowOp::rightHalf), u"ウィンドウ操作"_s, u"右半分"_s},
        {Host::library, Action::windowManagement(WindowOp::rightHalf), u"ウィンドウ操作"_s, u"右半分"_s},
        {Host::macroStep, Action::systemAction(SystemOp::lockScreen), u"システム操作"_s, u"画面ロック"_s},
        {Host::library, Action::systemAction(SystemOp::lockScreen), u"システム操作"_s, u"画面ロック"_s},
        {Host::macroStep, Action::deviceControl({u"Buds"_s, u"AA:BB"_s, DeviceOp::disconnect}), u"動作"_s, u"切る"_s},
        {Host::library, Action::deviceControl({u"Buds"_s, u"AA:BB"_s, DeviceOp::disconnect}), u"動作"_s, u"切る"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.host)) + " " + std::to_string(int(c.action.kind())));
        // Empty services are enough, as this test only reads the editor and picks nothing.
        ActionValueEditor editor(c.host, ActionEditorServices{}, ActionDraft::of(c.action));
        editor.resize(320, editor.sizeHint().height());
        editor.show();
        test::drainEvents();
        EXPECT_TRUE(editor.findChildren<QComboBox*>().isEmpty());
        EXPECT_TRUE(editor.findChildren<QMenu*>().isEmpty());
        QWidget* group = editor.operationPicker();
        ASSERT_NE(group, nullptr);
        // Role and name are read through the accessibility interface, so the checks cover what a
        // screen reader is told and not just the widget's own properties.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(group);
        EXPECT_EQ(reader->role(), QAccessible::Grouping);
        EXPECT_EQ(reader->text(QAccessible::Name), c.name);
        QStringList checked;
        QStringList stops;
        for (QAbstractButton* option : group->findChildren<QAbstractButton*>()) {
            QAccessibleInterface* optionReader = QAccessible::queryAccessibleInterface(option);
            EXPECT_EQ(optionReader->role(), QAccessible::RadioButton);
            if (optionReader->state().checked) {
                checked << optionReader->text(QAccessible::Name);
            }
            // Tab focus is one bit of the policy and is also contained in StrongFocus and
            // WheelFocus, so the bit is masked out instead of comparing the whole value.
            if ((option->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
                stops << optionReader->text(QAccessible::Name);
            }
        }
        // Comparing with a one-element list checks the number and the identity together: a second
        // checked option, or a Tab stop on an option that is not chosen, fails.
        EXPECT_EQ(checked, QStringList{c.chosen});
        EXPECT_EQ(stops, QStringList{c.chosen});
    }
}
