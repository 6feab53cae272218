/*
 * Pins the texts of the intent that shows the main window, its immediate completion, and the
 * single shortcut the provider offers for it. The phrases carry a literal ${applicationName} token
 * where the name belongs, and results and shortcut lists are compared by value.
 */
#include "Core/Intents/ShowMainWindowIntent.hpp"
#include "Core/Intents/TessaruneShortcutsProvider.hpp"

#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

TEST(ShowMainWindowIntentTest, OpensTheApplicationAndReturnsAnEmptyResultAtOnce) {
    EXPECT_EQ(ShowMainWindowIntent::title(), QStringLiteral("Tessarune を開く"));
    EXPECT_EQ(ShowMainWindowIntent::description(), QStringLiteral("Tessarune のメインウィンドウを表示します。"));
    // Checked by the compiler, so the flag has to remain a constant expression.
    static_assert(ShowMainWindowIntent::openAppWhenRun);

    // Finished before anything has been awaited: the task needs no event loop.
    auto task = ShowMainWindowIntent().perform();
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(test::awaitTask(std::move(task)), IntentResult{});
}

TEST(TessaruneShortcutsProviderTest, OffersOneShortcutWhosePhrasesTakeTheNameFromTheToken) {
    const QList<AppShortcut> shortcuts = TessaruneShortcutsProvider::appShortcuts();
    ASSERT_EQ(shortcuts.size(), 1);
    const AppShortcut& shortcut = shortcuts.front();
    EXPECT_EQ(shortcut.intent, ShowMainWindowIntent());
    EXPECT_EQ(shortcut.phrases,
              (QStringList{QStringLiteral("${applicationName} を開く"), QStringLiteral("Open ${applicationName}")}));
    // Ignoring case also catches a lower-case spelling; shortTitle below is exempt and does spell
    // the name out.
    for (const QString& phrase : shortcut.phrases) {
        EXPECT_FALSE(phrase.contains(QStringLiteral("Tessarune"), Qt::CaseInsensitive)) << phrase.toStdString();
    }
    EXPECT_EQ(shortcut.shortTitle, QStringLiteral("Tessarune を開く"));
    EXPECT_EQ(shortcut.systemImageName, QStringLiteral("app"));
    EXPECT_EQ(TessaruneShortcutsProvider::appShortcuts(), shortcuts);
}
