#include "Core/Services/Implementations/FrontmostAppProvider.hpp"

#include "Core/Services/Implementations/AppIdentity.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/WindowSystem.hpp"

namespace tessarune {

FrontmostAppProvider::FrontmostAppProvider(std::shared_ptr<WindowSystem> windows,
                                           std::shared_ptr<DesktopAppIndex> index)
    : m_windows(std::move(windows))
    , m_index(std::move(index)) {}

QCoro::Task<std::optional<QString>> FrontmostAppProvider::currentBundleID() {
    co_return AppIdentity::frontmostKey(*m_windows, *m_index);
}

QCoro::Task<bool> FrontmostAppProvider::excluded(QStringList bundleIDs) {
    const std::optional<QString> key = AppIdentity::frontmostKey(*m_windows, *m_index);
    co_return key && bundleIDs.contains(*key, Qt::CaseSensitive);
}

} // namespace tessarune
