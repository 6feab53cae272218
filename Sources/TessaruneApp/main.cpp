#include "Core/Logging/AppLog.hpp"
#include "Core/Logging/LogSink.hpp"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    tessarune::LogSink::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarune"));
    QApplication::setQuitOnLastWindowClosed(false);
    tessarune::AppLog::app().info(QStringLiteral("Tessarune started"));
    // The ring runtime and the Settings window are not wired in yet: start, then leave cleanly.
    QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
