/*
 * Records which process owns the active window and later brings that process back to the front.
 * Capturing yields a target; reasserting it activates one of the process's windows and then polls
 * the active window until the process id matches or time runs out. Each check reads the window
 * system afresh, and no target is stored here.
 */
#include "Core/Services/Implementations/FrontmostCapture.hpp"

#include "Platform/DesktopAppIndex.hpp"
#include "Platform/WindowSystem.hpp"
#include "Utilities/AppClock.hpp"

namespace tessarune {

FrontmostCapture::FrontmostCapture(std::shared_ptr<WindowSystem> windows, std::shared_ptr<DesktopAppIndex> index,
                                   std::shared_ptr<AppClock> clock)
    : m_windows(std::move(windows))
    , m_index(std::move(index))
    , m_clock(std::move(clock)) {}

std::optional<CapturedTarget> FrontmostCapture::capture() {
    const std::optional<WindowInfo> active = m_windows->activeWindow();
    if (!active || !active->pid) {
        return std::nullopt;
    }
    return targetOf(*active, m_index->applicationOf(*active));
}

std::optional<CapturedTarget> FrontmostCapture::targetOf(const WindowInfo& window, const WindowApplication& application) {
    if (!window.pid) {
        return std::nullopt;
    }
    CapturedTarget target;
    target.pid = *window.pid;
    const std::optional<QString>& desktopId = application.desktopId;
    // An empty id is treated like a missing one, so a bundle identifier that is present is never
    // empty.
    if (desktopId && !desktopId->isEmpty()) {
        target.bundleID = desktopId;
    }
    return target;
}

bool FrontmostCapture::isFrontmost(std::int32_t pid) {
    const std::optional<WindowInfo> active = m_windows->activeWindow();
    // An active window without a process id compares unequal to every `pid`, so it never counts as
    // a match.
    return active && active->pid == pid;
}

QCoro::Task<bool> FrontmostCapture::confirmFrontmost(std::int32_t pid, std::chrono::milliseconds timeout) {
    const std::chrono::nanoseconds deadline = m_clock->monotonicNow() + timeout;
    while (m_clock->monotonicNow() < deadline) {
        if (isFrontmost(pid)) {
            co_return true;
        }
        try {
            auto pausing = m_clock->sleep(std::chrono::duration<double>(pollInterval).count());
            co_await pausing;
        } catch (...) {
            // A broken pause only shortens the poll.
        }
    }
    // Sees a window that became active during the last pause, and is the only test when the
    // timeout is zero.
    co_return isFrontmost(pid);
}

bool FrontmostCapture::reactivate(std::int32_t pid) {
    // Each match overwrites the one before, so the last window in the list wins; this relies on
    // the list running from oldest to newest.
    std::optional<std::uint64_t> newest;
    for (const WindowInfo& window : m_windows->clientWindows()) {
        if (window.pid == pid) {
            newest = window.id;
        }
    }
    if (!newest) {
        return false;
    }
    // Whether the request took effect shows in the confirmation that follows.
    m_windows->activate(*newest);
    return true;
}

QCoro::Task<bool> FrontmostCapture::reassert(CapturedTarget target) {
    // Without a window there is nothing to activate, so the 300 ms of polling are spared.
    if (!reactivate(target.pid)) {
        co_return false;
    }
    auto confirming = confirmFrontmost(target.pid, reassertTimeout);
    co_return co_await confirming;
}

} // namespace tessarune
