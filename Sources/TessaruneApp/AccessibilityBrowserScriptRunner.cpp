/*
 * Reads browser addresses through one AtspiBusTabReader, behind the flag m_allowed. Until
 * allowReading() has set the flag, the reads return nothing without calling the reader; once set,
 * it is not cleared again. browserRead() works in two steps: it collects process ids when called,
 * then returns a function that does the bus read later.
 */
#include "TessaruneApp/AccessibilityBrowserScriptRunner.hpp"

#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/Linux/AtspiBusTabReader.hpp"
#include "Platform/WindowSystem.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace tessarune {

// A null reader is replaced here, which is why the other methods use m_reader unchecked.
AccessibilityBrowserScriptRunner::AccessibilityBrowserScriptRunner(std::unique_ptr<AtspiBusTabReader> reader,
                                                                   BrowserProcesses processes)
    : m_reader(reader ? std::move(reader) : std::make_unique<AtspiBusTabReader>()), m_processes(std::move(processes)) {}

AccessibilityBrowserScriptRunner::~AccessibilityBrowserScriptRunner() = default;

std::vector<std::uint32_t> AccessibilityBrowserScriptRunner::processesOf(const QString& script, WindowSystem& windows,
                                                                         DesktopAppIndex& apps) {
    const qint64 ownPid = QCoreApplication::applicationPid();
    std::vector<std::uint32_t> pids;
    for (const WindowInfo& window : windows.clientWindows()) {
        // Skips windows that cannot count before the application look-up. A browser with three
        // windows under pid 4120 is listed once.
        if (!window.pid || *window.pid <= 0 || *window.pid == ownPid ||
            std::find(pids.begin(), pids.end(), std::uint32_t(*window.pid)) != pids.end()) {
            continue;
        }
        const std::optional<QString> key = apps.appKeyOf(window);
        if (key && BrowserDomainReader::script(*key) == script) {
            pids.push_back(std::uint32_t(*window.pid));
        }
    }
    return pids;
}

std::optional<QString> AccessibilityBrowserScriptRunner::run(const QString& script) {
    return runBefore(script, QDeadlineTimer(QDeadlineTimer::Forever), {});
}

// The script is not passed on, so unlike browserRead() this read is not narrowed to the browser it
// names.
std::optional<QString> AccessibilityBrowserScriptRunner::runBefore(const QString&, QDeadlineTimer deadline,
                                                                   std::stop_token stop) {
    if (!allowed()) {
        return std::nullopt;
    }
    return m_reader->read(deadline, std::move(stop));
}

BrowserScriptRunner::Read AccessibilityBrowserScriptRunner::browserRead(const QString& script) {
    // Collected now, on the caller's thread, because the window list belongs to the main thread;
    // the returned function keeps its own copy. It also captures this runner, which must outlive
    // it.
    std::vector<std::uint32_t> pids = m_processes ? m_processes(script) : std::vector<std::uint32_t>{};
    // Whether reading is allowed is known on the worker: the allowing queued before this read runs there first.
    return [this, pids = std::move(pids)](std::stop_token stop) -> std::optional<QString> {
        QElapsedTimer took;
        took.start();
        std::optional<QString> address;
        if (allowed() && !pids.empty()) {
            address = m_reader->readTopWindowOf(pids, QDeadlineTimer(QDeadlineTimer::Forever), std::move(stop));
        }
        // Not the address: the log is no record of where the user browses. How long it took and how
        // many of the browser's processes had windows tell a slow browser from one not found.
        static const Logger log = AppLog::make(QStringLiteral("browser"));
        log.info((address ? QStringLiteral("The asked read of the browser found a page")
                          : QStringLiteral("The asked read of the browser found none"))
                 + QStringLiteral(" (%1 ms, %2 processes with windows)").arg(took.elapsed()).arg(pids.size()));
        return address;
    };
}

bool AccessibilityBrowserScriptRunner::noteFrontWindow(std::stop_token stop) {
    // While reading is not allowed this reports success, leaving the bus untouched.
    return !allowed() || m_reader->noteActiveFrame(std::move(stop));
}

BrowserReadAccess AccessibilityBrowserScriptRunner::allowReading(std::stop_token stop) {
    if (allowed()) {
        return BrowserReadAccess::unchanged;
    }
    // On failure the flag stays 0 and reads remain closed.
    const AtspiBusTabReader::Access access = m_reader->enableAccessibility(std::move(stop));
    if (access == AtspiBusTabReader::Access::failed) {
        return BrowserReadAccess::failed; // asked again on the next allowing
    }
    // The release pairs with the acquire in allowed(): a thread that sees 1 also sees what
    // enabling wrote before. It is set even when accessibility was already on, where the answer is
    // still unchanged.
    m_allowed.storeRelease(1);
    return access == AtspiBusTabReader::Access::turnedOn ? BrowserReadAccess::turnedOn : BrowserReadAccess::unchanged;
}

} // namespace tessarune
