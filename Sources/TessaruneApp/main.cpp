#include "DesignSystem/ButtonKeys.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/IconOnDemand.hpp"
#include "DesignSystem/ToolkitIconFolders.hpp"
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/MemoryRelief.hpp"
#include "Distribution/UpdateChannel.hpp"
#include "Features/Onboarding/AppRelauncher.hpp"
#include "TessaruneApp/AccessibilityBusGreeting.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/CommandLine.hpp"
#include "TessaruneApp/DisplayCheck.hpp"
#include "TessaruneApp/ExitSupervisor.hpp"
#include "TessaruneApp/LivePlatform.hpp"
#include "TessaruneApp/ProgramQuit.hpp"
#include "TessaruneApp/QuitSignals.hpp"
#include "TessaruneApp/ReopenChannel.hpp"
#include "TessaruneApp/StartupSequence.hpp"
#include "TessaruneApp/RingRuntime.hpp"
#include "TessaruneApp/TessaruneApplication.hpp"
#include "TessaruneApp/TessaruneShell.hpp"
#include "TessaruneApp/FirstRunOnboarding.hpp"
#include "TessaruneApp/LaunchGate.hpp"
#include "TessaruneApp/LiveRingRuntime.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/Logging/TimingMarks.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QApplication>
#include <QIcon>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <sys/prctl.h>

