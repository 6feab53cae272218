#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarune {

struct ProcessResult;

// Reading what the system tools print.
namespace ToolOutput {

// The bytes as text; absent when they are not valid UTF-8.
std::optional<QString> strictUtf8(const QByteArray& bytes);
// The lines between line feeds, empty ones dropped, the others kept as they are.
QStringList nonEmptyLines(const QString& text);
// Why a run that did not succeed failed, for the tools whose message is its standard error:
// `message` when given, else "exit <status>" (or "timed out", "crashed", "not started").
QString failureText(const ProcessResult& result, const QString& message = {});
// True for a name or value that a tool could take for one of its options.
bool looksLikeOption(const QString& argument);

} // namespace ToolOutput

} // namespace tessarune
