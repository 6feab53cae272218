#include "TessaruneApp/AccessibilityBrowserScriptRunner.hpp"

#include "Platform/Linux/AtspiBusTabReader.hpp"

namespace tessarune {

AccessibilityBrowserScriptRunner::AccessibilityBrowserScriptRunner(std::unique_ptr<AtspiBusTabReader> reader)
    : m_reader(reader ? std::move(reader) : std::make_unique<AtspiBusTabReader>()) {}

AccessibilityBrowserScriptRunner::~AccessibilityBrowserScriptRunner() = default;

std::optional<QString> AccessibilityBrowserScriptRunner::run(const QString& script) {
    return runBefore(script, QDeadlineTimer(QDeadlineTimer::Forever));
}

std::optional<QString> AccessibilityBrowserScriptRunner::runBefore(const QString&, QDeadlineTimer deadline) {
    if (m_allowed.loadAcquire() == 0) {
        return std::nullopt;
    }
    return m_reader->read(deadline);
}

BrowserReadAccess AccessibilityBrowserScriptRunner::allowReading() {
    if (m_allowed.loadAcquire() != 0) {
        return BrowserReadAccess::unchanged;
    }
    const AtspiBusTabReader::Access access = m_reader->enableAccessibility();
    if (access == AtspiBusTabReader::Access::failed) {
        return BrowserReadAccess::failed; // asked again on the next allowing
    }
    m_allowed.storeRelease(1);
    return access == AtspiBusTabReader::Access::turnedOn ? BrowserReadAccess::turnedOn : BrowserReadAccess::unchanged;
}

} // namespace tessarune
