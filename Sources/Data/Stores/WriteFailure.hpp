#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// The text a controller shows after a failed write: 保存に失敗しました（label）.
QString writeFailureText(const QString& label);

// The error's own description for the log line.
QString errorDescription(const std::exception& error);

} // namespace tessarune
