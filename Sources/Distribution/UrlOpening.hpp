#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

class ProcessRunner;

// Hands a URL to the desktop's default handler through xdg-open; true when xdg-open ran and
// succeeded. macOS deep links ("x-apple..." schemes) open nothing here and are refused.
QCoro::Task<bool> openWithDesktop(ProcessRunner& processes, QString url);

} // namespace tessarune
