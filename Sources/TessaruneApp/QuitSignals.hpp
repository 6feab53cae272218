#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tessarune {
class UntakenSignalGuard;
}

namespace tessarune {

// Turns SIGTERM and SIGINT into a signal of the event loop (through a socket pair written by the
// handler), so that the program ends by the same path as a normal quit: stores closed, grabs
// released. The third of them ends the process at once, as the signal itself would: for someone who
// will not wait for the quit to settle. Make one, after the application object.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    static constexpr int endAtOnceAfter = 3;

    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
    // Ends the process on a signal the event loop does not take in time, until the loop has ended.
    std::unique_ptr<UntakenSignalGuard> m_untaken;
};

} // namespace tessarune
