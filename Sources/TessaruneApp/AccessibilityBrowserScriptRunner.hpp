#pragma once

#include "Features/LurelRing/Browser/BrowserScriptRunner.hpp"
#include "Platform/Linux/AtspiBusTabReader.hpp"

#include <QAtomicInteger>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessarune {

class DesktopAppIndex;
class WindowSystem;

// The browser reader of this desktop: the front tab's address through the session's accessibility
// bus (Firefox, and Chromium-based browsers started while accessibility was on). Nothing is read,
// and the bus is not touched, until the reading is allowed; allowing it turns accessibility on.
class AccessibilityBrowserScriptRunner final : public BrowserScriptRunner {
public:
    // The processes with a window of the browser a script names. Main thread.
    using BrowserProcesses = std::function<std::vector<std::uint32_t>(const QString& script)>;

    // The reader of the process's own session when none is given. Without `processes`, Settings'
    // read finds no window of any browser.
    explicit AccessibilityBrowserScriptRunner(std::unique_ptr<AtspiBusTabReader> reader = {},
                                              BrowserProcesses processes = {});
    ~AccessibilityBrowserScriptRunner() override;

    // The processes of this desktop's windows whose application is the browser `script` names, as
    // the ring keys the application in front; this program's own are never among them.
    static std::vector<std::uint32_t> processesOf(const QString& script, WindowSystem& windows, DesktopAppIndex& apps);

    std::optional<QString> run(const QString& script) override;
    std::optional<QString> runBefore(const QString& script, QDeadlineTimer deadline, std::stop_token stop) override;
    // The topmost window of the browser's own processes, wherever the window in front is: another
    // browser's site is never offered for it, and without a window of it nothing is read.
    Read browserRead(const QString& script) override;
    BrowserReadAccess allowReading(std::stop_token stop) override;
    bool noteFrontWindow(std::stop_token stop) override;

private:
    bool allowed() const { return m_allowed.loadAcquire() != 0; }

    std::unique_ptr<AtspiBusTabReader> m_reader;
    BrowserProcesses m_processes;
    QAtomicInteger<int> m_allowed = 0;
};

} // namespace tessarune
