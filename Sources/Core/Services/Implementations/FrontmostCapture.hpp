#pragma once

#include "Data/Models/CapturedTarget.hpp"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace tessarune {

class AppClock;
class DesktopAppIndex;
class WindowSystem;
struct WindowApplication;
struct WindowInfo;

// Takes note of the application in front when the ring opens, and makes sure it is in front again
// before keys are sent to it. The process id alone identifies the application.
class FrontmostCapture {
public:
    static constexpr std::chrono::milliseconds pollInterval{8};
    static constexpr std::chrono::milliseconds reassertTimeout{300};

    FrontmostCapture(std::shared_ptr<WindowSystem> windows, std::shared_ptr<DesktopAppIndex> index,
                     std::shared_ptr<AppClock> clock);

    // Absent when no window is active or the active window does not tell its process. The bundle
    // identifier is the desktop-entry id, absent when there is none (no "exec:" key here).
    std::optional<CapturedTarget> capture();
    // The same for a window and its application already read.
    static std::optional<CapturedTarget> targetOf(const WindowInfo& window, const WindowApplication& application);
    // True as soon as a window of the process is active; polls every 8 ms until the timeout, then
    // tests once more. An already active process costs one test and no wait.
    QCoro::Task<bool> confirmFrontmost(std::int32_t pid, std::chrono::milliseconds timeout);
    // Asks the window manager to activate the newest window of the process; false at once when the
    // process has no window any more (it has ended).
    bool reactivate(std::int32_t pid);
    // reactivate, then confirmFrontmost with 0.3 s.
    QCoro::Task<bool> reassert(CapturedTarget target);

private:
    bool isFrontmost(std::int32_t pid);

    std::shared_ptr<WindowSystem> m_windows;
    std::shared_ptr<DesktopAppIndex> m_index;
    std::shared_ptr<AppClock> m_clock;
};

} // namespace tessarune
