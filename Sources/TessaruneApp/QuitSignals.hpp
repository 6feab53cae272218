#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace tessarune {

// Turns SIGTERM, SIGINT and SIGHUP into a signal of the event loop, so that the program ends by the same
// path as a normal quit: stores closed, grabs released. The handler and what happens to a signal the
// loop does not take, or to one heard once too often, are the ExitSupervisor's. Make one, after the
// application object.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    // `untaken`: how long a signal may wait unread while the loop runs (tests).
    QuitSignals(std::chrono::milliseconds untaken, QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tessarune
