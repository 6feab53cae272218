#include "LiveSupport.hpp"

#include "DesignSystem/A11y.hpp"
#include "Features/Settings/ActionEditors/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Features/Settings/ActionEditors/MacroStepValueEditor.hpp"
#include <QWidget>
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

TEST(MacroEditorLiveTest, AThreeStepMacroIsBuiltAndReorderedByClicks) {
    KeyRecordingHub hub(nullptr, nullptr);
    std::vector<MacroStep> stored;
    QWidget window; // stands in for the Settings window that will host it
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    MacroEditorServices services;
    services.recording = &hub;
    auto* editor = new MacroStepEditor(
        services, {[&] { return stored; }, [&](std::vector<MacroStep> steps) { stored = std::move(steps); }});
    area->setWidget(editor);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(area);
    window.resize(520, 420);
    window.show();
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

    // The third becomes a text step through its kind menu, then gets text and a delay typed in.
    QMenu* menu = editor->kindMenu(2);
    input.click(editor->card(2)->findChildren<QAbstractButton*>().front());
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    input.click(menu->mapToGlobal(menu->actionGeometry(menu->actions().at(1)).center()));
    ASSERT_TRUE(waitUntil([&] { return stored[2].action.kind() == Action::Kind::text; }));
    QLineEdit* text = editor->valueEditor(2)->findChild<QLineEdit*>();
    input.click(text);
    input.chord({*KeyCodeMap::xKeycode(38)}); // J
    ASSERT_TRUE(waitUntil([&] { return stored[2].action == Action::text(QStringLiteral("j")); }));
    QLineEdit* delay = editor->findChild<QLineEdit*>(A11y::settings::macro::delay(2));
    input.click(delay);
    delay->selectAll();
    input.chord({*KeyCodeMap::xKeycode(20)}); // 3
    input.chord({*KeyCodeMap::xKeycode(36)}); // Return ends the edit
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
