/*
 * Fills the error through two factories, the only callers of the private constructor, so
 * appNotFound cannot carry an underlying reason.
 */
#include "Core/Services/Implementations/AppLauncherError.hpp"

namespace tessarune {

AppLauncherError::AppLauncherError(Kind kind, QString bundleID, QString underlying)
    : m_kind(kind)
    , m_bundleID(std::move(bundleID))
    , m_underlying(std::move(underlying)) {}

AppLauncherError AppLauncherError::appNotFound(QString bundleID) {
    return AppLauncherError(Kind::appNotFound, std::move(bundleID), QString());
}

AppLauncherError AppLauncherError::launchFailed(QString bundleID, QString underlying) {
    return AppLauncherError(Kind::launchFailed, std::move(bundleID), std::move(underlying));
}

// Returns literals, so the pointer stays valid after the exception is gone; identifier and reason
// must be read separately.
const char* AppLauncherError::what() const noexcept {
    return m_kind == Kind::appNotFound ? "appNotFound" : "launchFailed";
}

} // namespace tessarune
