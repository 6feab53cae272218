/*
 * Drains signal numbers from a descriptor the ExitSupervisor provides, emitting one quitRequested
 * per byte in the event loop; without that descriptor the object stays inert.
 */
#include "TessaruneApp/QuitSignals.hpp"

#include "TessaruneApp/ExitSupervisor.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QSocketNotifier>

#include <unistd.h>

namespace tessarune {

QuitSignals::QuitSignals(QObject* parent)
    : QuitSignals(ExitSupervisor::limits.signalUntaken, parent) {}

QuitSignals::QuitSignals(std::chrono::milliseconds untaken, QObject* parent)
    : QObject(parent) {
    const int reader = ExitSupervisor::shared().watchQuitSignals(untaken);
    if (reader < 0) {
        AppLog::app().error(QStringLiteral("Cannot watch for SIGTERM, SIGINT and SIGHUP; they end the program abruptly"));
        return;
    }
    m_notifier = new QSocketNotifier(reader, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this, reader] {
        unsigned char byte = 0;
        // One activation can stand for several signals, so bytes are taken until a read yields
        // none.
        while (::read(reader, &byte, 1) == 1) {
            emit quitRequested(int(byte));
        }
    });
}

QuitSignals::~QuitSignals() {
    if (!m_notifier) {
        return;
    }
    // The notifier goes first, so nothing here still watches the descriptor when the supervisor is
    // told to stop.
    delete m_notifier;
    m_notifier = nullptr;
    ExitSupervisor::shared().stopWatchingQuitSignals();
}

} // namespace tessarune
