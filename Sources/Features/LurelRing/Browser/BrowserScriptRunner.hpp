#pragma once

#include <QString>

#include <optional>

namespace tessarune {

// Runs one browser script and gives its text result. Called on the browser reader's own worker
// thread, one script at a time; it may take as long as the browser does.
class BrowserScriptRunner {
public:
    virtual ~BrowserScriptRunner() = default;

    // None when the script could not be compiled or run, or gave no text.
    virtual std::optional<QString> run(const QString& script) = 0;
    // False when no script can ever run here: then nothing waits for one.
    virtual bool isAvailable() const { return true; }
};

// This desktop offers no way to ask a browser for its current tab: every script fails, so no site
// domain is ever read and the profile's own menu opens.
class UnavailableBrowserScriptRunner final : public BrowserScriptRunner {
public:
    std::optional<QString> run(const QString&) override { return std::nullopt; }
    bool isAvailable() const override { return false; }
};

} // namespace tessarune
