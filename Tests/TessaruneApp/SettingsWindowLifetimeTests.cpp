/*
 * Opens, closes and reopens the Settings window of a whole shell that runs on fake platform
 * services. Windows are asked for through the window bridge, and the event loop is drained after
 * each request and after the close, so that queued work has run before the state is checked. The
 * selection made in the first window is read back from the second.
 */
#include "Distribution/UpdateChannel.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "TessaruneApp/TessaruneShell.hpp"

#include <QPointer>

#include <gtest/gtest.h>

using namespace tessarune;

// Closed, the Settings window and its panes are deleted while the program lives on; the next
// request builds a new one on the same selection.
TEST(SettingsWindowLifetime, ClosingDeletesTheWindowAndTheNextOpeningKeepsTheSelection) {
    test::FakePlatform fakes;
    ApplicationRoot root(fakes.services());
    TessaruneShell::Parts parts;
    parts.runtime = std::make_unique<test::RecordingRingRuntime>();
    parts.onboarding = std::make_unique<test::RecordingOnboarding>();
    parts.alerts = std::make_unique<test::RecordingAlerts>();
    parts.writeLine = [](const QString&) {};
    TessaruneShell shell(root, std::move(parts));
    ASSERT_EQ(test::awaitTask(shell.start({})), std::nullopt);

    EXPECT_EQ(shell.existingSettingsWindow(), nullptr) << "nothing is built before it is asked for";
    shell.windowBridge().requestSettings();
    test::drainEvents();
    // QPointer turns null when its object is destroyed, so the checks after the close can see the
    // deletion without touching freed memory.
    QPointer<SettingsWindow> first = shell.existingSettingsWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isVisible());
    QPointer<QWidget> firstPane = first->detailPane();
    // Chosen on the first window's model and compared later on the second's, so the selection has
    // to outlive the window it was made in.
    first->model().select(SettingsSelection::pane(SettingsSelection::Kind::library));

    first->close();
    test::drainEvents();
    EXPECT_TRUE(first.isNull()) << "the closed window is deleted";
    EXPECT_TRUE(firstPane.isNull()) << "and its panes with it";
    EXPECT_EQ(shell.existingSettingsWindow(), nullptr);

    shell.windowBridge().requestSettings();
    test::drainEvents();
    SettingsWindow* second = shell.existingSettingsWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->model().selection(), SettingsSelection::pane(SettingsSelection::Kind::library));
    EXPECT_EQ(second->detailIdentity(), SettingsSelection::pane(SettingsSelection::Kind::library).paneIdentity());
}
