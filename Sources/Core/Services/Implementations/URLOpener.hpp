#pragma once

#include "Core/Services/Boundaries/URLOpenerProtocol.hpp"

#include <chrono>
#include <memory>

namespace tessarune {

class ProcessRunner;

// Opens URLs with the desktop's handler for their scheme (xdg-open, run as a launcher). A text
// without a scheme and a macOS settings link ("x-apple..." schemes) never reach the tool. Every
// failure is logged (with the scheme only) and throws URLOpenerError::openFailed.
class URLOpener final : public URLOpenerProtocol {
public:
    struct Config {
        // Absolute path; empty when missing.
        QString xdgOpen;
        std::chrono::milliseconds limit{30000};
    };

    URLOpener(std::shared_ptr<ProcessRunner> processes, Config config);

    static Config liveConfig();

    // True exactly when the text starts with a scheme (a letter, then letters, digits, "+", "-" or
    // ".") followed by ":".
    static bool isOpenable(const QString& url);

    QCoro::Task<> open(QString url) override;

private:
    std::shared_ptr<ProcessRunner> m_processes;
    Config m_config;
};

} // namespace tessarune
