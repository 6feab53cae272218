#include "LiveSupport.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include <QWidget>
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace tessarune::live;

namespace {

// The editor in a scrolling area of a plain window, which stands in for the Settings window that
// will host it; the steps are stored in `stored`.
MacroStepEditor* showEditor(QWidget& window, const ActionEditorServices& services, std::vector<MacroStep>& stored,
                            QSize size) {
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    auto* editor = new MacroStepEditor(
        services, {[&] { return stored; }, [&](std::vector<MacroStep> steps) { stored = std::move(steps); }});
    area->setWidget(editor);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(area);
    window.resize(size);
    window.show();
    return editor;
}

} // namespace

TEST(MacroEditorLiveTest, AThreeStepMacroIsBuiltAndReorderedByClicks) {
    KeyRecordingHub hub(nullptr, nullptr);
    std::vector<MacroStep> stored;
    QWidget window;
    ActionEditorServices services;
    services.recording = &hub;
    MacroStepEditor* editor = showEditor(window, services, stored, {520, 420});
    ASSERT_TRUE(waitExposed(window));
    LiveInput input;

    // Three steps: the first with the default delay, the next two without.
    input.click(editor->addButton());
    input.click(editor->delayToggle(), QPoint(8, editor->delayToggle()->height() / 2)); // on its box
    ASSERT_FALSE(editor->delayToggle()->isChecked());
    input.click(editor->addButton());
    input.click(editor->addButton());
    ASSERT_TRUE(waitUntil([&] { return stored.size() == 3; }));
    EXPECT_EQ(stored[0].delayMS, 100);
    EXPECT_EQ(stored[2].delayMS, 0);

    // The third becomes a text step through its kind dropdown, then gets text and a delay typed in.
    ActionKindPicker* kind = editor->kindPicker(2);
    input.click(kind->face());
    ASSERT_TRUE(waitUntil([&] { return kind->popover() && kind->popover()->isVisible(); }));
    DropdownOptionList* kinds = kind->list();
    input.click(kinds->viewport(), kinds->rowRect(1).center());
    ASSERT_TRUE(waitUntil([&] { return stored[2].action.kind() == Action::Kind::text; }));
    // A click while the popover is still up would not reach the field, nor keys typed before the
    // field has the focus. The text step's field is new: a click before it is laid out in its place
    // lands beside it, so the click is made again, where the field is then, until it has the focus.
    ASSERT_TRUE(waitUntil([&] { return !kind->showing(); }));
    QPointer<QLineEdit> text;
    ASSERT_TRUE(waitUntil([&] {
        text = editor->valueEditor(2)->findChild<QLineEdit*>();
        if (text == nullptr || text->visibleRegion().isEmpty()) {
            return false;
        }
        input.click(text.data());
        return waitUntil([&] { return text && text->hasFocus(); }, 2000);
    }));
    input.chord({*KeyCodeMap::xKeycode(macJ)}); // J
    ASSERT_TRUE(waitUntil([&] { return stored[2].action == Action::text(QStringLiteral("j")); }));
    QLineEdit* delay = editor->findChild<QLineEdit*>(A11y::settings::macro::delay(2));
    input.click(delay);
    ASSERT_TRUE(waitUntil([&] { return delay->hasFocus(); }));
    delay->selectAll();
    input.chord({*KeyCodeMap::xKeycode(macThree)}); // 3
    input.chord({*KeyCodeMap::xKeycode(macReturn)}); // Return ends the edit
    ASSERT_TRUE(waitUntil([&] { return stored[2].delayMS == 3; }));

    // Up on the third card: the text step moves to second place with its delay.
    QAbstractButton* up = nullptr;
    for (QAbstractButton* button : editor->card(2)->findChildren<QAbstractButton*>()) {
        if (button->toolTip() == QStringLiteral("上へ")) {
            up = button;
        }
    }
    ASSERT_NE(up, nullptr);
    input.click(up);
    ASSERT_TRUE(waitUntil([&] { return stored[1].action.kind() == Action::Kind::text; }));
    EXPECT_EQ(stored[1].delayMS, 3);
    EXPECT_EQ(stored[2].action.kind(), Action::Kind::keystroke);
    EXPECT_TRUE(screenshotTo(window, test::artifactsDir() + QStringLiteral("/macro-editor-live.png")));

    // Delete the first: two remain, renumbered.
    input.click(editor->findChild<QAbstractButton*>(A11y::settings::macro::deleteStep(0)));
    ASSERT_TRUE(waitUntil([&] { return stored.size() == 2; }));
    EXPECT_EQ(stored[0].action, Action::text(QStringLiteral("j")));
}

namespace {

QCoro::Task<QStringList> knownNames(QStringList names) {
    co_return names;
}
QCoro::Task<std::vector<SelectableDevice>> knownDevices() {
    co_return std::vector<SelectableDevice>{{QStringLiteral("Desk Speaker"), std::nullopt, true, false},
                                            {QStringLiteral("Buds"), QStringLiteral("AA:BB:CC"), true, true}};
}

} // namespace

