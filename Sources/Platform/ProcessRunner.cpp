#include "Platform/ProcessRunner.hpp"

#include <QStandardPaths>

namespace tessarune {

QString ProcessRunner::findProgram(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return {};
    }
    return QStandardPaths::findExecutable(name);
}

} // namespace tessarune
