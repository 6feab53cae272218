/*
 * Composes the what() text once, at construction, because what() is noexcept: launchFailed with
 * payload "editor" reads "launchFailed(editor)".
 */
#include "Core/Services/Implementations/ActionExecutorError.hpp"

namespace tessarune {

ActionExecutorError::ActionExecutorError(Kind kind, QString payload)
    : m_kind(kind)
    , m_payload(std::move(payload))
    , m_description(rawText(kind)) {
    if (!m_payload.isEmpty()) {
        m_description += '(' + m_payload.toStdString() + ')';
    }
}

} // namespace tessarune