// The device, Shortcut and Wi-Fi steps of a macro pick from their choosers by real clicks: the face
// opens the list under it, a row writes the step.
TEST(MacroEditorLiveTest, DeviceShortcutAndWifiStepsPickFromTheirChoosersByClicks) {
    std::vector<MacroStep> stored = {{Action::deviceControl({QString(), std::nullopt, DeviceOp::connectAndRouteOutput}), 0},
                                     {Action::runShortcut(QString(), false), 0},
                                     {Action::wifiConnect(QString()), 0}};
    QWidget window;
    ActionEditorServices services;
    services.devices = [] { return knownDevices(); };
    services.recipes = [] { return knownNames({QStringLiteral("Backup"), QStringLiteral("Morning")}); };
    services.wifiNetworks = [] { return knownNames({QStringLiteral("Office"), QStringLiteral("Café 5G")}); };
    MacroStepEditor* editor = showEditor(window, services, stored, {440, 600});
    ASSERT_TRUE(waitExposed(window));
    LiveInput input;

    const auto pick = [&](int step, int row, const QString& shot) {
        ChooserDropdown* chooser = editor->valueEditor(step)->chooser();
        ASSERT_NE(chooser, nullptr);
        input.click(chooser->face());
        ASSERT_TRUE(waitUntil([&] { return chooser->popover() && chooser->popover()->isVisible() && chooser->list()->isVisible(); }));
        if (!shot.isEmpty()) {
            const QRect area = window.frameGeometry().united(chooser->popover()->frameGeometry());
            EXPECT_TRUE(stillScreen(area).save(test::artifactsDir() + shot));
        }
        input.click(chooser->list()->viewport(), chooser->list()->rowRect(row).center());
        ASSERT_TRUE(waitUntil([&] { return !chooser->state().showing(); }));
    };
    pick(0, 1, QStringLiteral("/macro-editor-device-chooser-live.png"));
    EXPECT_EQ(stored[0].action, Action::deviceControl({QStringLiteral("Buds"), QStringLiteral("AA:BB:CC"),
                                                       DeviceOp::connectAndRouteOutput}));
    pick(1, 1, QString());
    EXPECT_EQ(stored[1].action, Action::runShortcut(QStringLiteral("Morning"), false));
    pick(2, 1, QStringLiteral("/macro-editor-wifi-chooser-live.png"));
    EXPECT_EQ(stored[2].action, Action::wifiConnect(QStringLiteral("Café 5G")));
    EXPECT_EQ(editor->valueEditor(2)->chooser()->face()->title(), QStringLiteral("Café 5G"));
}

// Steps deleted and added by clicks in a long macro repaint only what moved: what the screen shows is
// exactly what the editor draws afresh, with no card left stale.
TEST(MacroEditorLiveTest, DeletingAndAddingInALongMacroLeavesNothingStaleOnTheScreen) {
    std::vector<MacroStep> stored;
    for (int i = 0; i < 40; ++i) {
        stored.push_back({Action::text(QStringLiteral("step %1").arg(i + 1)), i});
    }
    QWidget window;
    MacroStepEditor* editor = showEditor(window, ActionEditorServices(), stored, {440, 600});
    ASSERT_TRUE(waitExposed(window));
    auto* area = window.findChild<QScrollArea*>();
    QWidget* viewport = area->viewport();
    LiveInput input;
    const auto expectScreenShowsTheEditor = [&](const char* when) {
        const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        const QImage screen = stillScreen(shown).convertToFormat(QImage::Format_RGB32);
        const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A stale card differs in thousands of pixels; the two ways of drawing differ in a few edges.
        int differing = 0;
        for (int y = 0; y < fresh.height() && screen.size() == fresh.size(); ++y) {
            for (int x = 0; x < fresh.width(); ++x) {
                differing += screen.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(screen.size(), fresh.size()) << when;
        EXPECT_LT(differing, 64) << when;
        if (differing >= 64) {
            screen.save(test::artifactsDir() + QStringLiteral("/macro-editor-stale-screen.png"));
            fresh.save(test::artifactsDir() + QStringLiteral("/macro-editor-stale-fresh.png"));
        }
    };

    input.click(editor->findChild<QAbstractButton*>(A11y::settings::macro::deleteStep(1)));
    ASSERT_TRUE(waitUntil([&] { return stored.size() == 39; }));
    EXPECT_EQ(stored[1].action, Action::text(QStringLiteral("step 3")));
    expectScreenShowsTheEditor("a step deleted near the top");

    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return !editor->addButton()->visibleRegion().isEmpty(); }));
    input.click(editor->addButton());
    ASSERT_TRUE(waitUntil([&] { return stored.size() == 40; }));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    expectScreenShowsTheEditor("a step added at the end");

    input.click(editor->findChild<QAbstractButton*>(A11y::settings::macro::deleteStep(38)));
    ASSERT_TRUE(waitUntil([&] { return stored.size() == 39; }));
    EXPECT_EQ(stored[38].action, Action::keystroke(KeyCombo(0, 0)));
    expectScreenShowsTheEditor("a step deleted near the end");
}
