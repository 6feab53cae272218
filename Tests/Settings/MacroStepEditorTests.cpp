/*
 * Exercises the editing of a macro's steps at two levels: the plain functions that change a vector
 * of steps, then the widget that shows a card per step. The widget tests share a fixture whose
 * `stored` vector is the model. The editor reads it through one callback and hands back a whole
 * new vector through another, so a test acts on the widgets and then compares `stored`. Cards,
 * delay fields and delete buttons are looked up by position, so the same lookup finds another step
 * after a move or a delete. Many checks first drain the event loop, because popups, focus and
 * layouts settle there.
 */
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/MacroSteps.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceOpPicker.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "DesignSystem/A11y.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/KindPicks.hpp"
#include "Support/ShownAnnouncement.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;

namespace {

// The modifier that key() gives its steps. The recorder test types its key with the same mask, so
// the recorded step can be compared with KeyCombo(9, command).
constexpr std::uint64_t command = EventFlags::maskCommand;

// Builds an expected step. Comparisons take in the action and the delay together, so a test that
// passes no delay is expecting 0.
MacroStep step(Action action, std::int64_t delay = 0) {
    return MacroStep{std::move(action), delay};
}
// The key code serves as the step's identity in the tests: with distinct codes, a comparison of
// the list shows which step ended up where.
MacroStep key(std::uint16_t code, std::int64_t delay = 0) {
    return step(Action::keystroke(KeyCombo(code, command)), delay);
}

// Types into the widget as the keyboard would, one key event per character.
void typeText(QWidget* widget, const QString& text) {
    // The events go straight to the widget, so it needs no focus, and sendEvent() returns after
    // they are handled: a test can read the stored steps right away. Key 0 matches no shortcut or
    // editing key, which leaves the text of the event as what the field inserts.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}
// The event carries no text, so a line edit takes it as the end of editing and inserts nothing.
void pressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

} // namespace

// The count and the two ends pin the list of kinds; the loop then takes each kind to its default
// action and back to the same kind.
TEST(ActionKinds, NineStepKindsWithTheirDefaultsAndTheKindShownForEveryAction) {
    const auto kinds = ActionKinds::stepKinds();
    ASSERT_EQ(kinds.size(), 9u);
    EXPECT_EQ(kinds.front(), Action::Kind::keystroke);
    EXPECT_EQ(kinds.back(), Action::Kind::wifiConnect);
    for (const Action::Kind kind : kinds) {
        const Action first = ActionKinds::defaultAction(kind);
        EXPECT_EQ(ActionKinds::stepKindOf(first), kind) << rawText(kind);
        // Asking twice must give equal actions. A default with a fresh identifier or other
        // changing part in it would fail here.
        EXPECT_EQ(first, ActionKinds::defaultAction(kind));
        EXPECT_TRUE(MacroStep::isAllowed(first));
        EXPECT_FALSE(ActionKinds::symbol(kind).isEmpty());
    }
    // These exact values matter beyond this test: adding a step or picking a kind writes them, and
    // the tests below expect them in the stored list.
    EXPECT_EQ(ActionKinds::defaultAction(Action::Kind::keystroke), Action::keystroke(KeyCombo(0, 0)));
    EXPECT_EQ(ActionKinds::defaultAction(Action::Kind::urlOpen), Action::urlOpen(QStringLiteral("https://")));
    EXPECT_EQ(ActionKinds::defaultAction(Action::Kind::deviceControl),
              Action::deviceControl({QString(), std::nullopt, DeviceOp::connectAndRouteOutput}));
    EXPECT_EQ(ActionKinds::defaultAction(Action::Kind::runShortcut), Action::runShortcut(QString(), false));
    EXPECT_EQ(ActionKinds::symbol(Action::Kind::keystroke), QStringLiteral("keyboard"));
    EXPECT_EQ(ActionKinds::symbol(Action::Kind::wifiConnect), QStringLiteral("wifi"));

    // The four actions a macro cannot hold read as the keystroke kind; a URL reads as URL whatever it is.
    for (const Action& action : {Action::openMenu(QUuid::createUuid()), Action::macro({}),
                                 Action::openShortcutFolder(QStringLiteral("x")), Action::openRing()}) {
        EXPECT_EQ(ActionKinds::stepKindOf(action), Action::Kind::keystroke);
    }
    EXPECT_EQ(ActionKinds::stepKindOf(Action::urlOpen(QStringLiteral("mailto:a@b.c"))), Action::Kind::urlOpen);
}

// The calls build on one another, so the list a line works on is the one the lines above left
// behind. Refused calls return false and must change nothing.
TEST(MacroSteps, AddMoveDeleteAndWritesIgnorePositionsOutsideTheList) {
    std::vector<MacroStep> steps;
    // The flag chooses the delay of the appended step: true gives 100 ms, false gives 0.
    MacroSteps::add(steps, true);
    MacroSteps::add(steps, false);
    EXPECT_EQ(steps, (std::vector<MacroStep>{step(Action::keystroke(KeyCombo(0, 0)), 100),
                                             step(Action::keystroke(KeyCombo(0, 0)), 0)}));

    // Code n goes with delay n × 10, so a swap that moved the actions and left the delays behind
    // would show in the comparison.
    steps = {key(1, 10), key(2, 20), key(3, 30), key(4, 40), key(5, 50)};
    // `by` is the offset from `index` to the place the step goes to, and `done` the result
    // expected from the call.
    struct Move {
        std::ptrdiff_t index, by;
        bool done;
    };
    // The third of five up swaps steps two and three, each keeping its delay.
    EXPECT_TRUE(MacroSteps::move(steps, 2, -1));
    EXPECT_EQ(steps, (std::vector<MacroStep>{key(1, 10), key(3, 30), key(2, 20), key(4, 40), key(5, 50)}));
    const auto before = steps;
    // Both ends of a move are checked. From 0 by -1 the target is -1, and from 4 by +1 it is 5,
    // one past the end. From -1 by +1 the target 0 exists but the source does not. From 7 by -1
    // both lie outside the five steps.
    for (const Move& m : {Move{0, -1, false}, Move{4, +1, false}, Move{-1, +1, false}, Move{7, -1, false}}) {
        EXPECT_EQ(MacroSteps::move(steps, m.index, m.by), m.done) << m.index << " by " << m.by;
    }
    EXPECT_EQ(steps, before);

    // With five steps, 5 is the first position past the end. After the valid removal the front is
    // key(3, 30), because the move above had put it second.
    EXPECT_FALSE(MacroSteps::remove(steps, 5));
    EXPECT_FALSE(MacroSteps::remove(steps, -1));
    EXPECT_TRUE(MacroSteps::remove(steps, 0));
    EXPECT_EQ(steps.front(), key(3, 30));

    // A position that is gone reads as the placeholder and takes no writes.
    EXPECT_EQ(MacroSteps::at(steps, 9), step(Action::text(QString()), 0));
    EXPECT_FALSE(MacroSteps::setAction(steps, 9, Action::text(QStringLiteral("x"))));
    EXPECT_FALSE(MacroSteps::setDelay(steps, 9, 5));

    // Delays below 0 are stored as 0; picking a kind, the same one too, resets the value, not the delay.
    EXPECT_TRUE(MacroSteps::setDelay(steps, 0, -50));
    EXPECT_EQ(steps[0].delayMS, 0);
    // Position 1 holds key(2, 20) here. The delay becomes 5000, then picking the keystroke kind it
    // already has turns code 2 into the default 0, and the 5000 stays through both picks.
    EXPECT_TRUE(MacroSteps::setDelay(steps, 1, 5000));
    EXPECT_TRUE(MacroSteps::chooseKind(steps, 1, Action::Kind::keystroke));
    EXPECT_EQ(steps[1], step(Action::keystroke(KeyCombo(0, 0)), 5000));
    EXPECT_TRUE(MacroSteps::chooseKind(steps, 1, Action::Kind::wifiConnect));
    EXPECT_EQ(steps[1], step(Action::wifiConnect(QString()), 5000));
}

// Parsing keeps the sign and reports unreadable text as nullopt; raising a negative delay to 0 is
// left to the write, as setDelay does above.
TEST(MacroSteps, DelaysParseAsWholeNumbersOfTheLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        QString text;
        QLocale locale;
        std::optional<std::int64_t> expected;
    };
    // Spaces around the number and the locale's group separators are accepted. "1.000" is 1000 in
    // German, where the point groups digits, and nothing in English, where it marks decimals.
    // Twenty nines do not fit 64 bits and give nullopt, not a clamped number, while
    // 9223372036854775807, the largest signed 64-bit value, still parses.
    const Case cases[] = {
        {QStringLiteral("5000"), english, 5000},
        {QStringLiteral("-50"), english, -50}, // stored as 0 by the edit
        {QStringLiteral(" 1,000 "), english, 1000},
        {QStringLiteral("1.000"), english, std::nullopt},
        {QStringLiteral("1.000"), german, 1000},
        {QStringLiteral("abc"), english, std::nullopt},
        {QString(), english, std::nullopt},
        {QStringLiteral("99999999999999999999"), english, std::nullopt},
        {QStringLiteral("9223372036854775807"), english, std::int64_t(9223372036854775807)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroSteps::parseDelay(c.text, c.locale), c.expected)
            << c.text.toStdString() << " in " << c.locale.name().toStdString();
    }
    // Formatting writes the same separators that parsing accepts, so a delay that was formatted
    // reads back as the same number in its locale.
    EXPECT_EQ(MacroSteps::formatDelay(1000, english), QStringLiteral("1,000"));
    EXPECT_EQ(MacroSteps::formatDelay(1000, german), QStringLiteral("1.000"));
}

