/*
 * Writes the exception that ended a detached task to the log as one error line.
 */
#include "Utilities/DetachedTask.hpp"

#include "Utilities/Logging/AppLog.hpp"

namespace tessarune::detail {

void logDetachedFailure(const QString& what, const std::exception_ptr& error) {
    QString description = QStringLiteral("unknown error");
    try {
        // Rethrowing gives access to what(); the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        description = QString::fromUtf8(e.what());
    } catch (...) {
    }
    AppLog::app().error(QStringLiteral("%1 failed: %2").arg(what, description));
}

} // namespace tessarune::detail
