#include "DesignSystem/LightPalette.hpp"
#include "Features/Onboarding/AppRelauncher.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/LivePlatform.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QApplication>

#include <exception>
#include <memory>
#include <optional>

namespace {

// Runs the launch steps; whatever they throw is logged. The program then leaves: the ring runtime
// and the Settings window are not wired in yet.
QCoro::Task<> startThenQuit(tessarune::ApplicationRoot& root) {
    try {
        auto starting = root.start();
        co_await starting;
    } catch (const std::exception& error) {
        tessarune::AppLog::app().error(QStringLiteral("Start-up failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        tessarune::AppLog::app().error(QStringLiteral("Start-up failed"));
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[]) {
    tessarune::LogSink::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarune"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows draw with the fixed light palette, whatever the desktop theme.
    QApplication::setPalette(tessarune::LightPalette::make());

    // A copy started by a relaunch lets the copy that started it finish first.
    tessarune::AppRelauncher::waitForPreviousCopy(QCoreApplication::arguments());

    // One copy per data folder: a second one touches no store and leaves.
    tessarune::SingleInstanceLock instanceLock;
    switch (instanceLock.acquire()) {
    case tessarune::SingleInstanceLock::Outcome::acquired:
        break;
    case tessarune::SingleInstanceLock::Outcome::heldByAnotherProcess:
        tessarune::AppLog::app().notice(QStringLiteral("Tessarune is already running (process %1); this copy exits")
                                            .arg(instanceLock.holderPid()));
        return 0;
    case tessarune::SingleInstanceLock::Outcome::failed:
        tessarune::AppLog::app().error(
            QStringLiteral("Cannot take the lock file %1; this copy exits").arg(instanceLock.path()));
        return 1;
    }

    // Made after the application object and gone before it.
    std::unique_ptr<tessarune::ApplicationRoot> root;
    try {
        root = std::make_unique<tessarune::ApplicationRoot>(tessarune::makeLivePlatform());
    } catch (const std::exception& error) {
        tessarune::AppLog::app().error(QStringLiteral("Tessarune cannot start: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    tessarune::AppLog::app().info(QStringLiteral("Tessarune started"));
    std::optional<QCoro::Task<>> starting;
    QMetaObject::invokeMethod(&app, [&] { starting.emplace(startThenQuit(*root)); }, Qt::QueuedConnection);
    const int status = app.exec();
    root->shutdown();
    root.reset();
    return status;
}
