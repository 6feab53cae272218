#pragma once

#include <qcoro/qcorotask.h>

namespace tessarune {

// Whether the process may act on other applications, and asking for it.
// Called on the main thread; operations resume there.
class AccessibilityServiceProtocol {
public:
    virtual ~AccessibilityServiceProtocol() = default;

    virtual QCoro::Task<bool> isTrusted() = 0;
    // Asks for trust, with the system prompt when showPrompt is true; answers whether it is granted now.
    virtual QCoro::Task<bool> requestTrust(bool showPrompt) = 0;
    // Whether synthetic events may be posted; by default the trust answer.
    virtual QCoro::Task<bool> canPostEvents();
    // Asks for posting permission; by default asks for trust with the prompt.
    virtual QCoro::Task<bool> requestPostEvents();
};

} // namespace tessarune