namespace {

// Hosts one editor at a time over `stored`. The member order matters: `hub` takes the address of
// `keyboard`, so the keyboard comes first, and `area`, which owns the editor, comes last. Members
// are destroyed in reverse, so the editor goes while the steps, the hub and the app index it
// points to still exist.
class MacroStepEditorTest : public ::testing::Test {
protected:
    FakeKeyboardCapture keyboard;
    KeyRecordingHub hub{&keyboard, nullptr};
    FakeDesktopAppIndex apps;
    // Tests fill this before makeEditor(). A later direct change reaches the widgets through
    // refresh(), since the editor is not told of it.
    std::vector<MacroStep> stored;
    // Counts the calls of the write callback, so a test can tell one write from several that leave
    // the same result.
    int writes = 0;
    bool withChoosers = false; // the device, Shortcut and Wi-Fi lists in the services

    // Inside a scrolling area, as the inspector holds it.
    std::unique_ptr<QScrollArea> area;

    // Builds the services, the editor and a shown scroll area around it. The area owns the editor,
    // so the returned pointer is not to be deleted, and a second call destroys the earlier area
    // with its editor: pointers kept from before, to cards or fields too, are then dangling. Set
    // `stored`, `withChoosers` and the app entries before calling.
    MacroStepEditor* makeEditor() {
        ActionEditorServices services;
        services.recording = &hub;
        services.apps = &apps;
        // With the lists left out, a Shortcut step edits its name in a plain line edit, which
        // ValueEditorsWriteWholeActionsOfTheirKind relies on. With them, the step has a chooser
        // and lineEdit() is null.
        if (withChoosers) {
            services.devices = [] { return listedDevices(); };
            services.recipes = [] { return listedNames({QStringLiteral("Backup"), QStringLiteral("New")}); };
            services.wifiNetworks = [] { return listedNames({QStringLiteral("Office"), QStringLiteral("Home")}); };
        }
        // Reading returns a copy and writing replaces the whole vector, so the editor holds no
        // reference into `stored`. Both callbacks capture the fixture, which therefore has to
        // outlive the editor.
        auto* editor = new MacroStepEditor(
            services, MacroStepEditor::StepsBinding{[this] { return stored; },
                                                    [this](std::vector<MacroStep> steps) {
                                                        ++writes;
                                                        stored = std::move(steps);
                                                    }});
        area = std::make_unique<QScrollArea>();
        // Makes the editor follow the width of the area; the stacking test narrows the cards by
        // resizing the area.
        area->setWidgetResizable(true);
        area->setWidget(editor);
        area->resize(380, 420);
        // Shown here because isVisible() is true only when the ancestors are shown too, and the
        // tests check it on cards and buttons.
        area->show();
        return editor;
    }
    // Row order counts, as the tests pick by row: 0 is "Buds Pro" with an address, 1 is "Speaker"
    // without one. The pair lets a test see an address replaced and an address dropped.
    static QCoro::Task<std::vector<SelectableDevice>> listedDevices() {
        co_return std::vector<SelectableDevice>{{QStringLiteral("Buds Pro"), QStringLiteral("CC:DD"), true, true},
                                                {QStringLiteral("Speaker"), std::nullopt, true, false}};
    }
    // Takes the list by value, so the coroutine keeps its own copy and does not depend on the
    // temporary the caller passes in.
    static QCoro::Task<QStringList> listedNames(QStringList names) { co_return names; }
    // Opens the step's chooser with a click on its face and clicks the row at `row`.
    static void pickInChooser(ChooserDropdown& chooser, int row) {
        // The list is looked up only after the click on the face has been processed, since opening
        // creates it. The row's rectangle is used in the coordinates of the list's viewport, so
        // the second click goes to the viewport. A failed ASSERT leaves this helper, not the test
        // that called it.
        test::clickAt(chooser.face(), QRectF(chooser.face()->rect()).center());
        test::drainEvents();
        ASSERT_NE(chooser.list(), nullptr);
        test::clickAt(chooser.list()->viewport(), QRectF(chooser.list()->rowRect(row)).center());
        test::drainEvents();
    }
    // Takes the first label found in the card, so it depends on the number being the first of the
    // card's labels. A label added ahead of it would be returned instead.
    static QLabel* numberOf(MacroStepEditor& editor, int index) {
        return editor.card(index)->findChildren<QLabel*>().front();
    }
    // The object name carries the position, not the step. After a deletion the same index finds
    // the button of the step that moved up, and an index past the last card gives null.
    static QAbstractButton* deleteButton(MacroStepEditor& editor, int index) {
        return editor.findChild<QAbstractButton*>(A11y::settings::macro::deleteStep(index));
    }
};

} // namespace