namespace {

// The launch steps. A self-test ends the program with its status; a step that throws ends it too,
// logged, rather than leaving a copy without triggers. Both through the program's quit.
QCoro::Task<> startShell(tessarune::TessaruneShell& shell, tessarune::RingRuntime& ring, QStringList arguments,
                         tessarune::ProgramQuit& quit) {
    try {
        auto starting = shell.start(std::move(arguments));
        const std::optional<int> status = co_await starting;
        if (status) {
            quit.request(QStringLiteral("The self-test ended with status %1").arg(*status), *status);
            co_return;
        }
        // The program now waits in the background: once the ring's warm-up (queued by the launch
        // steps) has painted, hand back the heap that start-up used for reading stores and painting,
        // and the pages of the font files it read, keeping the ring's decoded icons.
        ring.whenWarmedUp([] { tessarune::giveBackIdleMemory(); });
    } catch (const std::exception& error) {
        tessarune::AppLog::app().error(QStringLiteral("Tessarune cannot start: %1").arg(QString::fromUtf8(error.what())));
        quit.request(QStringLiteral("Ending: start-up failed"), tessarune::StartupSequence::failedStatus);
    } catch (...) {
        tessarune::AppLog::app().error(QStringLiteral("Tessarune cannot start: a start-up step failed"));
        quit.request(QStringLiteral("Ending: start-up failed"), tessarune::StartupSequence::failedStatus);
    }
}

void writeResultLine(const QString& line) {
    tessarune::LogSink::writeRaw(line.toUtf8() + '\n');
}

// This copy runs: the toolkit, the display and the whole program, the lock held for it.
int runProgram(int& argc, char** argv, tessarune::SingleInstanceLock& instanceLock) {
    // Without a reachable display the toolkit would abort; say so in one line instead.
    if (qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb")).startsWith(QStringLiteral("xcb"))) {
        if (const std::optional<QString> reason = tessarune::DisplayCheck::unreachableReason(qgetenv("DISPLAY"))) {
            tessarune::LogSink::writeRaw("tessarune: " + reason->toUtf8() + "; it needs an X11 desktop\n");
            return 1;
        }
    }

    // The toolkit joins the accessibility bus with no time limit: each bus it would join is greeted first.
    tessarune::AccessibilityBusGreeting::beforeTheToolkit(std::chrono::seconds(2));
    // Held keys' repeats reach every window marked as such.
    tessarune::TessaruneApplication app(argc, argv);
    tessarune::TimingMarks::mark("application made");
    QApplication::setApplicationName(QStringLiteral("Tessarune"));
    QApplication::setDesktopFileName(QStringLiteral("tessarune"));
    tessarune::ToolkitIconFolders::shared().guard();
    // Looked up in the theme when the first window is made, which comes after the triggers are bound.
    QApplication::setWindowIcon(tessarune::IconOnDemand::fromTheme(QStringLiteral("tessarune")));
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows draw with the fixed light palette, whatever the desktop theme.
    QApplication::setPalette(tessarune::LightPalette::make());
    tessarune::FocusRing::install();
    tessarune::ButtonKeys::install();

    // Every end of the program goes through it once it is made (below, once the shell is).
    tessarune::ProgramQuit* quitting = nullptr;
    const auto endProgram = [&quitting](const QString& reason, int status) {
        if (quitting) {
            quitting->request(reason, status);
        } else {
            QCoreApplication::exit(status);
        }
    };

    // Made after the application object and gone before it.
    std::unique_ptr<tessarune::ApplicationRoot> root;
    try {
        // Without its display the program has no trigger left: it ends instead of living on.
        root = std::make_unique<tessarune::ApplicationRoot>(tessarune::makeLivePlatform([endProgram] {
            tessarune::AppLog::app().error(QStringLiteral("The connection to the X display was lost; Tessarune ends"));
            // Before what the toolkit has set up since the loop began.
            tessarune::ExitSupervisor::shared().guardExitAgain();
            QMetaObject::invokeMethod(
                qApp, [endProgram] { endProgram(QStringLiteral("Ending: the X display is gone"), 1); }, Qt::QueuedConnection);
        }));
    } catch (const std::exception& error) {
        tessarune::AppLog::app().error(QStringLiteral("Tessarune cannot start: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    tessarune::TimingMarks::mark("stores opened");

    tessarune::TessaruneShell::Parts parts;
    std::shared_ptr<tessarune::AppRelauncher> relauncher = tessarune::AppRelauncher::forThisProcess(
        root->platform().processes, [endProgram] { endProgram(QStringLiteral("Relaunching: this copy ends"), 0); });
    parts.runtime = std::make_unique<tessarune::LiveRingRuntime>(*root);
    tessarune::RingRuntime& ring = *parts.runtime; // the shell's, gone with it
    tessarune::TimingMarks::mark("ring runtime made");
    parts.onboarding = std::make_unique<tessarune::FirstRunOnboarding>(*root, [relauncher] { relauncher->relaunch(); });
    parts.alerts = std::make_unique<tessarune::MessageBoxAlertPresenter>();
    parts.updates = std::make_unique<tessarune::UnavailableUpdateChannel>();
    parts.relaunch = [relauncher] { relauncher->relaunch(); };
    parts.writeLine = writeResultLine;
    auto shell = std::make_unique<tessarune::TessaruneShell>(*root, std::move(parts));
    shell->listenForReopen(instanceLock.path());
    tessarune::TimingMarks::mark("shell made");

    // Ctrl+Q, and SIGTERM, SIGINT and SIGHUP through the event loop, take the same way out.
    tessarune::ProgramQuit quit(root, shell);
    quitting = &quit;
    QObject::connect(shell.get(), &tessarune::TessaruneShell::quitRequested, &app,
                     [&quit](const QString& reason) { quit.request(reason); });
    tessarune::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &tessarune::QuitSignals::quitRequested, &app,
                     [&quit](int number) { quit.request(QStringLiteral("Ending on signal %1").arg(number)); });

    tessarune::AppLog::app().info(QStringLiteral("Tessarune launched"));
    std::optional<QCoro::Task<>> starting;
    QMetaObject::invokeMethod(&app, [&] { starting.emplace(startShell(*shell, ring, QCoreApplication::arguments(), quit)); },
                              Qt::QueuedConnection);
    tessarune::ExitSupervisor::shared().loopBegins();
    const int status = app.exec();
    // The bound is twice the time a store's write waits for a file another program holds: a write
    // refused that way is made once more within it.
    quit.finish(status, std::chrono::seconds(10));
    quitting = nullptr;
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    // A write to a stream whose reader has gone (`tessarune 2>&1 | head`, a pager quit) fails with
    // EPIPE instead of ending the program, on every thread, a library's own included. What the program
    // starts does not inherit it: the toolkit's process start puts SIGPIPE's default back in each child.
    ::signal(SIGPIPE, SIG_IGN);
    tessarune::TimingMarks::mark("main");
    // Started through the tessarune command, the process keeps that name for ps, top and killall.
    ::prctl(PR_SET_NAME, "tessarune");
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    // --help and --version print and end before anything starts, without a display.
    if (const std::optional<QString> output = tessarune::CommandLine::immediateOutput(arguments)) {
        const QByteArray bytes = output->toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    tessarune::LogSink::install();
    // Every end of the process goes through it, the normal one included (ProgramQuit).
    tessarune::ExitSupervisor::shared();

    // A copy started by a relaunch lets the copy that started it finish first.
    tessarune::AppRelauncher::waitForPreviousCopy(arguments);

    // One copy per data folder: a second one asks the running one to reopen and leaves.
    tessarune::SingleInstanceLock instanceLock;
    const int status = tessarune::LaunchGate::launch(
        arguments, instanceLock,
        {[](const QString& lockPath) { return tessarune::ReopenChannel::requestReopen(lockPath); },
         [&](tessarune::SingleInstanceLock& lock) { return runProgram(argc, argv, lock); }});
    tessarune::TimingMarks::mark("application gone");
    return status;
}
