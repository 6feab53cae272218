#include "Core/Services/Implementations/FrontmostAppTracker.hpp"

#include "Core/Services/Implementations/FrontmostCapture.hpp"
#include "Platform/ActiveWindowWatch.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/WindowSystem.hpp"

namespace tessarune {

FrontmostAppTracker::FrontmostAppTracker(std::shared_ptr<WindowSystem> windows, std::shared_ptr<DesktopAppIndex> index,
                                         std::shared_ptr<ActiveWindowWatch> watch, QObject* parent)
    : QObject(parent), m_windows(std::move(windows)), m_index(std::move(index)), m_watch(std::move(watch)) {
    if (m_watch && m_watch->isWatching()) {
        m_cached = read();
        connect(m_watch.get(), &ActiveWindowWatch::activeWindowChanged, this, &FrontmostAppTracker::refresh);
        // The first read may come before the desktop entries are in, and a later reading may name
        // the window's application otherwise: the window in front is looked at again with each.
        connect(&m_index->readings(), &DesktopAppReadings::published, this, &FrontmostAppTracker::refresh);
    }
}

FrontmostApp FrontmostAppTracker::current() {
    return m_cached ? *m_cached : read();
}

FrontmostApp FrontmostAppTracker::read() {
    const std::optional<WindowInfo> active = m_windows->activeWindow();
    if (!active) {
        return {};
    }
    // One look at the window's application serves both.
    const WindowApplication application = m_index->applicationOf(*active);
    return FrontmostApp{DesktopAppIndex::appKey(application.desktopId, application.executablePath),
                        FrontmostCapture::targetOf(*active, application)};
}

void FrontmostAppTracker::refresh() {
    FrontmostApp now = read();
    if (m_cached == now) {
        return;
    }
    m_cached = std::move(now);
    emit changed();
}

} // namespace tessarune