TEST_F(MacroStepEditorTest, AddsWithOrWithoutTheDelayAndShowsArrowsByPosition) {
    MacroStepEditor* editor = makeEditor();
    EXPECT_TRUE(editor->emptyState()->isVisible());
    EXPECT_EQ(editor->cardCount(), 0);
    EXPECT_TRUE(editor->delayToggle()->isChecked());
    EXPECT_TRUE(editor->addButton()->isVisible());
    area->grab().save(test::artifactsDir() + QStringLiteral("/macro-editor-empty.png"));

    // The toggle starts checked, so the first step is stored with the 100 ms delay; the two added
    // after it is unchecked get 0.
    editor->addButton()->click();
    ASSERT_EQ(editor->cardCount(), 1);
    EXPECT_FALSE(editor->emptyState()->isVisible());
    EXPECT_EQ(stored, (std::vector<MacroStep>{step(Action::keystroke(KeyCombo(0, 0)), 100)}));
    // A single card: both arrows off, delete on.
    const auto arrows = [&](int index) {
        // Collects the enabled states of the up, down and delete buttons, in the order the card
        // holds them. The arrows are known by their tooltips and the delete button by its object
        // name; the card's other buttons are left out.
        auto buttons = editor->card(index)->findChildren<QAbstractButton*>();
        std::vector<bool> enabled;
        for (QAbstractButton* button : buttons) {
            if (button->toolTip() == QStringLiteral("上へ") || button->toolTip() == QStringLiteral("下へ") ||
                button->objectName().startsWith(QStringLiteral("settings.inspector.macro.delete."))) {
                enabled.push_back(button->isEnabled());
            }
        }
        return enabled;
    };
    EXPECT_EQ(arrows(0), (std::vector<bool>{false, false, true}));

    editor->delayToggle()->setChecked(false);
    editor->addButton()->click();
    editor->addButton()->click();
    EXPECT_EQ(stored.back().delayMS, 0);
    // With three cards, the first cannot go up, the last cannot go down and the middle one can do
    // both. Delete stays on throughout.
    EXPECT_EQ(arrows(0), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(arrows(1), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(arrows(2), (std::vector<bool>{true, false, true}));
}

TEST_F(MacroStepEditorTest, CardsFollowPositionsThroughMovesDeletesKindsAndDelays) {
    stored = {key(1, 10), key(2, 20), step(Action::text(QStringLiteral("three")), 30)};
    MacroStepEditor* editor = makeEditor();
    ASSERT_EQ(editor->cardCount(), 3);

    editor->moveStep(2, -1);
    EXPECT_EQ(stored, (std::vector<MacroStep>{key(1, 10), step(Action::text(QStringLiteral("three")), 30), key(2, 20)}));
    // The card at position 1 showed a keystroke before the move, so its value editor must change
    // kind as well as contents.
    EXPECT_EQ(editor->valueEditor(1)->kind(), Action::Kind::text);
    EXPECT_EQ(editor->valueEditor(1)->lineEdit()->text(), QStringLiteral("three"));

    // Deleting the first leaves the former second at position 0, numbered 1, with identifiers ending 0.
    deleteButton(*editor, 0)->click();
    test::drainEvents();
    ASSERT_EQ(editor->cardCount(), 2);
    EXPECT_EQ(stored.front(), step(Action::text(QStringLiteral("three")), 30));
    EXPECT_EQ(numberOf(*editor, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(editor->valueEditor(0)->lineEdit()->text(), QStringLiteral("three"));
    EXPECT_NE(editor->findChild<QLineEdit*>(A11y::settings::macro::delay(0)), nullptr);
    // Two cards are left, so the names ending in 0 and 1 exist and the one ending in 2 must be
    // gone with its card.
    EXPECT_EQ(deleteButton(*editor, 2), nullptr);

    // The kind dropdown: a new kind, then the same kind again, each resets the value and keeps the delay.
    test::pickKind(*editor->kindPicker(0), Action::Kind::urlOpen);
    EXPECT_EQ(stored[0], step(Action::urlOpen(QStringLiteral("https://")), 30));
    EXPECT_EQ(editor->valueEditor(0)->kind(), Action::Kind::urlOpen);

    // A null `shown` skips the check of the field's text: formatDelay groups digits by locale, so
    // 5000 has no single spelling.
    struct Delay {
        const char* typed;
        std::int64_t stored;
        const char* shown;
    };
    // The three run in sequence on step 1. 5000 is stored, -50 becomes 0, and "abc" leaves that 0
    // in place and puts it back in the field.
    for (const Delay& d : {Delay{"5000", 5000, nullptr}, Delay{"-50", 0, "0"}, Delay{"abc", 0, "0"}}) {
        editor->commitDelayText(1, QString::fromUtf8(d.typed));
        EXPECT_EQ(stored[1].delayMS, d.stored) << d.typed;
        if (d.shown != nullptr) {
            EXPECT_EQ(editor->findChild<QLineEdit*>(A11y::settings::macro::delay(1))->text(), QString::fromUtf8(d.shown));
        }
    }
}

// The keys on a deleted step's card go to the next card's delete button (the one before it for the
// last; the add button once none is left, heard with why); readers are told of each deletion and of
// each step added.
TEST_F(MacroStepEditorTest, TheKeysOnADeletedStepGoToItsNeighbourAndReadersAreTold) {
    stored = {key(1), key(2), key(3)};
    MacroStepEditor* editor = makeEditor();
    // Keyboard focus is given to a widget only in the active window, so without this the
    // hasFocus() checks could not hold.
    QApplication::setActiveWindow(area.get());
    // `keysOn` is a function because the widget is looked up after the deletion, when its position
    // belongs to another step.
    struct Case {
        const char* what;
        int deleted;
        std::function<QWidget*()> keysOn;
    };
    // The cases share one editor and empty it. Deleting 0 of three leaves two, and the keys go to
    // the new 0. Deleting 1 of two, the last, sends them back to 0. Deleting the one left sends
    // them to the add button.
    const Case cases[] = {
        {"the next card's", 0, [&] { return deleteButton(*editor, 0); }},
        {"the last one: the one before it", 1, [&] { return deleteButton(*editor, 0); }},
        {"none left: the add button", 0, [&] { return editor->addButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAbstractButton* remove = deleteButton(*editor, c.deleted);
        remove->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(remove->hasFocus());
        remove->click();
        test::drainEvents(); // the deleted card goes
        EXPECT_TRUE(c.keysOn()->hasFocus());
        // The announcement counts steps from 1, as the cards do, so deleting index 1 is announced
        // as step 2.
        EXPECT_TRUE(test::announcedSoon(editor, QStringLiteral("「ステップ %1」を削除しました").arg(c.deleted + 1)));
    }
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(editor->addButton()->accessibleDescription(),
              QStringLiteral("ステップがありません。「ステップを追加」で 1 つずつ並べます。"));
    // The list is empty at this point, so the second click adds step 2. With steps present, the
    // add button no longer carries the explanation that there are none.
    editor->addButton()->click();
    editor->addButton()->click();
    EXPECT_TRUE(test::announcedSoon(editor, QStringLiteral("「ステップ 2」を追加しました")));
    EXPECT_TRUE(editor->addButton()->accessibleDescription().isEmpty());
}

TEST_F(MacroStepEditorTest, MovingOrDeletingAStepEndsARecordingInTheEditor) {
    // Each pass rebuilds the list and the editor and records on the card at position 1.
    for (const bool deleting : {false, true}) {
        stored = {key(1), key(2), key(3)};
        MacroStepEditor* editor = makeEditor();
        KeyRecorderView* recorder = editor->valueEditor(1)->recorder();
        ASSERT_NE(recorder, nullptr);
        recorder->click();
        ASSERT_TRUE(recorder->session().isRecording());
        if (deleting) {
            editor->deleteStep(0);
        } else {
            editor->moveStep(0, +1); // another step slides under the recording card
        }
        // Taken after the edit, so the comparison sees the typed key alone. A recording still
        // running would write key 38 into the step now at position 1: key(3) after the delete,
        // key(1) after the move.
        const auto afterEdit = stored;
        keyboard.type({true, 38, {}, 0});
        EXPECT_EQ(stored, afterEdit) << (deleting ? "delete" : "move");
        EXPECT_FALSE(hub.isAnyRecording());
        test::drainEvents();
    }
}

TEST_F(MacroStepEditorTest, AUrlFieldKeepsWhatIsTypedAndNeverStoresAnotherUrl) {
    stored = {step(Action::urlOpen(QStringLiteral("https://")))};
    MacroStepEditor* editor = makeEditor();
    QLineEdit* field = editor->valueEditor(0)->lineEdit();
    ASSERT_NE(field, nullptr);
    field->clear();
    // Each character that leaves a readable URL is stored as it is typed, with no Return needed.
    typeText(field, QStringLiteral("https://exa"));
    EXPECT_EQ(stored[0].action, Action::urlOpen(QStringLiteral("https://exa")));
    typeText(field, QStringLiteral(" mple.com")); // a space in the host does not parse
    EXPECT_EQ(stored[0].action, Action::urlOpen(QStringLiteral("https://exa")))
        << "an unreadable URL replaces nothing with a URL nobody typed";
    EXPECT_EQ(field->text(), QStringLiteral("https://exa mple.com")) << "what was typed stays";

    pressReturn(field); // editing ends
    EXPECT_EQ(field->text(), QStringLiteral("https://exa mple.com"));

    // Typing replaces the selection. The spaces around the URL are dropped from the stored value,
    // and after Return the field takes that trimmed form.
    field->selectAll();
    typeText(field, QStringLiteral(" https://example.net "));
    pressReturn(field);
    EXPECT_EQ(stored[0].action, Action::urlOpen(QStringLiteral("https://example.net")));
    EXPECT_EQ(field->text(), QStringLiteral("https://example.net")) << "the stored URL shows once it reads";

    // A change made elsewhere shows at once.
    stored[0].action = Action::urlOpen(QStringLiteral("https://example.org/a"));
    editor->refresh();
    EXPECT_EQ(field->text(), QStringLiteral("https://example.org/a"));
}

TEST_F(MacroStepEditorTest, TextSetThroughAccessibilityIsStoredAsTypedTextIs) {
    stored = {step(Action::text(QStringLiteral("前")))};
    MacroStepEditor* editor = makeEditor();
    QLineEdit* field = editor->valueEditor(0)->lineEdit();
    ASSERT_NE(field, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(accessible && accessible->editableTextInterface());
    // Replaces the one character from offset 0 up to 1. This route sends no key events, so storing
    // the text cannot depend on them.
    accessible->editableTextInterface()->replaceText(0, 1, QStringLiteral("後"));
    EXPECT_EQ(stored[0].action, Action::text(QStringLiteral("後")));
}

TEST_F(MacroStepEditorTest, ValueEditorsWriteWholeActionsOfTheirKind) {
    const QString megabyte(1024 * 1024, QLatin1Char('x'));
    // One step for each way of editing a value: a recorder on an action a macro cannot hold, a
    // long text, a device operation, a Shortcut name with pass-clipboard on, and an application
    // not yet chosen.
    stored = {step(Action::openMenu(QUuid::createUuid())),
              step(Action::text(megabyte)),
              step(Action::deviceControl({QStringLiteral("Buds"), QStringLiteral("AA:BB"), DeviceOp::connect})),
              step(Action::runShortcut(QStringLiteral("Old"), true)),
              step(Action::appLaunch(QString()))};
    DesktopEntry editorEntry;
    editorEntry.id = QStringLiteral("org.example.Editor");
    editorEntry.name = QStringLiteral("Editor");
    apps.scriptedEntries = {editorEntry};
    MacroStepEditor* editor = makeEditor();

    // A step a macro cannot hold shows the recorder without a combination; a recorded key replaces it.
    KeyRecorderView* recorder = editor->valueEditor(0)->recorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_FALSE(recorder->session().hasBinding());
    recorder->click();
    keyboard.type({true, 9, {}, command});
    EXPECT_EQ(stored[0].action, Action::keystroke(KeyCombo(9, command)));

    // A 1 MB text is shown whole and one more keystroke keeps it all.
    QLineEdit* text = editor->valueEditor(1)->lineEdit();
    // A QLineEdit cuts its text at 32767 characters unless its limit is raised. Here 1048576
    // characters must arrive, since a shortened field would overwrite the stored text at the next
    // keystroke.
    EXPECT_EQ(text->text().size(), megabyte.size());
    // Moves the cursor to the end without selecting, so the typed character is appended and
    // replaces nothing.
    text->end(false);
    typeText(text, QStringLiteral("y"));
    EXPECT_EQ(stored[1].action, Action::text(megabyte + QLatin1Char('y')));

    // The device operation keeps the device; the Shortcut's name keeps pass-clipboard.
    auto* op = qobject_cast<DeviceOpPicker*>(editor->valueEditor(2)->operationPicker());
    ASSERT_NE(op, nullptr);
    op->row(DeviceOp::routeInput)->click();
    EXPECT_EQ(stored[2].action, Action::deviceControl({QStringLiteral("Buds"), QStringLiteral("AA:BB"), DeviceOp::routeInput}));
    QLineEdit* shortcut = editor->valueEditor(3)->lineEdit();
    shortcut->end(false);
    typeText(shortcut, QStringLiteral("!"));
    EXPECT_EQ(stored[3].action, Action::runShortcut(QStringLiteral("Old!"), true));

    // The name falls back in steps: no identifier gives the text for nothing chosen, a known one
    // gives the entry's name, and one missing from the index is shown as it is.
    EXPECT_EQ(ActionValueEditor::appDisplayName(QString(), &apps), QStringLiteral("アプリ未選択"));
    EXPECT_EQ(ActionValueEditor::appDisplayName(QStringLiteral("org.example.Editor"), &apps), QStringLiteral("Editor"));
    EXPECT_EQ(ActionValueEditor::appDisplayName(QStringLiteral("gone.app"), &apps), QStringLiteral("gone.app"));
    area->resize(380, 560);
    test::drainEvents();
    area->grab().save(test::artifactsDir() + QStringLiteral("/macro-editor-kinds.png"));
}

// Device, Shortcut and Wi-Fi steps pick from their choosers: a pick writes a whole action of the
// step's kind and keeps what the chooser does not edit, and a card shows the step now at its place.
TEST_F(MacroStepEditorTest, DeviceShortcutAndWifiStepsPickFromTheirChoosers) {
    const QString buds = QStringLiteral("Buds"), budsPro = QStringLiteral("Buds Pro"), speaker = QStringLiteral("Speaker");
    stored = {step(Action::deviceControl({buds, QStringLiteral("AA:BB"), DeviceOp::connect})),
              step(Action::runShortcut(QStringLiteral("Old"), true)), step(Action::wifiConnect(QStringLiteral("Home"))),
              step(Action::wifiConnect(QString()))};
    // Has to come before makeEditor(), which reads the flag when it fills the services.
    withChoosers = true;
    MacroStepEditor* editor = makeEditor();
    // Looks the chooser up on each use, because a change of kind replaces the value editor's
    // contents and a kept pointer could be stale.
    const auto chooser = [&](int index) { return editor->valueEditor(index)->chooser(); };
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(chooser(i), nullptr) << i;
        EXPECT_EQ(editor->valueEditor(i)->lineEdit(), nullptr) << "no plain field beside a chooser";
    }
    // Neither "Buds" nor "Old" is in the offered lists. The chooser still shows the stored name,
    // so opening a macro does not lose a device or Shortcut that is absent now.
    EXPECT_EQ(chooser(0)->currentName(), buds);
    EXPECT_EQ(chooser(1)->currentName(), QStringLiteral("Old"));
    EXPECT_EQ(chooser(2)->objectName(), A11y::settings::macro::wifiChooser);
    EXPECT_EQ(chooser(3)->face()->title(), QStringLiteral("Wi-Fi を選択…"));
    EXPECT_TRUE(chooser(3)->face()->isPlaceholder());

    struct Pick {
        int step;
        int row;
        Action written;
    };
    // The picks run in order on one editor. Step 0 goes from address AA:BB to none with "Speaker",
    // then to CC:DD with "Buds Pro", and keeps its connect operation both times.
    const Pick picks[] = {
        {0, 1, Action::deviceControl({speaker, std::nullopt, DeviceOp::connect})}, // the old address goes
        {0, 0, Action::deviceControl({budsPro, QStringLiteral("CC:DD"), DeviceOp::connect})},
        {1, 1, Action::runShortcut(QStringLiteral("New"), true)}, // pass-clipboard stays on
        {3, 0, Action::wifiConnect(QStringLiteral("Office"))},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.step);
        const int before = writes;
        pickInChooser(*chooser(pick.step), pick.row);
        EXPECT_EQ(stored[size_t(pick.step)].action, pick.written);
        EXPECT_EQ(writes, before + 1) << "one pick, one write";
        EXPECT_FALSE(chooser(pick.step)->state().showing());
    }
    EXPECT_EQ(chooser(0)->currentName(), budsPro);
    auto* op = qobject_cast<DeviceOpPicker*>(editor->valueEditor(0)->operationPicker());
    ASSERT_NE(op, nullptr);
    // The operation is edited apart from the device, so it must build on the device just picked
    // and not on the one the editor opened with.
    op->row(DeviceOp::disconnect)->click();
    EXPECT_EQ(stored[0].action, Action::deviceControl({budsPro, QStringLiteral("CC:DD"), DeviceOp::disconnect}));
    area->resize(380, 480);
    test::drainEvents();
    area->grab().save(test::artifactsDir() + QStringLiteral("/macro-editor-choosers.png"));

    // Moved, a step's card shows the value now at its place.
    editor->moveStep(2, +1);
    EXPECT_EQ(chooser(2)->currentName(), QStringLiteral("Office"));
    EXPECT_EQ(chooser(3)->currentName(), QStringLiteral("Home"));
    // A Shortcut step made from another kind has pass-clipboard off.
    editor->chooseKind(3, Action::Kind::runShortcut);
    ASSERT_NE(chooser(3), nullptr);
    EXPECT_TRUE(chooser(3)->currentName().isEmpty());
    // Row 0 of the Shortcut list is "Backup". The false in the expected action shows that nothing
    // of the earlier Shortcut step's setting is carried over.
    pickInChooser(*chooser(3), 0);
    EXPECT_EQ(stored[3].action, Action::runShortcut(QStringLiteral("Backup"), false));
}

// The cards stand one under the other, 6 px apart, each as tall as it asks and as wide as the editor,
// through adds, deletes, a kind that makes a card taller and a narrower editor.
TEST_F(MacroStepEditorTest, CardsStayStackedAtTheirHeightsThroughEdits) {
    stored = {key(1), step(Action::text(QStringLiteral("two"))), key(3), key(4)};
    MacroStepEditor* editor = makeEditor();
    // Walks the cards from the top, with `top` as the y expected of the next one, and repeats
    // after each kind of edit.
    const auto expectStacked = [&](const char* when) {
        test::drainEvents(10); // a card's new height reaches the editor through a few nested layouts
        int top = 0;
        for (int i = 0; i < editor->cardCount(); ++i) {
            const QWidget* card = editor->card(i);
            EXPECT_TRUE(card->isVisible()) << when << " " << i;
            EXPECT_EQ(card->y(), top) << when << " " << i;
            // As tall as it asks at its width (a recorder's texts wrap in a narrow card).
            const int wanted = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
            EXPECT_EQ(card->height(), wanted) << when << " " << i;
            EXPECT_EQ(card->width(), card->parentWidget()->width()) << when << " " << i;
            // QRect's bottom() is the last row inside the rectangle, hence the + 1. A card at 0
            // that is 100 tall has bottom 99, so the next starts at 106.
            top = card->geometry().bottom() + 1 + 6;
        }
        // `top` has the gap after the last card in it, so 6 is taken off: the container ends where
        // the last card ends.
        EXPECT_EQ(editor->card(0)->parentWidget()->height(), top - 6) << when;
        EXPECT_GE(editor->addButton()->mapTo(editor, QPoint(0, 0)).y(), editor->card(0)->parentWidget()->geometry().bottom())
            << when << ": the add button stays below the cards";
    };
    expectStacked("opened");
    editor->deleteStep(1);
    expectStacked("deleted");
    editor->addStep();
    editor->addStep();
    expectStacked("added");
    // Measured before the kind changes, so the last check proves that the card really grew and the
    // stacking check ran on a new height.
    const int before = editor->card(1)->height();
    editor->chooseKind(1, Action::Kind::deviceControl);
    expectStacked("a taller kind");
    EXPECT_GT(editor->card(1)->height(), before);
    area->resize(300, 420);
    expectStacked("narrower");
}

TEST_F(MacroStepEditorTest, AThousandStepsOpenAndEditAtEitherEnd) {
    // The delay equals the step's first position, which identifies it later even though the key
    // codes repeat every 50 steps.
    for (int i = 0; i < 1000; ++i) {
        stored.push_back(key(std::uint16_t(i % 50), i));
    }
    MacroStepEditor* editor = makeEditor();
    test::drainEvents();
    ASSERT_EQ(editor->cardCount(), 1000);
    // The last step, delay 999, moves to 998. Deleting the first shifts it to 997, where its delay
    // field is read, while the card at 998 carries the number 999 from its position.
    editor->moveStep(999, -1);
    EXPECT_EQ(stored[998].delayMS, 999);
    editor->deleteStep(0);
    test::drainEvents();
    EXPECT_EQ(editor->cardCount(), 999);
    EXPECT_EQ(numberOf(*editor, 998)->text(), QStringLiteral("999"));
    EXPECT_EQ(editor->findChild<QLineEdit*>(A11y::settings::macro::delay(997))->text(), QStringLiteral("999"));
}

// A delay typed and not yet committed belongs to its step: a delete or a move pressed without taking
// the focus (as a screen reader presses) first stores it on that step, and the edit that ends when the
// card is hidden or shows another step writes nothing to the wrong one.
TEST_F(MacroStepEditorTest, ADelayBeingTypedStaysWithItsStepThroughDeletesAndMoves) {
    const auto delayField = [](MacroStepEditor& editor, int index) {
        return editor.findChild<QLineEdit*>(A11y::settings::macro::delay(index));
    };
    // Leaves the delay typed but not committed: there is no Return and the field keeps the focus.
    // Its assertion returns from the lambda alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto typeDelay = [&](MacroStepEditor& editor, int index, const QString& text) {
        QLineEdit* field = delayField(editor, index);
        field->setFocus();
        test::drainEvents();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        typeText(field, text);
    };
    // Finds a card's arrow by its tooltip and gives null when there is none. The cases click the
    // result directly, so they must name a button the card has.
    const auto button = [](MacroStepEditor& editor, int index, const QString& tip) -> QAbstractButton* {
        for (QAbstractButton* b : editor.card(index)->findChildren<QAbstractButton*>()) {
            if (b->toolTip() == tip) {
                return b;
            }
        }
        return nullptr;
    };
    struct Case {
        const char* what;
        int typedAt;
        std::function<void(MacroStepEditor&)> press;
        std::vector<MacroStep> expected;
    };
    // 555 follows the step it was typed on. Typed on key(3) at position 2, it is found at position
    // 1 once step 0 is deleted; if its own step is deleted it goes too, and the neighbours keep
    // their 10, 20 or 30.
    const Case cases[] = {
        {"its own step deleted", 0, [&](MacroStepEditor& e) { deleteButton(e, 0)->click(); },
         {key(2, 20), key(3, 30)}},
        {"a middle step deleted", 1, [&](MacroStepEditor& e) { deleteButton(e, 1)->click(); },
         {key(1, 10), key(3, 30)}},
        {"the last step deleted", 2, [&](MacroStepEditor& e) { deleteButton(e, 2)->click(); },
         {key(1, 10), key(2, 20)}},
        {"another step deleted", 2, [&](MacroStepEditor& e) { deleteButton(e, 0)->click(); },
         {key(2, 20), key(3, 555)}},
        {"its step moved down", 0, [&](MacroStepEditor& e) { button(e, 0, QStringLiteral("下へ"))->click(); },
         {key(2, 20), key(1, 555), key(3, 30)}},
        {"its step moved up", 2, [&](MacroStepEditor& e) { button(e, 2, QStringLiteral("上へ"))->click(); },
         {key(1, 10), key(3, 555), key(2, 20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stored = {key(1, 10), key(2, 20), key(3, 30)};
        MacroStepEditor* editor = makeEditor();
        ASSERT_NO_FATAL_FAILURE(typeDelay(*editor, c.typedAt, QStringLiteral("555")));
        // click() does not move the focus as a mouse press can, so the delay is still being edited
        // when the button acts.
        c.press(*editor);
        test::drainEvents();
        // Losing the focus ends an edit that is still open. If a field had kept the old text for
        // another step, this is when it would be written, so the list is compared afterwards.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus(); // whatever edit is still open ends
        }
        test::drainEvents();
        EXPECT_EQ(stored, c.expected);
        // Every field shows its step's stored delay.
        for (int i = 0; i < editor->cardCount(); ++i) {
            // Plain digits will do for the comparison because the delays stay below 1000, where no
            // group separator appears.
            EXPECT_EQ(delayField(*editor, i)->text(), QString::number(stored[size_t(i)].delayMS)) << i;
        }
    }
}

// No Shortcuts tool here: the step's kind list shows the Shortcut kind unavailable with the reason,
// a click on it picks nothing, and a stored Shortcut step still shows its kind, checked in the list.
TEST_F(MacroStepEditorTest, TheShortcutKindIsShownUnavailable) {
    stored = {MacroStep{Action::runShortcut(QStringLiteral("Backup"), false), 0}};
    MacroStepEditor* editor = makeEditor();
    test::drainEvents();
    EXPECT_EQ(editor->valueEditor(0)->kind(), Action::Kind::runShortcut);
    ActionKindPicker& picker = *editor->kindPicker(0);
    EXPECT_EQ(picker.face()->title(), ActionKinds::label(Action::Kind::runShortcut));
    // The kind is already the step's own, and an accepted pick would reset the value to an empty
    // name. The "Backup" checked below therefore shows that the click did nothing.
    test::pickKind(picker, Action::Kind::runShortcut);
    ASSERT_NE(picker.list(), nullptr) << "still open";
    const auto& options = picker.list()->options();
    const auto kinds = ActionKinds::stepKinds();
    ASSERT_EQ(options.size(), kinds.size());
    // The options stand in the order of stepKinds(), so one index serves both. The Shortcut row
    // must have the reason and the check mark, and the other rows neither.
    for (size_t i = 0; i < kinds.size(); ++i) {
        const bool shortcut = kinds[i] == Action::Kind::runShortcut;
        EXPECT_EQ(options[i].unavailable == std::optional(QStringLiteral("この環境では使えません")), shortcut) << i;
        EXPECT_EQ(options[i].isSelected, shortcut) << i;
    }
    EXPECT_EQ(stored[0].action, Action::runShortcut(QStringLiteral("Backup"), false));
    // The refused click left the list open, so it is closed before the next pick. That pick shows
    // that a step of an unavailable kind can still be changed to another.
    picker.popover()->close();
    test::drainEvents();
    test::pickKind(picker, Action::Kind::text);
    EXPECT_EQ(stored[0].action, Action::text(QString()));
}

// A step's kind is a dropdown named for its step, the kind its value, and every control of a step names
// it; Tab goes from the kind to the step's value, then to the move and delete buttons and the delay,
// also after a kind change rebuilt the value.
TEST_F(MacroStepEditorTest, TabGoesFromTheKindToItsValueThenToTheCardsButtons) {
    stored = {key(1), step(Action::text(QStringLiteral("two")))};
    MacroStepEditor* editor = makeEditor();
    test::drainEvents();
    // Finds the next Tab stop as the keyboard would, passing over widgets that are hidden,
    // disabled or take no focus by Tab. The focus chain is a ring, so coming back to the start
    // means there is no other stop, and gives null.
    const auto nextStop = [](QWidget* from) -> QWidget* {
        for (QWidget* w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(from->window()) && w->isEnabled()) {
                return w;
            }
        }
        return nullptr;
    };
    // Collects the accessible names of up to `stops` widgets, with the starting one as the first.
    const auto chainFrom = [&](QWidget* from, int stops) {
        QStringList names;
        for (QWidget* w = from; w != nullptr && names.size() < stops; w = nextStop(w)) {
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w);
            names << reader->text(QAccessible::Name);
        }
        return names;
    };
    QAccessibleInterface* kind = QAccessible::queryAccessibleInterface(editor->kindPicker(1)->face());
    EXPECT_EQ(kind->role(), QAccessible::ComboBox);
    EXPECT_EQ(kind->text(QAccessible::Name), QStringLiteral("ステップ 2 の種類"));
    EXPECT_EQ(kind->text(QAccessible::Value), QStringLiteral("テキスト"));
    // Every control names its step, as the kind and the delay do.
    const QStringList textStep{QStringLiteral("ステップ 2 の種類"), QStringLiteral("送るテキスト"), QStringLiteral("ステップ 2 を上へ"),
                               QStringLiteral("「ステップ 2」を削除"), QStringLiteral("ステップ 2 のディレイ (ms)")};
    EXPECT_EQ(chainFrom(editor->kindPicker(1)->face(), 5), textStep);

    // A widget created later joins the end of the window's focus chain, so the rebuilt URL field
    // comes after the kind only if the order is set again.
    test::pickKind(*editor->kindPicker(0), Action::Kind::urlOpen);
    ASSERT_EQ(editor->valueEditor(0)->kind(), Action::Kind::urlOpen);
    const QStringList urlStep{QStringLiteral("ステップ 1 の種類"), QStringLiteral("開く URL"), QStringLiteral("ステップ 1 を下へ"),
                              QStringLiteral("「ステップ 1」を削除"), QStringLiteral("ステップ 1 のディレイ (ms)")};
    EXPECT_EQ(chainFrom(editor->kindPicker(0)->face(), 5), urlStep);
    // The accessible name says which step is deleted, while the tooltip keeps the general wording,
    // so the two must be set separately.
    for (QAbstractButton* button : editor->card(0)->findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(QStringLiteral("settings.inspector.macro.delete."))) {
            EXPECT_EQ(button->toolTip(), QStringLiteral("このステップを削除")) << "the tooltip keeps its text";
        }
    }

    // The first step deleted: the second, now first, is named so.
    deleteButton(*editor, 0)->click();
    ASSERT_EQ(editor->cardCount(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(deleteButton(*editor, 0))->text(QAccessible::Name),
              QStringLiteral("「ステップ 1」を削除"));
}
