#pragma once

#include "Platform/DefaultBrowser.hpp"
#include "Platform/ProcessRunner.hpp"

#include <memory>

namespace tessarune {

// Asks `xdg-settings get default-web-browser` (no shell, with a time limit).
class XdgDefaultBrowser final : public DefaultBrowser {
public:
    static constexpr int timeLimitMs = 5000;

    // Without a program: xdg-settings found in PATH. Without a runner: processes of our own.
    explicit XdgDefaultBrowser(QString program = {}, std::shared_ptr<ProcessRunner> runner = nullptr);

    QCoro::Task<std::optional<QString>> defaultBrowserID() override;

private:
    QString m_program;
    std::shared_ptr<ProcessRunner> m_runner;
};

} // namespace tessarune
