#pragma once

#include "Features/LurelRing/Browser/BrowserScriptRunner.hpp"
#include "Platform/Linux/AtspiBusTabReader.hpp"

#include <QAtomicInteger>

#include <memory>

namespace tessarune {

// The browser reader of this desktop: the front tab's address through the session's accessibility
// bus (Firefox, and Chromium-based browsers started while accessibility was on). Nothing is read,
// and the bus is not touched, until the reading is allowed; allowing it turns accessibility on.
class AccessibilityBrowserScriptRunner final : public BrowserScriptRunner {
public:
    // The reader of the process's own session when none is given.
    explicit AccessibilityBrowserScriptRunner(std::unique_ptr<AtspiBusTabReader> reader = {});
    ~AccessibilityBrowserScriptRunner() override;

    std::optional<QString> run(const QString& script) override;
    std::optional<QString> runBefore(const QString& script, QDeadlineTimer deadline) override;
    BrowserReadAccess allowReading() override;

private:
    std::unique_ptr<AtspiBusTabReader> m_reader;
    QAtomicInteger<int> m_allowed = 0;
};

} // namespace tessarune
