#pragma once

namespace tessarune {

// Catches a controller used before its store was set up: one log line per controller and, in debug
// builds, an assertion (unless the process allows such calls, as the tests of the fallback do).
// Previews have no store by design and are never reported.
class SetupCheck {
public:
    explicit SetupCheck(const char* controller)
        : m_controller(controller) {}

    void markPreview() { m_preview = true; }
    // True when there is a store; otherwise reports the call (once) and answers false.
    bool passes(bool hasStore, const char* operation);

    static void allowCallsBeforeSetup(bool allowed);

private:
    const char* m_controller;
    bool m_preview = false;
    bool m_reported = false;
};

} // namespace tessarune
