#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/ProgramQuit.hpp"
#include "TessaruneApp/ReopenChannel.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "TessaruneApp/TessaruneShell.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

// However the event loop ends, the quit takes the same steps in the same order, each said in its
// own log category: asked, the inputs stopped (the ring's triggers, the reopen channel) and the
// shown windows closed before the loop ends, then the Settings window, the edits, the shell and
// the stores. A second ask while it is under way changes nothing.
TEST(ProgramQuit, TakesItsStepsInOrderAndSaysEach) {
    struct Case {
        const char* name;
        bool asked; // Ctrl+Q or a signal; otherwise the loop ends another way (a relaunch)
    };
    for (const Case& c : {Case{"asked", true}, Case{"the loop ended another way", false}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        test::FakePlatform fakes;
        auto root = std::make_unique<ApplicationRoot>(fakes.services());
        TessaruneShell::Parts parts;
        auto* runtime = new test::RecordingRingRuntime;
        parts.runtime.reset(runtime);
        parts.onboarding = std::make_unique<test::RecordingOnboarding>();
        parts.alerts = std::make_unique<test::RecordingAlerts>();
        parts.writeLine = [](const QString&) {};
        auto shell = std::make_unique<TessaruneShell>(*root, std::move(parts));
        ASSERT_TRUE(shell->listenForReopen(test::TemporaryXdgFolders::root() + QStringLiteral("/quit.lock")));
        ProgramQuit quit(root, shell);
        QWidget window;
        window.show();

        QTimer::singleShot(0, qApp, [&] {
            if (c.asked) {
                quit.request(QStringLiteral("Asked by the test"));
                quit.request(QStringLiteral("Asked again"));
            } else {
                QCoreApplication::exit(3);
            }
        });
        // The program's own loop: the quit ends it (and leaves no later loop ended before it runs).
        EXPECT_EQ(QCoreApplication::exec(), c.asked ? 0 : 3);
        EXPECT_EQ(window.isVisible(), !c.asked);
        EXPECT_EQ(runtime->count(QStringLiteral("stop")), c.asked ? 1 : 0);
        EXPECT_EQ(shell->listensForReopen(), !c.asked);

        quit.finish(c.asked ? 0 : 3, std::chrono::seconds(1));
        EXPECT_EQ(shell, nullptr);
        EXPECT_EQ(root, nullptr);
        QStringList steps;
        for (const LogEntry& entry : log.entries()) {
            if (entry.category.endsWith(QStringLiteral(".quit"))) {
                steps << entry.message;
            }
        }
        const QStringList expected =
            c.asked ? QStringList{u"Asked by the test"_s, u"Quit: inputs stopped"_s, u"Quit: windows closed (1)"_s, u"Asked again: the"_s,
                                  u"Quit: no Settings window"_s, u"Quit: edits settled"_s, u"Quit: shell gone"_s, u"Quit: stores closed"_s,
                                  u"Tessarune ended"_s}
                    : QStringList{u"Quit: the event"_s, u"Quit: inputs stopped"_s, u"Quit: no Settings window"_s, u"Quit: edits settled"_s,
                                  u"Quit: shell gone"_s, u"Quit: stores closed"_s, u"Tessarune ended"_s};
        // Each line begins as expected; the rest carries counts and times.
        ASSERT_EQ(steps.size(), expected.size()) << qPrintable(steps.join(u'\n'));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            EXPECT_TRUE(steps[i].startsWith(expected[i])) << qPrintable(steps[i]) << " / " << qPrintable(expected[i]);
        }
    }
}
