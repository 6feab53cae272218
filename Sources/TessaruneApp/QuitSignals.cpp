#include "TessaruneApp/QuitSignals.hpp"

#include "TessaruneApp/UntakenSignalGuard.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessarune {

namespace {

int signalSockets[2] = {-1, -1};
std::atomic<int> signalsHeard{0};

void onQuitSignal(int number) {
    // Only async-signal-safe work here. The third signal ends the program at once, wherever the quit
    // waits: as the signal's default would have, once the handler returns.
    if (signalsHeard.fetch_add(1) + 1 >= QuitSignals::endAtOnceAfter) {
        static const char line[] = "com.varnock.tessarune.quit [warning] Quit: signalled again; ending at once\n";
        [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, line, sizeof(line) - 1);
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(number, &fallback, nullptr);
        ::raise(number);
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe drops the byte, one is enough.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        AppLog::app().error(QStringLiteral("Cannot watch for SIGTERM and SIGINT; they end the program abruptly"));
        return;
    }
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(signalSockets[1], &byte, 1) == 1) {
            emit quitRequested(int(byte));
        }
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // Longer than any turn of a loop that is not held, on a loaded machine too.
    m_untaken = std::make_unique<UntakenSignalGuard>(signalSockets[1], std::chrono::seconds(10));
    if (QCoreApplication::instance() != nullptr) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_untaken.reset(); });
    }
}

QuitSignals::~QuitSignals() {
    m_untaken.reset();
    if (!m_notifier) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
    signalsHeard.store(0);
}

} // namespace tessarune
