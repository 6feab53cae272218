#pragma once

#include "Platform/DefaultBrowser.hpp"

#include <memory>

namespace tessarune {

class XdgDesktopAppIndex;

// The default browser the applications index reads with its entries (XdgDefaultApplications): the
// answer waits for the index's first reading, and is absent when the index goes first.
class XdgDefaultBrowser final : public DefaultBrowser {
public:
    explicit XdgDefaultBrowser(std::weak_ptr<XdgDesktopAppIndex> index);

    QCoro::Task<std::optional<QString>> defaultBrowserID() override;

private:
    std::weak_ptr<XdgDesktopAppIndex> m_index;
};

} // namespace tessarune
