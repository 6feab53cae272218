/*
 * Looks program names up in PATH, and answers startHeld() for runners that do not override it: no
 * process, only a text naming the program.
 */
#include "Platform/ProcessRunner.hpp"

#include <QStandardPaths>

namespace tessarune {

QString ProcessRunner::findProgram(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return {};
    }
    return QStandardPaths::findExecutable(name);
}

QCoro::Task<HeldStart> ProcessRunner::startHeld(QString program, QStringList) {
    co_return HeldStart{nullptr, QStringLiteral("%1 cannot be kept running here.").arg(program)};
}

} // namespace tessarune
