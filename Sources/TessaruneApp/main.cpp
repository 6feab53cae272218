#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    tessarune::LogSink::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarune"));
    QApplication::setQuitOnLastWindowClosed(false);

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

    tessarune::AppLog::app().info(QStringLiteral("Tessarune started"));
    // The ring runtime and the Settings window are not wired in yet: start, then leave cleanly.
    QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
