/*
 * Gives the default browser found by the applications index, holding the index only weakly so that
 * a waiting caller does not keep it alive.
 */
#include "Platform/Linux/XdgDefaultBrowser.hpp"

#include "Platform/Linux/XdgDesktopAppIndex.hpp"

#include <qcoro/qcorofuture.h>

namespace tessarune {

XdgDefaultBrowser::XdgDefaultBrowser(std::weak_ptr<XdgDesktopAppIndex> index)
    : m_index(std::move(index)) {}

QCoro::Task<std::optional<QString>> XdgDefaultBrowser::defaultBrowserID() {
    const std::weak_ptr<XdgDesktopAppIndex> weak = m_index;
    QFuture<void> loaded;
    if (const auto index = weak.lock()) {
        loaded = index->loaded();
    } else {
        co_return std::nullopt;
    }
    co_await loaded;
    const auto index = weak.lock();
    // The wait also ends when the index's promise is destroyed unfinished, so the index is locked
    // anew.
    if (!index || index->generation() == 0) {
        co_return std::nullopt;
    }
    co_return index->desktopDefaults().webBrowser;
}

} // namespace tessarune
