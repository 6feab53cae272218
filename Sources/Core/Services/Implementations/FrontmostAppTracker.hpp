#pragma once

#include "Data/Models/FrontmostApp.hpp"

#include <QObject>

#include <memory>
#include <optional>

namespace tessarune {

class ActiveWindowWatch;
class DesktopAppIndex;
class WindowSystem;

// The application in front, held in memory: read once at each change of the active window (which
// may cost a round trip to the display and a look at the process) and at each reading of the desktop
// entries, so that a key or button decision is a look-up. Without a watch that sees the changes, every question reads the display. Main thread
// only.
class FrontmostAppTracker final : public QObject {
    Q_OBJECT
public:
    // `watch` may be null.
    FrontmostAppTracker(std::shared_ptr<WindowSystem> windows, std::shared_ptr<DesktopAppIndex> index,
                        std::shared_ptr<ActiveWindowWatch> watch, QObject* parent = nullptr);

    FrontmostApp current();

signals:
    // The application in front is another one (or the same one's other process).
    void changed();

private:
    FrontmostApp read();
    void refresh();

    std::shared_ptr<WindowSystem> m_windows;
    std::shared_ptr<DesktopAppIndex> m_index;
    std::shared_ptr<ActiveWindowWatch> m_watch;
    std::optional<FrontmostApp> m_cached; // none while changes are not watched
};

} // namespace tessarune
