#pragma once

#include "Platform/DefaultBrowser.hpp"

namespace tessarune {

// Asks `xdg-settings get default-web-browser` (no shell, with a time limit).
class XdgDefaultBrowser final : public DefaultBrowser {
public:
    static constexpr int timeLimitMs = 5000;

    // Without a program: xdg-settings found in PATH.
    explicit XdgDefaultBrowser(QString program = {});

    QCoro::Task<std::optional<QString>> defaultBrowserID() override;

private:
    QString m_program;
};

} // namespace tessarune
